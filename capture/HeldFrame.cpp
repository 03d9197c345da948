/*
 * Copies a frame's pixels into a buffer of its own and describes them with a bitmap that points
 * into it. Clearing that bitmap is what makes the object hold nothing. The buffer itself outlives
 * Release, so a later Hold of the same or a smaller size allocates no new pixel memory.
 */
#include "capture/HeldFrame.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

// The moved bitmap's pixel pointer stays right, since the heap buffer changes its owner but not
// its address.
HeldFrame::HeldFrame(HeldFrame&& other) noexcept
    : m_pixels(std::move(other.m_pixels)), m_size(std::exchange(other.m_size, 0)),
      m_bitmap(std::exchange(other.m_bitmap, ScreenBitmap{})), m_number(other.m_number),
      m_fileName(std::move(other.m_fileName)), m_title(std::move(other.m_title)) {}

bool HeldFrame::Hold(const ScreenBitmap& frame, std::int32_t number, const std::string& fileName,
                     const std::string& title) {
    // Cleared first, so that each early return below leaves nothing held.
    m_bitmap = ScreenBitmap{};
    if (frame.Empty() || frame.bitsPerPixel <= 0) {
        return false;
    }
    const std::size_t rowBytes =
        static_cast<std::size_t>(DwordAlignedStride(frame.width, frame.bitsPerPixel));
    const std::size_t size = rowBytes * static_cast<std::size_t>(frame.height);
    if (size > m_size || !m_pixels) {
        m_pixels.reset(new (std::nothrow) std::uint8_t[size]);
        m_size = m_pixels ? size : 0;
        if (!m_pixels) {
            return false;
        }
    }
    // The bytes of a row that carry pixels, rounded up: 3 pixels of 24 bits give 9, and the other
    // 3 bytes of a 12-byte row are zeroed below.
    const std::size_t copied = std::min<std::size_t>(
        rowBytes, static_cast<std::size_t>(
                      (static_cast<std::int64_t>(frame.width) * frame.bitsPerPixel + 7) / 8));
    for (int y = 0; y < frame.height; ++y) {
        std::uint8_t* out = m_pixels.get() + rowBytes * static_cast<std::size_t>(y);
        std::memcpy(out, frame.Row(y), copied);
        std::memset(out + copied, 0, rowBytes - copied);
    }
    try {
        m_bitmap.colours = frame.colours;
        m_fileName = fileName;
        m_title = title;
    } catch (const std::bad_alloc&) {
        m_bitmap = ScreenBitmap{};
        return false;
    }
    // Filled in only after the copies that can throw.
    m_bitmap.width = frame.width;
    m_bitmap.height = frame.height;
    m_bitmap.bitsPerPixel = frame.bitsPerPixel;
    m_bitmap.pixels = m_pixels.get();
    m_bitmap.stride = static_cast<std::ptrdiff_t>(rowBytes);
    m_bitmap.redMask = frame.redMask;
    m_bitmap.greenMask = frame.greenMask;
    m_bitmap.blueMask = frame.blueMask;
    m_number = number;
    return true;
}

void HeldFrame::Release() {
    m_bitmap = ScreenBitmap{};
}

/*
 * Keeps a tightly packed copy of a frame and tells whether a later frame, or another copy, shows
 * the same. Assign fills the copy, Update compares and refreshes it in one pass, and Shows and
 * operator== only compare; each comparison wants equal format and colours before it looks at rows.
 * Filling starts with Clear and sets m_size only after the steps that can fail, so a failure
 * leaves an empty picture, which equals nothing, not even itself. The pixel memory outlives Clear
 * and is used again while it is large enough.
 */
#include "imaging/FramePicture.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
// The bytes of a row that hold its pixels, and the bits of the last of them that belong to it.
std::size_t RowBytes(int width, int bitsPerPixel) {
    // Rounds up to whole bytes: 10 pixels at 1 bit give (10 + 7) / 8 = 2.
    return (static_cast<std::size_t>(width) * bitsPerPixel + 7) / 8;
}
std::uint8_t LastByteMask(int width, int bitsPerPixel) {
    const std::size_t rowBits = static_cast<std::size_t>(width) * bitsPerPixel;
    // Pixels fill a byte from its high bit: 10 pixels at 1 bit leave 2 bits in the last byte, and
    // 0xFF << 6 cut to a byte is 0xC0.
    return rowBits % 8 == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - rowBits % 8));
}

// Whether two rows show the same pixels. 32-bit pixels are compared eight bytes at a time
// without the fourth byte of each pixel, which carries no colour.
bool SameRow(const std::uint8_t* a, const std::uint8_t* b, std::size_t rowBytes, int bitsPerPixel,
             std::uint8_t lastByteMask) {
    if (bitsPerPixel == 32) {
        constexpr std::uint64_t kColour = 0x00FFFFFF00FFFFFFull; // bytes B, G, R, -, B, G, R, -
        std::size_t x = 0;
        for (; x + 8 <= rowBytes; x += 8) {
            std::uint64_t wa, wb;
            std::memcpy(&wa, a + x, 8);
            std::memcpy(&wb, b + x, 8);
            if (((wa ^ wb) & kColour) != 0) {
                return false;
            }
        }
        // The row is a multiple of 4 bytes, so at most one pixel is left: 3 pixels are 12 bytes,
        // the loop takes 8, and B, G and R of the last are compared here.
        return x == rowBytes || (a[x] == b[x] && a[x + 1] == b[x + 1] && a[x + 2] == b[x + 2]);
    }
    // The last byte is compared apart, under the mask. rowBytes must be at least 1 or the
    // subtraction wraps; callers ensure it by turning empty pictures away first.
    return std::memcmp(a, b, rowBytes - 1) == 0 &&
           ((a[rowBytes - 1] ^ b[rowBytes - 1]) & lastByteMask) == 0;
}
} // namespace

FramePicture::FramePicture(const FramePicture& other) {
    *this = other;
}

FramePicture& FramePicture::operator=(const FramePicture& other) {
    // Without this test, Clear would wipe the source before it is copied.
    if (this == &other) {
        return *this;
    }
    Clear();
    if (other.Empty() || !Reserve(other.m_size)) {
        return *this;
    }
    try {
        m_colours = other.m_colours;
    } catch (const std::bad_alloc&) {
        // m_size is still 0 here, so the copy reads as empty although its memory is reserved.
        return *this;
    }
    std::memcpy(m_pixels.get(), other.m_pixels.get(), other.m_size);
    m_width = other.m_width;
    m_height = other.m_height;
    m_bitsPerPixel = other.m_bitsPerPixel;
    std::copy(std::begin(other.m_masks), std::end(other.m_masks), std::begin(m_masks));
    m_size = other.m_size;
    m_rowBytes = other.m_rowBytes;
    return *this;
}

FramePicture FramePicture::Of(const ScreenBitmap& frame) {
    FramePicture picture;
    picture.Assign(frame);
    return picture;
}

void FramePicture::Clear() {
    m_width = 0;
    m_height = 0;
    m_bitsPerPixel = 0;
    std::fill(std::begin(m_masks), std::end(m_masks), 0);
    m_colours.clear();
    m_size = 0;
    m_rowBytes = 0;
}

// Memory for size bytes, left as it is: every byte in use is written before it is read.
bool FramePicture::Reserve(std::size_t size) {
    // The pointer is tested too because a defaulted move takes m_pixels but leaves the old
    // m_capacity behind.
    if (size <= m_capacity && m_pixels) {
        return true;
    }
    // Old contents are not carried over, and a failed allocation also frees the old block, hence
    // the capacity of 0.
    m_pixels.reset(new (std::nothrow) std::uint8_t[size]);
    m_capacity = m_pixels ? size : 0;
    return m_pixels != nullptr;
}

bool FramePicture::Assign(const ScreenBitmap& frame) {
    Clear();
    if (frame.Empty() || frame.bitsPerPixel <= 0) {
        return false;
    }
    const std::size_t rowBytes = RowBytes(frame.width, frame.bitsPerPixel);
    const std::size_t size = rowBytes * static_cast<std::size_t>(frame.height);
    if (!Reserve(size)) {
        return false;
    }
    try {
        m_colours = frame.colours;
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::uint8_t* out = m_pixels.get();
    for (int y = 0; y < frame.height; ++y, out += rowBytes) {
        std::memcpy(out, frame.Row(y), rowBytes);
    }
    m_width = frame.width;
    m_height = frame.height;
    m_bitsPerPixel = frame.bitsPerPixel;
    // At other depths the masks keep the zeros from Clear, which lets operator== compare them
    // without asking for the depth.
    if (frame.bitsPerPixel == 16) {
        m_masks[0] = frame.redMask;
        m_masks[1] = frame.greenMask;
        m_masks[2] = frame.blueMask;
    }
    m_size = size;
    m_rowBytes = rowBytes;
    return true;
}

bool FramePicture::Update(const ScreenBitmap& frame, bool& showedIt) {
    showedIt = false;
    // With nothing comparable, Assign refills the whole picture and showedIt stays false. An empty
    // frame also ends here, leaving this picture empty and the result false.
    if (Empty() || frame.Empty() || !SameFormat(frame)) {
        return Assign(frame);
    }
    showedIt = true;
    const std::uint8_t lastByteMask = LastByteMask(m_width, m_bitsPerPixel);
    std::uint8_t* kept = m_pixels.get();
    for (int y = 0; y < m_height; ++y, kept += m_rowBytes) {
        const std::uint8_t* row = frame.Row(y);
        if (!SameRow(row, kept, m_rowBytes, m_bitsPerPixel, lastByteMask)) {
            // The loop goes on after a difference, since later rows must be brought up to date as
            // well.
            std::memcpy(kept, row, m_rowBytes);
            showedIt = false;
        }
    }
    return true;
}

bool FramePicture::SameFormat(const ScreenBitmap& frame) const {
    const bool masksMatch =
        frame.bitsPerPixel != 16 || (m_masks[0] == frame.redMask && m_masks[1] == frame.greenMask &&
                                     m_masks[2] == frame.blueMask);
    return m_width == frame.width && m_height == frame.height &&
           m_bitsPerPixel == frame.bitsPerPixel && masksMatch && m_colours == frame.colours;
}

bool FramePicture::operator==(const FramePicture& other) const {
    // m_size and m_rowBytes need no test: they follow from width, height and depth.
    if (Empty() || other.Empty() || m_width != other.m_width || m_height != other.m_height ||
        m_bitsPerPixel != other.m_bitsPerPixel ||
        !std::equal(std::begin(m_masks), std::end(m_masks), std::begin(other.m_masks)) ||
        m_colours != other.m_colours) {
        return false;
    }
    const std::uint8_t lastByteMask = LastByteMask(m_width, m_bitsPerPixel);
    for (std::size_t at = 0; at < m_size; at += m_rowBytes) {
        if (!SameRow(m_pixels.get() + at, other.m_pixels.get() + at, m_rowBytes, m_bitsPerPixel,
                     lastByteMask)) {
            return false;
        }
    }
    return true;
}

bool FramePicture::Shows(const ScreenBitmap& frame) const {
    if (Empty() || frame.Empty() || !SameFormat(frame)) {
        return false;
    }
    const std::uint8_t lastByteMask = LastByteMask(m_width, m_bitsPerPixel);
    const std::uint8_t* kept = m_pixels.get();
    for (int y = 0; y < m_height; ++y, kept += m_rowBytes) {
        // Unlike Update, this can stop at the first differing row because nothing is being
        // refreshed.
        if (!SameRow(frame.Row(y), kept, m_rowBytes, m_bitsPerPixel, lastByteMask)) {
            return false;
        }
    }
    return true;
}

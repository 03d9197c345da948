#include "imaging/FramePicture.h"

#include <algorithm>
#include <new>

namespace {
// The bytes of a row that hold its pixels, and the bits of the last of them that belong to it.
std::size_t RowBytes(const ScreenBitmap& frame) {
    return (static_cast<std::size_t>(frame.width) * frame.bitsPerPixel + 7) / 8;
}
std::uint8_t LastByteMask(const ScreenBitmap& frame) {
    const std::size_t rowBits = static_cast<std::size_t>(frame.width) * frame.bitsPerPixel;
    return rowBits % 8 == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - rowBits % 8));
}
} // namespace

FramePicture FramePicture::Of(const ScreenBitmap& frame) {
    FramePicture picture;
    picture.Assign(frame);
    return picture;
}

bool FramePicture::Assign(const ScreenBitmap& frame) {
    m_width = 0;
    m_height = 0;
    m_bitsPerPixel = 0;
    std::fill(std::begin(m_masks), std::end(m_masks), 0);
    m_pixels.clear();
    m_colours.clear();
    if (frame.Empty() || frame.bitsPerPixel <= 0) {
        return false;
    }
    const std::size_t rowBytes = RowBytes(frame);
    // Bits past the last pixel of a row of 1 or 4 bits per pixel are not part of the picture.
    const std::uint8_t lastByteMask = LastByteMask(frame);
    try {
        m_pixels.resize(rowBytes * static_cast<std::size_t>(frame.height));
        m_colours = frame.colours;
    } catch (const std::bad_alloc&) {
        m_pixels.clear();
        m_colours.clear();
        return false;
    }
    std::uint8_t* out = m_pixels.data();
    for (int y = 0; y < frame.height; ++y, out += rowBytes) {
        std::copy_n(frame.Row(y), rowBytes, out);
        out[rowBytes - 1] &= lastByteMask;
        if (frame.bitsPerPixel == 32) {
            for (std::size_t x = 3; x < rowBytes; x += 4) {
                out[x] = 0;
            }
        }
    }
    m_width = frame.width;
    m_height = frame.height;
    m_bitsPerPixel = frame.bitsPerPixel;
    if (frame.bitsPerPixel == 16) {
        m_masks[0] = frame.redMask;
        m_masks[1] = frame.greenMask;
        m_masks[2] = frame.blueMask;
    }
    return true;
}

bool FramePicture::operator==(const FramePicture& other) const {
    return !Empty() && m_width == other.m_width && m_height == other.m_height &&
           m_bitsPerPixel == other.m_bitsPerPixel &&
           std::equal(std::begin(m_masks), std::end(m_masks), std::begin(other.m_masks)) &&
           m_colours == other.m_colours && m_pixels == other.m_pixels;
}

bool FramePicture::Shows(const ScreenBitmap& frame) const {
    const bool masksMatch =
        frame.bitsPerPixel != 16 || (m_masks[0] == frame.redMask && m_masks[1] == frame.greenMask &&
                                     m_masks[2] == frame.blueMask);
    if (Empty() || frame.Empty() || m_width != frame.width || m_height != frame.height ||
        m_bitsPerPixel != frame.bitsPerPixel || !masksMatch || m_colours != frame.colours) {
        return false;
    }
    const std::size_t rowBytes = RowBytes(frame);
    const std::uint8_t lastByteMask = LastByteMask(frame);
    const std::uint8_t* kept = m_pixels.data();
    for (int y = 0; y < frame.height; ++y, kept += rowBytes) {
        const std::uint8_t* row = frame.Row(y);
        if (frame.bitsPerPixel == 32) {
            // The fourth byte of a pixel carries no colour (kept as 0).
            for (std::size_t x = 0; x < rowBytes; x += 4) {
                if (row[x] != kept[x] || row[x + 1] != kept[x + 1] || row[x + 2] != kept[x + 2]) {
                    return false;
                }
            }
        } else if (!std::equal(row, row + rowBytes - 1, kept) ||
                   (row[rowBytes - 1] & lastByteMask) != kept[rowBytes - 1]) {
            return false;
        }
    }
    return true;
}

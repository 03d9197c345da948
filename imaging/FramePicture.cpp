#include "imaging/FramePicture.h"

#include <algorithm>
#include <new>

FramePicture FramePicture::Of(const ScreenBitmap& frame) {
    FramePicture picture;
    if (frame.Empty() || frame.bitsPerPixel <= 0) {
        return picture;
    }
    const std::size_t rowBits = static_cast<std::size_t>(frame.width) * frame.bitsPerPixel;
    const std::size_t rowBytes = (rowBits + 7) / 8;
    // Bits past the last pixel of a row of 1 or 4 bits per pixel are not part of the picture.
    const std::uint8_t lastByteMask =
        rowBits % 8 == 0 ? 0xFF : static_cast<std::uint8_t>(0xFF << (8 - rowBits % 8));
    try {
        picture.m_pixels.resize(rowBytes * static_cast<std::size_t>(frame.height));
        picture.m_colours = frame.colours;
    } catch (const std::bad_alloc&) {
        return FramePicture{};
    }
    std::uint8_t* out = picture.m_pixels.data();
    for (int y = 0; y < frame.height; ++y, out += rowBytes) {
        std::copy_n(frame.Row(y), rowBytes, out);
        out[rowBytes - 1] &= lastByteMask;
        if (frame.bitsPerPixel == 32) {
            for (std::size_t x = 3; x < rowBytes; x += 4) {
                out[x] = 0;
            }
        }
    }
    picture.m_width = frame.width;
    picture.m_height = frame.height;
    picture.m_bitsPerPixel = frame.bitsPerPixel;
    if (frame.bitsPerPixel == 16) {
        picture.m_masks[0] = frame.redMask;
        picture.m_masks[1] = frame.greenMask;
        picture.m_masks[2] = frame.blueMask;
    }
    return picture;
}

bool FramePicture::operator==(const FramePicture& other) const {
    return !Empty() && m_width == other.m_width && m_height == other.m_height &&
           m_bitsPerPixel == other.m_bitsPerPixel &&
           std::equal(std::begin(m_masks), std::end(m_masks), std::begin(other.m_masks)) &&
           m_colours == other.m_colours && m_pixels == other.m_pixels;
}

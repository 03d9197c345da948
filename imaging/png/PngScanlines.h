// A frame's rows as PNG's image data before compression: each row is a filter-type byte and the
// row in PNG's layout (8-bit red, green, blue for 16 bits per pixel and more, the colour-table
// indices for palette frames) after the Up filter: each byte less the one above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "imaging/PixelFormat.h"
#include "platform/ScreenBitmap.h"

class PngScanlines {
public:
    // The frame must have passed pixel::CheckFrame. Throws std::bad_alloc when memory runs out.
    explicit PngScanlines(const ScreenBitmap& frame);

    // Bytes of one row with its filter-type byte.
    std::size_t LineBytes() const { return m_lineBytes; }
    // Bytes from one pixel to the next in a row, as the PNG filters count them.
    int PixelBytes() const { return m_frame.bitsPerPixel <= 8 ? 1 : 3; }
    // Writes rows first to first + count - 1 to out, LineBytes() bytes each.
    void Write(int first, int count, std::uint8_t* out);

private:
    // The 16-bit row y as 8-bit red, green, blue in m_rgb[slot].
    void Widen(int y, int slot);

    const ScreenBitmap& m_frame;
    const pixel::Rgb16Format m_rgb16;
    std::size_t m_lineBytes;
    std::unique_ptr<std::uint8_t[]> m_rgb[2]; // 16 bits per pixel: this row and the one above
};

// A frame's rows as PNG's image data before compression: each row is a filter-type byte and the
// row in PNG's layout (8-bit red, green, blue for 16 bits per pixel and more, the colour-table
// indices for palette frames) after that filter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "desktop/ScreenBitmap.h"
#include "imaging/PixelFormat.h"

// The filter argument that chooses a filter for each row (rowfilter::ChooseRgb, ChoosePalette).
inline constexpr int kChooseFilter = 5;

class PngScanlines {
public:
    // The frame must have passed pixel::CheckFrame. filter is a PNG filter type (0 None to
    // 4 Paeth) for every row, or kChooseFilter. Throws std::bad_alloc when memory runs out.
    PngScanlines(const ScreenBitmap& frame, int filter);

    // Bytes of one row with its filter-type byte.
    std::size_t LineBytes() const { return m_lineBytes; }
    // Bytes from one pixel to the next in a row, as the PNG filters count them.
    int PixelBytes() const { return m_frame.bitsPerPixel <= 8 ? 1 : 3; }
    // Writes rows first to first + count - 1 to out, LineBytes() bytes each.
    void Write(int first, int count, std::uint8_t* out);

private:
    // Row y in PNG's layout into m_rows[slot], after its zero padding.
    void Load(int y, int slot);
    std::uint8_t* RowIn(int slot) const;

    const ScreenBitmap& m_frame;
    const pixel::Rgb16Format m_rgb16;
    const int m_filter;
    std::size_t m_lineBytes;
    // This row and the one above, each after zero bytes for the filters' left neighbours; and
    // a row of zeros, the row above the first.
    std::unique_ptr<std::uint8_t[]> m_rows[3];
};

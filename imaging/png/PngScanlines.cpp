#include "imaging/png/PngScanlines.h"

#include <cstring>

#include "imaging/png/RowFilter.h"

namespace {

constexpr int kZeroRow = 2;

// One row of blue, green, red (and for 32 bits a fourth byte) as red, green, blue.
template <int kBytes> void BgrToRgb(const std::uint8_t* row, int width, std::uint8_t* rgb) {
    for (int x = 0; x < width; ++x) {
        rgb[3 * x] = row[kBytes * x + 2];
        rgb[3 * x + 1] = row[kBytes * x + 1];
        rgb[3 * x + 2] = row[kBytes * x];
    }
}

} // namespace

PngScanlines::PngScanlines(const ScreenBitmap& frame, int filter)
    : m_frame(frame), m_rgb16(frame.redMask, frame.greenMask, frame.blueMask), m_filter(filter),
      m_lineBytes(
          1 + static_cast<std::size_t>(frame.bitsPerPixel <= 8
                                           ? pixel::PackedRowBytes(frame.width, frame.bitsPerPixel)
                                           : std::int64_t{frame.width} * 3)) {
    const std::size_t bytes = rowfilter::kRowPadding + m_lineBytes;
    for (auto& row : m_rows) {
        row.reset(new std::uint8_t[bytes]());
    }
}

std::uint8_t* PngScanlines::RowIn(int slot) const {
    return m_rows[slot].get() + rowfilter::kRowPadding;
}

void PngScanlines::Load(int y, int slot) {
    const std::uint8_t* row = m_frame.Row(y);
    std::uint8_t* out = RowIn(slot);
    switch (m_frame.bitsPerPixel) {
    case 32:
        BgrToRgb<4>(row, m_frame.width, out);
        break;
    case 24:
        BgrToRgb<3>(row, m_frame.width, out);
        break;
    case 16:
        m_rgb16.RowToRgb8(row, m_frame.width, out);
        break;
    default:
        std::memcpy(out, row, m_lineBytes - 1);
        break;
    }
}

void PngScanlines::Write(int first, int count, std::uint8_t* out) {
    const std::size_t rowBytes = m_lineBytes - 1;
    const bool palette = m_frame.bitsPerPixel <= 8;
    for (int y = first; y < first + count; ++y, out += m_lineBytes) {
        // The row above is loaded again at the first row of each call: calls may come for rows
        // in any order.
        const int slot = y & 1;
        if (y > 0 && y == first) {
            Load(y - 1, slot ^ 1);
        }
        Load(y, slot);
        const std::uint8_t* row = RowIn(slot);
        const std::uint8_t* above = RowIn(y > 0 ? slot ^ 1 : kZeroRow);
        rowfilter::Type type = static_cast<rowfilter::Type>(m_filter);
        if (m_filter == kChooseFilter) {
            type = palette ? rowfilter::ChoosePalette(row, above, rowBytes)
                           : rowfilter::ChooseRgb(row, above, rowBytes, PixelBytes());
        }
        out[0] = type;
        rowfilter::Apply(type, row, above, rowBytes, PixelBytes(), out + 1);
    }
}

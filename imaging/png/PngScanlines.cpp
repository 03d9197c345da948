#include "imaging/png/PngScanlines.h"

#include <cstring>

namespace {

constexpr std::uint8_t kFilterUp = 2;

// One row of blue, green, red (and for 32 bits a fourth byte) as red, green, blue less the same
// channel of the row above, in one pass. Without a row above, the row as it is.
template <int kBytes>
void UpFilteredRgb(const std::uint8_t* row, const std::uint8_t* above, int width,
                   std::uint8_t* out) {
    if (above == nullptr) {
        for (int x = 0; x < width; ++x) {
            out[3 * x] = row[kBytes * x + 2];
            out[3 * x + 1] = row[kBytes * x + 1];
            out[3 * x + 2] = row[kBytes * x];
        }
        return;
    }
    for (int x = 0; x < width; ++x) {
        out[3 * x] = static_cast<std::uint8_t>(row[kBytes * x + 2] - above[kBytes * x + 2]);
        out[3 * x + 1] = static_cast<std::uint8_t>(row[kBytes * x + 1] - above[kBytes * x + 1]);
        out[3 * x + 2] = static_cast<std::uint8_t>(row[kBytes * x] - above[kBytes * x]);
    }
}

} // namespace

PngScanlines::PngScanlines(const ScreenBitmap& frame)
    : m_frame(frame), m_rgb16(frame.redMask, frame.greenMask, frame.blueMask),
      m_lineBytes(
          1 + static_cast<std::size_t>(frame.bitsPerPixel <= 8
                                           ? pixel::PackedRowBytes(frame.width, frame.bitsPerPixel)
                                           : std::int64_t{frame.width} * 3)) {
    if (frame.bitsPerPixel == 16) {
        m_rgb[0].reset(new std::uint8_t[m_lineBytes - 1]);
        m_rgb[1].reset(new std::uint8_t[m_lineBytes - 1]);
    }
}

void PngScanlines::Widen(int y, int slot) {
    m_rgb16.RowToRgb8(m_frame.Row(y), m_frame.width, m_rgb[slot].get());
}

void PngScanlines::Write(int first, int count, std::uint8_t* out) {
    const std::size_t rowBytes = m_lineBytes - 1;
    for (int y = first; y < first + count; ++y, out += m_lineBytes) {
        const std::uint8_t* row = m_frame.Row(y);
        const std::uint8_t* above = y > 0 ? m_frame.Row(y - 1) : nullptr;
        switch (m_frame.bitsPerPixel) {
        case 32:
            out[0] = kFilterUp;
            UpFilteredRgb<4>(row, above, m_frame.width, out + 1);
            break;
        case 24:
            out[0] = kFilterUp;
            UpFilteredRgb<3>(row, above, m_frame.width, out + 1);
            break;
        case 16: {
            // The row above is widened again at the first row of each call: calls may come for
            // rows in any order.
            const int slot = y & 1;
            if (y > 0 && y == first) {
                Widen(y - 1, slot ^ 1);
            }
            Widen(y, slot);
            out[0] = kFilterUp;
            const std::uint8_t* rgb = m_rgb[slot].get();
            const std::uint8_t* rgbAbove = m_rgb[slot ^ 1].get();
            for (std::size_t i = 0; i < rowBytes; ++i) {
                out[1 + i] = static_cast<std::uint8_t>(rgb[i] - (y > 0 ? rgbAbove[i] : 0));
            }
            break;
        }
        default:
            // The PNG specification advises no filter for palette images, for the sake of zlib's
            // search for repeats; the strips look only for repeats one pixel apart, and find
            // rows equal to the row above only after the Up filter.
            out[0] = kFilterUp;
            if (above == nullptr) {
                std::memcpy(out + 1, row, rowBytes);
                break;
            }
            for (std::size_t i = 0; i < rowBytes; ++i) {
                out[1 + i] = static_cast<std::uint8_t>(row[i] - above[i]);
            }
            break;
        }
    }
}

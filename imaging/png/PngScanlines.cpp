#include "imaging/png/PngScanlines.h"

#include <cstring>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define LC_X86_DISPATCH 1
#endif

#include "imaging/png/RowFilter.h"

namespace {

constexpr int kZeroRow = 2;
// The rows' buffers reach this far past the row: the vector conversion stores 16 bytes at a time.
constexpr std::size_t kRowSlack = 16;

// One row of blue, green, red (and for 32 bits a fourth byte) as red, green, blue.
template <int kBytes> void BgrToRgb(const std::uint8_t* row, int width, std::uint8_t* rgb) {
    for (int x = 0; x < width; ++x) {
        rgb[3 * x] = row[kBytes * x + 2];
        rgb[3 * x + 1] = row[kBytes * x + 1];
        rgb[3 * x + 2] = row[kBytes * x];
    }
}

#if defined(LC_X86_DISPATCH)
// Four pixels at a time, with one byte shuffle; stores up to 4 bytes past the row.
__attribute__((target("ssse3"))) void BgrxToRgbSsse3(const std::uint8_t* row, int width,
                                                     std::uint8_t* rgb) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 4 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * x), _mm_shuffle_epi8(pixels, order));
    }
    BgrToRgb<4>(row + 4 * x, width - x, rgb + 3 * x);
}

bool HasSsse3() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("ssse3") != 0;
    }();
    return has;
}
#endif

void BgrxToRgb(const std::uint8_t* row, int width, std::uint8_t* rgb) {
#if defined(LC_X86_DISPATCH)
    if (HasSsse3()) {
        BgrxToRgbSsse3(row, width, rgb);
        return;
    }
#endif
    BgrToRgb<4>(row, width, rgb);
}

} // namespace

PngScanlines::PngScanlines(const ScreenBitmap& frame, int filter)
    : m_frame(frame), m_rgb16(frame.redMask, frame.greenMask, frame.blueMask), m_filter(filter),
      m_lineBytes(
          1 + static_cast<std::size_t>(frame.bitsPerPixel <= 8
                                           ? pixel::PackedRowBytes(frame.width, frame.bitsPerPixel)
                                           : std::int64_t{frame.width} * 3)) {
    const std::size_t bytes = rowfilter::kRowPadding + m_lineBytes + kRowSlack;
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
        BgrxToRgb(row, m_frame.width, out);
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

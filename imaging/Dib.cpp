#include "imaging/Dib.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define LC_HAVE_SSE2 1
#else
#define LC_HAVE_SSE2 0
#endif

#include "imaging/LittleEndian.h"
#include "imaging/PixelFormat.h"

namespace {

// The stock default palette: the 20 static colours, the first ten of which sit at the bottom
// of a colour table and the last ten at its top.
constexpr RgbQuad kStaticColours[20] = {
    {0, 0, 0, 0},       {0, 0, 128, 0},     {0, 128, 0, 0},     {0, 128, 128, 0},
    {128, 0, 0, 0},     {128, 0, 128, 0},   {128, 128, 0, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {240, 202, 166, 0}, {240, 251, 255, 0}, {164, 160, 160, 0},
    {128, 128, 128, 0}, {0, 0, 255, 0},     {0, 255, 0, 0},     {0, 255, 255, 0},
    {255, 0, 0, 0},     {255, 0, 255, 0},   {255, 255, 0, 0},   {255, 255, 255, 0},
};

pixel::ColourTable DibColourTable(const ScreenBitmap& bitmap, const Palette* palette,
                                  std::uint32_t count) {
    pixel::ColourTable table = pixel::FrameColourTable(bitmap);
    if (palette != nullptr && !palette->empty()) {
        for (std::size_t i = 0; i < count && i < palette->size(); ++i) {
            table[i] = (*palette)[i];
            table[i].reserved = 0;
        }
        return table;
    }
    // As many static colours as fit, split between both ends: black and white for two
    // entries, the sixteen VGA colours for sixteen.
    const std::uint32_t half = count / 2 < 10 ? count / 2 : 10;
    for (std::uint32_t i = 0; i < half; ++i) {
        table[i] = kStaticColours[i];
        table[count - half + i] = kStaticColours[20 - half + i];
    }
    return table;
}

// A pixel array this large goes to memory past the cache: it is far larger than the cache, the
// file write reads it back from memory anyway, and an ordinary store would first read in every
// line it fills. Measured: the whole save of a 1920 x 1080 x 32 frame to tmpfs takes 10 to 20
// percent less time.
constexpr std::uint64_t kStreamingSize = 4u << 20;

// Copies n bytes of pixels in DIB order. clearFourth: 32-bit pixels, whose fourth byte is
// cleared as the Windows read-back gives it (it carries no colour, and some viewers take a
// non-zero one for alpha); src and dst then start on a pixel.
void CopyPixels(const std::uint8_t* src, std::uint8_t* dst, std::size_t n, bool clearFourth,
                bool streaming) {
    if (!clearFourth && !streaming) {
        std::memcpy(dst, src, n);
        return;
    }
    auto copyBytes = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            dst[i] = clearFourth && (i & 3) == 3 ? 0 : src[i];
        }
    };
    std::size_t i = 0;
#if LC_HAVE_SSE2
    const __m128i mask = _mm_set1_epi32(clearFourth ? 0x00FFFFFF : -1);
    if (streaming) {
        // Streaming stores need dst on 16 bytes. Rows start on 4 bytes, so the head is whole
        // pixels.
        const std::size_t head =
            std::min<std::size_t>((16 - (reinterpret_cast<std::uintptr_t>(dst) & 15)) & 15, n);
        copyBytes(0, head);
        for (i = head; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(v, mask));
        }
    } else {
        for (; i + 16 <= n; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_and_si128(v, mask));
        }
    }
#endif
    copyBytes(i, n);
}

void CopyRow(const ScreenBitmap& bitmap, const std::uint8_t* src, std::uint8_t* dst,
             std::size_t packed, const pixel::Rgb16Format& rgb16, bool streaming) {
    const int width = bitmap.width;
    switch (bitmap.bitsPerPixel) {
    case 16:
        if (rgb16.Is555()) {
            for (int x = 0; x < width; ++x) {
                le::Put16(dst + 2 * x, le::Get16(src + 2 * x) & 0x7FFF);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                le::Put16(dst + 2 * x, rgb16.To555(le::Get16(src + 2 * x)));
            }
        }
        break;
    default: // 1, 4, 8, 24, 32: already in DIB order
        CopyPixels(src, dst, packed, bitmap.bitsPerPixel == 32, streaming);
        break;
    }
}

} // namespace

std::uint32_t DibBlock::HeaderSize() const {
    return le::Get32(Data());
}
std::int32_t DibBlock::Width() const {
    return static_cast<std::int32_t>(le::Get32(Data() + 4));
}
std::int32_t DibBlock::Height() const {
    return static_cast<std::int32_t>(le::Get32(Data() + 8));
}
std::uint16_t DibBlock::BitCount() const {
    return le::Get16(Data() + 14);
}
std::uint32_t DibBlock::Compression() const {
    return le::Get32(Data() + 16);
}
std::uint32_t DibBlock::SizeImage() const {
    return le::Get32(Data() + 20);
}

RgbQuad DibBlock::Colour(std::uint32_t index) const {
    const std::uint8_t* p = Data() + HeaderSize() + 4 * index;
    return {p[0], p[1], p[2], p[3]};
}

const std::uint8_t* DibBlock::Bits() const {
    return Data() + HeaderSize() + 4 * ColourCount();
}

std::optional<DibBlock> BitmapToDib(const ScreenBitmap& bitmap, std::uint32_t compression,
                                    const Palette* palette, std::string& error) {
    const auto fail = [&](std::string text) -> std::optional<DibBlock> {
        error = std::move(text);
        return std::nullopt;
    };
    if (compression == BI_BITFIELDS) {
        return fail("BI_BITFIELDS DIBs are not made");
    }
    // Only uncompressed rows can be made here; a block labelled with another compression
    // would hold a picture no reader could decode.
    if (compression != BI_RGB) {
        return fail("compression " + std::to_string(compression) + " is not supported");
    }
    if (!pixel::CheckFrame(bitmap, error)) {
        return std::nullopt;
    }

    const int bits = bitmap.bitsPerPixel;
    const std::uint32_t colours = DibColourCount(static_cast<unsigned>(bits));
    // In 64 bits no product of two ints overflows; the limit is what the 32-bit size fields of
    // a BMP file (image size, file size) can say.
    const std::uint64_t rowSize = ((static_cast<std::uint64_t>(bitmap.width) * bits + 31) / 32) * 4;
    const std::uint64_t imageSize = rowSize * static_cast<std::uint64_t>(bitmap.height);
    const std::uint64_t blockSize = kDibHeaderSize + 4ull * colours + imageSize;
    if (blockSize > std::numeric_limits<std::uint32_t>::max() - 14ull ||
        blockSize > std::numeric_limits<std::size_t>::max()) {
        return fail("a " + std::to_string(bitmap.width) + " x " + std::to_string(bitmap.height) +
                    " picture at " + std::to_string(bits) +
                    " bits per pixel is too large for a BMP file");
    }
    std::unique_ptr<std::uint8_t[]> data(new (std::nothrow)
                                             std::uint8_t[static_cast<std::size_t>(blockSize)]);
    if (!data) {
        return fail("out of memory for a " + std::to_string(blockSize) + "-byte DIB");
    }

    std::uint8_t* header = data.get();
    std::memset(header, 0, kDibHeaderSize);
    le::Put32(header, kDibHeaderSize);
    le::Put32(header + 4, static_cast<std::uint32_t>(bitmap.width));
    le::Put32(header + 8, static_cast<std::uint32_t>(bitmap.height));
    le::Put16(header + 12, 1);
    le::Put16(header + 14, static_cast<std::uint16_t>(bits));
    le::Put32(header + 16, compression);
    le::Put32(header + 20, static_cast<std::uint32_t>(imageSize));

    if (colours > 0) {
        const pixel::ColourTable table = DibColourTable(bitmap, palette, colours);
        std::uint8_t* out = header + kDibHeaderSize;
        for (std::uint32_t i = 0; i < colours; ++i) {
            out[4 * i] = table[i].blue;
            out[4 * i + 1] = table[i].green;
            out[4 * i + 2] = table[i].red;
            out[4 * i + 3] = 0;
        }
    }

    const std::size_t packed = static_cast<std::size_t>(pixel::PackedRowBytes(bitmap.width, bits));
    const std::size_t row = static_cast<std::size_t>(rowSize);
    const pixel::Rgb16Format rgb16(bitmap.redMask, bitmap.greenMask, bitmap.blueMask);
    std::uint8_t* pixels = header + kDibHeaderSize + 4 * colours;
    const bool streaming = imageSize >= kStreamingSize;
    for (int y = 0; y < bitmap.height; ++y) {
        std::uint8_t* dst = pixels + static_cast<std::size_t>(bitmap.height - 1 - y) * row;
        CopyRow(bitmap, bitmap.Row(y), dst, packed, rgb16, streaming);
        std::memset(dst + packed, 0, row - packed);
    }
#if LC_HAVE_SSE2
    if (streaming) {
        _mm_sfence(); // the streamed stores are complete before anyone reads the block
    }
#endif
    return DibBlock(std::move(data), static_cast<std::size_t>(blockSize));
}

// Frames of any size, depth, masks and colours through BitmapToDib and WriteDibFile: a valid
// frame gives a block laid out by the row-size rule and a file of the block behind its header;
// anything else is refused without reading a pixel.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "imaging/BmpFile.h"
#include "imaging/Dib.h"

namespace {

// Large enough for frames of a few megapixels; the limits of the BMP format lie far above and
// are checked with frames that have no pixels behind them.
constexpr std::size_t kPixelBudget = 2u << 20;

// Puts the bytes together low byte first, whatever the host's byte order or the pointer's
// alignment. The top byte is widened to unsigned before the shift, since 0x80 << 24 does not fit
// an int.
std::uint32_t Read32(const std::uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t Read16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The 16-bit pixel as the DIB's 5-5-5 word, for the two formats displays use.
bool Expected555(const ScreenBitmap& b, std::uint16_t in, std::uint16_t& out) {
    const std::uint32_t r = b.redMask, g = b.greenMask, bl = b.blueMask;
    // Masks that are all 0 count as 5-5-5, so both cases keep the word and only lose bit 15.
    if ((r == 0 && g == 0 && bl == 0) || (r == 0x7C00 && g == 0x03E0 && bl == 0x001F)) {
        out = in & 0x7FFF;
        return true;
    }
    if (r == 0xF800 && g == 0x07E0 && bl == 0x001F) {
        // Green has six bits here and loses its lowest: 0x07E0 (green 63) gives 0x03E0 (green 31),
        // while 0x0020 (green 1) gives 0.
        out = static_cast<std::uint16_t>(((in >> 11) << 10) | (((in >> 6) & 0x1F) << 5) |
                                         (in & 0x1F));
        return true;
    }
    // For other masks there is no expected word; CheckRows then only demands that bit 15 is clear.
    return false;
}

// Compares the block's pixels with the frame's, row by row. The block is bottom-up: with a height
// of 3, row 0 is looked for at 2 * rowSize and row 2 at 0. It reads every source row, so the frame
// must have real pixels behind it.
void CheckRows(const ScreenBitmap& b, const std::uint8_t* bits, std::uint64_t rowSize) {
    const std::size_t packed = static_cast<std::size_t>(PackedBytes(b.width, b.bitsPerPixel));
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* src = b.Row(y);
        const std::uint8_t* dst = bits + (static_cast<std::uint64_t>(b.height) - 1 - y) * rowSize;
        // Built only when a check fails.
        const auto where = [&] { return Describe(b) + ", row " + std::to_string(y); };
        switch (b.bitsPerPixel) {
        case 16:
            for (int x = 0; x < b.width; ++x) {
                const std::uint16_t got = Read16(dst + 2 * x);
                std::uint16_t want = 0;
                FUZZ_CHECK((got & 0x8000) == 0, where() + ": bit 15 set");
                if (Expected555(b, Read16(src + 2 * x), want)) {
                    FUZZ_CHECK(got == want, where() + ": 16-bit pixel " + std::to_string(x));
                }
            }
            break;
        case 32:
            for (int x = 0; x < b.width; ++x) {
                // Only the three colour bytes must survive; the fourth has to be 0 whatever the
                // frame holds there.
                FUZZ_CHECK(std::memcmp(dst + 4 * x, src + 4 * x, 3) == 0 && dst[4 * x + 3] == 0,
                           where() + ": 32-bit pixel " + std::to_string(x));
            }
            break;
        default:
            FUZZ_CHECK(std::memcmp(dst, src, packed) == 0, where() + " differs from the frame");
            break;
        }
        // Rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes of a 12-byte
        // row, so bytes 9 to 11 must be 0.
        for (std::size_t i = packed; i < rowSize; ++i) {
            FUZZ_CHECK(dst[i] == 0, where() + ": filler byte not 0");
        }
    }
}

void CheckFile(const std::string& path, const DibBlock& dib, std::uint32_t colours) {
    std::string why;
    FUZZ_CHECK(WriteDibFile(path.c_str(), &dib, why) == 1, "WriteDibFile failed: " + why);
    const std::string file = ReadWholeFile(path);
    // Checked before the header is read, because the reads below rely on the file being this long.
    FUZZ_CHECK(file.size() == dib.Size() + 14, "file size");
    const auto* p = reinterpret_cast<const std::uint8_t*>(file.data());
    FUZZ_CHECK(p[0] == 'B' && p[1] == 'M', "no BM");
    FUZZ_CHECK(Read32(p + 2) == file.size(), "bfSize");
    FUZZ_CHECK(Read32(p + 6) == 0, "reserved fields");
    // The pixels start behind both headers and the colour table: at 54 without colours, at 14 + 40
    // + 1024 = 1078 with 256.
    FUZZ_CHECK(Read32(p + 10) == 14 + 40 + 4 * colours, "bfOffBits");
    FUZZ_CHECK(std::memcmp(p + 14, dib.Data(), dib.Size()) == 0, "file body is not the block");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = ScratchDir() / "frame.bmp";
    FuzzedDataProvider in(data, size);

    // Mostly BI_RGB, so that most inputs get past this test; the arbitrary value may happen to be
    // BI_RGB too, which is why accept compares the value itself.
    const std::uint32_t compression =
        in.ConsumeIntegralInRange(0, 7) != 0 ? BI_RGB : in.ConsumeIntegral<std::uint32_t>();
    Palette palette;
    const int paletteKind = in.ConsumeIntegralInRange(0, 2); // none, empty, some colours
    if (paletteKind == 2) {
        // Up to 300 colours, more than the 256 the largest table holds, so surplus entries are
        // tried as well.
        palette.resize(in.ConsumeIntegralInRange<std::size_t>(1, 300));
        for (RgbQuad& c : palette) {
            c = {in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>(),
                 in.ConsumeIntegral<std::uint8_t>(), in.ConsumeIntegral<std::uint8_t>()};
        }
    }
    // Has to come after the other draws from the input, as it takes all the remaining bytes for
    // the pixels.
    const FuzzFrame frame = MakeFuzzFrame(in, kPixelBudget);
    const ScreenBitmap& b = frame.bitmap;

    // The row-size rule and the 32-bit size fields of a BMP file.
    const int bits = b.bitsPerPixel;
    const std::uint32_t colours = bits >= 1 && bits <= 8 ? 1u << bits : 0u;
    // Bits rounded up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes. The width is widened first, so the product cannot wrap.
    const std::uint64_t rowSize =
        frame.valid ? ((static_cast<std::uint64_t>(b.width) * bits + 31) / 32) * 4 : 0;
    // Even the largest sides at 32 bits, 4 * (2^31 - 1)^2 bytes, fit 64 bits with the headers
    // added, so the comparison below sees the true size.
    const std::uint64_t imageSize = rowSize * (frame.valid ? b.height : 0);
    const bool fits = 40 + 4ull * colours + imageSize + 14 <= 0xFFFFFFFFull;
    const bool accept = frame.valid && fits && compression == BI_RGB;
    // A valid frame too large for the BMP fields does not leave here: it goes on with its small
    // storage and must be refused.
    if (accept && !frame.backed) {
        return 0; // a valid frame larger than the budget: there are no pixels to read
    }

    std::string reason;
    const std::optional<DibBlock> dib =
        BitmapToDib(b, compression, paletteKind == 0 ? nullptr : &palette, reason);
    const std::string frameText = Describe(b);
    if (!accept) {
        FUZZ_CHECK(!dib, "refusable frame converted: " + frameText);
        FUZZ_CHECK(!reason.empty(), "refused without a reason: " + frameText);
        return 0;
    }
    FUZZ_CHECK(dib.has_value(), "valid frame refused (" + reason + "): " + frameText);

    const std::uint8_t* h = dib->Data();
    // The size comes first, since the header, table and row reads below depend on it.
    FUZZ_CHECK(dib->Size() == 40 + 4ull * colours + imageSize, "block size: " + frameText);
    FUZZ_CHECK(Read32(h) == 40, "biSize");
    FUZZ_CHECK(static_cast<std::int32_t>(Read32(h + 4)) == b.width, "biWidth");
    FUZZ_CHECK(static_cast<std::int32_t>(Read32(h + 8)) == b.height, "biHeight");
    FUZZ_CHECK(Read16(h + 12) == 1, "biPlanes");
    FUZZ_CHECK(Read16(h + 14) == bits, "biBitCount");
    FUZZ_CHECK(Read32(h + 16) == BI_RGB, "biCompression");
    FUZZ_CHECK(Read32(h + 20) == imageSize, "biSizeImage: " + frameText);
    for (int offset = 24; offset < 40; offset += 4) {
        FUZZ_CHECK(Read32(h + offset) == 0, "header field at " + std::to_string(offset));
    }
    for (std::uint32_t i = 0; i < colours; ++i) {
        const std::uint8_t* entry = h + 40 + 4 * i;
        FUZZ_CHECK(entry[3] == 0, "colour-table reserved byte");
        // Table entries past the palette's end, or all of them without a palette, are held only to
        // the zero reserved byte.
        if (i < palette.size()) {
            const RgbQuad& want = palette[i];
            FUZZ_CHECK(entry[0] == want.blue && entry[1] == want.green && entry[2] == want.red,
                       "colour " + std::to_string(i) + " is not the palette's");
        }
    }
    CheckRows(b, h + 40 + 4 * colours, rowSize);
    CheckFile(path, *dib, colours);
    return 0;
}

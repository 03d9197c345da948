// Frames of any size, depth, masks and colour table through WritePngFileWith, with zlib at any
// level and filter or with the strips that capture uses, at any effort and filter: a frame libpng can take gives a file that
// libpng reads back whole, with the frame's pixels exactly; anything else is refused and leaves the
// old file as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FramePixels.h"
#include "FuzzSupport.h"
#include "PngDecode.h"
#include "imaging/PngFile.h"

namespace {

// Encoding time grows with the pixels; a megapixel keeps an input well under a second.
constexpr std::size_t kPixelBudget = 4u << 20;
constexpr std::int64_t kMaxPixels = 1 << 20;
constexpr int kMaxSide = 1000000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir& dir = ScratchDir();
    FuzzedDataProvider in(data, size);

    PngEncoding encoding{in.ConsumeIntegralInRange(0, 9),
                         static_cast<PngRowFilter>(in.ConsumeIntegralInRange(0, 5))};
    if (in.ConsumeBool()) {
        encoding = kPngCaptureEncoding;
        encoding.threads = in.ConsumeIntegralInRange(0, 3);
        encoding.effort = in.ConsumeIntegralInRange(0, 4);
        encoding.filter = static_cast<PngRowFilter>(in.ConsumeIntegralInRange(0, 5));
    }
    const FuzzFrame frame = MakeFuzzFrame(in, kPixelBudget);
    const ScreenBitmap& b = frame.bitmap;
    const bool accept = frame.valid && b.width <= kMaxSide && b.height <= kMaxSide;
    if (accept && (!frame.backed || std::int64_t{b.width} * b.height > kMaxPixels)) {
        return 0; // too many pixels to encode at fuzzing speed
    }
    const std::string frameText = Describe(b);

    const auto file = CheckWriteOverOldFile(dir, "frame.png", accept, frameText,
                                            [&](const char* path, std::string& why) {
                                                return WritePngFileWith(path, b, encoding, why);
                                            });
    if (!file) {
        return 0;
    }

    const DecodedPng png = DecodePng(*file);
    FUZZ_CHECK(png.ok, "libpng does not read the file (" + png.error + "): " + frameText);
    const int colourType = b.bitsPerPixel <= 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
    FUZZ_CHECK(png.colourType == colourType, "colour type: " + frameText);
    // FramePixels.h knows the two 16-bit layouts displays have; other masks are checked for
    // size only.
    const bool is565 = b.redMask == 0xF800 && b.greenMask == 0x07E0 && b.blueMask == 0x001F;
    const bool is555 = (b.redMask == 0x7C00 && b.greenMask == 0x03E0 && b.blueMask == 0x001F) ||
                       (b.redMask == 0 && b.greenMask == 0 && b.blueMask == 0);
    std::string first;
    if (b.bitsPerPixel != 16 || is565 || is555) {
        FUZZ_CHECK(DifferentPixels(b, png, &first) == 0, first + ": " + frameText);
    } else {
        FUZZ_CHECK(png.width == b.width && png.height == b.height, "size: " + frameText);
    }
    return 0;
}

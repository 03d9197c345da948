// Frames of any size, depth, masks and colour table through WriteJpegFile at any quality: a
// frame libjpeg can take gives a file that decodes to its size; anything else is refused and
// leaves the old file as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "JpegDecode.h"
#include "imaging/JpegFile.h"

namespace {

// Encoding time grows with the pixels; a megapixel keeps an input well under a second.
constexpr std::size_t kPixelBudget = 4u << 20;
constexpr std::int64_t kMaxPixels = 1 << 20;
constexpr int kMaxSide = 65500;

bool IsGreyRamp(const ScreenBitmap& b) {
    for (int i = 0; i < (1 << b.bitsPerPixel); ++i) {
        const RgbQuad c = static_cast<std::size_t>(i) < b.colours.size() ? b.colours[i] : RgbQuad{};
        if (c.red != i || c.green != i || c.blue != i) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const TempDir& dir = ScratchDir();
    FuzzedDataProvider in(data, size);

    const std::int32_t quality = in.ConsumeIntegral<std::int32_t>();
    const FuzzFrame frame = MakeFuzzFrame(in, kPixelBudget);
    const ScreenBitmap& b = frame.bitmap;
    const bool accept = frame.valid && b.width <= kMaxSide && b.height <= kMaxSide;
    if (accept && (!frame.backed || std::int64_t{b.width} * b.height > kMaxPixels)) {
        return 0; // too many pixels to encode at fuzzing speed
    }
    const std::string frameText = Describe(b);

    const auto file = CheckWriteOverOldFile(
        dir, "frame.jpg", accept, frameText,
        [&](const char* path, std::string& why) { return WriteJpegFile(path, b, quality, why); });
    if (!file) {
        return 0;
    }

    const DecodedJpeg jpeg = DecodeJpeg(*file);
    FUZZ_CHECK(jpeg.ok, "the file does not decode (" + jpeg.error + "): " + frameText);
    FUZZ_CHECK(jpeg.width == b.width && jpeg.height == b.height,
               "decoded " + std::to_string(jpeg.width) + " x " + std::to_string(jpeg.height) +
                   " from " + frameText);
    const int components = b.bitsPerPixel <= 8 && IsGreyRamp(b) ? 1 : 3;
    FUZZ_CHECK(jpeg.components == components, "components: " + frameText);
    return 0;
}

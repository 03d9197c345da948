// FormatByPicture and AlignToPicture with any value and picture against the picture rule, and
// TextToInt against the C library's strtoll clamped to 32 bits.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "capture/FrameNaming.h"

namespace {

bool IsCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string TrimCSpace(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    for (; begin < end && IsCSpace(text[begin]); ++begin) {
    }
    for (; end > begin && IsCSpace(text[end - 1]); --end) {
    }
    return text.substr(begin, end - begin);
}

// The picture rule: the picture's integer part (before its first ".", else its first ",") fills
// the number from the left up to the integer part's length; the fraction follows after ".".
std::string Aligned(const std::string& numberText, const std::string& pictureText) {
    const std::string number = TrimCSpace(numberText);
    const std::string picture = TrimCSpace(pictureText);
    std::size_t separator = picture.find('.');
    if (separator == std::string::npos) {
        separator = picture.find(',');
    }
    const std::string integer = picture.substr(0, separator);
    std::string result =
        number.size() >= integer.size() ? number : integer.substr(number.size()) + number;
    if (separator != std::string::npos) {
        result += "." + picture.substr(separator + 1);
    }
    return result;
}

std::int32_t ReferenceTextToInt(const std::string& text) {
    // strtoll saturates at 64 bits; the 32-bit clamp then gives what TextToInt promises.
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const std::int32_t value = in.ConsumeIntegral<std::int32_t>();
    const std::string picture = in.ConsumeRandomLengthString(64);
    const std::string number = in.ConsumeRandomLengthString(64);
    const int imageType = in.ConsumeIntegralInRange(-1, 4);
    const std::string text = in.ConsumeRemainingBytesAsString();

    const std::string formatted = FormatByPicture(value, picture);
    const std::string expected =
        picture.empty() ? std::to_string(value) : Aligned(std::to_string(value), picture);
    FUZZ_CHECK(formatted == expected, "FormatByPicture(" + std::to_string(value) + ", \"" +
                                          picture + "\") gave \"" + formatted + "\", not \"" +
                                          expected + "\"");

    // Any number text, not only the ones FormatByPicture makes.
    const std::string aligned = AlignToPicture(number, picture);
    FUZZ_CHECK(aligned == Aligned(number, picture),
               "AlignToPicture(\"" + number + "\", \"" + picture + "\") gave \"" + aligned + "\"");

    const std::int32_t parsed = TextToInt(text);
    const std::int32_t reference = ReferenceTextToInt(text);
    FUZZ_CHECK(parsed == reference, "TextToInt(\"" + text + "\") gave " + std::to_string(parsed) +
                                        ", strtoll " + std::to_string(reference));

    // Frame names: the base as it is, at least four digits, the extension by image type.
    const std::string name = MakeFrameFileName(text, value, imageType);
    const std::string extension = imageType == 2 ? ".jpg" : ".bmp";
    FUZZ_CHECK(name == text + Aligned(std::to_string(value), "0000") + extension,
               "frame name \"" + name + "\"");
    return 0;
}

// FormatByPicture, AlignToPicture and frame names with any value, number text and picture,
// against oracles that share no code or structure with them: the C library's printf for
// pictures of zeros, and for any picture the properties that together pin the result down
// (its width, the picture's characters in front, the number, the fraction). TextToInt against
// the C library's strtoll clamped to 32 bits.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzSupport.h"
#include "base/TextConversion.h"
#include "imaging/FrameNaming.h"

namespace {

const std::string kFramePicture = "0000";

// The C library's own idea of white space in the "C" locale.
std::string Trimmed(const std::string& text) {
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0, end = text.size();
    for (; begin < end && space(text[begin]); ++begin) {
    }
    for (; end > begin && space(text[end - 1]); --end) {
    }
    return text.substr(begin, end - begin);
}

// The value as printf pads it with zeros to at least `digits` characters.
std::string ZeroPadded(std::int32_t value, std::size_t digits) {
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%0*ld", static_cast<int>(digits),
                  static_cast<long>(value));
    return buffer;
}

// What the picture rule promises of AlignToPicture(number, picture), checked piece by piece.
void CheckAligned(const std::string& result, const std::string& numberText,
                  const std::string& pictureText) {
    const std::string number = Trimmed(numberText);
    const std::string picture = Trimmed(pictureText);
    const std::size_t dot = picture.find('.');
    const std::size_t separator = dot != std::string::npos ? dot : picture.find(',');
    const std::string integer = picture.substr(0, separator);
    const std::string tail =
        separator == std::string::npos ? std::string() : "." + picture.substr(separator + 1);
    const std::string what =
        "AlignToPicture(\"" + numberText + "\", \"" + pictureText + "\") gave \"" + result + "\": ";

    // The fraction, after a ".", whatever the separator was.
    FUZZ_CHECK(result.size() >= tail.size() &&
                   result.compare(result.size() - tail.size(), tail.size(), tail) == 0,
               what + "not ending in \"" + tail + "\"");
    const std::string head = result.substr(0, result.size() - tail.size());
    // The integer part is as wide as the wider of the number and the picture's integer part...
    FUZZ_CHECK(head.size() == std::max(number.size(), integer.size()),
               what + "integer part of the wrong width");
    // ... ends with the whole number ...
    FUZZ_CHECK(head.compare(head.size() - number.size(), number.size(), number) == 0,
               what + "the number is not whole at the end");
    // ... and, where the number leaves room, starts with as many of the last characters of the
    // picture's integer part ("1234" over 7 is "2347").
    const std::size_t room = head.size() - number.size();
    FUZZ_CHECK(head.compare(0, room, integer, integer.size() - room, room) == 0,
               what + "not the picture's last characters in front");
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
    if (picture.empty()) {
        FUZZ_CHECK(formatted == ZeroPadded(value, 0),
                   "FormatByPicture(" + std::to_string(value) + ", \"\") gave " + formatted);
    } else {
        CheckAligned(formatted, std::to_string(value), picture);
    }
    // A picture of zeros pads a number that is not negative as printf's %0*d does.
    const std::string zeros(picture.size() % 12, '0');
    if (value >= 0) {
        const std::string padded = FormatByPicture(value, zeros);
        FUZZ_CHECK(padded == ZeroPadded(value, zeros.size()), "FormatByPicture(" +
                                                                  std::to_string(value) + ", \"" +
                                                                  zeros + "\") gave " + padded);
    }

    // Any number text, not only the ones FormatByPicture makes.
    CheckAligned(AlignToPicture(number, picture), number, picture);

    const std::int32_t parsed = TextToInt(text);
    const std::int32_t reference = ReferenceTextToInt(text);
    FUZZ_CHECK(parsed == reference, "TextToInt(\"" + text + "\") gave " + std::to_string(parsed) +
                                        ", strtoll " + std::to_string(reference));

    // Frame names: the base as it is, the counter as printf's %04d, the extension by type.
    const std::string name = MakeFrameFileName(text, value, imageType);
    const std::string extension = imageType == 2 ? ".jpg" : imageType == 3 ? ".png" : ".bmp";
    // A negative counter (never made by a run) goes over the picture like any number.
    const std::string counter =
        value >= 0 ? ZeroPadded(value, 4) : FormatByPicture(value, kFramePicture);
    if (value < 0) {
        CheckAligned(counter, std::to_string(value), kFramePicture);
    }
    FUZZ_CHECK(name == text + counter + extension, "frame name \"" + name + "\"");
    return 0;
}

#include "imaging/FrameNaming.h"

#include <algorithm>

#include "base/TextConversion.h"
#include "imaging/ImageType.h"

namespace {

std::string Trim(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && IsCSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsCSpace(text[end - 1])) {
        --end;
    }
    return text.substr(begin, end - begin);
}

} // namespace

std::string FormatByPicture(std::int32_t value, const std::string& picture) {
    std::string number = std::to_string(value);
    // Only a picture with no characters at all means "plain"; blanks still go through the
    // alignment, which trims them away.
    if (picture.empty()) {
        return number;
    }
    return AlignToPicture(number, picture);
}

std::string AlignToPicture(const std::string& number, const std::string& picture) {
    const std::string num = Trim(number);
    const std::string pic = Trim(picture);
    std::size_t separator = pic.find('.');
    if (separator == std::string::npos) {
        separator = pic.find(',');
    }
    const std::size_t intLength = separator == std::string::npos ? pic.size() : separator;
    const std::string joined = pic.substr(0, intLength) + num;
    std::string result = joined.substr(joined.size() - std::max(num.size(), intLength));
    if (separator != std::string::npos) {
        // Always ".", also for a "," picture; the fraction part is taken as it stands.
        result += '.';
        result += pic.substr(separator + 1);
    }
    return result;
}

std::string MakeFrameFileName(const std::string& base, int counter, int imageType) {
    const char* extension = imageType == IMAGE_TYPE_JPG   ? ".jpg"
                            : imageType == IMAGE_TYPE_PNG ? ".png"
                                                          : ".bmp";
    return base + FormatByPicture(counter, "0000") + extension;
}

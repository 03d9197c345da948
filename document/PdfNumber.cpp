/*
 * Works in whole hundredths from the rounding on, so integer digits alone make the text: 12.5
 * becomes 1250, then "12" and ".5".
 */
#include "document/PdfNumber.h"

#include <cmath>
#include <cstdint>

std::string PdfNumber(double value) {
    if (!std::isfinite(value)) {
        return "0";
    }
    const auto hundredths = static_cast<std::int64_t>(std::llround(std::fabs(value) * 100.0));
    // A value that rounds to 0, such as -0.001, gets no minus.
    std::string out = hundredths != 0 && value < 0 ? "-" : "";
    out += std::to_string(hundredths / 100);
    const auto fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) {
            out += static_cast<char>('0' + fraction % 10);
        }
    }
    return out;
}

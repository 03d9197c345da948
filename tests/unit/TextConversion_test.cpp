// Text to number as the C library's atoi reads it, for the settings store and the dialogs.
#include "base/TextConversion.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

struct TextCase {
    const char* text;
    std::int32_t expected;
};

const TextCase kTextCases[] = {
    {"384", 384},
    {"  42", 42},
    {"-5", -5},
    {"+5", 5},
    {"384px", 384},
    {"0x180", 0},
    {"abc", 0},
    {"", 0},
    // atoi's white space set, a lone sign, a sign not directly before the digits.
    {"\t\n\v\f\r 17", 17},
    {"-", 0},
    {"- 5", 0},
    {"+-5", 0},
    {"007", 7},
    // Beyond 32 bits the value saturates instead of wrapping.
    {"2147483647", 2147483647},
    {"2147483648", std::numeric_limits<std::int32_t>::max()},
    {"-2147483648", std::numeric_limits<std::int32_t>::min()},
    {"-2147483649", std::numeric_limits<std::int32_t>::min()},
    {"4294967297", std::numeric_limits<std::int32_t>::max()},
    {"99999999999999999999999999999999", std::numeric_limits<std::int32_t>::max()},
    {"-99999999999999999999999999999999", std::numeric_limits<std::int32_t>::min()},
};

TEST(TextToInt, ReadsAsAtoiDoesAndSaturates) {
    for (const TextCase& c : kTextCases) {
        EXPECT_EQ(TextToInt(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(TextToInt, StopsAtAnEmbeddedNul) {
    EXPECT_EQ(TextToInt(std::string("12\0"
                                    "34",
                                    5)),
              12);
}

} // namespace

/*
 * Checks how a frame's file name is put together from a base, a counter and an image type, and how
 * the number in it is laid out by a picture such as "0000". Tables of worked examples drive two of
 * the tests; their loops use EXPECT_EQ, so a wrong row is reported with its inputs and the rows
 * after it still run.
 */
#include "imaging/FrameNaming.h"

#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace {

struct PictureCase {
    std::int32_t value;
    const char* picture;
    const char* expected;
};

// The number covers the right end of the picture's whole part, its sign included: 56 over "1234"
// leaves "34" in front and gives "3456". A longer number is not cut, and what follows the first
// point stays as written, so 7 over "00.00" gives "07.00".
const PictureCase kPictureCases[] = {
    {1, "0000", "0001"},
    {7, "0000", "0007"},
    {0, "0000", "0000"},
    {42, "0000", "0042"},
    {9999, "0000", "9999"},
    {10000, "0000", "10000"},
    {12345, "0000", "12345"},
    {7, "", "7"},
    {-7, "", "-7"},
    {-7, "0000", "00-7"},
    {-1234, "0000", "-1234"},
    {7, "  0000  ", "0007"},
    {7, "   ", "7"},
    {7, "00.00", "07.00"},
    {123, "00.0", "123.0"},
    {7, "0,0", "7.0"},
    {7, "00.", "07."},
    {7, ".", "7."},
    {7, "1234", "2347"},
    {56, "1234", "3456"},
    {7, "0,000.00", ",0007.00"},
    {7, "0.0.0", "7.0.0"},
    // Beyond the worked examples: other white space and the 32-bit extremes.
    {7, "\t\n0000\r\v\f", "0007"},
    {std::numeric_limits<std::int32_t>::min(), "", "-2147483648"},
    {std::numeric_limits<std::int32_t>::max(), "0000", "2147483647"},
};

TEST(FormatByPicture, WorkedExamples) {
    for (const PictureCase& c : kPictureCases) {
        EXPECT_EQ(FormatByPicture(c.value, c.picture), c.expected)
            << "value " << c.value << ", picture \"" << c.picture << "\"";
    }
}

TEST(AlignToPicture, TrimsTheNumberTextToo) {
    EXPECT_EQ(AlignToPicture("  7 ", "0000"), "0007");
    // Empty number text leaves the picture as it is, and an empty picture leaves the number as it
    // is.
    EXPECT_EQ(AlignToPicture("", "0000"), "0000");
    EXPECT_EQ(AlignToPicture("12", ""), "12");
}

struct NameCase {
    const char* base;
    int counter;
    int imageType;
    const char* expected;
};

// Type 2 gives .jpg and type 3 gives .png; the other values, zero and negative ones included, fall
// back to .bmp.
const NameCase kNameCases[] = {
    {"C:\\buffer", 1, 2, "C:\\buffer0001.jpg"},
    {"C:\\buffer", 12, 1, "C:\\buffer0012.bmp"},
    {"C:\\buffer", 10000, 2, "C:\\buffer10000.jpg"},
    {"D:\\render\\layer_", 7, 2, "D:\\render\\layer_0007.jpg"},
    {"D:\\render\\", 3, 1, "D:\\render\\0003.bmp"},
    {"", 1, 2, "0001.jpg"},
    {"C:\\buffer", 1, 0, "C:\\buffer0001.bmp"},
    {"C:\\buffer", 1, 3, "C:\\buffer0001.png"},
    {"C:\\buffer", 1, 4, "C:\\buffer0001.bmp"},
    {"C:\\buffer", 1, -2, "C:\\buffer0001.bmp"},
    // The base is used as it stands: no trimming, no separator added.
    {" /home/u/shot ", 5, 2, " /home/u/shot 0005.jpg"},
    {"/home/u/", 123456, 1, "/home/u/123456.bmp"},
};

TEST(MakeFrameFileName, WorkedExamples) {
    for (const NameCase& c : kNameCases) {
        EXPECT_EQ(MakeFrameFileName(c.base, c.counter, c.imageType), c.expected)
            << "base \"" << c.base << "\", counter " << c.counter << ", type " << c.imageType;
    }
}

} // namespace

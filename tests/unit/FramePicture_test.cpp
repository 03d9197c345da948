#include "imaging/FramePicture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A frame over the bytes given, rows of `stride` bytes.
ScreenBitmap FrameOver(const std::vector<std::uint8_t>& bytes, int width, int height, int bits,
                       std::ptrdiff_t stride) {
    ScreenBitmap frame;
    frame.width = width;
    frame.height = height;
    frame.bitsPerPixel = bits;
    frame.pixels = bytes.data();
    frame.stride = stride;
    return frame;
}

TEST(FramePicture, SamePixelsAreTheSamePictureWhateverTheBytesThatShowNothing) {
    // Two 32-bit pixels a row, padded to 12 bytes: the fourth byte of a pixel and the padding
    // differ, the colours do not.
    const std::vector<std::uint8_t> a = {1, 2, 3, 0, 4, 5, 6, 0, 9, 9, 9, 9,
                                         7, 8, 9, 0, 1, 1, 1, 0, 9, 9, 9, 9};
    const std::vector<std::uint8_t> b = {1, 2, 3, 77, 4, 5, 6, 88,  0, 0, 0, 0,
                                         7, 8, 9, 1,  1, 1, 1, 255, 0, 0, 0, 0};
    EXPECT_EQ(FramePicture::Of(FrameOver(a, 2, 2, 32, 12)),
              FramePicture::Of(FrameOver(b, 2, 2, 32, 12)));

    // Three pixels of 4 bits: the low half of the second byte is past the row.
    const std::vector<std::uint8_t> c = {0x12, 0x30, 0, 0};
    const std::vector<std::uint8_t> d = {0x12, 0x3F, 1, 2};
    EXPECT_EQ(FramePicture::Of(FrameOver(c, 3, 1, 4, 4)),
              FramePicture::Of(FrameOver(d, 3, 1, 4, 4)));
}

TEST(FramePicture, AnyDifferenceThatShowsMakesAnotherPicture) {
    const std::vector<std::uint8_t> base = {1, 2, 3, 4, 5, 6, 0, 0};
    const FramePicture picture = FramePicture::Of(FrameOver(base, 2, 1, 24, 8));

    std::vector<std::uint8_t> onePixel = base;
    onePixel[4] = 50;
    EXPECT_FALSE(picture == FramePicture::Of(FrameOver(onePixel, 2, 1, 24, 8)));
    // The same bytes read as another size or format.
    EXPECT_FALSE(picture == FramePicture::Of(FrameOver(base, 1, 1, 24, 8)));
    EXPECT_FALSE(picture == FramePicture::Of(FrameOver(base, 3, 1, 16, 8)));

    // Palette frames: the same indices under another colour table.
    ScreenBitmap palette = FrameOver(base, 2, 1, 8, 4);
    palette.colours = {{0, 0, 0, 0}, {255, 0, 0, 0}};
    const FramePicture red = FramePicture::Of(palette);
    palette.colours[1] = {0, 0, 255, 0};
    EXPECT_FALSE(red == FramePicture::Of(palette));
    palette.colours[1] = {255, 0, 0, 0};
    EXPECT_EQ(red, FramePicture::Of(palette));
}

TEST(FramePicture, AnEmptyPictureEqualsNothing) {
    const FramePicture none;
    EXPECT_FALSE(none == none);
    EXPECT_TRUE(FramePicture::Of(ScreenBitmap{}).Empty());
}

} // namespace

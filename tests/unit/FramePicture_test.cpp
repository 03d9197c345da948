#include "imaging/FramePicture.h"
#include "imaging/PictureHash.h"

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

// Whether the frames show the same picture, told three ways, which must agree: two copies, a
// copy against the frame itself, and the frames' hashes (which a run compares without pixels).
bool SamePicture(const ScreenBitmap& a, const ScreenBitmap& b) {
    const bool copies = FramePicture::Of(a) == FramePicture::Of(b);
    EXPECT_EQ(FramePicture::Of(a).Shows(b), copies) << "Shows disagrees with comparing copies";
    EXPECT_EQ(PictureHash::Of(a) == PictureHash::Of(b), copies)
        << "the hashes disagree with comparing copies";
    return copies;
}

TEST(FramePicture, SamePixelsAreTheSamePictureWhateverTheBytesThatShowNothing) {
    // Two 32-bit pixels a row, padded to 12 bytes: the fourth byte of a pixel and the padding
    // differ, the colours do not.
    const std::vector<std::uint8_t> a = {1, 2, 3, 0, 4, 5, 6, 0, 9, 9, 9, 9,
                                         7, 8, 9, 0, 1, 1, 1, 0, 9, 9, 9, 9};
    const std::vector<std::uint8_t> b = {1, 2, 3, 77, 4, 5, 6, 88,  0, 0, 0, 0,
                                         7, 8, 9, 1,  1, 1, 1, 255, 0, 0, 0, 0};
    EXPECT_TRUE(SamePicture(FrameOver(a, 2, 2, 32, 12), FrameOver(b, 2, 2, 32, 12)));

    // Three pixels of 4 bits: the low half of the second byte is past the row.
    const std::vector<std::uint8_t> c = {0x12, 0x30, 0, 0};
    const std::vector<std::uint8_t> d = {0x12, 0x3F, 1, 2};
    EXPECT_TRUE(SamePicture(FrameOver(c, 3, 1, 4, 4), FrameOver(d, 3, 1, 4, 4)));
    // 60 pixels of 1 bit: the row's last four bits, in its eighth byte, are past it.
    std::vector<std::uint8_t> e(8, 0x5A);
    std::vector<std::uint8_t> f = e;
    f[7] ^= 0x0F;
    EXPECT_TRUE(SamePicture(FrameOver(e, 60, 1, 1, 8), FrameOver(f, 60, 1, 1, 8)));
    f[7] ^= 0x10;
    EXPECT_FALSE(SamePicture(FrameOver(e, 60, 1, 1, 8), FrameOver(f, 60, 1, 1, 8)));
}

TEST(FramePicture, AnyDifferenceThatShowsMakesAnotherPicture) {
    const std::vector<std::uint8_t> base = {1, 2, 3, 4, 5, 6, 0, 0};
    const ScreenBitmap picture = FrameOver(base, 2, 1, 24, 8);

    std::vector<std::uint8_t> onePixel = base;
    onePixel[4] = 50;
    EXPECT_FALSE(SamePicture(picture, FrameOver(onePixel, 2, 1, 24, 8)));
    // The colour of a 32-bit pixel, in each of its bytes that carry one.
    for (const std::size_t at : {0, 1, 2}) {
        std::vector<std::uint8_t> colour = base;
        colour[at + 4] ^= 0x80;
        EXPECT_FALSE(SamePicture(FrameOver(base, 2, 1, 32, 8), FrameOver(colour, 2, 1, 32, 8)))
            << "byte " << at;
    }
    // The same bytes read as another size or format.
    EXPECT_FALSE(SamePicture(picture, FrameOver(base, 1, 1, 24, 8)));
    EXPECT_FALSE(SamePicture(picture, FrameOver(base, 3, 1, 16, 8)));

    // Palette frames: the same indices under another colour table.
    ScreenBitmap palette = FrameOver(base, 2, 1, 8, 4);
    palette.colours = {{0, 0, 0, 0}, {255, 0, 0, 0}};
    ScreenBitmap blue = palette;
    blue.colours[1] = {0, 0, 255, 0};
    EXPECT_FALSE(SamePicture(palette, blue));
    EXPECT_TRUE(SamePicture(palette, palette));
}

// A run fills one picture again at every frame: nothing of the frame before may stay in it.
TEST(FramePicture, AssignKeepsNothingOfThePictureBefore) {
    const std::vector<std::uint8_t> big = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    const std::vector<std::uint8_t> small = {1, 2, 3, 0};
    ScreenBitmap indexed = FrameOver(small, 2, 1, 8, 4);
    indexed.colours = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}};
    ScreenBitmap highColour = FrameOver(small, 2, 1, 16, 4);
    highColour.redMask = 0xF800;
    highColour.greenMask = 0x07E0;
    highColour.blueMask = 0x001F;
    const ScreenBitmap frames[] = {FrameOver(big, 2, 2, 24, 6), indexed, highColour,
                                   FrameOver(small, 1, 1, 32, 4), FrameOver(big, 4, 1, 24, 12)};
    FramePicture kept;
    for (const ScreenBitmap& before : frames) {
        for (const ScreenBitmap& after : frames) {
            ASSERT_TRUE(kept.Assign(before));
            ASSERT_TRUE(kept.Assign(after));
            EXPECT_TRUE(kept == FramePicture::Of(after));
            EXPECT_TRUE(kept.Shows(after));
        }
    }
    EXPECT_FALSE(kept.Assign(ScreenBitmap{}));
    EXPECT_TRUE(kept.Empty());
    EXPECT_FALSE(kept.Shows(frames[0]));
}

TEST(FramePicture, AnEmptyPictureEqualsNothing) {
    const FramePicture none;
    EXPECT_FALSE(none == none);
    EXPECT_FALSE(none.Shows(ScreenBitmap{}));
    EXPECT_TRUE(FramePicture::Of(ScreenBitmap{}).Empty());
}

} // namespace

// Update compares and copies in one pass: it says whether the frame showed the picture already,
// and leaves the picture showing the frame, whatever the picture held before.
TEST(FramePicture, UpdateTellsWhetherTheFrameWasShownAndThenShowsIt) {
    // Three 32-bit pixels a row (twelve bytes: one whole eight-byte word and a rest), three rows.
    const std::vector<std::uint8_t> base = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 1, 1, 1, 0, 2, 2,
                                            2, 0, 3, 3, 3, 0, 9, 9, 9, 0, 8, 8, 8, 0, 7, 7, 7, 0};
    const auto changed = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> bytes = base;
        bytes[at] = value;
        return bytes;
    };
    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int width, height, bits;
        bool shown;
    } cases[] = {
        {"the same frame", base, 3, 3, 32, true},
        {"only bytes that carry no colour", changed(7, 99), 3, 3, 32, true},
        {"the last pixel's colour", changed(10, 99), 3, 3, 32, false},
        {"the last row's first byte", changed(24, 99), 3, 3, 32, false},
        {"the middle row", changed(17, 99), 3, 3, 32, false},
        {"another size", base, 3, 2, 32, false},
        {"another format", base, 4, 3, 24, false},
    };
    for (const auto& c : cases) {
        FramePicture picture = FramePicture::Of(FrameOver(base, 3, 3, 32, 12));
        const ScreenBitmap frame = FrameOver(c.bytes, c.width, c.height, c.bits, 12);
        bool shown = !c.shown;
        ASSERT_TRUE(picture.Update(frame, shown)) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_TRUE(picture.Shows(frame)) << c.what;
        EXPECT_TRUE(picture == FramePicture::Of(frame)) << c.what;
    }
    // An empty picture was shown by no frame, and then shows it.
    FramePicture empty;
    bool shown = true;
    ASSERT_TRUE(empty.Update(FrameOver(base, 3, 3, 32, 12), shown));
    EXPECT_FALSE(shown);
    EXPECT_TRUE(empty.Shows(FrameOver(base, 3, 3, 32, 12)));
}

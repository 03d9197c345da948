// What the GNOME backend makes of what it receives: the crop of a PipeWire buffer, and the
// window list of the shell extension's reply.
#include <gtest/gtest.h>

#include <vector>

#include "desktop/gnome/PipeWireFrames.h"
#include "desktop/gnome/ShellWindows.h"

namespace {

// A 4 x 3 buffer, each pixel's bytes (x, y, 10 * x + y, 0xFF), rows padded to 20 bytes.
std::vector<std::uint8_t> Buffer() {
    std::vector<std::uint8_t> bytes(20 * 3, 0xEE);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = bytes.data() + y * 20 + x * 4;
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = static_cast<std::uint8_t>(10 * x + y);
            p[3] = 0xFF;
        }
    }
    return bytes;
}

struct CropCase {
    int x, y, w, h;
    bool kept;
    int width, height;
    int firstX, firstY; // the buffer pixel that lands at 0, 0
};

TEST(GnomeFrames, TheCropIsClippedToTheBufferAndKeptRowByRow) {
    const std::vector<std::uint8_t> buffer = Buffer();
    const CropCase cases[] = {
        {0, 0, 4, 3, true, 4, 3, 0, 0},   // the whole buffer
        {1, 1, 2, 2, true, 2, 2, 1, 1},   // the window in the middle
        {2, 1, 10, 10, true, 2, 2, 2, 1}, // past the edge: clipped
        {-1, -1, 2, 2, true, 1, 1, 0, 0}, // before the corner: clipped
        {4, 0, 1, 1, false, 0, 0, 0, 0},  // nothing left
        {0, 0, 0, 3, false, 0, 0, 0, 0},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
        KeptFrame kept;
        ASSERT_EQ(KeepCroppedFrame(buffer.data(), 4, 3, 20, true, c.x, c.y, c.w, c.h, kept),
                  c.kept);
        if (!c.kept) {
            EXPECT_EQ(kept.serial, 0u);
            continue;
        }
        EXPECT_EQ(kept.serial, 1u);
        ASSERT_EQ(kept.width, c.width);
        ASSERT_EQ(kept.height, c.height);
        ASSERT_EQ(kept.pixels.size(), static_cast<std::size_t>(c.width * c.height * 4));
        // The last pixel too: rows are packed, the buffer's padding left out.
        const int lastX = c.width - 1, lastY = c.height - 1;
        const std::uint8_t* last = kept.pixels.data() + (lastY * c.width + lastX) * 4;
        EXPECT_EQ(kept.pixels[0], c.firstX);
        EXPECT_EQ(kept.pixels[1], c.firstY);
        EXPECT_EQ(last[0], c.firstX + lastX);
        EXPECT_EQ(last[1], c.firstY + lastY);
    }
}

TEST(GnomeFrames, RgbBuffersAreKeptAsBgr) {
    const std::vector<std::uint8_t> buffer = Buffer();
    KeptFrame kept;
    ASSERT_TRUE(KeepCroppedFrame(buffer.data(), 4, 3, 20, false, 3, 2, 1, 1, kept));
    EXPECT_EQ(kept.pixels, (std::vector<std::uint8_t>{32, 2, 3, 0xFF}));
}

TEST(GnomeShellWindows, AListReplyGivesEveryWindowAndOtherRepliesNone) {
    GVariant* reply = g_variant_ref_sink(g_variant_new_parsed(
        "([(uint64 4294967297, 'Layer 1 of 3', 10, -20, 640, 480, true, uint32 42),"
        "  (uint64 7, '', 0, 0, 1, 1, false, uint32 0)],)"));
    const auto windows = ParseShellWindows(reply);
    g_variant_unref(reply);
    ASSERT_TRUE(windows);
    ASSERT_EQ(windows->size(), 2u);
    const ShellWindow& first = (*windows)[0];
    // Mutter's ids pass 32 bits.
    EXPECT_EQ(first.id, 4294967297u);
    EXPECT_EQ(first.title, "Layer 1 of 3");
    EXPECT_EQ(first.x, 10);
    EXPECT_EQ(first.y, -20);
    EXPECT_EQ(first.width, 640);
    EXPECT_EQ(first.height, 480);
    EXPECT_TRUE(first.focused);
    EXPECT_EQ(first.pid, 42u);
    EXPECT_FALSE((*windows)[1].focused);

    GVariant* other = g_variant_ref_sink(g_variant_new_parsed("(['a'],)"));
    EXPECT_FALSE(ParseShellWindows(other));
    g_variant_unref(other);
    EXPECT_FALSE(ParseShellWindows(nullptr));
}
} // namespace

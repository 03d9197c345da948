/*
 * Runs GrabWindowRegion against a simulated platform and reads back the files it writes, to check
 * their format, pixels, response to settings and failure reasons. The fixture paints a window in
 * known colours; the tests choose a format through the shared CaptureApp settings, grab a
 * rectangle into a temporary directory and examine the result with the BMP helpers here or the
 * JPEG and PNG decoders. Where a test needs the exact pixels, it first takes a reference frame
 * straight from the platform. The last test breaks one thing at a time and expects zero, an exact
 * reason and an untouched directory.
 */
#include "imaging/GrabWindowRegion.h"

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "FramePixels.h"
#include "JpegDecode.h"
#include "PngDecode.h"
#include "SettingsFormat.h"
#include "TempDir.h"
#include "app/CaptureApp.h"
#include "imaging/PngFile.h"
#include "ui/sim/SimPlatform.h"

namespace {

// Copies four bytes with memcpy because header fields such as the width at offset 18 are not
// aligned. A string too short for the field gives 0 instead of a read past its end.
std::uint32_t Le32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= s.size()) {
        std::memcpy(&v, s.data() + at, 4);
    }
    return v;
}

// The value of pixel (x, y), y from the top, of a BMP file's bottom-up rows.
std::uint32_t BmpPixel(const std::string& bmp, int x, int y) {
    const int width = static_cast<int>(Le32(bmp, 18));
    const int height = static_cast<int>(Le32(bmp, 22));
    // The bit count is a 16-bit field; the mask drops the upper half, which already belongs to the
    // compression field after it.
    const int bits = static_cast<int>(Le32(bmp, 28) & 0xFFFF);
    // Rows are padded to whole four-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 is
    // 3 units, so 12 bytes.
    const std::size_t row = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // Offset 10 holds where the pixels start. The top row is stored last, so in a file of 4 rows y
    // = 0 is found 3 rows in.
    const std::size_t at = Le32(bmp, 10) + row * (height - 1 - y) + x * bits / 8;
    std::uint32_t v = 0;
    for (int i = 0; i < bits / 8; ++i) {
        // The inner cast keeps a byte of 0x80 or more from being sign-extended over the higher
        // bits. at() throws on a truncated file, which fails the test rather than reading outside
        // the string.
        v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bmp.at(at + i))) << (8 * i);
    }
    return v;
}

// Gives each test its own simulated platform, painted window and directory. The image type and
// JPEG quality live in CaptureApp, which outlasts a test, so they are saved before and put back
// after.
class GrabWindowRegionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSimPlatform(&sim);
        savedType = CaptureApp().m_nImgType;
        savedQuality = CaptureApp().m_nJpgQuality;
        CaptureApp().m_nImgType = IMAGE_TYPE_BMP;
        CaptureApp().m_nJpgQuality = 100;
        // A window whose every pixel differs from its neighbours: 0xRRGGBB = x, y, x ^ y.
        target = sim.AddWindow("Layout", 64, 48);
        SimWindow& window = sim.Window(target);
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                // The factors keep each channel within its byte: the largest values are 63 * 4 =
                // 252, 47 * 5 = 235 and 63 * 3 = 189, so nothing carries into the next channel.
                // Pixel (7, 3) is 28, 15, 12, or 0x1C0F0C.
                window.pixels[y * 64 + x] =
                    static_cast<std::uint32_t>((x * 4) << 16 | (y * 5) << 8 | ((x ^ y) * 3));
            }
        }
    }
    void TearDown() override {
        CaptureApp().m_nImgType = savedType;
        CaptureApp().m_nJpgQuality = savedQuality;
        // The platform is a member of the fixture and is destroyed with it, so the global pointer
        // has to be cleared first.
        SetSimPlatform(nullptr);
    }
    std::uint32_t WindowPixel(int x, int y) { return sim.Window(target).pixels[y * 64 + x]; }

    SimPlatform sim;
    WindowId target = kNoWindow;
    TempDir dir;
    std::int32_t savedType = 0, savedQuality = 0;
};

TEST_F(GrabWindowRegionTest, ImageTypeTwoIsJpegThreeIsPngEveryOtherIsBmp) {
    enum Format { Bmp, Jpeg, Png };
    const struct {
        std::int32_t type;
        Format format;
    } cases[] = {{2, Jpeg}, {3, Png}, {1, Bmp}, {0, Bmp}, {4, Bmp}, {-2, Bmp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        CaptureApp().m_nImgType = c.type; // read at each call, never cached
        // The name has no extension, so the format can come only from the setting.
        const std::string path = dir / ("frame" + std::to_string(c.type));
        std::string reason;
        ASSERT_EQ(GrabWindowRegion(Desktop(), path.c_str(), target, 0, 0, 32, 16, SettingsFormat(),
                                   reason),
                  1)
            << reason;
        const std::string file = ReadWholeFile(path);
        if (c.format == Jpeg) {
            const DecodedJpeg jpeg = DecodeJpeg(file);
            ASSERT_TRUE(jpeg.ok) << jpeg.error;
            EXPECT_EQ(jpeg.width, 32);
            EXPECT_EQ(jpeg.height, 16);
        } else if (c.format == Png) {
            const DecodedPng png = DecodePng(file);
            ASSERT_TRUE(png.ok) << png.error;
            EXPECT_EQ(png.width, 32);
            EXPECT_EQ(png.height, 16);
        } else {
            EXPECT_EQ(file.substr(0, 2), "BM");
            // 54 is the 14-byte file header plus the 40-byte info header. With 4 bytes a pixel and
            // no row padding the file comes to 54 + 2048 = 2102 bytes.
            EXPECT_EQ(file.size(), 54u + 32 * 16 * 4);
        }
    }
}

TEST_F(GrabWindowRegionTest, PngGivesTheGrabbedPixelsExactlyAtEveryDepth) {
    CaptureApp().m_nImgType = IMAGE_TYPE_PNG;
    for (const int depth : {32, 24, 16, 8}) {
        SCOPED_TRACE(depth);
        sim.SetDisplayDepth(depth);
        ScreenBitmap frame;
        std::string reason;
        ASSERT_TRUE(sim.GrabWindowPixels(target, 3, 2, 40, 30, frame, reason)) << reason;
        // Copies whole rows, stride included, so that the frame's layout still holds when its
        // pointer is moved to the copy.
        const std::vector<std::uint8_t> pixels(frame.pixels, frame.pixels + frame.stride * 30);
        frame.pixels = pixels.data(); // the next grab reuses the platform's buffer

        const std::string path = dir / "frame.png";
        ASSERT_EQ(GrabWindowRegion(Desktop(), path.c_str(), target, 3, 2, 40, 30, SettingsFormat(),
                                   reason),
                  1)
            << reason;
        const DecodedPng png = DecodePng(ReadWholeFile(path));
        ASSERT_TRUE(png.ok) << png.error;
        // An 8-bit frame stays indexed in the file; the deeper ones, 16-bit included, are written
        // as RGB.
        EXPECT_EQ(png.colourType, depth == 8 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB);
        std::string first;
        EXPECT_EQ(DifferentPixels(frame, png, &first), 0) << first;
    }
}

// m_nPngLevel reaches the coder: each level's file is the coder's at that effort, and the
// efforts give different files for this window.
TEST_F(GrabWindowRegionTest, PngLevelIsTheCodersEffort) {
    CaptureApp().m_nImgType = IMAGE_TYPE_PNG;
    const std::int32_t savedLevel = CaptureApp().m_nPngLevel;
    ScreenBitmap frame;
    std::string reason;
    ASSERT_TRUE(sim.GrabWindowPixels(target, 0, 0, 64, 48, frame, reason)) << reason;
    const std::vector<std::uint8_t> pixels(frame.pixels, frame.pixels + frame.stride * 48);
    frame.pixels = pixels.data();
    std::vector<std::string> files;
    for (const int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        CaptureApp().m_nPngLevel = level;
        const std::string path = dir / "frame.png", expected = dir / "expected.png";
        ASSERT_EQ(GrabWindowRegion(Desktop(), path.c_str(), target, 0, 0, 64, 48, SettingsFormat(),
                                   reason),
                  1)
            << reason;
        // Writes the same pixels directly at the same level. Comparing whole files then shows that
        // the setting got through, which decoded pixels could not, PNG being lossless at any
        // effort.
        ASSERT_TRUE(WritePngFile(expected.c_str(), frame, level, reason)) << reason;
        files.push_back(ReadWholeFile(path));
        EXPECT_EQ(files.back(), ReadWholeFile(expected));
    }
    // The fixture does not look after this setting, so the test puts it back itself.
    CaptureApp().m_nPngLevel = savedLevel;
    // Only the lowest and highest of the three levels are required to differ; level 2 may match a
    // neighbour.
    EXPECT_NE(files[0], files[2]);
}

TEST_F(GrabWindowRegionTest, RectangleIsMeasuredFromTheOuterCorner) {
    const std::string path = dir / "frame.bmp";
    std::string error;
    ASSERT_EQ(
        GrabWindowRegion(Desktop(), path.c_str(), target, 5, 7, 6, 4, SettingsFormat(), error), 1)
        << error;
    const std::string bmp = ReadWholeFile(path);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            // The file's pixel (0, 0) has to be the window's (5, 7). The whole 32-bit value is
            // compared, so the byte above the colour must be zero in the file too.
            EXPECT_EQ(BmpPixel(bmp, x, y), WindowPixel(5 + x, 7 + y)) << x << "," << y;
        }
    }
}

TEST_F(GrabWindowRegionTest, SixteenBitDisplayGivesFiveFiveFive) {
    sim.SetDisplayDepth(16);
    const std::string path = dir / "frame.bmp";
    std::string error;
    ASSERT_EQ(
        GrabWindowRegion(Desktop(), path.c_str(), target, 0, 0, 8, 8, SettingsFormat(), error), 1)
        << error;
    const std::string bmp = ReadWholeFile(path);
    EXPECT_EQ(Le32(bmp, 28) & 0xFFFF, 16u);
    const std::uint32_t rgb = WindowPixel(7, 3);
    // Keeps the top five bits of each channel, red highest. For 0x1C0F0C that is 28 >> 3 = 3, 15
    // >> 3 = 1 and 12 >> 3 = 1, giving 3 << 10 | 1 << 5 | 1 = 0x0C21.
    const std::uint32_t expected =
        ((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F);
    EXPECT_EQ(BmpPixel(bmp, 7, 3), expected);
}

TEST_F(GrabWindowRegionTest, PaletteDisplayGivesTheDisplaysColoursInBothFormats) {
    sim.SetDisplayDepth(8);
    ScreenBitmap frame;
    std::string error;
    ASSERT_TRUE(sim.GrabWindowPixels(target, 0, 0, 16, 16, frame, error));
    // Colours and indices are copied out now, because the grabs below may overwrite the frame's
    // pixels.
    const std::vector<RgbQuad> colours = frame.colours;
    const std::vector<std::uint8_t> indices(frame.pixels, frame.pixels + 16 * frame.stride);

    const std::string bmpPath = dir / "frame.bmp";
    ASSERT_EQ(
        GrabWindowRegion(Desktop(), bmpPath.c_str(), target, 0, 0, 16, 16, SettingsFormat(), error),
        1)
        << error;
    const std::string bmp = ReadWholeFile(bmpPath);
    // The pixels start after the 54 header bytes and a full table of 256 entries of 4 bytes: 54 +
    // 1024 = 1078.
    ASSERT_EQ(Le32(bmp, 10), 1078u);
    for (std::size_t i = 0; i < 256; ++i) {
        // An entry's fourth byte carries no colour; it is not read from the file, and zero is
        // compared in its place.
        const RgbQuad entry{static_cast<std::uint8_t>(bmp[54 + 4 * i]),
                            static_cast<std::uint8_t>(bmp[55 + 4 * i]),
                            static_cast<std::uint8_t>(bmp[56 + 4 * i]), 0};
        EXPECT_EQ(entry, colours[i]) << "entry " << i;
    }
    // At 8 bits the stored value is a palette index, not a colour, so it is compared with the
    // grabbed index.
    EXPECT_EQ(BmpPixel(bmp, 9, 2), indices[2 * frame.stride + 9]);

    CaptureApp().m_nImgType = IMAGE_TYPE_JPG;
    const std::string jpgPath = dir / "frame.jpg";
    ASSERT_EQ(
        GrabWindowRegion(Desktop(), jpgPath.c_str(), target, 0, 0, 16, 16, SettingsFormat(), error),
        1)
        << error;
    const DecodedJpeg jpeg = DecodeJpeg(ReadWholeFile(jpgPath));
    ASSERT_TRUE(jpeg.ok) << jpeg.error;
    // Three components show that the indices were turned into colours and not written as grey
    // levels.
    EXPECT_EQ(jpeg.components, 3);
}

TEST_F(GrabWindowRegionTest, JpegQualityIsReadAtEachCall) {
    CaptureApp().m_nImgType = IMAGE_TYPE_JPG;
    const std::string path = dir / "frame.jpg";
    for (const int quality : {100, 50}) {
        CaptureApp().m_nJpgQuality = quality;
        std::string error;
        ASSERT_EQ(GrabWindowRegion(Desktop(), path.c_str(), target, 0, 0, 16, 16, SettingsFormat(),
                                   error),
                  1)
            << error;
        const DecodedJpeg jpeg = DecodeJpeg(ReadWholeFile(path));
        ASSERT_FALSE(jpeg.quant[0].empty());
        // The first step of the first quantisation table tells the quality: the customary table
        // starts with 16 and is used unscaled at quality 50, while quality 100 scales it down to
        // the smallest step, 1.
        EXPECT_EQ(jpeg.quant[0][0], quality == 100 ? 1 : 16);
    }
}

// The accepted side of the length limit; 32768 is refused in the failure test below. The rectangle
// reaches far beyond the 64-pixel window and is still written at its full width.
TEST_F(GrabWindowRegionTest, ASideAsLongAsAGrabCanBeIsGrabbed) {
    const std::string path = dir / "wide0001.bmp";
    std::string reason;
    ASSERT_EQ(GrabWindowRegion(Desktop(), path.c_str(), target, 0, 0, kMaxGrabSide, 1,
                               SettingsFormat(), reason),
              1)
        << reason;
    EXPECT_EQ(Le32(ReadWholeFile(path), 18), static_cast<std::uint32_t>(kMaxGrabSide));
}

// The failing calls aim either at a file that already exists or into a directory that does not, so
// a file emptied, replaced or left behind would show.
TEST_F(GrabWindowRegionTest, EveryFailureIsZeroWithAReasonAndTouchesNoFile) {
    const std::string old = dir / "old0001";
    struct Case {
        const char* what;
        std::int32_t type;
        // Captures the locals below by reference and changes them, or the platform, just before
        // the call; they must therefore be declared ahead of the table.
        std::function<void()> breakIt;
        std::string path;
        std::string reason;
    };
    const WindowId gone = sim.AddWindow("gone", 64, 48);
    sim.CloseWindow(gone);
    WindowId window = target;
    int w = 16;
    int h = 16;
    const std::string missing = dir / "missing/frame0001";
    const std::string grabFailed = "cannot grab the target window for " + old + ": ";
    // The two limits are separate: 16385 x 16385 passes the side limit but has 268468225 pixels,
    // just over the 268435456 allowed in all.
    const std::string tooLarge = " pixels, is larger than a grab can be (32767 pixels a side, "
                                 "268435456 in all): set a smaller width and height in Cfg";
    const std::string tooSmall = " pixels: set a width and a height of at least 1 in Cfg";
    const Case cases[] = {
        {"vanished window, BMP", 1, [&] { window = gone; }, old, grabFailed + kTargetGoneError},
        {"vanished window, JPEG", 2, [&] { window = gone; }, old, grabFailed + kTargetGoneError},
        // Sizes no backend is asked for: checked once, here, in the same words everywhere.
        {"no width", 1, [&] { w = 0; }, old,
         grabFailed + "the rectangle to grab is 0 x 16" + tooSmall},
        {"negative height", 2, [&] { h = -3; }, old,
         grabFailed + "the rectangle to grab is 16 x -3" + tooSmall},
        {"a side too long", 1, [&] { w = 32768; }, old,
         grabFailed + "the rectangle to grab, 32768 x 16" + tooLarge},
        {"too many pixels", 2, [&] { w = h = 16385; }, old,
         grabFailed + "the rectangle to grab, 16385 x 16385" + tooLarge},
        {"grab refused", 1, [&] { sim.FailGrabs("BadMatch"); }, old,
         "cannot grab the target window for " + old + ": BadMatch"},
        {"frame the BMP writer cannot read", 1, [&] { sim.SetDisplayDepth(15); }, old,
         "cannot convert the frame for " + old + ": 15 bits per pixel are not supported"},
        {"frame the JPEG writer cannot read", 2, [&] { sim.SetDisplayDepth(15); }, old,
         "cannot encode " + old + ": 15 bits per pixel are not supported"},
        {"missing directory, BMP", 1, [] {}, missing,
         "cannot create " + missing + ": No such file or directory"},
        {"missing directory, JPEG", 2, [] {}, missing,
         "cannot create " + missing + ": No such file or directory"},
        {"vanished window, PNG", 3, [&] { window = gone; }, old, grabFailed + kTargetGoneError},
        {"frame the PNG writer cannot read", 3, [&] { sim.SetDisplayDepth(15); }, old,
         "cannot encode " + old + ": 15 bits per pixel are not supported"},
        {"missing directory, PNG", 3, [] {}, missing,
         "cannot create " + missing + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Written afresh for each case, so damage done by one does not show up in the next. The
        // temporary stream closes at the end of the statement, which puts the text on disk before
        // the grab.
        std::ofstream(old, std::ios::binary) << "old";
        // Window, size, platform and type are reset before breakIt runs, so that each case fails
        // for its own reason and not for one left by the case before.
        window = target;
        w = h = 16;
        sim.FailGrabs("");
        sim.SetDisplayDepth(32);
        CaptureApp().m_nImgType = c.type;
        c.breakIt();
        std::string reason;
        EXPECT_EQ(GrabWindowRegion(Desktop(), c.path.c_str(), window, 0, 0, w, h, SettingsFormat(),
                                   reason),
                  0);
        EXPECT_EQ(reason, c.reason);
        EXPECT_EQ(ReadWholeFile(old), "old");
        // Neither a partial or temporary file nor the missing directory may have been created.
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"old0001"});
    }
}

} // namespace

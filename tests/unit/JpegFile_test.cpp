/*
 * Checks the JPEG files written from screen bitmaps by saving small frames, decoding them again
 * and comparing colours, headers and tables. TiledFrame builds a frame in a given pixel layout,
 * SaveAndDecode takes it through a file in a temporary folder, and ExpectTiles compares the
 * decoded pixels with the colour wanted for each tile. Quality settings are checked through the
 * quantisation tables in the file. The last tests cover replacing an old file and failures, which
 * must leave the folder as it was.
 */
#include "imaging/JpegFile.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

#include "FileSizeLimit.h"
#include "JpegDecode.h"
#include "TempDir.h"
#include "WriterFailures.h"

namespace {

struct Rgb {
    int r, g, b;
};

// A frame made of 16 x 16 tiles of one colour each. Tiles line up with the encoder's blocks,
// so a correct encoding at quality 100 gives the colours back within rounding, and any
// swap, flip or channel mix-up shows.
struct TiledFrame {
    // With colour stored at half resolution both ways, one coded unit covers 16 x 16 pixels. A
    // tile of that size fills whole units, so no colour bleeds in from its neighbours.
    static constexpr int kTile = 16;
    // Owns the bytes that bitmap.pixels points to. A test may change them in place, but resizing
    // the vector would leave the pointer dangling.
    std::vector<std::uint8_t> data;
    ScreenBitmap bitmap;

    // pixel(tx, ty) gives the stored pixel value of a tile in the frame's own layout.
    template <typename PixelOf> TiledFrame(int tilesX, int tilesY, int bits, PixelOf pixel) {
        bitmap.width = tilesX * kTile;
        bitmap.height = tilesY * kTile;
        bitmap.bitsPerPixel = bits;
        // Rows are rounded up to 4 bytes and then get 4 more: 32 pixels of 24 bits take 96 bytes,
        // and the stride is 100. Code that works out the stride from the width, instead of using
        // this field, reads skewed rows.
        bitmap.stride = ((static_cast<std::ptrdiff_t>(bitmap.width) * bits + 31) / 32) * 4 + 4;
        // The filler is not zero, so padding taken for pixels shows up as a wrong colour.
        data.assign(static_cast<std::size_t>(bitmap.stride * bitmap.height), 0x5A);
        for (int y = 0; y < bitmap.height; ++y) {
            std::uint8_t* row = data.data() + y * bitmap.stride;
            for (int x = 0; x < bitmap.width; ++x) {
                const std::uint32_t v = pixel(x / kTile, y / kTile);
                if (bits == 1) {
                    // The leftmost pixel sits in the highest bit: x = 10 goes to byte 1 with mask
                    // 0x20 and a shift of 5. The old bit is cleared first because of the filler,
                    // and v must be 0 or 1.
                    row[x / 8] = static_cast<std::uint8_t>((row[x / 8] & ~(0x80 >> (x % 8))) |
                                                           (v << (7 - x % 8)));
                } else if (bits == 4) {
                    // Even x takes the high half of the byte and odd x the low half. With v = 3,
                    // the filler 0x5A becomes 0x3A and then 0x33.
                    row[x / 2] = static_cast<std::uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | v
                                                                 : (row[x / 2] & 0x0F) | (v << 4));
                } else {
                    // The lowest byte comes first. The value 0xEEE61414 is stored in 24 bits as 14
                    // 14 E6, which is blue, green, red, and the top byte is dropped; 32 bits keep
                    // it as the fourth byte.
                    for (int i = 0; i < bits / 8; ++i) {
                        row[x * bits / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
                    }
                }
            }
        }
        bitmap.pixels = data.data();
    }
};

// Uses EXPECT and not ASSERT, because a fatal check cannot be used in a function that returns a
// value. After a failed write it still tries to decode, so one cause can give several messages.
DecodedJpeg SaveAndDecode(const ScreenBitmap& frame, std::int32_t quality) {
    TempDir dir;
    const std::string path = dir / "frame.jpg";
    std::string reason;
    EXPECT_TRUE(WriteJpegFile(path.c_str(), frame, quality, reason)) << reason;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frame.jpg"});
    DecodedJpeg jpeg = DecodeJpeg(ReadWholeFile(path));
    EXPECT_TRUE(jpeg.ok) << jpeg.error;
    return jpeg;
}

void ExpectTiles(const DecodedJpeg& jpeg, int tilesX, int tilesY,
                 const std::function<Rgb(int, int)>& colour) {
    // A wrong size has to end the comparison here, as the loops below would otherwise ask colour
    // for tiles that do not exist. It leaves this function alone; the calling test goes on.
    ASSERT_EQ(jpeg.width, tilesX * TiledFrame::kTile);
    ASSERT_EQ(jpeg.height, tilesY * TiledFrame::kTile);
    int worst = 0;
    for (int y = 0; y < jpeg.height; ++y) {
        for (int x = 0; x < jpeg.width; ++x) {
            const Rgb want = colour(x / TiledFrame::kTile, y / TiledFrame::kTile);
            const std::uint8_t* got = jpeg.Pixel(x, y);
            // A grey picture has one sample per pixel and is compared with red alone, so callers
            // pass equal r, g and b for it.
            const int diff = jpeg.components == 1
                                 ? std::abs(got[0] - want.r)
                                 : std::max({std::abs(got[0] - want.r), std::abs(got[1] - want.g),
                                             std::abs(got[2] - want.b)});
            worst = std::max(worst, diff);
        }
    }
    // The largest difference is checked once, which gives one message and not one per pixel. Three
    // levels leave room for rounding in the colour conversion and the transform.
    EXPECT_LE(worst, 3);
}

// Four different colours, so that a picture upside down or mirrored does not match.
constexpr Rgb kTileColours[2][2] = {{{230, 20, 20}, {20, 200, 40}},
                                    {{30, 40, 220}, {250, 240, 60}}};
// The table is indexed by row first, so tile (1, 0) is the green one at the top right.
Rgb TileColour(int tx, int ty) {
    return kTileColours[ty][tx];
}

TEST(JpegFile, TrueColourFramesComeBackUpright) {
    // The fourth byte is 0xEE and not zero, so it shows if the encoder mixes it into a colour.
    const std::function<std::uint32_t(int, int)> bgrx = [](int tx, int ty) {
        const Rgb c = TileColour(tx, ty);
        return static_cast<std::uint32_t>(c.b | c.g << 8 | c.r << 16 | 0xEE000000u);
    };
    for (int bits : {32, 24}) {
        SCOPED_TRACE(bits);
        const TiledFrame frame(2, 2, bits, bgrx);
        const DecodedJpeg jpeg = SaveAndDecode(frame.bitmap, 100);
        EXPECT_EQ(jpeg.components, 3);
        ExpectTiles(jpeg, 2, 2, TileColour);
    }
}

TEST(JpegFile, SixteenBitFramesExpandThroughTheMasks) {
    const std::uint16_t words[2][2] = {{0xF800, 0x07E0}, {0x001F, 0x8410}};
    // Full fields must reach 255, not 248 or 252. The word 0x8410 holds 16 of 31 in red and blue
    // and 32 of 63 in green, which expand to 132 and 130, so treating green as a 5-bit field would
    // show.
    const Rgb colours[2][2] = {{{255, 0, 0}, {0, 255, 0}}, {{0, 0, 255}, {132, 130, 132}}};
    TiledFrame frame(2, 2, 16, [&](int tx, int ty) { return words[ty][tx]; });
    frame.bitmap.redMask = 0xF800;
    frame.bitmap.greenMask = 0x07E0;
    frame.bitmap.blueMask = 0x001F;
    const DecodedJpeg jpeg = SaveAndDecode(frame.bitmap, 100);
    EXPECT_EQ(jpeg.components, 3);
    ExpectTiles(jpeg, 2, 2, [&](int tx, int ty) { return colours[ty][tx]; });
}

// Entry i is the grey level i, so an index and its colour are the same number. More than 256
// entries would wrap round in the byte.
std::vector<RgbQuad> GreyRamp(int entries) {
    std::vector<RgbQuad> table;
    for (int i = 0; i < entries; ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        table.push_back({v, v, v, 0});
    }
    return table;
}

TEST(JpegFile, GreyRampColourTableGivesOneComponent) {
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const std::uint32_t index[2][2] = {{3, 15}, {9, 0}};
        TiledFrame frame(2, 2, bits, [&](int tx, int ty) { return index[ty][tx]; });
        // The table must be full, 256 or 16 entries. With 4 bits the ramp runs from 0 to 15 and is
        // not stretched, so index 15 comes back as grey 15, nearly black.
        frame.bitmap.colours = GreyRamp(1 << bits);
        const DecodedJpeg jpeg = SaveAndDecode(frame.bitmap, 100);
        EXPECT_EQ(jpeg.components, 1);
        ASSERT_EQ(jpeg.comps.size(), 1u);
        EXPECT_EQ(jpeg.comps[0].h, 1);
        EXPECT_EQ(jpeg.comps[0].v, 1);
        EXPECT_EQ(jpeg.comps[0].quantTable, 0);
        ExpectTiles(jpeg, 2, 2, [&](int tx, int ty) {
            const int v = static_cast<int>(index[ty][tx]);
            return Rgb{v, v, v};
        });
    }
}

// A palette display's frame is no 0-byte file: its colours are expanded and encoded.
TEST(JpegFile, OtherColourTablesAreExpandedToThreeComponents) {
    struct Case {
        const char* what;
        int bits;
        std::vector<RgbQuad> table;
    };
    std::vector<RgbQuad> colourful(256);
    for (int i = 0; i < 256; ++i) {
        // The three channels run differently, so swapped channels show. The product wraps in the
        // byte: for i = 100, 300 becomes 44.
        colourful[i] = {static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 3),
                        static_cast<std::uint8_t>(i), 0};
    }
    std::vector<RgbQuad> almostGrey = GreyRamp(256);
    // No tile uses entry 200, as the tiles hold just 0 and 255. Three components must therefore
    // follow from the table itself and not from the colours in the picture.
    almostGrey[200].blue = 201;
    const std::vector<RgbQuad> blackWhite = {{0, 0, 0, 0}, {255, 255, 255, 0}};
    const Case cases[] = {
        {"8 bits, colours", 8, colourful},
        {"8 bits, one entry off the grey ramp", 8, almostGrey},
        {"8 bits, short table", 8, GreyRamp(100)},
        {"4 bits", 4, std::vector<RgbQuad>(colourful.begin(), colourful.begin() + 16)},
        {"1 bit, black and white", 1, blackWhite}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The highest index the depth allows: 255, 15 or 1. With the table of 100 entries, index
        // 255 lies past its end.
        const int top = (1 << c.bits) - 1;
        const std::uint32_t index[2][2] = {{0, static_cast<std::uint32_t>(top)},
                                           {static_cast<std::uint32_t>(top), 0}};
        TiledFrame frame(2, 2, c.bits, [&](int tx, int ty) { return index[ty][tx]; });
        frame.bitmap.colours = c.table;
        const DecodedJpeg jpeg = SaveAndDecode(frame.bitmap, 100);
        EXPECT_EQ(jpeg.components, 3);
        ExpectTiles(jpeg, 2, 2, [&](int tx, int ty) {
            const std::uint32_t i = index[ty][tx];
            const RgbQuad q = i < c.table.size() ? c.table[i] : RgbQuad{}; // missing: black
            return Rgb{q.red, q.green, q.blue};
        });
    }
}

TEST(JpegFile, BaselineJfifWithStandardTablesAndNoRestarts) {
    // The frame is 48 x 32 pixels, and the largest value is 0x90C0F0, so no channel carries over
    // into the next.
    const TiledFrame frame(3, 2, 32,
                           [](int tx, int ty) { return tx * 0x405060u + ty * 0x102030u; });
    const DecodedJpeg jpeg = SaveAndDecode(frame.bitmap, 75);
    // Has to stop the test when the list is empty, since front and back need at least one element.
    ASSERT_GE(jpeg.markers.size(), 2u);
    EXPECT_EQ(jpeg.markers.front(), 0xE0); // JFIF APP0 first
    EXPECT_EQ(jpeg.markers.back(), 0xDA);
    const auto has = [&](int m) {
        return std::find(jpeg.markers.begin(), jpeg.markers.end(), m) != jpeg.markers.end();
    };
    EXPECT_TRUE(has(0xC0)) << "baseline SOF0";
    for (int other : {0xC1, 0xC2, 0xC3, 0xC9, 0xCA, 0xDD /* DRI */, 0xFE /* COM */}) {
        EXPECT_FALSE(has(other)) << std::hex << other;
    }
    EXPECT_TRUE(jpeg.sawJfif);
    EXPECT_EQ(jpeg.jfifMajor, 1);
    EXPECT_EQ(jpeg.jfifMinor, 1);
    // Unit 1 means dots per inch, so the file states 96 dpi both ways.
    EXPECT_EQ(jpeg.densityUnit, 1);
    EXPECT_EQ(jpeg.xDensity, 96);
    EXPECT_EQ(jpeg.yDensity, 96);
    EXPECT_FALSE(jpeg.progressive);
    EXPECT_FALSE(jpeg.arithmetic);
    EXPECT_EQ(jpeg.restartInterval, 0u);

    ASSERT_EQ(jpeg.comps.size(), 3u);
    // Brightness is sampled 2 x 2 against 1 x 1 for the two colour components, which stores colour
    // at half the width and height. Brightness uses quantisation table 0 and both colour
    // components share table 1.
    EXPECT_EQ(jpeg.comps[0].h, 2);
    EXPECT_EQ(jpeg.comps[0].v, 2);
    EXPECT_EQ(jpeg.comps[0].quantTable, 0);
    for (int c : {1, 2}) {
        EXPECT_EQ(jpeg.comps[c].h, 1);
        EXPECT_EQ(jpeg.comps[c].v, 1);
        EXPECT_EQ(jpeg.comps[c].quantTable, 1);
    }
    // The typical Huffman tables of the standard (Annex K.3), not ones fitted to the picture.
    EXPECT_EQ(jpeg.dcBits[0], (std::vector<int>{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(jpeg.dcBits[1], (std::vector<int>{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(jpeg.acBits[0],
              (std::vector<int>{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D}));
    EXPECT_EQ(jpeg.acBits[1],
              (std::vector<int>{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}));
    // The counts above add up to the same number: in acBits[0], 37 codes of up to 15 bits and 0x7D
    // = 125 of 16 bits make 162. That is 16 run lengths times 10 sizes, plus the end-of-block and
    // sixteen-zeros codes.
    EXPECT_EQ(jpeg.acValues[0], 162u);
    EXPECT_EQ(jpeg.acValues[1], 162u);
}

// The example tables of the standard (Annex K, tables K.1 and K.2), in natural order.
constexpr std::array<int, 64> kLuminance = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
constexpr std::array<int, 64> kChrominance = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

std::vector<int> Scaled(const std::array<int, 64>& table, int quality) {
    // The usual libjpeg scaling in whole percent, with integer division. Quality 75 gives 50, so
    // 16 becomes (800 + 50) / 100 = 8; quality 44 gives 113, so 16 becomes 18. The quality must
    // not be 0, which would divide by zero.
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    std::vector<int> out;
    for (int v : table) {
        // The clamp matters at both ends: quality 100 has scale 0, which would make each step 0,
        // and low qualities go past what a byte holds.
        out.push_back(std::clamp((v * scale + 50) / 100, 1, 255));
    }
    return out;
}

TEST(JpegFile, QualityIsTheSettingsLowByteLimitedTo1To100) {
    // The low byte is taken first and the limits come after: 256 has low byte 0 and becomes 1, 300
    // gives 44, -1 gives 255 and so 100, and 1000 gives 232 and so 100.
    const struct {
        std::int32_t setting;
        int quality;
    } cases[] = {{100, 100}, {75, 75},  {50, 50},  {10, 10},   {0, 1},
                 {256, 1},   {300, 44}, {-1, 100}, {1000, 100}};
    const TiledFrame frame(1, 1, 32, [](int, int) { return 0x336699u; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const DecodedJpeg jpeg = SaveAndDecode(frame.bitmap, c.setting);
        EXPECT_EQ(jpeg.quant[0], Scaled(kLuminance, c.quality));
        EXPECT_EQ(jpeg.quant[1], Scaled(kChrominance, c.quality));
    }
    // The edges of the rule, spelled out.
    EXPECT_EQ(Scaled(kLuminance, 100), std::vector<int>(64, 1));
    // At quality 1 the scale is 5000, so even the smallest entry, 10, grows to 500 and is cut to
    // 255. Fixed results like this keep a mistake in Scaled from hiding behind the same mistake in
    // the encoder.
    EXPECT_EQ(Scaled(kLuminance, 1), std::vector<int>(64, 255));
    EXPECT_EQ(Scaled(kLuminance, 50), std::vector<int>(kLuminance.begin(), kLuminance.end()));
}

TEST(JpegFile, ReplacesALongerOldFileWhole) {
    TempDir dir;
    const std::string path = dir / "frame.jpg";
    std::ofstream(path, std::ios::binary) << std::string(200000, 'x');
    const TiledFrame frame(1, 1, 32, [](int, int) { return 0u; });
    std::string error;
    ASSERT_TRUE(WriteJpegFile(path.c_str(), frame.bitmap, 100, error));
    const std::string file = ReadWholeFile(path);
    // One black tile takes far less than this. Writing over the start of the old file without
    // shortening it would leave 200000 bytes, even though the picture might still decode.
    EXPECT_LT(file.size(), 10000u);
    EXPECT_TRUE(DecodeJpeg(file).ok);
}

TEST(JpegFile, FailuresLeaveTheOldFileAndNoOther) {
    const TiledFrame good(1, 1, 32, [](int, int) { return 0x123456u; });
    // Variants of the good frame, most with one property the encoder must refuse; 65500 is the
    // largest side it accepts.
    const RefusedFrames refused(good.bitmap, 65500);
    const struct {
        const char* what;
        const ScreenBitmap* frame;
        const char* name;
        // The reason must begin with this. "cannot encode " blames the frame and "cannot create "
        // the path, which is why the missing directory is tried with the good frame.
        const char* reasonStart;
    } cases[] = {
        {"empty frame", &refused.empty, "frame.jpg", "cannot encode "},
        {"wider than 65500", &refused.tooWide, "frame.jpg", "cannot encode "},
        {"taller than 65500", &refused.tooTall, "frame.jpg", "cannot encode "},
        {"unknown depth", &refused.oddDepth, "frame.jpg", "cannot encode "},
        {"rows shorter than the width", &refused.shortRows, "frame.jpg", "cannot encode "},
        {"missing directory", &good.bitmap, "gone/frame.jpg", "cannot create "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFailureLeavesFolderAsItWas(c.name, c.reasonStart,
                                         [&](const char* path, std::string& why) {
                                             return WriteJpegFile(path, *c.frame, 100, why);
                                         });
    }
}

TEST(JpegFile, FailedWriteWhileEncodingKeepsTheOldFile) {
    LC_NEEDS_FILE_SIZE_LIMIT();
    TempDir dir;
    const std::string path = dir / "frame.jpg";
    std::ofstream(path, std::ios::binary) << "old";
    // Noise does not compress: the encoder's output outgrows the limit part-way.
    TiledFrame frame(20, 20, 32, [](int, int) { return 0u; });
    std::uint32_t seed = 1;
    // Overwrites the 320 x 320 frame in place, padding included, so the vector keeps its memory
    // and bitmap.pixels stays valid. The top byte of the seed is used because the low bits of such
    // a generator repeat after a few steps.
    for (auto& byte : frame.data) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    std::string reason;
    {
        // 8192 bytes hold the headers and the first part of the picture, so the write fails after
        // encoding has begun and not when the file is created.
        FileSizeLimit limit(8192);
        EXPECT_FALSE(WriteJpegFile(path.c_str(), frame.bitmap, 100, reason));
    }
    EXPECT_EQ(reason, "cannot write " + path + ": File too large");
    EXPECT_EQ(ReadWholeFile(path), "old");
    // The half-written output must be gone as well, not just kept away from the old name.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frame.jpg"});
}

} // namespace

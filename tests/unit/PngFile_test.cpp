#include "imaging/PngFile.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "BgrxFrame.h"
#include "FileSizeLimit.h"
#include "FramePixels.h"
#include "PngDecode.h"
#include "TempDir.h"
#include "WriterFailures.h"

namespace {

// A frame of pseudo-random bytes in the display's layout, rows padded past their end with
// bytes the encoder must not read as pixels, stored top-down or bottom-up.
struct NoiseFrame {
    std::vector<std::uint8_t> data;
    ScreenBitmap bitmap;

    NoiseFrame(int width, int height, int bits, bool bottomUp = false, std::uint32_t seed = 7) {
        const std::ptrdiff_t stride = DwordAlignedStride(width, bits) + 4;
        data.resize(static_cast<std::size_t>(stride * height));
        for (auto& byte : data) {
            seed = seed * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(seed >> 24);
        }
        bitmap.width = width;
        bitmap.height = height;
        bitmap.bitsPerPixel = bits;
        bitmap.stride = bottomUp ? -stride : stride;
        bitmap.pixels = data.data() + (bottomUp ? stride * (height - 1) : 0);
    }
};

std::vector<RgbQuad> Colours(std::size_t count) {
    std::vector<RgbQuad> table(count);
    for (std::size_t i = 0; i < count; ++i) {
        table[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                    static_cast<std::uint8_t>(i * 13 + 5), 0xEE};
    }
    return table;
}

DecodedPng SaveAndDecode(const ScreenBitmap& frame, const PngEncoding* encoding = nullptr) {
    TempDir dir;
    const std::string path = dir / "frame.png";
    std::string reason;
    const bool written = encoding ? WritePngFileWith(path.c_str(), frame, *encoding, reason)
                                  : WritePngFile(path.c_str(), frame, reason);
    EXPECT_TRUE(written) << reason;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frame.png"});
    DecodedPng png = DecodePng(ReadWholeFile(path));
    EXPECT_TRUE(png.ok) << png.error;
    return png;
}

void ExpectPixelsOf(const ScreenBitmap& frame, const DecodedPng& png) {
    std::string first;
    EXPECT_EQ(DifferentPixels(frame, png, &first), 0) << first;
}

TEST(PngFile, EveryDepthComesBackExactly) {
    struct Case {
        const char* what;
        int bits;
        std::uint32_t redMask, greenMask, blueMask;
        std::size_t colours;
        bool bottomUp;
    };
    // Odd widths leave part of the last byte of 1- and 4-bit rows unused.
    const Case cases[] = {
        {"32 bits", 32, 0, 0, 0, 0, false},
        {"32 bits, bottom-up", 32, 0, 0, 0, 0, true},
        {"24 bits", 24, 0, 0, 0, 0, false},
        {"16 bits 5-6-5", 16, 0xF800, 0x07E0, 0x001F, 0, false},
        {"16 bits 5-5-5 (masks 0)", 16, 0, 0, 0, 0, true},
        {"8 bits", 8, 0, 0, 0, 256, false},
        {"8 bits, short table", 8, 0, 0, 0, 100, false},
        {"4 bits", 4, 0, 0, 0, 16, true},
        {"1 bit", 1, 0, 0, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFrame frame(37, 23, c.bits, c.bottomUp);
        frame.bitmap.redMask = c.redMask;
        frame.bitmap.greenMask = c.greenMask;
        frame.bitmap.blueMask = c.blueMask;
        frame.bitmap.colours = Colours(c.colours);
        const DecodedPng png = SaveAndDecode(frame.bitmap);
        ASSERT_TRUE(png.ok);
        for (const int effort : {kPngFast, kPngDefault, kPngSmall}) {
            SCOPED_TRACE("effort " + std::to_string(effort));
            PngEncoding encoding = kPngCaptureEncoding;
            encoding.effort = effort;
            ExpectPixelsOf(frame.bitmap, SaveAndDecode(frame.bitmap, &encoding));
        }
        EXPECT_EQ(png.interlace, PNG_INTERLACE_NONE);
        EXPECT_FALSE(png.hasTransparency);
        if (c.bits <= 8) {
            EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
            EXPECT_EQ(png.bitDepth, c.bits);
            // The whole 2^bits table, black past the frame's own colours.
            ASSERT_EQ(png.palette.size(), std::size_t{1} << c.bits);
            for (std::size_t i = 0; i < png.palette.size(); ++i) {
                const RgbQuad q = i < c.colours ? frame.bitmap.colours[i] : RgbQuad{};
                EXPECT_EQ(png.palette[i], (Rgb8{q.red, q.green, q.blue})) << i;
            }
        } else {
            EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_RGB) << "RGB, no alpha";
            EXPECT_EQ(png.bitDepth, 8);
        }
        ExpectPixelsOf(frame.bitmap, png);
    }
}

TEST(PngFile, EveryEncodingDecodesToTheSamePixels) {
    const NoiseFrame frame(41, 17, 32);
    for (const PngZlibStrategy strategy :
         {PngZlibStrategy::Default, PngZlibStrategy::Runs, PngZlibStrategy::HuffmanOnly}) {
        for (const int level : {0, 1, 6, 9}) {
            for (const PngRowFilter filter :
                 {PngRowFilter::None, PngRowFilter::Sub, PngRowFilter::Up, PngRowFilter::Average,
                  PngRowFilter::Paeth, PngRowFilter::Adaptive}) {
                SCOPED_TRACE("strategy " + std::to_string(static_cast<int>(strategy)) + ", level " +
                             std::to_string(level) + ", filter " +
                             std::to_string(static_cast<int>(filter)));
                const PngEncoding encoding{level, filter, strategy};
                const DecodedPng png = SaveAndDecode(frame.bitmap, &encoding);
                ASSERT_TRUE(png.ok);
                ExpectPixelsOf(frame.bitmap, png);
            }
        }
    }
    // The own coder with each filter on every row, and its own choice, at each effort (and
    // past them, which takes the nearest).
    for (const int effort : {0, kPngFast, kPngDefault, kPngSmall, 4}) {
        for (const PngRowFilter filter :
             {PngRowFilter::None, PngRowFilter::Sub, PngRowFilter::Up, PngRowFilter::Average,
              PngRowFilter::Paeth, PngRowFilter::Adaptive}) {
            SCOPED_TRACE("effort " + std::to_string(effort) + ", filter " +
                         std::to_string(static_cast<int>(filter)));
            PngEncoding encoding = kPngCaptureEncoding;
            encoding.effort = effort;
            encoding.filter = filter;
            ExpectPixelsOf(frame.bitmap, SaveAndDecode(frame.bitmap, &encoding));
        }
    }
}

// Frames large enough for several strips (of a megabyte each), several blocks in each strip and
// more than one IDAT chunk, at each depth the strips filter in their own way; the lower half in
// one colour, so that runs, Huffman-coded blocks and stored blocks all occur.
TEST(PngFile, LargeFramesInStripsComeBackExactly) {
    struct Case {
        const char* what;
        int width, height, bits;
        bool bottomUp;
        int threads;
    };
    const Case cases[] = {
        {"32 bits, three strips on three threads", 1024, 1100, 32, false, 3},
        {"32 bits, three strips on one thread", 1024, 1100, 32, false, 1},
        {"24 bits, bottom-up, two strips", 1100, 700, 24, true, 2},
        {"16 bits 5-6-5, three strips", 1024, 1100, 16, false, 3},
        {"8 bits, two strips", 2100, 1100, 8, false, 2},
        {"4 bits, rows longer than a block", 600000, 8, 4, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NoiseFrame frame(c.width, c.height, c.bits, c.bottomUp);
        for (int y = c.height / 2; y < c.height; ++y) {
            std::uint8_t* row = const_cast<std::uint8_t*>(frame.bitmap.Row(y));
            std::fill(row, row + DwordAlignedStride(c.width, c.bits), std::uint8_t{0x42});
        }
        frame.bitmap.redMask = c.bits == 16 ? 0xF800 : 0;
        frame.bitmap.greenMask = c.bits == 16 ? 0x07E0 : 0;
        frame.bitmap.blueMask = c.bits == 16 ? 0x001F : 0;
        frame.bitmap.colours = Colours(c.bits <= 8 ? std::size_t{1} << c.bits : 0);
        for (const int effort : {kPngFast, kPngDefault, kPngSmall}) {
            SCOPED_TRACE("effort " + std::to_string(effort));
            PngEncoding encoding = kPngCaptureEncoding;
            encoding.threads = c.threads;
            encoding.effort = effort;
            const DecodedPng png = SaveAndDecode(frame.bitmap, &encoding);
            ASSERT_TRUE(png.ok);
            ExpectPixelsOf(frame.bitmap, png);
        }
    }
}

// The filter-type byte of each row of a PNG file: its IDAT chunks joined and inflated.
std::vector<int> RowFilterTypes(const std::string& file, std::size_t lineBytes, int height) {
    std::string stream;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(file[at + k]); };
        const std::size_t length = std::size_t{byte(0)} << 24 | std::size_t{byte(1)} << 16 |
                                   std::size_t{byte(2)} << 8 | byte(3);
        if (file.compare(at + 4, 4, "IDAT") == 0) {
            stream += file.substr(at + 8, length);
        }
        at += 12 + length;
    }
    std::vector<std::uint8_t> rows(lineBytes * static_cast<std::size_t>(height));
    uLongf size = static_cast<uLongf>(rows.size());
    EXPECT_EQ(uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(stream.data()),
                         static_cast<uLong>(stream.size())),
              Z_OK);
    EXPECT_EQ(size, rows.size());
    std::vector<int> types;
    for (int y = 0; y < height; ++y) {
        types.push_back(rows[lineBytes * static_cast<std::size_t>(y)]);
    }
    return types;
}

// A frame painted by paint(x, y) -> 0xRRGGBB (32 bits), or a colour index (8 bits).
struct PaintedFrame {
    std::vector<std::uint8_t> pixels;
    ScreenBitmap bitmap;

    template <typename Paint> PaintedFrame(int width, int height, int bits, Paint paint) {
        const int bytes = bits / 8;
        pixels.resize(static_cast<std::size_t>(width) * height * bytes);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const std::uint32_t value = paint(x, y);
                std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * bytes];
                for (int k = 0; k < bytes; ++k) {
                    p[k] = static_cast<std::uint8_t>(value >> (8 * k));
                }
            }
        }
        bitmap.width = width;
        bitmap.height = height;
        bitmap.bitsPerPixel = bits;
        bitmap.stride = static_cast<std::ptrdiff_t>(width) * bytes;
        bitmap.pixels = pixels.data();
        bitmap.colours = Colours(bits == 8 ? 256 : 0);
    }
};

std::uint32_t Scramble(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7FEB352Du;
    v ^= v >> 15;
    v *= 0x846CA68Bu;
    return v ^ (v >> 16);
}

// Where the choice matters, each row gets the filter that fits it, and the file comes back
// exactly; the fastest effort keeps Up everywhere.
TEST(PngFile, EachRowGetsTheFilterThatFitsIt) {
    constexpr int kWidth = 200, kHeight = 60;
    // Left, columns of one colour each; right, rows of one colour each: Paeth fits both.
    const PaintedFrame stripes(kWidth, kHeight, 32, [](int x, int y) {
        return Scramble(static_cast<std::uint32_t>(x < kWidth / 2 ? x : 1000 + y)) & 0xFFFFFF;
    });
    // Every other row dark with a few dots, between rows of noise: None fits the dark ones.
    const PaintedFrame dots(kWidth, kHeight, 32, [](int x, int y) {
        return y % 2 ? (x % 23 == 0 ? 0x010101u : 0u)
                     : Scramble(static_cast<std::uint32_t>(y * kWidth + x)) & 0xFFFFFF;
    });
    // Colour indices: runs that move from row to row (None), and rows that repeat (Up).
    const PaintedFrame palette(kWidth, kHeight, 8, [](int x, int y) {
        return y % 4 == 0 ? static_cast<std::uint32_t>((x + 7 * y) / 9 * 31) & 0xFF
                          : Scramble(static_cast<std::uint32_t>(x + y / 4 * 1000)) & 0xF;
    });
    const struct {
        const char* what;
        const PaintedFrame& frame;
        std::size_t lineBytes;
        bool (*expected)(int y, int type);
    } cases[] = {
        {"columns and rows", stripes, 1 + kWidth * 3,
         [](int y, int type) { return y == 0 || type == 4; }},
        {"dark rows between noise", dots, 1 + kWidth * 3,
         [](int y, int type) { return y % 2 == 0 || type == 0; }},
        {"palette", palette, 1 + kWidth,
         [](int y, int type) {
             // Rows 4k + 1 come under runs: either would do.
             return (type == 0 || type == 2) && (y == 0 || y % 4 == 1 || type == (y % 4 ? 2 : 0));
         }},
    };
    for (const auto& c : cases) {
        for (const int effort : {kPngFast, kPngDefault, kPngSmall}) {
            SCOPED_TRACE(std::string(c.what) + ", effort " + std::to_string(effort));
            TempDir dir;
            const std::string path = dir / "frame.png";
            std::string reason;
            ASSERT_TRUE(WritePngFile(path.c_str(), c.frame.bitmap, effort, reason)) << reason;
            const std::string file = ReadWholeFile(path);
            ExpectPixelsOf(c.frame.bitmap, DecodePng(file));
            const std::vector<int> types = RowFilterTypes(file, c.lineBytes, kHeight);
            for (int y = 0; y < kHeight; ++y) {
                EXPECT_TRUE(effort == kPngFast ? types[y] == 2 : c.expected(y, types[y]))
                    << "row " << y << ": filter " << types[y];
            }
        }
    }
}

// A frame's file from zlib at its fastest with the Up filter, from libpng's default (zlib level
// 6, adaptive filters), and from the own coder's default and smallest efforts; each file must
// come back exactly.
struct FileSizes {
    std::size_t zlibFastest, libpngDefault, ownDefault, ownSmallest;
};
FileSizes SizesOf(const ScreenBitmap& frame) {
    TempDir dir;
    const auto sizeOf = [&](const PngEncoding& encoding) {
        const std::string path = dir / "frame.png";
        std::string reason;
        EXPECT_TRUE(WritePngFileWith(path.c_str(), frame, encoding, reason)) << reason;
        const std::string file = ReadWholeFile(path);
        ExpectPixelsOf(frame, DecodePng(file));
        return file.size();
    };
    PngEncoding smallest = kPngCaptureEncoding;
    smallest.effort = kPngSmall;
    return {sizeOf({1, PngRowFilter::Up}), sizeOf({6, PngRowFilter::Adaptive}),
            sizeOf(kPngCaptureEncoding), sizeOf(smallest)};
}

// A smooth gradient in every direction, no two rows alike: the default effort's file is no
// larger than zlib's at its fastest, and the smallest effort's within a few percent of libpng's
// default, which searches further.
TEST(PngFile, AGradientComesOutSmall) {
    const PaintedFrame gradient(640, 480, 32, [](int x, int y) {
        return static_cast<std::uint32_t>((x + y) / 5 << 16 | (x * 3 / 7) << 8 | (y * 2 / 5));
    });
    const FileSizes sizes = SizesOf(gradient.bitmap);
    EXPECT_LE(sizes.ownDefault, sizes.zlibFastest);
    EXPECT_LE(sizes.ownSmallest, sizes.libpngDefault * 105 / 100);
}

// A render's grain, the same on all three channels over slopes of their own: after Average or
// Paeth the channels differ, and the repeats that keep the file small are lost. The default
// effort's file is smaller than zlib's at its fastest, the smallest effort's than libpng's
// default.
TEST(PngFile, GrainSharedByTheChannelsComesOutSmall) {
    const PaintedFrame render(640, 360, 32, [](int x, int y) {
        const std::uint32_t grain = Scramble(static_cast<std::uint32_t>(y * 640 + x)) >> 28;
        return (x * 200 / 640 + grain) << 16 | (y * 200 / 360 + grain) << 8 |
               (((x / 64 + y / 64) & 1) ? 200 + grain : 40 + grain);
    });
    const FileSizes sizes = SizesOf(render.bitmap);
    EXPECT_LT(sizes.ownDefault, sizes.zlibFastest);
    EXPECT_LT(sizes.ownSmallest, sizes.libpngDefault);
}

// A user interface: a toolbar of bordered buttons, a list of striped rows, and a grid of flat
// tiles with lines between them. The smallest effort's file is no larger than libpng's default:
// where a match ends at an edge, the next place often starts a longer one.
TEST(PngFile, AUserInterfaceComesOutSmall) {
    const PaintedFrame ui(960, 540, 32, [](int x, int y) -> std::uint32_t {
        if (y < 40) {
            const int bx = x % 40, by = y - 4;
            if (bx < 32 && by >= 0 && by < 32) {
                return bx == 0 || by == 0 || bx == 31 || by == 31
                           ? 0x808080
                           : (Scramble(static_cast<std::uint32_t>(x / 40)) & 0x3F3F3F) | 0x909090;
            }
            return 0xE0E0E0;
        }
        if (x < 200) {
            return x == 199 ? 0xA0A0A0 : ((y - 40) / 20) % 2 ? 0xFFFFFF : 0xF0F4F8;
        }
        const int tx = (x - 200) % 150, ty = (y - 40) % 110;
        if (tx == 0 || ty == 0) {
            return 0x404040;
        }
        const std::uint32_t tile =
            Scramble(static_cast<std::uint32_t>((x - 200) / 150 * 31 + (y - 40) / 110));
        return tx < 130 && ty < 90 ? (tile & 0x7F7F7F) + 0x303030 : 0x2B2B2B;
    });
    const FileSizes sizes = SizesOf(ui.bitmap);
    EXPECT_LT(sizes.ownDefault, sizes.zlibFastest);
    EXPECT_LE(sizes.ownSmallest, sizes.libpngDefault);
}

// What makes a user interface's file small: rows equal to the row above, and rows of one colour
// that differ from it (here every row: a gradient from top to bottom).
TEST(PngFile, FlatAreasGiveASmallFile) {
    constexpr int kWidth = 1920, kHeight = 1080;
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = &pixels[(std::size_t{kWidth} * y + x) * 4];
            p[0] = static_cast<std::uint8_t>(y * 7);
            p[1] = static_cast<std::uint8_t>(y * 5);
            p[2] = static_cast<std::uint8_t>(y * 3);
        }
    }
    const ScreenBitmap frame = BgrxFrame(kWidth, kHeight, pixels.data());
    TempDir dir;
    const std::string path = dir / "frame.png";
    std::string reason;
    ASSERT_TRUE(WritePngFile(path.c_str(), frame, reason)) << reason;
    const std::string file = ReadWholeFile(path);
    EXPECT_LT(file.size(), 40000u) << "of 8 MB as BMP";
    ExpectPixelsOf(frame, DecodePng(file));
}

TEST(PngFile, ReplacesALongerOldFileWhole) {
    TempDir dir;
    const std::string path = dir / "frame.png";
    std::ofstream(path, std::ios::binary) << std::string(200000, 'x');
    const NoiseFrame frame(8, 8, 24);
    std::string reason;
    ASSERT_TRUE(WritePngFile(path.c_str(), frame.bitmap, reason)) << reason;
    const std::string file = ReadWholeFile(path);
    EXPECT_LT(file.size(), 1000u);
    EXPECT_TRUE(DecodePng(file).ok);
}

TEST(PngFile, FailuresLeaveTheOldFileAndNoOther) {
    const NoiseFrame good(4, 4, 32);
    const RefusedFrames refused(good.bitmap, 1000000);
    const struct {
        const char* what;
        const ScreenBitmap* frame;
        const char* name;
        const char* reasonStart;
    } cases[] = {
        {"empty frame", &refused.empty, "frame.png", "cannot encode "},
        {"wider than libpng takes", &refused.tooWide, "frame.png", "cannot encode "},
        {"taller than libpng takes", &refused.tooTall, "frame.png", "cannot encode "},
        {"unknown depth", &refused.oddDepth, "frame.png", "cannot encode "},
        {"rows shorter than the width", &refused.shortRows, "frame.png", "cannot encode "},
        {"missing directory", &good.bitmap, "gone/frame.png", "cannot create "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectFailureLeavesFolderAsItWas(
            c.name, c.reasonStart,
            [&](const char* path, std::string& why) { return WritePngFile(path, *c.frame, why); });
    }
}

// An error inside libpng comes back through its error callback as a reason, and the process
// goes on: a zlib level libpng refuses stops the encoding at the first row it deflates.
TEST(PngFile, LibpngErrorsComeBackAsAReason) {
    TempDir dir;
    const std::string path = dir / "frame.png";
    std::ofstream(path, std::ios::binary) << "old";
    const NoiseFrame frame(16, 16, 32);
    std::string reason;
    EXPECT_FALSE(WritePngFileWith(path.c_str(), frame.bitmap, {42, PngRowFilter::None}, reason));
    EXPECT_EQ(reason.rfind("cannot encode " + path + ": ", 0), 0u) << reason;
    EXPECT_GT(reason.size(), ("cannot encode " + path + ": ").size()) << "libpng's message";
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frame.png"});
}

TEST(PngFile, FailedWriteWhileEncodingKeepsTheOldFile) {
    LC_NEEDS_FILE_SIZE_LIMIT();
    TempDir dir;
    const std::string path = dir / "frame.png";
    std::ofstream(path, std::ios::binary) << "old";
    // Noise does not compress: the encoder's output outgrows the limit part-way.
    const NoiseFrame frame(200, 200, 32);
    std::string reason;
    {
        FileSizeLimit limit(8192);
        EXPECT_FALSE(WritePngFile(path.c_str(), frame.bitmap, reason));
    }
    EXPECT_EQ(reason, "cannot write " + path + ": File too large");
    EXPECT_EQ(ReadWholeFile(path), "old");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frame.png"});
}

} // namespace

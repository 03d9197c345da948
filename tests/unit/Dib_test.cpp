/*
 * Checks how BitmapToDib turns a screen bitmap into a DIB: a 40-byte header, a colour table and
 * rows stored bottom-up, each padded to four bytes. Frame builds the source and Set writes its
 * pixels, while DibPixel finds them again in the result by its own row arithmetic, so a test can
 * compare both sides by picture position. Value supplies pixel patterns that can be worked out
 * again when comparing. The later tests cover 16-bit masks, the sources of the colour table,
 * refused input and a failed allocation, where the result is empty and the reason string says why.
 */
#include "imaging/Dib.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>
#ifndef _WIN32
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "BgrxFrame.h"

namespace {

// A frame in the display's layout, with each row longer than its pixels and the extra bytes
// filled with junk, as a real grab's may be.
struct Frame {
    // bitmap.pixels points into this vector, so it must outlive every use of bitmap and keep its
    // size. A copied Frame would still point at the first one's data.
    std::vector<std::uint8_t> data;
    ScreenBitmap bitmap;

    Frame(int w, int h, int bits, std::ptrdiff_t extra = 3) {
        // Rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes, and with 3 extra
        // the stride is 6. The DIB's row is 4 bytes there, so a converter that took one row size
        // for the other would read the wrong pixels.
        const std::ptrdiff_t packed = (static_cast<std::ptrdiff_t>(w) * bits + 7) / 8;
        data.assign(static_cast<std::size_t>((packed + extra) * h), 0xAB);
        bitmap.width = w;
        bitmap.height = h;
        bitmap.bitsPerPixel = bits;
        bitmap.pixels = data.data();
        bitmap.stride = packed + extra;
        // 5-5-5 unless a test overwrites the masks; the other depths leave them as they are.
        if (bits == 16) {
            bitmap.redMask = 0x7C00;
            bitmap.greenMask = 0x03E0;
            bitmap.blueMask = 0x001F;
        }
    }
    // Counts y from the top and keeps only as many low bits of v as the depth has. Below 8 bits it
    // changes just its own part of the byte, so pixels can be set in any order.
    void Set(int x, int y, std::uint32_t v) {
        std::uint8_t* row = data.data() + y * bitmap.stride;
        switch (bitmap.bitsPerPixel) {
        case 1:
            // The leftmost pixel is the highest bit: x = 5 clears 0x04 and puts the new bit at
            // shift 2.
            row[x / 8] = static_cast<std::uint8_t>((row[x / 8] & ~(0x80 >> (x % 8))) |
                                                   ((v & 1) << (7 - x % 8)));
            break;
        case 4:
            // The even pixel of a pair sits in the high four bits, the odd one in the low four.
            row[x / 2] = static_cast<std::uint8_t>(x % 2 ? (row[x / 2] & 0xF0) | (v & 0xF)
                                                         : (row[x / 2] & 0x0F) | ((v & 0xF) << 4));
            break;
        default:
            for (int i = 0; i < bitmap.bitsPerPixel / 8; ++i) {
                // Low byte first, so at 24 and 32 bits v reads as 0xRRGGBB and is stored blue,
                // green, red.
                row[x * bitmap.bitsPerPixel / 8 + i] = static_cast<std::uint8_t>(v >> (8 * i));
            }
        }
    }
};

std::uint32_t RowSize(const DibBlock& dib) {
    // Rounds the row up to a multiple of 32 bits: 5 pixels at 24 bits are 120 bits, so (120 + 31)
    // / 32 = 4 words, or 16 bytes.
    return ((static_cast<std::uint32_t>(dib.Width()) * dib.BitCount() + 31) / 32) * 4;
}

// The pixel at (x, y) of the picture, y counted from the top.
std::uint32_t DibPixel(const DibBlock& dib, int x, int y) {
    // The last row stored is the top one: with a height of 3, y = 0 reads stored row 2.
    const std::uint8_t* row = dib.Bits() + (dib.Height() - 1 - y) * RowSize(dib);
    switch (dib.BitCount()) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4:
        return x % 2 ? row[x / 2] & 0xF : row[x / 2] >> 4;
    default: {
        std::uint32_t v = 0;
        for (int i = 0; i < dib.BitCount() / 8; ++i) {
            v |= static_cast<std::uint32_t>(row[x * dib.BitCount() / 8 + i]) << (8 * i);
        }
        return v;
    }
    }
}

std::uint32_t Value(int x, int y, int bits) {
    // The factors are unsigned, so the products wrap instead of overflowing. Both are odd, so at 1
    // bit the pattern is a chequerboard that starts with 1 at (0, 0).
    const std::uint32_t v = static_cast<std::uint32_t>(x * 0x9E3779B1u + y * 0x85EBCA77u + 1);
    // 32 bits are taken apart from the rest because shifting a 32-bit 1 by 32 is undefined.
    return bits == 32 ? v : v & ((1u << bits) - 1);
}

struct DepthCase {
    int bits;
    std::uint32_t rowSize; // for a width of 5
    // Two to the power of the depth up to 8 bits, and 0 above, where pixels hold colours rather
    // than indices.
    std::uint32_t colours;
};

class DibDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DibDepth, HeaderColourTableAndRowsBottomUp) {
    const DepthCase c = GetParam();
    const int w = 5, h = 3;
    Frame frame(w, h, c.bits);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            frame.Set(x, y, Value(x, y, c.bits));
        }
    }
    // The fourth byte is 4 here and must come out as 0 in the DIB. Above 8 bits the palette is
    // empty.
    const Palette palette(c.colours, RgbQuad{1, 2, 3, 4});

    std::string reason;
    const auto dib = BitmapToDib(frame.bitmap, BI_RGB, &palette, reason);
    ASSERT_TRUE(dib) << reason;
    const std::uint8_t* p = dib->Data();
    // The header as ten 32-bit words. Planes and bit count share word 3, which is why planes are
    // read from bytes 12 and 13 instead.
    std::uint32_t headerFields[10];
    std::memcpy(headerFields, p, 40); // little-endian host
    EXPECT_EQ(dib->HeaderSize(), 40u);
    EXPECT_EQ(dib->Width(), w);
    EXPECT_EQ(dib->Height(), h); // positive: bottom-up
    EXPECT_EQ(p[12] | p[13] << 8, 1);
    EXPECT_EQ(dib->BitCount(), c.bits);
    EXPECT_EQ(dib->Compression(), BI_RGB);
    EXPECT_EQ(dib->SizeImage(), c.rowSize * h);
    for (int field = 6; field < 10; ++field) { // resolution, colours used, important: 0
        EXPECT_EQ(headerFields[field], 0u) << "field " << field;
    }
    EXPECT_EQ(dib->ColourCount(), c.colours);
    // At 8 bits this is 40 + 1024 + 24 = 1088 bytes; at 24 bits, with no table, 40 + 48 = 88.
    EXPECT_EQ(dib->Size(), 40 + 4 * c.colours + c.rowSize * h);
    EXPECT_EQ(dib->Bits(), p + 40 + 4 * c.colours);
    for (std::uint32_t i = 0; i < c.colours; ++i) {
        EXPECT_EQ(dib->Colour(i), (RgbQuad{1, 2, 3, 0})) << "entry " << i;
    }

    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t expected = Value(x, y, c.bits);
            if (c.bits == 16) {
                expected &= 0x7FFF; // bit 15 carries nothing in 5-5-5
            } else if (c.bits == 32) {
                expected &= 0x00FFFFFF; // the fourth byte carries no colour
            }
            EXPECT_EQ(DibPixel(*dib, x, y), expected) << "pixel " << x << "," << y;
        }
        // Row filler is zero, not the junk after the frame's rows.
        const std::uint8_t* row = dib->Bits() + (h - 1 - y) * c.rowSize;
        // Counts the byte that holds the last pixel as used, so spare bits inside it (3 at 1 bit,
        // 4 at 4 bits) are not checked, only the whole bytes after it.
        const std::uint32_t used = (w * c.bits + 7) / 8;
        for (std::uint32_t i = used; i < c.rowSize; ++i) {
            EXPECT_EQ(row[i], 0) << "filler byte " << i << " of row " << y;
        }
    }
}

// Row sizes are worked out by hand for 5 pixels, apart from RowSize: at 16 bits, 10 bytes pad to
// 12. The last argument names each case by its depth, such as 24bpp.
INSTANTIATE_TEST_SUITE_P(AllDepths, DibDepth,
                         ::testing::Values(DepthCase{1, 4, 2}, DepthCase{4, 4, 16},
                                           DepthCase{8, 8, 256}, DepthCase{16, 12, 0},
                                           DepthCase{24, 16, 0}, DepthCase{32, 20, 0}),
                         [](const auto& info) { return std::to_string(info.param.bits) + "bpp"; });

// Frames of several megabytes take the path that stores past the cache; their rows must come
// out the same, whatever their alignment.
TEST(Dib, LargeFramesConvertLikeSmallOnes) {
    for (const int bits : {32, 24, 8}) {
        SCOPED_TRACE(bits);
        // At 8 bits 4099 * 1100 is about 4.5 million bytes; 1367 pixels give about 4.5 million at
        // 24 bits and 6 million at 32. With 5 extra bytes a row, the source rows start at changing
        // alignments.
        const int w = bits == 8 ? 4099 : 1367, h = 1100; // over 4 MiB of pixels, odd widths
        Frame frame(w, h, bits, 5);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                frame.Set(x, y, Value(x, y, bits));
            }
        }
        std::string error;
        const auto dib = BitmapToDib(frame.bitmap, BI_RGB, nullptr, error);
        ASSERT_TRUE(dib) << error;
        // Counted instead of expected one by one, since a broken conversion could otherwise report
        // millions of failures.
        int wrong = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t want =
                    bits == 32 ? Value(x, y, bits) & 0x00FFFFFF : Value(x, y, bits);
                wrong += DibPixel(*dib, x, y) != want;
            }
            const std::uint8_t* row = dib->Bits() + (h - 1 - y) * RowSize(*dib);
            for (std::uint32_t i = (w * bits + 7) / 8; i < RowSize(*dib); ++i) {
                wrong += row[i] != 0;
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Dib, FirstRowStoredIsTheBottomRow) {
    Frame frame(1, 4, 8);
    for (int y = 0; y < 4; ++y) {
        frame.Set(0, y, static_cast<std::uint32_t>(10 + y));
    }
    std::string error;
    const auto dib = BitmapToDib(frame.bitmap, BI_RGB, nullptr, error);
    ASSERT_TRUE(dib) << error;
    // One 8-bit pixel pads to a 4-byte row, so byte 0 is the bottom row (10 + 3) and byte 12 the
    // top one.
    EXPECT_EQ(dib->Bits()[0], 13);
    EXPECT_EQ(dib->Bits()[3 * 4], 10);
}

TEST(Dib, NegativeStrideSourceReadsRowsInItsOrder) {
    Frame frame(2, 3, 24, 2);
    for (int y = 0; y < 3; ++y) {
        frame.Set(0, y, 0x010101u * static_cast<std::uint32_t>(y + 1));
    }
    // The same memory seen with the last row first.
    ScreenBitmap flipped = frame.bitmap;
    // pixels must point at the picture's top row, here the last in memory, and the negative stride
    // steps back from it. The top pixel is therefore the one set with y = 2, 0x030303.
    flipped.pixels = frame.data.data() + 2 * frame.bitmap.stride;
    flipped.stride = -frame.bitmap.stride;
    std::string error;
    const auto dib = BitmapToDib(flipped, BI_RGB, nullptr, error);
    ASSERT_TRUE(dib) << error;
    EXPECT_EQ(DibPixel(*dib, 0, 0), 0x030303u);
    EXPECT_EQ(DibPixel(*dib, 0, 2), 0x010101u);
}

TEST(Dib, Converts565To555ThroughTheMasks) {
    const struct {
        std::uint16_t in, out;
    } cases[] = {
        {0xFFFF, 0x7FFF}, // white stays white
        {0xF800, 0x7C00}, // full red
        {0x07E0, 0x03E0}, // full green
        {0x001F, 0x001F}, // full blue
        {0x0020, 0x0000}, // green's lowest bit has no room in 5 bits
        {0x0840, 0x0420}, // lowest red and second green bit
    };
    // One pixel for each case, all in a single row. Red moves down one place and green drops its
    // lowest bit: 0x0840 is red 1 and green 2, which becomes red 1 and green 1, 0x0420.
    Frame frame(static_cast<int>(std::size(cases)), 1, 16);
    frame.bitmap.redMask = 0xF800;
    frame.bitmap.greenMask = 0x07E0;
    frame.bitmap.blueMask = 0x001F;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        frame.Set(static_cast<int>(i), 0, cases[i].in);
    }
    std::string error;
    const auto dib = BitmapToDib(frame.bitmap, BI_RGB, nullptr, error);
    ASSERT_TRUE(dib) << error;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(DibPixel(*dib, static_cast<int>(i), 0), cases[i].out) << std::hex << cases[i].in;
    }
}

TEST(Dib, OtherSixteenBitMasksAreScaledTo555) {
    // The expected values are v * 31 / maximum, rounded to the nearest: 8 of 15 gives 16.5, so 17,
    // which is 0x4400 in red's place. In the last case red is 2 of 63, which gives 0.98, so 1.
    const struct {
        std::uint32_t red, green, blue;
        std::uint16_t in, out;
    } cases[] = {
        {0x0F00, 0x00F0, 0x000F, 0x0F00, 0x7C00}, // 4-4-4: full scale stays full scale
        {0x0F00, 0x00F0, 0x000F, 0x0800, 0x4400}, // 8 of 15 -> 17 of 31
        {0x0F00, 0x00F0, 0x000F, 0x00F1, 0x03E2}, // green full, blue 1 of 15 -> 2 of 31
        {0xFC00, 0x03E0, 0x001F, 0xFC00, 0x7C00}, // 6-bit red loses its lowest bit
        {0xFC00, 0x03E0, 0x001F, 0x0800, 0x0400},
    };
    for (const auto& c : cases) {
        // Masks belong to the whole frame, so each case needs a frame of its own.
        Frame frame(1, 1, 16);
        frame.bitmap.redMask = c.red;
        frame.bitmap.greenMask = c.green;
        frame.bitmap.blueMask = c.blue;
        frame.Set(0, 0, c.in);
        std::string error;
        const auto dib = BitmapToDib(frame.bitmap, BI_RGB, nullptr, error);
        ASSERT_TRUE(dib) << error;
        EXPECT_EQ(DibPixel(*dib, 0, 0), c.out) << std::hex << c.red << " " << c.in;
    }
}

TEST(Dib, ColourTableIsThePaletteThenTheFramesColours) {
    Frame frame(1, 1, 8);
    // The frame's colours run through blue and the palette's through green, so an entry in the
    // result shows which of the two it came from. The palette stops one short of 256, which leaves
    // entry 255 to the frame.
    frame.bitmap.colours.resize(256);
    for (int i = 0; i < 256; ++i) {
        frame.bitmap.colours[i] = {static_cast<std::uint8_t>(i), 0, 0, 0};
    }
    Palette palette(255);
    for (int i = 0; i < 255; ++i) {
        palette[i] = {0, static_cast<std::uint8_t>(i), 0, 0x77}; // flags never reach the file
    }
    std::string error;
    const auto dib = BitmapToDib(frame.bitmap, BI_RGB, &palette, error);
    ASSERT_TRUE(dib) << error;
    EXPECT_EQ(dib->Colour(0), (RgbQuad{0, 0, 0, 0}));
    EXPECT_EQ(dib->Colour(254), (RgbQuad{0, 254, 0, 0}));
    EXPECT_EQ(dib->Colour(255), (RgbQuad{255, 0, 0, 0}));

    // Each source fills only the places the one before leaves open: the palette gives entry 0, the
    // frame's three colours give entries 1 and 2, and entry 3 has no source.
    Palette small{{9, 9, 9, 0}};
    frame.bitmap.colours.resize(3); // entries nobody defines are black
    const auto partial = BitmapToDib(frame.bitmap, BI_RGB, &small, error);
    ASSERT_TRUE(partial) << error;
    EXPECT_EQ(partial->Colour(0), (RgbQuad{9, 9, 9, 0}));
    EXPECT_EQ(partial->Colour(2), (RgbQuad{2, 0, 0, 0}));
    EXPECT_EQ(partial->Colour(3), (RgbQuad{0, 0, 0, 0}));
}

TEST(Dib, WithoutAPaletteTheStaticColoursSitAtBothEnds) {
    const RgbQuad black{0, 0, 0, 0}, white{255, 255, 255, 0};
    // RgbQuad lists blue first, so {0, 0, 128, 0} is red.
    const RgbQuad darkRed{0, 0, 128, 0}, skyBlue{240, 202, 166, 0}, cream{240, 251, 255, 0};
    const RgbQuad grey{128, 128, 128, 0}, silver{192, 192, 192, 0};

    Frame eight(1, 1, 8);
    // A grey that is none of the static colours, so finding it shows that the entry was left to
    // the display.
    eight.bitmap.colours.assign(256, RgbQuad{5, 5, 5, 0});
    const Palette empty;
    // An empty palette must act just as no palette does. The cast gives both list items one type,
    // without which the loop's list has no type to deduce.
    for (const Palette* none : {static_cast<const Palette*>(nullptr), &empty}) {
        std::string error;
        const auto dib = BitmapToDib(eight.bitmap, BI_RGB, none, error);
        ASSERT_TRUE(dib) << error;
        // Ten static colours fill entries 0 to 9 and ten more 246 to 255; the checks sit on both
        // sides of each border.
        EXPECT_EQ(dib->Colour(0), black);
        EXPECT_EQ(dib->Colour(1), darkRed);
        EXPECT_EQ(dib->Colour(9), skyBlue);
        EXPECT_EQ(dib->Colour(10), (RgbQuad{5, 5, 5, 0})); // the display's own
        EXPECT_EQ(dib->Colour(245), (RgbQuad{5, 5, 5, 0}));
        EXPECT_EQ(dib->Colour(246), cream);
        EXPECT_EQ(dib->Colour(255), white);
    }

    std::string error;
    // The temporary Frame lives until the end of the whole statement, so its pixels are still
    // there while BitmapToDib reads them.
    const auto four = BitmapToDib(Frame(1, 1, 4).bitmap, BI_RGB, nullptr, error);
    ASSERT_TRUE(four) << error;
    // With 16 entries the two ends meet with no gap: silver closes the lower eight and the darker
    // grey opens the upper eight.
    EXPECT_EQ(four->Colour(7), silver);
    EXPECT_EQ(four->Colour(8), grey);
    EXPECT_EQ(four->Colour(15), white);

    const auto one = BitmapToDib(Frame(1, 1, 1).bitmap, BI_RGB, nullptr, error);
    ASSERT_TRUE(one) << error;
    EXPECT_EQ(one->Colour(0), black);
    EXPECT_EQ(one->Colour(1), white);
}

TEST(Dib, RefusesWhatItCannotMake) {
    Frame good(4, 4, 32);
    const std::uint8_t byte = 0;
    struct Case {
        const char* what;
        // A copy of the description only: its pixels still point into good, which must outlive the
        // cases.
        ScreenBitmap bitmap;
        std::uint32_t compression;
    };
    std::vector<Case> cases;
    // Starts from a frame that is valid and changes one thing, so a refusal can be put down to
    // that change.
    auto with = [&](const char* what, auto change, std::uint32_t compression = BI_RGB) {
        ScreenBitmap b = good.bitmap;
        change(b);
        cases.push_back({what, b, compression});
    };
    with(
        "BI_BITFIELDS", [](ScreenBitmap&) {}, BI_BITFIELDS);
    with(
        "RLE8", [](ScreenBitmap&) {}, 1);
    with("no width", [](ScreenBitmap& b) { b.width = 0; });
    with("negative height", [](ScreenBitmap& b) { b.height = -4; });
    with("no pixels", [](ScreenBitmap& b) { b.pixels = nullptr; });
    with("2 bits per pixel", [](ScreenBitmap& b) { b.bitsPerPixel = 2; });
    with("15 bits per pixel", [](ScreenBitmap& b) { b.bitsPerPixel = 15; });
    // Four 32-bit pixels need 16 bytes, so this is one too few.
    with("rows shorter than the width", [](ScreenBitmap& b) { b.stride = 15; });
    // Sizes whose pixels could never be allocated or put in a BMP file: refused before any
    // allocation or read (the pixel pointer below would not survive one).
    with("100000 x 100000", [&](ScreenBitmap& b) {
        b.width = b.height = 100000;
        b.stride = 400000;
        b.pixels = &byte;
    });
    // 32768 * 32768 * 4 is exactly 2^32, which wraps to 0 in 32 bits, so a size check done in that
    // width would let it through.
    with("4 GiB of pixels", [&](ScreenBitmap& b) {
        b.width = 32768;
        b.height = 32768;
        b.stride = 4 * 32768;
        b.pixels = &byte;
    });
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(BitmapToDib(c.bitmap, c.compression, nullptr, reason)) << c.what;
        // The reason must be filled in on every refusal, as callers have nothing else to show.
        EXPECT_FALSE(reason.empty()) << c.what;
    }
}

// A block the system cannot give is no DIB and no crash.
TEST(Dib, FailedAllocationGivesNoDib) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator ends the process instead of failing";
#elif defined(_WIN32)
    GTEST_SKIP() << "Windows cannot cap a process's address space";
#else
    // 256 MiB of source pixels that take address space but no memory.
    const std::size_t bytes = std::size_t{256} << 20;
    // Mapped before the limit is worked out, so that its 256 MiB are already counted and the limit
    // does not hit the source.
    void* source = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(source, MAP_FAILED);
    const ScreenBitmap frame = BgrxFrame(8192, 8192, static_cast<const std::uint8_t*>(source));

    long pages = 0;
    // The first number in statm is the process's whole address space, in pages.
    std::ifstream("/proc/self/statm") >> pages;
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
    rlimit tight = old;
    // Leaves room for 64 MiB more, enough for small allocations but not for the 256 MiB the DIB
    // needs. Only the soft limit is lowered, so the old one can be set again.
    tight.rlim_cur = static_cast<rlim_t>(pages) * ::sysconf(_SC_PAGESIZE) + (64 << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    std::string reason;
    // Only the outcome is kept, and nothing is checked until the limit is back: a check that
    // returned early here would leave the rest of the test run short of memory.
    const bool made = BitmapToDib(frame, BI_RGB, nullptr, reason).has_value();
    ::setrlimit(RLIMIT_AS, &old);
    ::munmap(source, bytes);
    EXPECT_FALSE(made);
    // 8192 * 8192 * 4 = 268435456 bytes of pixels plus the 40-byte header; 32-bit frames have no
    // colour table.
    EXPECT_EQ(reason, "out of memory for a 268435496-byte DIB");
#endif
}

} // namespace

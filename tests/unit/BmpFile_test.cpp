/*
 * Checks the BMP files that WriteDibFile makes: their layout at each colour depth, and what is
 * left in the folder when a write fails. A Frame stands in for a screen grab, BitmapToDib turns it
 * into a packed DIB, and the written file is read back as raw bytes. WriteDibFile returns 1 on
 * success, and 0 with a reason on failure.
 */
#include "imaging/BmpFile.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "FileSizeLimit.h"
#include "TempDir.h"
#include "imaging/Dib.h"

namespace {

// A made-up grab that owns its pixels. bitmap.pixels points into data, so the bitmap is valid only
// while this Frame lives, and a copied Frame would still point at the first one's buffer.
struct Frame {
    std::vector<std::uint8_t> data;
    ScreenBitmap bitmap;
    Frame(int w, int h, int bits) {
        bitmap.width = w;
        bitmap.height = h;
        bitmap.bitsPerPixel = bits;
        // Rows are padded to whole 32-bit words: 4 pixels of 24 bits are 96 bits, (96 + 31) / 32 =
        // 3 words, 12 bytes.
        bitmap.stride = ((static_cast<std::ptrdiff_t>(w) * bits + 31) / 32) * 4;
        data.assign(static_cast<std::size_t>(bitmap.stride * h), 0);
        for (std::size_t i = 0; i < data.size(); ++i) {
            // As 7 is odd, the pattern repeats only after 256 bytes, so neighbouring bytes differ.
            data[i] = static_cast<std::uint8_t>(i * 7);
        }
        bitmap.pixels = data.data();
    }
};

// Copies the bytes because fields such as the one at offset 2 are not aligned. The value comes out
// in the machine's own byte order, and at + 4 must not pass the end of s.
std::uint32_t Le32(const std::string& s, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

std::uint16_t Le16(const std::string& s, std::size_t at) {
    std::uint16_t v;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

// Expected numbers for one depth. offBits is 14 + 40 header bytes plus 4 per colour, and fileSize
// adds 288 rows: for 1 bit, 54 + 2 * 4 = 62 and 62 + 48 * 288 = 13886.
struct SizeCase {
    int bits;
    std::uint32_t colours;
    std::uint32_t offBits;
    std::uint32_t rowSize;
    std::uint32_t fileSize;
};

class BmpFileSize : public ::testing::TestWithParam<SizeCase> {};

// A 384 x 288 grab, the default rectangle, at each depth a display can have.
TEST_P(BmpFileSize, HeaderAndLayoutOfTheDefaultRectangle) {
    const SizeCase c = GetParam();
    TempDir dir;
    const std::string path = dir / "frame0001.bmp";
    std::string error;
    const auto dib = BitmapToDib(Frame(384, 288, c.bits).bitmap, BI_RGB, nullptr, error);
    ASSERT_TRUE(dib) << error;
    std::string reason;
    ASSERT_EQ(WriteDibFile(path.c_str(), &*dib, reason), 1) << reason;

    const std::string file = ReadWholeFile(path);
    // Stops here on a wrong size, so the reads at fixed offsets below stay inside the string.
    ASSERT_EQ(file.size(), c.fileSize);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(Le32(file, 2), c.fileSize);
    EXPECT_EQ(Le16(file, 6), 0);
    EXPECT_EQ(Le16(file, 8), 0);
    EXPECT_EQ(Le32(file, 10), c.offBits);
    EXPECT_EQ(Le32(file, 14 + 20), c.rowSize * 288); // biSizeImage
    EXPECT_EQ(dib->ColourCount(), c.colours);
    // After the file header comes the packed DIB byte for byte.
    EXPECT_EQ(std::memcmp(file.data() + 14, dib->Data(), dib->Size()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Depths, BmpFileSize,
    ::testing::Values(SizeCase{1, 2, 62, 48, 13886}, SizeCase{4, 16, 118, 192, 55414},
                      SizeCase{8, 256, 1078, 384, 111670}, SizeCase{16, 0, 54, 768, 221238},
                      SizeCase{24, 0, 54, 1152, 331830}, SizeCase{32, 0, 54, 1536, 442422}),
    [](const auto& info) { return std::to_string(info.param.bits) + "bpp"; });

TEST(BmpFile, ReplacesALongerOldFileWhole) {
    TempDir dir;
    const std::string path = dir / "frame.bmp";
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    std::string error;
    const auto dib = BitmapToDib(Frame(4, 4, 24).bitmap, BI_RGB, nullptr, error);
    ASSERT_TRUE(dib) << error;
    ASSERT_EQ(WriteDibFile(path.c_str(), &*dib, error), 1);
    // 54 header bytes and 4 rows of 12 make 102, so anything kept from the old 100000 bytes would
    // show in the size.
    EXPECT_EQ(ReadWholeFile(path).size(), 14 + dib->Size());
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frame.bmp"});
}

TEST(BmpFile, NoDibTouchesNoFile) {
    TempDir dir;
    const std::string path = dir / "frame.bmp";
    std::string reason;
    EXPECT_EQ(WriteDibFile(path.c_str(), nullptr, reason), 0);
    EXPECT_FALSE(reason.empty());
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(BmpFile, MissingDirectoryCreatesNothingAndSaysWhy) {
    TempDir dir;
    const std::string path = dir / "no/such/frame0001.bmp";
    std::string error;
    const auto dib = BitmapToDib(Frame(4, 4, 32).bitmap, BI_RGB, nullptr, error);
    ASSERT_TRUE(dib) << error;
    std::string reason;
    EXPECT_EQ(WriteDibFile(path.c_str(), &*dib, reason), 0);
    EXPECT_EQ(reason, "cannot create " + path + ": No such file or directory");
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(BmpFile, FailedWriteKeepsTheOldFileAndLeavesNoPartialOne) {
    LC_NEEDS_FILE_SIZE_LIMIT();
    TempDir dir;
    const std::string path = dir / "frame.bmp";
    std::ofstream(path, std::ios::binary) << "old frame";
    std::string error;
    // This file would take 442422 bytes, far beyond the limit set below, so the write breaks off
    // partway.
    const auto dib = BitmapToDib(Frame(384, 288, 32).bitmap, BI_RGB, nullptr, error);
    ASSERT_TRUE(dib) << error;
    std::string reason;
    {
        FileSizeLimit limit(4096); // the disk fills after the header
        EXPECT_EQ(WriteDibFile(path.c_str(), &*dib, reason), 0);
    }
    EXPECT_EQ(reason, "cannot write " + path + ": File too large");
    EXPECT_EQ(ReadWholeFile(path), "old frame");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"frame.bmp"});
}

} // namespace

#include "imaging/png/PngStream.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

#include "BgrxFrame.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// zlib's inflate of the joined pieces, which checks the codes and the checksum; empty on a fault.
Bytes Inflate(const ZlibPieces& pieces, std::size_t expected) {
    Bytes stream;
    for (const ByteBuffer& piece : pieces) {
        stream.insert(stream.end(), piece.Data(), piece.Data() + piece.Size());
    }
    Bytes out(expected + 1);
    uLongf size = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &size, stream.data(), static_cast<uLong>(stream.size())) != Z_OK) {
        return {};
    }
    out.resize(size);
    return out;
}

// Rows of noise that repeat every fourth row, in six strips on three threads. At the smallest
// effort a strip's first rows are found at the end of the strip before, though another thread
// coded it: every strip after the first takes less than the first, which alone holds the four
// rows of noise as literals. The default effort codes each strip alone, and the stream is whole
// all the same.
TEST(PngStream, StripsReachIntoTheStripBefore) {
    constexpr int kWidth = 2048, kHeight = 1100, kPeriod = 4;
    std::vector<std::uint8_t> pixels(std::size_t{kWidth} * kHeight * 4);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < std::size_t{kWidth} * kPeriod * 4; ++i) {
        seed = seed * 1103515245u + 12345u;
        pixels[i] = static_cast<std::uint8_t>(seed >> 24);
    }
    for (std::size_t i = std::size_t{kWidth} * kPeriod * 4; i < pixels.size(); ++i) {
        pixels[i] = pixels[i - std::size_t{kWidth} * kPeriod * 4];
    }
    const ScreenBitmap frame = BgrxFrame(kWidth, kHeight, pixels.data());

    PngScanlines lines(frame, kChooseFilter);
    Bytes rows(lines.LineBytes() * kHeight);
    lines.Write(0, kHeight, rows.data());
    const std::size_t noiseBytes = lines.LineBytes() * kPeriod;

    for (const int level : {deflating::kDefault, deflating::kSmallest}) {
        SCOPED_TRACE("effort " + std::to_string(level));
        PngStreamMemory memory;
        ASSERT_TRUE(DeflateFrame(frame, 3, memory, {level, kChooseFilter}));
        const ZlibPieces& pieces = memory.pieces; // header, strips, end
        ASSERT_GE(pieces.size(), 2u + 4u);
        EXPECT_EQ(Inflate(pieces, rows.size()), rows);
        for (std::size_t k = 2; level == deflating::kSmallest && k + 1 < pieces.size(); ++k) {
            EXPECT_LT(pieces[k].Size() + noiseBytes / 2, pieces[1].Size()) << "strip " << k - 1;
        }
    }
}

} // namespace

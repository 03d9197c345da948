#include "imaging/png/DeflateStrip.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Pieces, each a list of blocks, coded apart and joined into one zlib stream as the PNG writer
// joins its strips; distance is the pixel's size. From the default effort on, a piece's blocks
// lie one after the other, and matches may reach back into the blocks before; and with
// continued, into the pieces before, as the PNG writer's strips do.
Bytes Stream(const std::vector<std::vector<Bytes>>& pieces, int distance = 1,
             int level = deflating::kFastest, bool continued = false) {
    Bytes stream(std::begin(deflating::kZlibHeader), std::end(deflating::kZlibHeader));
    uLong adler = adler32(0, nullptr, 0);
    deflating::MatchMemory memory; // kept across pieces, as each thread keeps it
    Bytes before;                  // all the pieces so far
    for (const auto& blocks : pieces) {
        ByteBuffer coded;
        deflating::StripCoder coder(coded, level, &memory);
        Bytes piece;
        if (continued) {
            // The coder is given at most its window; more would do no harm.
            piece.assign(before.end() - std::min<std::ptrdiff_t>(before.size(), 40000),
                         before.end());
            coder.Continue(piece.size());
        }
        const std::size_t history = piece.size();
        for (const Bytes& block : blocks) {
            piece.insert(piece.end(), block.begin(), block.end());
            before.insert(before.end(), block.begin(), block.end());
        }
        std::size_t at = history;
        for (const Bytes& block : blocks) {
            coder.AddBlock(piece.data() + at, block.size(), distance, at);
            adler = adler32_z(adler, block.data(), block.size());
            at += block.size();
        }
        coder.Finish();
        stream.insert(stream.end(), coded.Data(), coded.Data() + coded.Size());
    }
    stream.insert(stream.end(), std::begin(deflating::kLastBlock), std::end(deflating::kLastBlock));
    for (const int shift : {24, 16, 8, 0}) {
        stream.push_back(static_cast<std::uint8_t>(adler >> shift));
    }
    return stream;
}

// zlib's inflate, which checks the codes, the block structure and the checksum. Empty with the
// reason in error on any fault.
Bytes Inflate(const Bytes& stream, std::size_t expected, std::string& error) {
    Bytes out(expected + 1);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        error = "inflateInit";
        return {};
    }
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    const bool whole = z.avail_in == 0;
    error = result == Z_STREAM_END
                ? (whole ? "" : "bytes after the end")
                : "inflate: " + std::to_string(result) + (z.msg ? std::string(" ") + z.msg : "");
    inflateEnd(&z);
    return error.empty() ? out : Bytes{};
}

Bytes Noise(std::size_t size, std::uint32_t seed) {
    Bytes bytes(size);
    for (auto& byte : bytes) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return bytes;
}

// Repeats (bytes equal to those distance before them) of every length the coder splits
// differently (one match, the longest match and a rest of 0 to 3 bytes, two of them), each after
// 8 bytes that do not repeat, so that the coder, which looks at 8 bytes at a time, sees each
// repeat whole; then repeats too short to be seen.
Bytes Repeats(int distance) {
    Bytes bytes(static_cast<std::size_t>(distance), 0x55);
    const auto unrepeated = [&bytes, distance](std::size_t count, std::size_t seed) {
        for (std::size_t k = 0; k < count; ++k) {
            auto byte = static_cast<std::uint8_t>(seed * 7 + k * 29 + 1);
            if (byte == bytes[bytes.size() - distance]) {
                ++byte;
            }
            bytes.push_back(byte);
        }
    };
    const auto repeat = [&bytes, distance](std::size_t length) {
        for (std::size_t k = 0; k < length; ++k) {
            bytes.push_back(bytes[bytes.size() - distance]);
        }
    };
    for (const std::size_t length : {8,   9,   10,  11,  15,  16,  17,  258, 259, 260,
                                     261, 262, 263, 266, 516, 517, 518, 519, 520, 1000}) {
        unrepeated(8, length);
        repeat(length);
    }
    for (const std::size_t length : {1, 2, 3, 7, 13}) {
        unrepeated(1, length);
        repeat(length); // the last up to the block's end
    }
    return bytes;
}

// Noise, then copies of 20 bytes from distances in every distance code's range (and just past
// the window, which no match may reach).
Bytes FarRepeats() {
    Bytes bytes = Noise(40000, 4);
    for (const std::size_t distance :
         {5, 7, 13, 100, 256, 257, 1000, 4097, 20000, 32767, 32768, 32769, 39000}) {
        for (int k = 0; k < 20; ++k) {
            bytes.push_back(bytes[bytes.size() - distance]);
        }
        bytes.push_back(static_cast<std::uint8_t>(distance)); // ends the copy
    }
    return bytes;
}

// Byte values with Fibonacci frequencies, whose Huffman code is deeper than deflate allows.
Bytes DeepCode() {
    Bytes bytes;
    std::uint32_t a = 1, b = 1;
    for (int value = 1; value <= 24; ++value) {
        bytes.insert(bytes.end(), a, static_cast<std::uint8_t>(value));
        const std::uint32_t next = a + b;
        a = b;
        b = next;
    }
    return bytes;
}

void ExpectBlocksInflate(int distance, int level) {
    Bytes everyValue(256);
    for (int v = 0; v < 256; ++v) {
        everyValue[v] = static_cast<std::uint8_t>(v);
    }
    const Bytes noise = Noise(50000, 6);
    const Bytes noiseEnd(noise.end() - 20000, noise.end());
    const struct {
        const char* what;
        std::vector<std::vector<Bytes>> pieces;
        bool continued = false;
    } cases[] = {
        {"one byte", {{{7}}}},
        {"one zero", {{{0}}}},
        {"zeros shorter than a word", {{Bytes(5, 0)}}},
        {"repeats of many lengths", {{Repeats(distance)}}},
        {"a megabyte of zeros", {{Bytes(1 << 20, 0)}}},
        {"every byte value", {{everyValue}}},
        {"a code deeper than 14 bits", {{DeepCode()}}},
        {"noise, stored in several blocks", {{Noise(200000, 1)}}},
        {"blocks of each kind in one piece", {{Repeats(distance), Noise(300, 2), DeepCode(), {0}}}},
        {"pieces coded apart", {{Repeats(distance)}, {Noise(70000, 3), Bytes(9, 0)}, {{1, 2, 3}}}},
        {"repeats from far back", {{FarRepeats()}}},
        {"a block repeating the block before", {{Noise(5000, 5), Noise(5000, 5), {1}}}},
        {"blocks shorter than a group", {{{1, 2}, {1, 2}, {1, 2, 1}, Bytes(3, 9)}}},
        {"pieces repeating the ends of those before",
         {{noise}, {noiseEnd, Repeats(distance)}, {{1, 2, 3}}, {noiseEnd}},
         true},
        {"a piece after a short one", {{{1, 2, 3, 4, 5}}, {{1, 2, 3, 4, 5, 1, 2, 3, 4, 5}}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + ", distance " + std::to_string(distance) + ", effort " +
                     std::to_string(level));
        Bytes all;
        for (const auto& blocks : c.pieces) {
            for (const Bytes& block : blocks) {
                all.insert(all.end(), block.begin(), block.end());
            }
        }
        std::string error;
        const Bytes stream = Stream(c.pieces, distance, level, c.continued);
        EXPECT_EQ(Inflate(stream, all.size(), error), all) << error;
    }
}

// Blocks of each kind, with each pixel size the coder takes, at every effort.
TEST(DeflateStrip, BlocksInflateToTheirBytes) {
    for (const int level : {deflating::kFastest, deflating::kDefault, deflating::kSmallest}) {
        for (const int distance : {1, 2, 3, 4}) {
            ExpectBlocksInflate(distance, level);
        }
    }
}

// Noise is stored rather than coded larger than it is; zeros shrink to almost nothing; from the
// default effort on, a repeat of noise, within a block, from the block before or from the piece
// before, costs almost nothing.
TEST(DeflateStrip, NoiseStaysItsSizeAndZerosShrink) {
    const Bytes noise = Noise(1 << 20, 9);
    const Bytes some = Noise(20000, 10);
    Bytes twice = some;
    twice.insert(twice.end(), some.begin(), some.end());
    for (const int level : {deflating::kFastest, deflating::kDefault, deflating::kSmallest}) {
        SCOPED_TRACE("effort " + std::to_string(level));
        EXPECT_LE(Stream({{noise}}, 1, level).size(), noise.size() + noise.size() / 10000 + 20);
        EXPECT_LT(Stream({{Bytes(1 << 20, 0)}}, 1, level).size(), 2000u);
        if (level != deflating::kFastest) {
            EXPECT_LT(Stream({{twice}}, 3, level).size(), some.size() + 1000);
            EXPECT_LT(Stream({{some, some}}, 3, level).size(), some.size() + 1000);
            // The piece before longer than the window: its end is what a match may reach.
            const Bytes longer = Noise(30000, 11);
            EXPECT_LT(Stream({{longer, some}, {some}}, 3, level, true).size(),
                      longer.size() + some.size() + 1000);
        }
    }
}

// A block whose parts use different bytes (32 values each) gets a code table for each part: each
// half from the default effort on, each quarter at the smallest: well under the 6 or 7 bits a
// byte that fewer tables take.
TEST(DeflateStrip, ABlockWhosePartsDifferGetsACodeTableForEach) {
    const auto parts = [](int count) {
        Bytes bytes(160000);
        std::uint32_t seed = 3;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const auto part = static_cast<std::uint8_t>(i * count / bytes.size());
            bytes[i] = static_cast<std::uint8_t>((seed >> 16) % 32 + part * 50);
        }
        return bytes;
    };
    const Bytes halves = parts(2), quarters = parts(4);
    for (const int level : {deflating::kDefault, deflating::kSmallest}) {
        SCOPED_TRACE("effort " + std::to_string(level));
        EXPECT_LT(Stream({{halves}}, 3, level).size(), halves.size() * 57 / 80);
    }
    EXPECT_LT(Stream({{quarters}}, 3, deflating::kSmallest).size(), quarters.size() * 57 / 80);
}

} // namespace

#include "imaging/png/HuffmanCode.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// What every code deflate sends must be: lengths within the limit, a code for every symbol that
// occurs, complete (the Kraft sum is exactly one: zlib refuses incomplete codes), and no symbol
// with a longer code than a rarer one.
void ExpectGoodCode(const std::vector<std::uint32_t>& frequencies, int maxBits) {
    const int count = static_cast<int>(frequencies.size());
    std::vector<std::uint8_t> lengths(frequencies.size(), 0xEE);
    huffman::CodeLengths(frequencies.data(), count, maxBits, lengths.data());
    double kraft = 0;
    int coded = 0;
    for (int s = 0; s < count; ++s) {
        ASSERT_LE(lengths[s], maxBits) << "symbol " << s;
        if (frequencies[s] != 0) {
            ASSERT_GT(lengths[s], 0) << "symbol " << s << " occurs";
        }
        if (lengths[s] != 0) {
            kraft += 1.0 / (1u << lengths[s]);
            ++coded;
        }
        for (int t = 0; t < count; ++t) {
            if (frequencies[s] > frequencies[t] && frequencies[t] != 0) {
                ASSERT_LE(lengths[s], lengths[t]) << "symbols " << s << " and " << t;
            }
        }
    }
    EXPECT_GE(coded, 2);
    EXPECT_EQ(kraft, 1.0);
}

TEST(HuffmanCode, CodesAreCompleteWithinTheLimitAndShortestForTheCommonest) {
    std::vector<std::uint32_t> fibonacci(30);
    fibonacci[0] = fibonacci[1] = 1;
    for (std::size_t i = 2; i < fibonacci.size(); ++i) {
        fibonacci[i] = fibonacci[i - 1] + fibonacci[i - 2]; // a Huffman tree 29 deep
    }
    std::vector<std::uint32_t> literals(286);
    std::uint32_t seed = 5;
    for (auto& f : literals) {
        seed = seed * 1103515245u + 12345u;
        f = (seed >> 16) % 7 == 0 ? 0 : (seed >> 8) % 100000;
    }
    const struct {
        const char* what;
        std::vector<std::uint32_t> frequencies;
        int maxBits;
    } cases[] = {
        {"one symbol in use", {0, 0, 9, 0}, 7},
        {"one symbol, the first", {4, 0, 0}, 15},
        {"two symbols", {3, 0, 0, 1}, 15},
        {"all equal", std::vector<std::uint32_t>(286, 10), 14},
        {"Fibonacci, limited to 14 bits", fibonacci, 14},
        {"Fibonacci, limited to 7 bits", fibonacci, 7},
        {"mixed literals", literals, 14},
        {"code-length code", {5, 0, 3, 8, 8, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 40, 7}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectGoodCode(c.frequencies, c.maxBits);
    }
}

// Within the limit, the code is a Huffman code: none sends the symbols in fewer bits.
TEST(HuffmanCode, CodesWithinTheLimitAreOptimal) {
    const struct {
        std::vector<std::uint32_t> frequencies;
        std::uint64_t optimalBits;
    } cases[] = {
        {{1, 1, 2, 4, 8}, 4 + 4 + 6 + 8 + 8},
        {{1, 1, 1, 1, 1, 1, 1, 1, 100}, 8 * 4 + 100},
        {{10, 0, 10, 10, 10}, 4 * 20},
        {{5, 9, 12, 13, 16, 45}, 224}, // the textbook example (Cormen et al.)
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> lengths(c.frequencies.size());
        huffman::CodeLengths(c.frequencies.data(), static_cast<int>(c.frequencies.size()), 15,
                             lengths.data());
        std::uint64_t bits = 0;
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            bits += std::uint64_t{c.frequencies[s]} * lengths[s];
        }
        EXPECT_EQ(bits, c.optimalBits) << c.frequencies.size() << " symbols";
    }
}

// RFC 1951, 3.2.2: lengths (3, 3, 3, 3, 3, 2, 4, 4) give 010, 011, 100, 101, 110, 00, 1110,
// 1111; deflate sends each code's first bit first, so the codes come back reversed.
TEST(HuffmanCode, CanonicalCodesAreTheStandardsExampleBitReversed) {
    const std::uint8_t lengths[8] = {3, 3, 3, 3, 3, 2, 4, 4};
    std::uint16_t codes[8];
    huffman::CanonicalCodes(lengths, 8, codes);
    const std::uint16_t reversed[8] = {0b010, 0b110, 0b001, 0b101, 0b011, 0b00, 0b0111, 0b1111};
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(codes[s], reversed[s]) << "symbol " << s;
    }
}

} // namespace

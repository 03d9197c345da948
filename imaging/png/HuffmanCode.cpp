#include "imaging/png/HuffmanCode.h"

#include <algorithm>
#include <array>

namespace huffman {

namespace {

constexpr int kMaxSymbols = 320;
constexpr int kMaxBits = 15;

// Depth of every leaf of a Huffman tree over weights sorted in ascending order, by the
// two-queue method: the leaves and the internal nodes made so far each come out in ascending
// order, so the two lightest nodes are always at the front of one queue or the other.
void TreeDepths(const std::uint32_t* sortedWeights, int leaves, int* depths) {
    std::array<std::uint64_t, kMaxSymbols> nodeWeight{};
    std::array<int, 2 * kMaxSymbols> parent{};
    int nextLeaf = 0, nextNode = 0;
    const auto takeLightest = [&](int made) {
        if (nextLeaf < leaves &&
            (nextNode == made || sortedWeights[nextLeaf] <= nodeWeight[nextNode])) {
            const int leaf = nextLeaf++;
            return std::pair<std::uint64_t, int>{sortedWeights[leaf], leaf};
        }
        const int node = nextNode++;
        return std::pair<std::uint64_t, int>{nodeWeight[node], leaves + node};
    };
    for (int made = 0; made < leaves - 1; ++made) {
        const auto [weightA, a] = takeLightest(made);
        const auto [weightB, b] = takeLightest(made);
        nodeWeight[made] = weightA + weightB;
        parent[a] = leaves + made;
        parent[b] = leaves + made;
    }
    // The root is the last node made; every other node was made before its parent.
    std::array<int, kMaxSymbols> nodeDepth{};
    for (int node = leaves - 3; node >= 0; --node) {
        nodeDepth[node] = nodeDepth[parent[leaves + node] - leaves] + 1;
    }
    for (int leaf = 0; leaf < leaves; ++leaf) {
        depths[leaf] = nodeDepth[parent[leaf] - leaves] + 1;
    }
}

} // namespace

void CodeLengths(const std::uint32_t* frequencies, int count, int maxBits, std::uint8_t* lengths) {
    std::array<int, kMaxSymbols> symbols{};
    int used = 0;
    for (int s = 0; s < count; ++s) {
        lengths[s] = 0;
        if (frequencies[s] != 0) {
            symbols[used++] = s;
        }
    }
    // A code of one symbol of length 1 would be incomplete, and zlib refuses that for the
    // code-length code; so at least two symbols, as zlib's own encoder does.
    for (int s = 0; used < 2 && s < count; ++s) {
        if (frequencies[s] == 0 && (used == 0 || symbols[0] != s)) {
            symbols[used++] = s;
        }
    }
    if (used < 2) {
        return; // count < 2: no code can be made
    }
    std::array<std::uint32_t, kMaxSymbols> weights{};
    const auto weightOf = [&](int s) { return std::max<std::uint32_t>(frequencies[s], 1); };
    std::stable_sort(symbols.begin(), symbols.begin() + used,
                     [&](int a, int b) { return weightOf(a) < weightOf(b); });
    for (int i = 0; i < used; ++i) {
        weights[i] = weightOf(symbols[i]);
    }
    std::array<int, kMaxSymbols> depths{};
    TreeDepths(weights.data(), used, depths.data());

    // Leaves per length, those deeper than maxBits moved up to it. That overfills the code
    // (the Kraft sum exceeds one); each round takes one leaf off the longest length and splits
    // the deepest shorter leaf into two one level down, which lowers the sum by one unit.
    std::array<int, kMaxSymbols + 1> perLength{};
    for (int i = 0; i < used; ++i) {
        ++perLength[std::min(depths[i], maxBits)];
    }
    std::uint32_t kraft = 0;
    for (int bits = 1; bits <= maxBits; ++bits) {
        kraft += static_cast<std::uint32_t>(perLength[bits]) << (maxBits - bits);
    }
    for (; kraft > (1u << maxBits); --kraft) {
        --perLength[maxBits];
        for (int bits = maxBits - 1; bits > 0; --bits) {
            if (perLength[bits] != 0) {
                --perLength[bits];
                perLength[bits + 1] += 2;
                break;
            }
        }
    }
    // The longest codes to the rarest symbols.
    int next = 0;
    for (int bits = maxBits; bits > 0; --bits) {
        for (int k = 0; k < perLength[bits]; ++k) {
            lengths[symbols[next++]] = static_cast<std::uint8_t>(bits);
        }
    }
}

void CanonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes) {
    std::array<int, kMaxBits + 1> perLength{};
    for (int s = 0; s < count; ++s) {
        ++perLength[lengths[s]];
    }
    perLength[0] = 0;
    std::array<unsigned, kMaxBits + 1> nextCode{};
    unsigned first = 0;
    for (int bits = 1; bits <= kMaxBits; ++bits) {
        first = (first + perLength[bits - 1]) << 1;
        nextCode[bits] = first;
    }
    for (int s = 0; s < count; ++s) {
        const int bits = lengths[s];
        unsigned code = bits != 0 ? nextCode[bits]++ : 0;
        unsigned reversed = 0;
        for (int b = 0; b < bits; ++b, code >>= 1) {
            reversed = (reversed << 1) | (code & 1);
        }
        codes[s] = static_cast<std::uint16_t>(reversed);
    }
}

} // namespace huffman

#include "imaging/png/DeflateStrip.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "imaging/png/HuffmanCode.h"

namespace deflating {

namespace {

constexpr int kLiteralLengthSymbols = 286; // 0-255 bytes, 256 end of block, 257-285 lengths
constexpr int kEndOfBlock = 256;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
// Literal codes of at most 14 bits let four of them share one 64-bit store (4 x 14 + 7 bits).
constexpr int kMaxLiteralBits = 14;
constexpr int kMaxCodeLengthBits = 7;
constexpr std::size_t kMaxStored = 65535;
// Each stored block costs 5 bytes besides its data, and one more where it starts mid-byte.
constexpr std::size_t kStoredBlockCost = 6;
// The bit writer stores 8 bytes at a time, past the last byte it means to write.
constexpr std::size_t kStoreSlack = 16;
// Distances 1 to 4 have distance codes 0 to 3 of their own, with no extra bits.
constexpr int kMaxDistanceCodes = 4;

// Length symbol and extra bits of each match length (RFC 1951, 3.2.5).
struct LengthCode {
    std::uint16_t symbol = 0;
    std::uint8_t extraBits = 0;
    std::uint8_t extraValue = 0;
};
constexpr std::array<LengthCode, kMaxMatch + 1> MakeLengthCodes() {
    constexpr int kExtraBits[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                    2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    std::array<LengthCode, kMaxMatch + 1> codes{};
    int base = kMinMatch;
    for (int i = 0; i < 28; ++i) {
        for (int extra = 0; extra < (1 << kExtraBits[i]); ++extra) {
            codes[base + extra] = {static_cast<std::uint16_t>(257 + i),
                                   static_cast<std::uint8_t>(kExtraBits[i]),
                                   static_cast<std::uint8_t>(extra)};
        }
        base += 1 << kExtraBits[i];
    }
    codes[kMaxMatch] = {285, 0, 0}; // 258 has a symbol of its own (284 + 31 would say 258 too)
    return codes;
}
constexpr std::array<LengthCode, kMaxMatch + 1> kLengthCodes = MakeLengthCodes();

int ExtraBitsOf(int lengthSymbol) {
    return lengthSymbol < 265 || lengthSymbol == 285 ? 0 : (lengthSymbol - 261) / 4;
}

// Bits collected in a 64-bit word and stored 8 bytes at a time; the caller keeps at most 63
// bits pending between stores.
struct BitWriter {
    std::uint8_t* at;
    std::uint64_t bits;
    unsigned count;

    void Put(std::uint64_t value, unsigned n) {
        bits |= value << count;
        count += n;
    }
    void Store() {
        std::memcpy(at, &bits, sizeof bits);
        const unsigned bytes = count >> 3;
        at += bytes;
        bits = bytes ? bits >> (bytes * 8) : bits;
        count &= 7;
    }
    // Pads to a byte boundary with zero bits.
    void Align() {
        Store();
        if (count != 0) {
            *at++ = static_cast<std::uint8_t>(bits);
        }
        bits = 0;
        count = 0;
    }
};

// Walks a block as the coder sends it: 8 bytes at a time as literals, unless all 8 equal the
// bytes `distance` before them, which starts a repeat that goes on as far as the bytes do.
// Counting and writing both walk this way, so the counts fit what is written. No repeat reaches
// back past the block's start.
template <typename Sink>
void Walk(const std::uint8_t* data, std::size_t size, std::size_t distance, Sink& sink) {
    const auto wordAt = [data](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, data + at, sizeof word);
        return word;
    };
    std::size_t i = 0;
    for (; i < distance && i < size; ++i) {
        sink.Literal(data[i]);
    }
    while (size - i >= 8) {
        if (wordAt(i) != wordAt(i - distance)) {
            sink.Literals8(data + i);
            i += 8;
            continue;
        }
        std::size_t end = i + 8;
        while (size - end >= 8 && wordAt(end) == wordAt(end - distance)) {
            end += 8;
        }
        while (end < size && data[end] == data[end - distance]) {
            ++end;
        }
        sink.Repeat(data + i, end - i);
        i = end;
    }
    for (; i < size; ++i) {
        sink.Literal(data[i]);
    }
}

// A repeat goes out as matches of up to 258 bytes, a rest shorter than a match as literals.
// Calls match(length) and literal(byte).
template <typename Match, typename Literal>
void SplitRepeat(const std::uint8_t* bytes, std::size_t length, Match match, Literal literal) {
    while (length >= kMinMatch) {
        const std::size_t part = std::min<std::size_t>(length, kMaxMatch);
        match(part);
        bytes += part;
        length -= part;
    }
    for (; length > 0; --length) {
        literal(*bytes++);
    }
}

struct Counter {
    // Bytes in a row are counted in four tables in turn, so that runs of one value do not wait
    // on the same counter; Frequencies adds them up.
    std::array<std::array<std::uint32_t, 256>, 4> literal{};
    std::array<std::uint32_t, kLiteralLengthSymbols> frequency{};
    std::uint32_t matches = 0;

    void Literal(std::uint8_t byte) { ++literal[0][byte]; }
    void Literals8(const std::uint8_t* p) {
        ++literal[0][p[0]];
        ++literal[1][p[1]];
        ++literal[2][p[2]];
        ++literal[3][p[3]];
        ++literal[0][p[4]];
        ++literal[1][p[5]];
        ++literal[2][p[6]];
        ++literal[3][p[7]];
    }
    void Repeat(const std::uint8_t* bytes, std::size_t length) {
        SplitRepeat(
            bytes, length,
            [this](std::size_t part) {
                ++frequency[kLengthCodes[part].symbol];
                ++matches;
            },
            [this](std::uint8_t byte) { Literal(byte); });
    }
    const std::uint32_t* Frequencies() {
        for (int byte = 0; byte < 256; ++byte) {
            frequency[byte] =
                literal[0][byte] + literal[1][byte] + literal[2][byte] + literal[3][byte];
        }
        frequency[kEndOfBlock] = 1;
        return frequency.data();
    }
};

// A code and its length in one word: the code in the low 16 bits.
using PackedCode = std::uint32_t;
PackedCode Pack(std::uint32_t code, std::uint32_t bits) {
    return code | bits << 16;
}

struct Writer {
    BitWriter& out;
    const PackedCode* literal;      // per byte value
    const std::uint32_t* matchCode; // per match length: length code, extra bits, distance code
    const std::uint8_t* matchBits;

    void Put(PackedCode c) { out.Put(c & 0xFFFF, c >> 16); }
    void Literal(std::uint8_t byte) {
        Put(literal[byte]);
        out.Store();
    }
    // Four codes of at most 14 bits joined first, then put at once: the shifts do not wait on
    // one another.
    void Literals4(const std::uint8_t* p) {
        const PackedCode a = literal[p[0]], b = literal[p[1]], c = literal[p[2]], d = literal[p[3]];
        const unsigned at1 = a >> 16, at2 = at1 + (b >> 16), at3 = at2 + (c >> 16);
        const std::uint64_t joined = std::uint64_t{a & 0xFFFF} | std::uint64_t{b & 0xFFFF} << at1 |
                                     std::uint64_t{c & 0xFFFF} << at2 |
                                     std::uint64_t{d & 0xFFFF} << at3;
        out.Put(joined, at3 + (d >> 16));
        out.Store();
    }
    void Literals8(const std::uint8_t* p) {
        Literals4(p);
        Literals4(p + 4);
    }
    void Repeat(const std::uint8_t* bytes, std::size_t length) {
        SplitRepeat(
            bytes, length,
            [this](std::size_t part) {
                out.Put(matchCode[part], matchBits[part]);
                out.Store();
            },
            [this](std::uint8_t byte) { Literal(byte); });
    }
};

// The code lengths of both alphabets as the header sends them: runs of zeros (symbols 17 and
// 18) and repeats of the length before (16) shortened.
struct LengthToken {
    std::uint8_t symbol;
    std::uint8_t extra;
};
constexpr std::uint8_t kExtraBitsOfLengthToken[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                      0, 0, 0, 0, 0, 0, 2, 3, 7};
// The order in which the header gives the code-length code's own lengths.
constexpr std::uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                               11, 4,  12, 3, 13, 2, 14, 1, 15};

int TokeniseLengths(const std::uint8_t* lengths, int count, LengthToken* tokens) {
    int made = 0;
    for (int i = 0; i < count;) {
        const std::uint8_t value = lengths[i];
        int run = 1;
        while (i + run < count && lengths[i + run] == value) {
            ++run;
        }
        i += run;
        if (value == 0) {
            for (; run >= 11; run -= std::min(run, 138)) {
                tokens[made++] = {18, static_cast<std::uint8_t>(std::min(run, 138) - 11)};
            }
            if (run >= 3) {
                tokens[made++] = {17, static_cast<std::uint8_t>(run - 3)};
                run = 0;
            }
        } else {
            tokens[made++] = {value, 0};
            --run;
            for (; run >= 3; run -= std::min(run, 6)) {
                tokens[made++] = {16, static_cast<std::uint8_t>(std::min(run, 6) - 3)};
            }
        }
        for (; run > 0; --run) {
            tokens[made++] = {value, 0};
        }
    }
    return made;
}

} // namespace

std::size_t StripCoder::MaxBytes(std::size_t input, std::size_t blocks) {
    return input + kStoredBlockCost * (input / kMaxStored + 2 * blocks + 1) + kStoreSlack;
}

std::uint8_t* StripCoder::Reserve(std::uint64_t bits) {
    return m_out.Room(static_cast<std::size_t>(bits / 8) + kStoreSlack);
}

void StripCoder::CommitTo(const std::uint8_t* at) {
    m_out.Commit(static_cast<std::size_t>(at - m_out.Data()) - m_out.Size());
}

void StripCoder::AddBlock(const std::uint8_t* data, std::size_t size, int distance) {
    Counter counter;
    Walk(data, size, static_cast<std::size_t>(distance), counter);
    const std::uint32_t* frequency = counter.Frequencies();

    std::array<std::uint8_t, kLiteralLengthSymbols + kMaxDistanceCodes> lengths{};
    huffman::CodeLengths(frequency, kLiteralLengthSymbols, kMaxLiteralBits, lengths.data());
    int literalCodes = kLiteralLengthSymbols;
    while (lengths[literalCodes - 1] == 0) {
        --literalCodes; // never below 257: the end of block has a code
    }
    // The distance code: one bit for the distance in use, and one for another (code 0, or code 1
    // when the distance is 1), so that the code is complete.
    std::uint8_t* distanceLengths = lengths.data() + literalCodes;
    const int distanceCode = distance - 1;
    const int distanceCodes = std::max(distanceCode, 1) + 1;
    distanceLengths[0] = 1;
    distanceLengths[distanceCodes - 1] = 1;

    std::array<LengthToken, kLiteralLengthSymbols + kMaxDistanceCodes> tokens{};
    const int tokenCount =
        TokeniseLengths(lengths.data(), literalCodes + distanceCodes, tokens.data());
    std::array<std::uint32_t, 19> tokenFrequency{};
    for (int t = 0; t < tokenCount; ++t) {
        ++tokenFrequency[tokens[t].symbol];
    }
    std::array<std::uint8_t, 19> tokenLengths{};
    huffman::CodeLengths(tokenFrequency.data(), 19, kMaxCodeLengthBits, tokenLengths.data());
    int orderedLengths = 19;
    while (tokenLengths[kCodeLengthOrder[orderedLengths - 1]] == 0) {
        --orderedLengths;
    }
    orderedLengths = std::max(orderedLengths, 4);

    // The block's size in bits, header and all, to weigh it against stored blocks.
    std::uint64_t bits = 3 + 5 + 5 + 4 + 3 * orderedLengths;
    for (int t = 0; t < tokenCount; ++t) {
        bits += tokenLengths[tokens[t].symbol] + kExtraBitsOfLengthToken[tokens[t].symbol];
    }
    for (int s = 0; s < literalCodes; ++s) {
        bits += std::uint64_t{frequency[s]} * (lengths[s] + (s > kEndOfBlock ? ExtraBitsOf(s) : 0));
    }
    bits += counter.matches; // the distance code's one bit
    const std::size_t storedBlocks = (size + kMaxStored - 1) / kMaxStored;
    if (bits >= (std::uint64_t{size} + 5 * storedBlocks) * 8 + 7) {
        AddStored(data, size);
        return;
    }

    std::array<std::uint16_t, kLiteralLengthSymbols> codes{};
    huffman::CanonicalCodes(lengths.data(), literalCodes, codes.data());
    std::array<std::uint16_t, kMaxDistanceCodes> distanceCodeBits{};
    huffman::CanonicalCodes(distanceLengths, distanceCodes, distanceCodeBits.data());
    const std::uint32_t distanceBit = distanceCodeBits[distanceCode];
    std::array<std::uint16_t, 19> tokenCodes{};
    huffman::CanonicalCodes(tokenLengths.data(), 19, tokenCodes.data());

    BitWriter out{Reserve(bits), m_bits, m_bitCount};
    out.Put(0b100, 3); // not the last block; BTYPE 10, dynamic codes
    out.Put(literalCodes - 257, 5);
    out.Put(distanceCodes - 1, 5);
    out.Put(orderedLengths - 4, 4);
    out.Store();
    for (int i = 0; i < orderedLengths; ++i) {
        out.Put(tokenLengths[kCodeLengthOrder[i]], 3);
        out.Store();
    }
    for (int t = 0; t < tokenCount; ++t) {
        const LengthToken token = tokens[t];
        out.Put(tokenCodes[token.symbol], tokenLengths[token.symbol]);
        out.Put(token.extra, kExtraBitsOfLengthToken[token.symbol]);
        out.Store();
    }

    std::array<PackedCode, 256> literal{};
    for (int byte = 0; byte < 256; ++byte) {
        literal[byte] = Pack(codes[byte], lengths[byte]);
    }
    std::array<std::uint32_t, kMaxMatch + 1> matchCode{};
    std::array<std::uint8_t, kMaxMatch + 1> matchBits{};
    for (int length = kMinMatch; length <= kMaxMatch; ++length) {
        const LengthCode& lc = kLengthCodes[length];
        // The distance code's bit follows the extra bits.
        matchCode[length] = codes[lc.symbol] | std::uint32_t{lc.extraValue} << lengths[lc.symbol] |
                            distanceBit << (lengths[lc.symbol] + lc.extraBits);
        matchBits[length] = static_cast<std::uint8_t>(lengths[lc.symbol] + lc.extraBits + 1);
    }
    Writer writer{out, literal.data(), matchCode.data(), matchBits.data()};
    Walk(data, size, static_cast<std::size_t>(distance), writer);
    out.Put(codes[kEndOfBlock], lengths[kEndOfBlock]);
    out.Store();

    CommitTo(out.at);
    m_bits = out.bits;
    m_bitCount = out.count;
}

void StripCoder::AddStored(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size; at += kMaxStored) {
        AddStoredBlock(data + at, std::min(size - at, kMaxStored));
    }
}

void StripCoder::AddStoredBlock(const std::uint8_t* data, std::size_t size) {
    BitWriter out{Reserve((size + kStoredBlockCost) * 8), m_bits, m_bitCount};
    out.Put(0b000, 3); // not the last block; BTYPE 00, stored
    out.Align();
    const std::uint8_t header[4] = {
        static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
        static_cast<std::uint8_t>(~size), static_cast<std::uint8_t>(~size >> 8)};
    std::memcpy(out.at, header, sizeof header);
    if (size > 0) {
        std::memcpy(out.at + sizeof header, data, size);
    }
    CommitTo(out.at + sizeof header + size);
    m_bits = 0;
    m_bitCount = 0;
}

void StripCoder::Finish() {
    AddStoredBlock(nullptr, 0);
}

} // namespace deflating

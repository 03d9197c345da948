#include "imaging/png/DeflateStrip.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "imaging/png/HuffmanCode.h"

namespace deflating {

namespace {

constexpr int kLiteralLengthSymbols = 286; // 0-255 bytes, 256 end of block, 257-285 lengths
constexpr int kDistanceSymbols = 30;
constexpr int kEndOfBlock = 256;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr std::uint32_t kWindow = 32768;
// Literal codes of at most 14 bits let four of them share one 64-bit store (4 x 14 + 7 bits).
constexpr int kMaxLiteralBits = 14;
constexpr int kMaxDistanceBits = 15;
constexpr int kMaxCodeLengthBits = 7;
constexpr std::size_t kMaxStored = 65535;
// Each stored block costs 5 bytes besides its data, and one more where it starts mid-byte.
constexpr std::size_t kStoredBlockCost = 6;
// The bit writer stores 8 bytes at a time, past the last byte it means to write.
constexpr std::size_t kStoreSlack = 16;

// The match finders' hash of 4-byte groups. At kSmallest: the bytes in a chained group, and how
// many places of its chain are tried.
constexpr int kHashBits = 15;
constexpr std::size_t kChainKey = 16;
// The places of a chain tried: kChainDepth while the longest match so far is kLongMatch bytes or
// more, else kShortChainDepth. Later places add a few bytes to a medium match (on the benchmark's
// text, 1 % of the file for half the time); but a long repeat from far back, a gradient's rows,
// is often found only deep in the chain, and saves a whole match.
constexpr int kChainDepth = 48;
constexpr int kShortChainDepth = 8;
constexpr std::size_t kLongMatch = 64;
// kSmallest remembers every place of a match up to this long, and of a longer run of one pixel the
// first and last kInsertEnds; but inside a match of kShortMatch bytes or fewer, only in the table
// of 4-byte groups. The 16-byte groups that start there reach past it, and in noise (whose
// repeats are such short matches) seldom recur: measured, a render in 0.7 times the time, text
// 1 % larger.
constexpr std::size_t kInsertAll = 64;
constexpr std::size_t kInsertEnds = 4;
constexpr std::size_t kShortMatch = 12;
// After 2^kSkipShift places in a row without a match, the default effort looks up every other
// place, then every third, and so on, as LZ4 does; but never more than kMaxSkip places at once,
// so that a repeat after a long stretch of noise is found soon after it starts.
constexpr int kSkipShift = 5;
constexpr std::size_t kMaxSkip = 7;
// The first places of a match that kDefault remembers (all of a match this long).
constexpr std::size_t kInsertWithin = 4;
// The bytes before the second half of a block whose every place kDefault remembers before it
// starts on that half.
constexpr std::size_t kWarmUp = 8 * 1024;
// A match this long is taken at once, without looking for a longer one.
constexpr std::size_t kGoodEnough = 128;
// Blocks smaller than this are not cut in two: a second code table costs about 100 bytes.
constexpr std::size_t kLeastSplit = 16 * 1024;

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

// Distance symbols (RFC 1951, 3.2.5): their first distance and extra bits.
constexpr std::uint8_t kDistanceExtraBits[kDistanceSymbols] = {
    0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::array<std::uint16_t, kDistanceSymbols> MakeDistanceBases() {
    std::array<std::uint16_t, kDistanceSymbols> bases{};
    int base = 1;
    for (int s = 0; s < kDistanceSymbols; ++s) {
        bases[s] = static_cast<std::uint16_t>(base);
        base += 1 << kDistanceExtraBits[s];
    }
    return bases;
}
constexpr std::array<std::uint16_t, kDistanceSymbols> kDistanceBases = MakeDistanceBases();

// The symbol of distance - 1 below 256 at [distance - 1], of larger ones at
// [256 + ((distance - 1) >> 7)], as zlib looks them up.
constexpr std::array<std::uint8_t, 512> MakeDistanceSymbols() {
    std::array<std::uint8_t, 512> symbols{};
    for (int s = 0; s < kDistanceSymbols; ++s) {
        for (int d = kDistanceBases[s]; d < kDistanceBases[s] + (1 << kDistanceExtraBits[s]); ++d) {
            const int at = d - 1 < 256 ? d - 1 : 256 + ((d - 1) >> 7);
            symbols[at] = static_cast<std::uint8_t>(s);
        }
    }
    return symbols;
}
constexpr std::array<std::uint8_t, 512> kDistanceSymbolTable = MakeDistanceSymbols();

int DistanceSymbol(unsigned distance) {
    return kDistanceSymbolTable[distance <= 256 ? distance - 1 : 256 + ((distance - 1) >> 7)];
}

std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

struct Frequencies {
    std::array<std::uint32_t, kLiteralLengthSymbols> literal{};
    std::array<std::uint32_t, kDistanceSymbols> distance{};

    void Match(std::size_t length, unsigned distanceValue) {
        ++literal[kLengthCodes[length].symbol];
        ++distance[DistanceSymbol(distanceValue)];
    }
};

namespace {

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
        const unsigned bytes = count >> 3; // at most 7: no shift by 64
        at += bytes;
        bits >>= bytes * 8;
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

// Bytes in a row are counted in four tables in turn, so that runs of one value do not wait on
// the same counter; AddTo adds them up.
struct LiteralCounter {
    std::array<std::array<std::uint32_t, 256>, 4> count{};

    void Literal(std::uint8_t byte) { ++count[0][byte]; }
    void Literals(const std::uint8_t* p, std::size_t n) {
        for (; n >= 4; n -= 4, p += 4) {
            ++count[0][p[0]];
            ++count[1][p[1]];
            ++count[2][p[2]];
            ++count[3][p[3]];
        }
        for (; n > 0; --n) {
            ++count[0][*p++];
        }
    }
    void AddTo(Frequencies& f) const {
        for (int byte = 0; byte < 256; ++byte) {
            f.literal[byte] += count[0][byte] + count[1][byte] + count[2][byte] + count[3][byte];
        }
    }
};

// Walks a block as the fastest effort sends it: 8 bytes at a time as literals, unless all 8
// equal the bytes `distance` before them, which starts a repeat that goes on as far as the
// bytes do. Counting and writing both walk this way, so the counts fit what is written. No
// repeat reaches back past the block's start.
template <typename Sink>
void Walk(const std::uint8_t* data, std::size_t size, std::size_t distance, Sink& sink) {
    std::size_t i = 0;
    for (; i < distance && i < size; ++i) {
        sink.Literal(data[i]);
    }
    while (size - i >= 8) {
        if (Load64(data + i) != Load64(data + i - distance)) {
            sink.Literals8(data + i);
            i += 8;
            continue;
        }
        std::size_t end = i + 8;
        while (size - end >= 8 && Load64(data + end) == Load64(data + end - distance)) {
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

// Counts a run-only walk.
struct RunCounter {
    LiteralCounter literals;
    Frequencies& frequencies;
    unsigned distance;

    void Literal(std::uint8_t byte) { literals.Literal(byte); }
    void Literals8(const std::uint8_t* p) { literals.Literals(p, 8); }
    void Repeat(const std::uint8_t* bytes, std::size_t length) {
        SplitRepeat(
            bytes, length, [this](std::size_t part) { frequencies.Match(part, distance); },
            [this](std::uint8_t byte) { Literal(byte); });
    }
};

// A code and its length in one word: the code in the low 16 bits.
using PackedCode = std::uint32_t;
PackedCode Pack(std::uint32_t code, std::uint32_t bits) {
    return code | bits << 16;
}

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

// The Huffman codes of one block, fitted to its symbol counts, and the header that sends them.
class BlockCode {
public:
    // Returns the block's size in bits, header and all.
    std::uint64_t Plan(Frequencies& f) {
        f.literal[kEndOfBlock] = 1;
        huffman::CodeLengths(f.literal.data(), kLiteralLengthSymbols, kMaxLiteralBits,
                             m_lengths.data());
        m_literalCodes = kLiteralLengthSymbols;
        while (m_lengths[m_literalCodes - 1] == 0) {
            --m_literalCodes; // never below 257: the end of block has a code
        }
        // With no match at all the distance code still gets two symbols: an inflater wants
        // a complete code, or one of one symbol.
        std::uint8_t* distanceLengths = m_lengths.data() + m_literalCodes;
        huffman::CodeLengths(f.distance.data(), kDistanceSymbols, kMaxDistanceBits,
                             distanceLengths);
        m_distanceCodes = kDistanceSymbols;
        while (m_distanceCodes > 1 && distanceLengths[m_distanceCodes - 1] == 0) {
            --m_distanceCodes;
        }

        m_tokenCount =
            TokeniseLengths(m_lengths.data(), m_literalCodes + m_distanceCodes, m_tokens.data());
        std::array<std::uint32_t, 19> tokenFrequency{};
        for (int t = 0; t < m_tokenCount; ++t) {
            ++tokenFrequency[m_tokens[t].symbol];
        }
        huffman::CodeLengths(tokenFrequency.data(), 19, kMaxCodeLengthBits, m_tokenLengths.data());
        m_orderedLengths = 19;
        while (m_tokenLengths[kCodeLengthOrder[m_orderedLengths - 1]] == 0) {
            --m_orderedLengths;
        }
        m_orderedLengths = std::max(m_orderedLengths, 4);

        std::uint64_t bits = 3 + 5 + 5 + 4 + 3 * m_orderedLengths;
        for (int t = 0; t < m_tokenCount; ++t) {
            bits +=
                m_tokenLengths[m_tokens[t].symbol] + kExtraBitsOfLengthToken[m_tokens[t].symbol];
        }
        for (int s = 0; s < m_literalCodes; ++s) {
            bits += std::uint64_t{f.literal[s]} *
                    (m_lengths[s] + (s > kEndOfBlock ? ExtraBitsOf(s) : 0));
        }
        for (int s = 0; s < m_distanceCodes; ++s) {
            bits += std::uint64_t{f.distance[s]} * (distanceLengths[s] + kDistanceExtraBits[s]);
        }
        return bits;
    }

    void WriteHeader(BitWriter& out) {
        huffman::CanonicalCodes(m_lengths.data(), m_literalCodes, m_codes.data());
        huffman::CanonicalCodes(m_lengths.data() + m_literalCodes, m_distanceCodes,
                                m_distanceCodeBits.data());
        std::array<std::uint16_t, 19> tokenCodes{};
        huffman::CanonicalCodes(m_tokenLengths.data(), 19, tokenCodes.data());

        out.Put(0b100, 3); // not the last block; BTYPE 10, dynamic codes
        out.Put(m_literalCodes - 257, 5);
        out.Put(m_distanceCodes - 1, 5);
        out.Put(m_orderedLengths - 4, 4);
        out.Store();
        for (int i = 0; i < m_orderedLengths; ++i) {
            out.Put(m_tokenLengths[kCodeLengthOrder[i]], 3);
            out.Store();
        }
        for (int t = 0; t < m_tokenCount; ++t) {
            const LengthToken token = m_tokens[t];
            out.Put(tokenCodes[token.symbol], m_tokenLengths[token.symbol]);
            out.Put(token.extra, kExtraBitsOfLengthToken[token.symbol]);
            out.Store();
        }
    }

    PackedCode Literal(int symbol) const { return Pack(m_codes[symbol], m_lengths[symbol]); }
    // A match length's code followed by its extra bits, as value and bit count.
    std::uint32_t LengthBits(std::size_t length, unsigned& count) const {
        const LengthCode& lc = kLengthCodes[length];
        count = m_lengths[lc.symbol] + lc.extraBits;
        return m_codes[lc.symbol] | std::uint32_t{lc.extraValue} << m_lengths[lc.symbol];
    }
    // A distance's code followed by its extra bits, as value and bit count.
    std::uint32_t DistanceBits(unsigned distance, unsigned& count) const {
        const int s = DistanceSymbol(distance);
        const unsigned length = m_lengths[m_literalCodes + s];
        count = length + kDistanceExtraBits[s];
        return m_distanceCodeBits[s] | (distance - kDistanceBases[s]) << length;
    }

private:
    std::array<std::uint8_t, kLiteralLengthSymbols + kDistanceSymbols> m_lengths{};
    int m_literalCodes = 0;
    int m_distanceCodes = 0;
    std::array<LengthToken, kLiteralLengthSymbols + kDistanceSymbols> m_tokens{};
    int m_tokenCount = 0;
    std::array<std::uint8_t, 19> m_tokenLengths{};
    int m_orderedLengths = 0;
    std::array<std::uint16_t, kLiteralLengthSymbols> m_codes{};
    std::array<std::uint16_t, kDistanceSymbols> m_distanceCodeBits{};
};

// Writes literals through a per-byte table: four codes of at most 14 bits joined first, then
// put at once, so that the shifts do not wait on one another.
struct LiteralWriter {
    BitWriter& out;
    const PackedCode* literal;

    void Put(PackedCode c) { out.Put(c & 0xFFFF, c >> 16); }
    void Literal(std::uint8_t byte) {
        Put(literal[byte]);
        out.Store();
    }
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
    void Literals(const std::uint8_t* p, std::size_t n) {
        for (; n >= 4; n -= 4, p += 4) {
            Literals4(p);
        }
        // The rest (between matches, often all there is) joined too, into one store.
        std::uint64_t joined = 0;
        unsigned bits = 0;
        for (; n > 0; --n) {
            const PackedCode c = literal[*p++];
            joined |= std::uint64_t{c & 0xFFFF} << bits;
            bits += c >> 16;
        }
        out.Put(joined, bits);
        out.Store();
    }
};

// Writes a run-only walk; every match is at the one distance.
struct RunWriter : LiteralWriter {
    const std::uint32_t* matchCode; // per match length: length code, extra bits, distance code
    const std::uint8_t* matchBits;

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

std::uint32_t HashOf(std::uint32_t group) {
    return (group * 0x9E3779B1u) >> (32 - kHashBits);
}

// Bytes from a and b that agree, up to limit.
inline __attribute__((always_inline)) std::size_t
Agreeing(const std::uint8_t* a, const std::uint8_t* b, std::size_t limit) {
    std::size_t n = 0;
    while (n + 8 <= limit) {
        const std::uint64_t diff = Load64(a + n) ^ Load64(b + n);
        if (diff != 0) {
            return n + static_cast<std::size_t>(__builtin_ctzll(diff) >> 3);
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) {
        ++n;
    }
    return n;
}

// A place where a block may be cut in two: the tokens before it, its byte, and the symbol counts
// of everything before it. Each cut is at the end of the first match that ends past the byte the
// finder was asked to cut at.
struct Cut {
    std::size_t tokens = 0;
    std::size_t bytes = 0;
    Frequencies frequencies;
};

// The places where the finders offer to cut a block, besides its two ends: the default effort's
// middle, the smallest effort's every sixteenth. at[0] is the block's start, at[1] to at[count]
// the cuts, and at[count + 1] the block's end, once the finder is done.
constexpr std::size_t kMostCuts = 15;
struct Cuts {
    std::array<Cut, kMostCuts + 2> at;
    std::size_t count = 0;
};

// The smallest effort's tables: the last place of each 4-byte group (head2) and of each
// kChainKey-byte group (head), and for each place the place before it of its group (prev).
std::uint32_t ChainHashOf(const std::uint8_t* bytes) {
    const std::uint64_t low = Load64(bytes), high = Load64(bytes + 8);
    return static_cast<std::uint32_t>(
        ((low * 0x9E3779B97F4A7C15u) ^ (high * 0xC2B2AE3D27D4EB4Fu)) >> (64 - kHashBits));
}
inline __attribute__((always_inline)) void InsertChained(MatchMemory& memory,
                                                         const std::uint8_t* bytes,
                                                         std::size_t available,
                                                         std::uint32_t place) {
    memory.head2[HashOf(Load32(bytes))] = place;
    if (available >= kChainKey) {
        std::uint32_t& first = memory.head[ChainHashOf(bytes)];
        memory.prev[place % kWindow] = first;
        first = place;
    }
}

// The block as matches and literals. window[0] is at place `base` of the piece; data starts
// `history` bytes later. Places are counted in the piece, so that the tables hold across blocks;
// a place outside the window is not used.
// The smallest effort's finder. At each place it compares the bytes one pixel back, the last
// place of the place's 4-byte group, and the last places of its 16-byte group (kChainDepth), and
// takes the longest match of 4 bytes or more (the nearest of equal ones: its distance costs the
// fewest bits). Then, as zlib does, it looks one place further, with the first two only, and
// sends a literal first where a longer match starts there. Groups of 16 bytes pick the place
// that goes on longest out of the many that share their first bytes (text's glyphs share
// their edges); the 4-byte table finds the short repeats of noise. Against chains of 4-byte
// groups, measured on the benchmark's frames: text and user interfaces 5 % smaller, renders 6 %
// larger, in about half the time (0.4 on text). Groups of 8 bytes made text 9 % larger; chains
// of two places, or cut short once a match is fairly long, as zlib's lower levels do, lost a
// gradient's long repeats from far back.
std::size_t FindMatchesChained(const std::uint8_t* window, std::size_t history, std::size_t size,
                               std::uint32_t base, unsigned pixel, MatchMemory& memory,
                               Frequencies& frequencies, Cuts& cuts) {
    const std::uint8_t* data = window + history;
    const std::uint32_t* head = memory.head.get();
    const std::uint32_t* head4 = memory.head2.get();
    const std::uint32_t* prev = memory.prev.get();
    Token* tokens = memory.tokens.get();
    std::size_t count = 0;
    LiteralCounter literals;
    const std::uint32_t start = base + static_cast<std::uint32_t>(history);
    const auto insert = [&](std::size_t i) {
        InsertChained(memory, data + i, size - i, start + static_cast<std::uint32_t>(i));
    };
    // The longest match at i, with its distance; 0 when there is none of 4 bytes or more. The
    // chain only where chained.
    const auto longest = [&](std::size_t i, unsigned& distance, bool chained) {
        const std::size_t limit = std::min<std::size_t>(kMaxMatch, size - i);
        const std::uint32_t place = start + static_cast<std::uint32_t>(i);
        const std::uint32_t group = Load32(data + i);
        const std::size_t enough = std::min(kGoodEnough, limit);
        std::size_t best = 0;
        // A place can only beat the best so far if it agrees at the byte that would make it
        // longer: one compare rules most places out, as in zlib.
        const auto tryPlace = [&](std::uint32_t candidate) {
            const std::uint8_t* at = window + (candidate - base);
            if (Load32(at) == group && (best == 0 || at[best] == data[i + best])) {
                const std::size_t length = 4 + Agreeing(data + i + 4, at + 4, limit - 4);
                if (length > best) {
                    best = length;
                    distance = place - candidate;
                }
            }
        };
        const auto usable = [&](std::uint32_t candidate) {
            return candidate >= base && candidate < place && place - candidate <= kWindow;
        };
        if (i + history >= pixel) {
            tryPlace(place - pixel);
        }
        if (best < enough && usable(head4[HashOf(group)])) {
            tryPlace(head4[HashOf(group)]);
        }
        if (!chained || best >= enough || limit < kChainKey) {
            return best;
        }
        std::uint32_t candidate = head[ChainHashOf(data + i)];
        for (int depth = 0;
             depth < (best >= kLongMatch ? kChainDepth : kShortChainDepth) && usable(candidate);
             ++depth) {
            // The next place first: its load then need not wait for the compares' branches.
            const std::uint32_t next = prev[candidate % kWindow];
            tryPlace(candidate);
            if (best >= enough) {
                break;
            }
            if (next >= candidate) {
                break; // a stale entry from other data
            }
            candidate = next;
        }
        return best;
    };

    // Cuts every sixteenth of the block, but none in a block too small to pay for a second code.
    const std::size_t cutEvery = std::max(size / (kMostCuts + 1), kLeastSplit);
    std::size_t nextCut = cutEvery;
    std::size_t literalStart = 0;
    std::size_t i = 0;
    while (i + 4 <= size) {
        unsigned distance = 0;
        std::size_t length = longest(i, distance, true);
        if (length == 0) {
            insert(i);
            ++i;
            continue;
        }
        insert(i);
        while (length < kMaxMatch && i + 5 <= size) {
            unsigned later = 0;
            const std::size_t next = longest(i + 1, later, false);
            if (next <= length) {
                break;
            }
            ++i; // data[i - 1] goes out as a literal
            insert(i);
            length = next;
            distance = later;
        }
        tokens[count++] = {static_cast<std::uint32_t>(i - literalStart),
                           static_cast<std::uint16_t>(length),
                           static_cast<std::uint16_t>(distance)};
        literals.Literals(data + literalStart, i - literalStart);
        frequencies.Match(length, distance);
        // The places inside the match; of a long run of one pixel (a flat area) only the first
        // and last few: a repeat of the run's inside is found one pixel back. Inside a short
        // match, in the 4-byte table only.
        const std::size_t end = std::min(i + length, size - 3);
        if (length <= kShortMatch) {
            for (std::size_t k = i + 1; k < end; ++k) {
                memory.head2[HashOf(Load32(data + k))] = start + static_cast<std::uint32_t>(k);
            }
        } else if (length <= kInsertAll || distance != pixel) {
            for (std::size_t k = i + 1; k < end; ++k) {
                insert(k);
            }
        } else {
            const std::size_t lastFrom = std::max(i + kInsertEnds, end - kInsertEnds);
            for (std::size_t k = i + 1; k < std::min(i + kInsertEnds, end); ++k) {
                insert(k);
            }
            for (std::size_t k = lastFrom; k < end; ++k) {
                insert(k);
            }
        }
        i += length;
        literalStart = i;
        if (i >= nextCut && i < size && cuts.count < kMostCuts) {
            Cut& cut = cuts.at[++cuts.count];
            cut.tokens = count;
            cut.bytes = i;
            cut.frequencies = frequencies;
            literals.AddTo(cut.frequencies);
            while (nextCut <= i) {
                nextCut += cutEvery;
            }
        }
    }
    literals.Literals(data + literalStart, size - literalStart);
    literals.AddTo(frequencies);
    tokens[count++] = {static_cast<std::uint32_t>(size - literalStart), 0, 0};
    return count;
}

// One walk of the default effort's finder over bytes [i, stop) of a block: its place, its
// table of last places, and the tokens and symbol counts it has found.
struct GreedyWalk {
    // Literals from `from`, places looked up from `first`.
    GreedyWalk(std::size_t from, std::size_t first, std::size_t to, std::uint32_t* table,
               Token* out)
        : i(first), stop(to), head(table), tokens(out), literalStart(from) {}

    std::size_t i;
    std::size_t stop;
    std::uint32_t* head;
    Token* tokens;
    std::size_t literalStart;
    std::size_t misses = 0; // places looked up since the last match
    std::size_t count = 0;
    LiteralCounter literals;
    Frequencies frequencies;

    // The places looked up end 15 bytes before the stop: those go out as literals.
    std::size_t End() const { return stop >= literalStart + 16 ? stop - 15 : literalStart; }
};

// The block's bytes as the default effort's finder sees them.
struct GreedyBlock {
    const std::uint8_t* data;
    std::size_t history; // bytes before data that matches may reach
    std::uint32_t start; // place of data[0] in the piece
    unsigned pixel;
};

inline __attribute__((always_inline)) void InsertPlace(const GreedyBlock& b, std::uint32_t* head,
                                                       std::size_t i) {
    head[HashOf(Load32(b.data + i))] = b.start + static_cast<std::uint32_t>(i);
}

// One place of a walk: the 8 bytes there are compared with the 8 one pixel back and with the 8
// at the last place their 4-byte group was seen, both at once, and the longer agreement taken
// where it reaches 4 bytes. Only a match of 7 bytes or more is followed further. The first
// places of a match are remembered (kInsertWithin), chosen without a branch.
inline __attribute__((always_inline)) void GreedyStep(const GreedyBlock& b, GreedyWalk& w) {
    const std::size_t i = w.i;
    const std::uint64_t here = Load64(b.data + i);
    const std::uint32_t place = b.start + static_cast<std::uint32_t>(i);
    std::uint32_t& slot = w.head[HashOf(static_cast<std::uint32_t>(here))];
    const std::uint32_t candidate = slot;
    slot = place;
    // A candidate from before the window, or a stale one from other data at or past this
    // place, is compared with the pixel back instead (harmless: it gives the run's length).
    const std::uint32_t back = place - candidate;
    const std::uint32_t usable =
        0u - static_cast<std::uint32_t>(back - 1 < std::min<std::size_t>(kWindow, i + b.history));
    const std::uint32_t distance1 = b.pixel ^ ((back ^ b.pixel) & usable);
    const std::uint64_t diff1 = here ^ Load64(b.data + i - distance1);
    const std::uint64_t diff2 = here ^ Load64(b.data + i - b.pixel);
    // Agreeing bytes from the first, up to 7 (the top bit set makes a word that agrees
    // throughout give 7, not ctz's undefined result for 0).
    constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
    const unsigned agree1 = static_cast<unsigned>(__builtin_ctzll(diff1 | kTop)) >> 3;
    const unsigned agree2 = static_cast<unsigned>(__builtin_ctzll(diff2 | kTop)) >> 3;
    // Ties go to the pixel back: its distance code is the cheapest.
    std::size_t length = std::max(agree1, agree2);
    const unsigned distance = agree2 >= agree1 ? b.pixel : distance1;
    if (length < 4) {
        // Where nothing repeats, look less and less often.
        w.i += 1 + std::min<std::size_t>(w.misses++ >> kSkipShift, kMaxSkip);
        return;
    }
    w.misses = 0;
    if (length == 7) {
        const std::size_t limit = std::min<std::size_t>(kMaxMatch, w.stop - i);
        length = 7 + Agreeing(b.data + i + 7, b.data + i + 7 - distance, limit - 7);
    }
    w.tokens[w.count++] = {static_cast<std::uint32_t>(i - w.literalStart),
                           static_cast<std::uint16_t>(length),
                           static_cast<std::uint16_t>(distance)};
    w.literals.Literals(b.data + w.literalStart, i - w.literalStart);
    w.frequencies.Match(length, distance);
    // The places inside a short match too: in noise the next repeat often starts there. Those
    // past the match's end are not: the next place must still find its own group's earlier
    // place.
    const std::size_t last = i + std::min<std::size_t>(length, kInsertWithin) - 1;
#pragma GCC unroll 8
    for (std::size_t k = 1; k < kInsertWithin; ++k) {
        InsertPlace(b, w.head, std::min(i + k, last));
    }
    w.i = i + length;
    w.literalStart = w.i;
}

// Ends a walk with its literals up to its stop, as a token of no match.
void FinishWalk(const GreedyBlock& b, GreedyWalk& w) {
    const std::size_t rest = w.stop - w.literalStart;
    w.literals.Literals(b.data + w.literalStart, rest);
    w.literals.AddTo(w.frequencies);
    w.tokens[w.count++] = {static_cast<std::uint32_t>(rest), 0, 0};
}

// The default effort's finder, built for speed. Each step waits on the one before (its place
// comes from the match found there), so a large block is walked as two halves at once, each
// with its own table, which the processor can overlap. The second half's table is first given
// the places of the kWarmUp bytes before it, and some further back; the tables change roles from
// block to block, so that the first half continues the table that the last block's second half
// left. Two walks take about a tenth less time than one; past that the steps' own work is what
// counts, not their wait: four walks at once, a step without a branch on whether it matched,
// tables of 16-bit places or of a quarter the size, fetching the likely next entries early and
// comparing 14 bytes at once all measured no faster, or slower.
std::size_t FindMatchesGreedy(const std::uint8_t* window, std::size_t history, std::size_t size,
                              std::uint32_t base, unsigned pixel, MatchMemory& memory,
                              Frequencies& frequencies, Cuts& cuts) {
    const GreedyBlock b{window + history, history, base + static_cast<std::uint32_t>(history),
                        pixel};
    Token* tokens = memory.tokens.get();
    const std::size_t first = history >= pixel ? 0 : pixel - history; // has a pixel back
    if (size < 2 * kLeastSplit) {
        GreedyWalk w(0, first, size, memory.head.get(), tokens);
        for (const std::size_t end = w.End(); w.i < end;) {
            GreedyStep(b, w);
        }
        FinishWalk(b, w);
        frequencies = w.frequencies;
        return w.count;
    }
    const std::size_t middle = size / 2;
    std::swap(memory.head, memory.head2);
    GreedyWalk one(0, first, middle, memory.head2.get(), tokens);
    GreedyWalk two(middle, middle, size, memory.head.get(), tokens + middle / 4 + 2);
    // Every fourth place further back: enough to find a long repeat soon after it starts.
    for (std::size_t k = middle > kWindow ? middle - kWindow : 0; k < middle - kWarmUp; k += 4) {
        InsertPlace(b, two.head, k);
    }
    for (std::size_t k = middle - kWarmUp; k < middle; ++k) {
        InsertPlace(b, two.head, k);
    }
    const std::size_t end1 = one.End(), end2 = two.End();
    while (one.i < end1 && two.i < end2) {
        GreedyStep(b, one);
        GreedyStep(b, two);
    }
    while (one.i < end1) {
        GreedyStep(b, one);
    }
    while (two.i < end2) {
        GreedyStep(b, two);
    }
    FinishWalk(b, one);
    FinishWalk(b, two);
    std::memmove(tokens + one.count, two.tokens, two.count * sizeof(Token));
    cuts.at[1].tokens = one.count;
    cuts.at[1].bytes = middle;
    cuts.at[1].frequencies = one.frequencies;
    cuts.count = 1;
    frequencies = one.frequencies;
    for (std::size_t s = 0; s < frequencies.literal.size(); ++s) {
        frequencies.literal[s] += two.frequencies.literal[s];
    }
    for (std::size_t s = 0; s < frequencies.distance.size(); ++s) {
        frequencies.distance[s] += two.frequencies.distance[s];
    }
    return one.count + two.count;
}

std::uint64_t PlannedBits(Frequencies frequencies) {
    BlockCode code;
    return code.Plan(frequencies);
}

// The symbol counts of the bytes between two cuts.
Frequencies Between(const Cut& from, const Cut& to) {
    Frequencies f = to.frequencies;
    for (std::size_t s = 0; s < f.literal.size(); ++s) {
        f.literal[s] -= from.frequencies.literal[s];
    }
    for (std::size_t s = 0; s < f.distance.size(); ++s) {
        f.distance[s] -= from.frequencies.distance[s];
    }
    return f;
}

// Which cuts to make: a stretch between two cuts is one block, or, where that is smaller, its two
// halves (by count of cuts) each made the same way. Two code tables pay where the content
// changes within the stretch.
struct SplitBlocks {
    explicit SplitBlocks(const Cut* cuts) : ends(cuts) {}

    // The least bits for the stretch from cut a to cut b; adds its blocks to chosen.
    std::uint64_t Best(std::size_t a, std::size_t b) {
        const std::uint64_t whole = PlannedBits(Between(ends[a], ends[b]));
        if (b - a < 2) {
            chosen.emplace_back(a, b);
            return whole;
        }
        const std::size_t mark = chosen.size();
        const std::size_t middle = (a + b) / 2;
        const std::uint64_t parts = Best(a, middle) + Best(middle, b);
        // The 8 bits: a block header's rounding, which the plan does not count.
        if (parts + 8 < whole) {
            return parts;
        }
        chosen.resize(mark);
        chosen.emplace_back(a, b);
        return whole;
    }

    const Cut* ends;
    std::vector<std::pair<std::size_t, std::size_t>> chosen;
};

} // namespace

StripCoder::StripCoder(ByteBuffer& out, int level, MatchMemory* memory)
    : m_out(out), m_level(memory != nullptr ? std::clamp(level, kFastest, kSmallest) : kFastest),
      m_memory(memory) {}

std::size_t StripCoder::MaxBytes(std::size_t input, std::size_t blocks) {
    // Each block may be cut at every one of its cuts.
    return input + kStoredBlockCost * (input / kMaxStored + (kMostCuts + 3) * blocks + 1) +
           kStoreSlack;
}

std::uint8_t* StripCoder::Reserve(std::uint64_t bits) {
    return m_out.Room(static_cast<std::size_t>(bits / 8) + kStoreSlack);
}

void StripCoder::CommitTo(const std::uint8_t* at) {
    m_out.Commit(static_cast<std::size_t>(at - m_out.Data()) - m_out.Size());
}

void StripCoder::AddBlock(const std::uint8_t* data, std::size_t size, int distance,
                          std::size_t history) {
    if (m_level == kFastest) {
        AddRunsBlock(data, size, distance);
    } else {
        AddMatchedBlock(data, size, distance, history);
    }
    m_position += static_cast<std::uint32_t>(size);
}

void StripCoder::AllocateMemory(std::size_t blockBytes) {
    MatchMemory& memory = *m_memory;
    if (!memory.head) {
        memory.head.reset(new std::uint32_t[std::size_t{1} << kHashBits]());
        memory.head2.reset(new std::uint32_t[std::size_t{1} << kHashBits]());
        memory.prev.reset(new std::uint32_t[kWindow]());
    }
    // A match covers 4 bytes or more; each half of a block ends with a token of no match.
    const std::size_t most = blockBytes / 4 + 4;
    if (memory.tokenCapacity < most) {
        memory.tokens.reset();
        memory.tokenCapacity = 0;
        memory.tokens.reset(new Token[most]);
        memory.tokenCapacity = most;
    }
}

void StripCoder::Continue(std::size_t size) {
    if (m_level != kFastest && m_position == 0) {
        m_position = static_cast<std::uint32_t>(std::min<std::size_t>(size, kWindow));
        m_unseen = m_position;
    }
}

void StripCoder::RememberHistory(const std::uint8_t* window, std::size_t history,
                                 std::size_t size) {
    // The places of the bytes before, in the tables: at the smallest effort every place; at the
    // default effort, in the table that the first walk starts from, every fourth but for the
    // last kWarmUp bytes, as a block's second half starts. Groups may reach into the block.
    const std::size_t unseen = std::min<std::size_t>(m_unseen, history);
    m_unseen = 0;
    const std::size_t from = history - unseen;
    const std::uint32_t base = m_position - static_cast<std::uint32_t>(history);
    for (std::size_t i = from; i < history && i + 4 <= history + size;) {
        const std::uint32_t place = base + static_cast<std::uint32_t>(i);
        if (m_level == kSmallest) {
            InsertChained(*m_memory, window + i, history + size - i, place);
            ++i;
        } else {
            m_memory->head[HashOf(Load32(window + i))] = place;
            i += history - i > kWarmUp ? 4 : 1;
        }
    }
}

void StripCoder::AddRunsBlock(const std::uint8_t* data, std::size_t size, int distance) {
    Frequencies frequencies;
    RunCounter counter{{}, frequencies, static_cast<unsigned>(distance)};
    Walk(data, size, static_cast<std::size_t>(distance), counter);
    counter.literals.AddTo(frequencies);
    BlockCode code;
    const std::uint64_t bits = code.Plan(frequencies);
    const std::size_t storedBlocks = (size + kMaxStored - 1) / kMaxStored;
    if (bits >= (std::uint64_t{size} + 5 * storedBlocks) * 8 + 7) {
        AddStored(data, size);
        return;
    }

    BitWriter out{Reserve(bits), m_bits, m_bitCount};
    code.WriteHeader(out);
    std::array<PackedCode, 256> literal{};
    for (int byte = 0; byte < 256; ++byte) {
        literal[byte] = code.Literal(byte);
    }
    unsigned distanceBitCount = 0;
    const std::uint32_t distanceBits =
        code.DistanceBits(static_cast<unsigned>(distance), distanceBitCount);
    std::array<std::uint32_t, kMaxMatch + 1> matchCode{};
    std::array<std::uint8_t, kMaxMatch + 1> matchBits{};
    for (int length = kMinMatch; length <= kMaxMatch; ++length) {
        unsigned lengthBitCount = 0;
        const std::uint32_t lengthBits =
            code.LengthBits(static_cast<std::size_t>(length), lengthBitCount);
        matchCode[length] = lengthBits | distanceBits << lengthBitCount;
        matchBits[length] = static_cast<std::uint8_t>(lengthBitCount + distanceBitCount);
    }
    RunWriter writer{{out, literal.data()}, matchCode.data(), matchBits.data()};
    Walk(data, size, static_cast<std::size_t>(distance), writer);
    writer.Put(code.Literal(kEndOfBlock));
    out.Store();

    CommitTo(out.at);
    m_bits = out.bits;
    m_bitCount = out.count;
}

void StripCoder::AddMatchedBlock(const std::uint8_t* data, std::size_t size, int distance,
                                 std::size_t history) {
    AllocateMemory(size);
    MatchMemory& memory = *m_memory;
    history = std::min<std::size_t>({history, m_position, kWindow});
    const std::uint32_t base = m_position - static_cast<std::uint32_t>(history);
    if (m_unseen != 0) {
        RememberHistory(data - history, history, size);
    }
    Frequencies frequencies;
    Cuts cuts;
    const std::size_t count =
        m_level == kSmallest
            ? FindMatchesChained(data - history, history, size, base,
                                 static_cast<unsigned>(distance), memory, frequencies, cuts)
            : FindMatchesGreedy(data - history, history, size, base,
                                static_cast<unsigned>(distance), memory, frequencies, cuts);
    // The pieces between cuts, the block's ends included, are what the blocks are made of.
    cuts.at[cuts.count + 1] = Cut{count, size, frequencies};
    SplitBlocks plan(cuts.at.data());
    plan.Best(0, cuts.count + 1);
    const Token* tokens = memory.tokens.get();
    for (std::size_t k = 0; k < plan.chosen.size(); ++k) {
        const Cut& from = cuts.at[plan.chosen[k].first];
        const Cut& to = cuts.at[plan.chosen[k].second];
        Frequencies part = Between(from, to);
        AddTokens(data + from.bytes, to.bytes - from.bytes, tokens + from.tokens,
                  to.tokens - from.tokens, part);
    }
}

void StripCoder::AddTokens(const std::uint8_t* data, std::size_t size, const Token* tokens,
                           std::size_t count, Frequencies& frequencies) {
    BlockCode code;
    const std::uint64_t bits = code.Plan(frequencies);
    const std::size_t storedBlocks = (size + kMaxStored - 1) / kMaxStored;
    if (bits >= (std::uint64_t{size} + 5 * storedBlocks) * 8 + 7) {
        AddStored(data, size);
        return;
    }
    BitWriter out{Reserve(bits), m_bits, m_bitCount};
    code.WriteHeader(out);
    std::array<PackedCode, 256> literal{};
    for (int byte = 0; byte < 256; ++byte) {
        literal[byte] = code.Literal(byte);
    }
    // Each length's code and extra bits, and each distance symbol's code, with their bit counts
    // in the top byte (and a distance code's own length in the byte below).
    std::array<std::uint32_t, kMaxMatch + 1> lengthCodes{};
    for (std::size_t length = kMinMatch; length <= kMaxMatch; ++length) {
        unsigned bitCount = 0;
        lengthCodes[length] = code.LengthBits(length, bitCount) | bitCount << 24;
    }
    std::array<std::uint32_t, kDistanceSymbols> distanceCodes{};
    for (int symbol = 0; symbol < kDistanceSymbols; ++symbol) {
        unsigned bitCount = 0;
        const std::uint32_t bits = code.DistanceBits(kDistanceBases[symbol], bitCount);
        const unsigned codeBits = bitCount - kDistanceExtraBits[symbol];
        distanceCodes[symbol] = bits | codeBits << 16 | bitCount << 24;
    }
    LiteralWriter writer{out, literal.data()};
    // Most tokens of noisy content have no literals; writing runs of up to 3 without a branch on
    // their length measured slower than this branch.
    for (std::size_t t = 0; t < count; ++t) {
        const Token token = tokens[t];
        if (token.literals != 0) {
            writer.Literals(data, token.literals);
            data += token.literals;
        }
        if (token.length != 0) {
            // At most 20 + 28 bits: one store.
            const std::uint32_t length = lengthCodes[token.length];
            const int symbol = DistanceSymbol(token.distance);
            const std::uint32_t distance = distanceCodes[symbol];
            const std::uint64_t distanceBits =
                (distance & 0xFFFF) |
                std::uint64_t{static_cast<unsigned>(token.distance - kDistanceBases[symbol])}
                    << (distance >> 16 & 0xFF);
            out.Put((length & 0xFFFFFF) | distanceBits << (length >> 24),
                    (length >> 24) + (distance >> 24));
            out.Store();
            data += token.length;
        }
    }
    writer.Put(code.Literal(kEndOfBlock));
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

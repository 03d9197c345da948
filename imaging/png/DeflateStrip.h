// A fast deflate (RFC 1951) coder for filtered PNG rows, in pieces that start and end on a byte
// boundary, so that pieces coded apart (on several threads) join into one stream.
//
// Three efforts:
// 1. Runs only: bytes equal to those one pixel before them (3 bytes for RGB, 1 for palette
//    indices), sent as matches at that distance, everything else as literals. After the Up
//    filter those are the rows equal to the row above, and flat areas: most of a user interface.
// 2. Also repeats of 4 bytes or more anywhere in the last 32 KiB, found through a small hash
//    table of the last place each 4-byte group was seen: text's repeated glyphs, and the pixel
//    pairs that recur in noise. Greedy, and walking the two halves of a large block at once.
// 3. Also the chain of earlier places of each 16-byte group, the longest match taken, and one
//    step of lazy matching.
// Each block gets Huffman codes fitted to it, or is stored where that is smaller (noise). From
// effort 2 on a block is cut where separate codes pay: in two halves, or at effort 3 in up to
// sixteen parts.
#pragma once

#include "imaging/ByteBuffer.h"
#include <cstddef>
#include <cstdint>
#include <memory>

namespace deflating {

// The zlib stream header (RFC 1950): deflate with a 32 KiB window, "fastest" level.
inline constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
// An empty last block (fixed codes: BFINAL, BTYPE 01, end of block), after the last piece.
inline constexpr std::uint8_t kLastBlock[2] = {0x03, 0x00};

inline constexpr int kFastest = 1;
inline constexpr int kDefault = 2;
inline constexpr int kSmallest = 3;

struct Frequencies; // a block's symbol counts

// A match, after the literals before it; the last of a block has length 0.
struct Token {
    std::uint32_t literals;
    std::uint16_t length;
    std::uint16_t distance;
};

// The match finder's tables, best kept from one piece to the next (fresh memory costs page
// faults). Stale entries are harmless: every match found is checked byte for byte.
struct MatchMemory {
    std::unique_ptr<std::uint32_t[]> head;  // last place of each hash of 4 bytes
    std::unique_ptr<std::uint32_t[]> head2; // kDefault's second: one for each half of a block
    std::unique_ptr<std::uint32_t[]> prev;  // the place before, per place modulo the window
    std::unique_ptr<Token[]> tokens;
    std::size_t tokenCapacity = 0;
};

// Appends one piece of deflate stream to out. No block it writes is the last one.
class StripCoder {
public:
    // level: kFastest, kDefault or kSmallest. memory is needed from kDefault up.
    StripCoder(ByteBuffer& out, int level = kFastest, MatchMemory* memory = nullptr);

    // The most bytes a piece can take for input bytes coded as blocks blocks: the size of the
    // stored blocks, which no block exceeds.
    static std::size_t MaxBytes(std::size_t input, std::size_t blocks);

    // Codes data (1 byte or more) as one block (two from kDefault on, where that pays). distance
    // (1 to 4) is the pixel's size in bytes. The history bytes before data are the bytes given
    // in the piece's last block just before data, which matches may reach back into (0 for
    // none). May throw std::bad_alloc.
    void AddBlock(const std::uint8_t* data, std::size_t size, int distance,
                  std::size_t history = 0);
    // Says that the stream before this piece ends with size bytes, which the first block is
    // then given as its history, so that matches may reach back into them (from kDefault on;
    // the last 32 KiB at most). Before the first block only.
    void Continue(std::size_t size);
    // Ends the piece on a byte boundary with an empty stored block, as zlib's Z_SYNC_FLUSH does.
    void Finish();

private:
    void AllocateMemory(std::size_t blockBytes);
    // Puts the places of the history bytes that Continue spoke of in the finder's tables.
    void RememberHistory(const std::uint8_t* window, std::size_t history, std::size_t size);
    void AddRunsBlock(const std::uint8_t* data, std::size_t size, int distance);
    void AddMatchedBlock(const std::uint8_t* data, std::size_t size, int distance,
                         std::size_t history);
    // Codes tokens over data as one block, or stored where that is smaller.
    void AddTokens(const std::uint8_t* data, std::size_t size, const Token* tokens,
                   std::size_t count, Frequencies& frequencies);
    // Makes room for bits more bits, and for the 8-byte stores of the bit writer.
    std::uint8_t* Reserve(std::uint64_t bits);
    // Counts the bytes up to at as written.
    void CommitTo(const std::uint8_t* at);
    void AddStored(const std::uint8_t* data, std::size_t size);
    // One stored block of at most 65535 bytes.
    void AddStoredBlock(const std::uint8_t* data, std::size_t size);

    ByteBuffer& m_out;
    int m_level;
    MatchMemory* m_memory;
    std::uint32_t m_position = 0; // of the next block's first byte in the piece
    std::uint32_t m_unseen = 0;   // bytes before the piece not yet in the finder's tables
    std::uint64_t m_bits = 0;     // bits not yet a whole byte, first bit lowest
    unsigned m_bitCount = 0;
};

} // namespace deflating

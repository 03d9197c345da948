// A fast deflate (RFC 1951) coder for filtered PNG rows, in pieces that start and end on a byte
// boundary, so that pieces coded apart (on several threads) join into one stream.
//
// It looks for one kind of repeat only: bytes equal to those one pixel before them (3 bytes for
// RGB, 1 for palette indices), sent as matches at that distance. After the Up filter those are
// the rows and areas that equal the row above, and flat areas in the others: most of a user
// interface. Everything else goes out as literals with Huffman codes fitted to each block. That
// is a fraction of the work of zlib's search for repeats anywhere in the last 32 KiB, for a file
// a little larger.
#pragma once

#include "imaging/ByteBuffer.h"
#include <cstddef>
#include <cstdint>

namespace deflating {

// The zlib stream header (RFC 1950): deflate with a 32 KiB window, "fastest" level.
inline constexpr std::uint8_t kZlibHeader[2] = {0x78, 0x01};
// An empty last block (fixed codes: BFINAL, BTYPE 01, end of block), after the last piece.
inline constexpr std::uint8_t kLastBlock[2] = {0x03, 0x00};

// Appends one piece of deflate stream to out. No block it writes is the last one.
class StripCoder {
public:
    explicit StripCoder(ByteBuffer& out) : m_out(out) {}

    // The most bytes a piece can take for input bytes coded as blocks blocks: the size of the
    // stored blocks, which no block exceeds.
    static std::size_t MaxBytes(std::size_t input, std::size_t blocks);

    // Codes data (1 byte or more) as one block with Huffman codes fitted to it and repeats at
    // distance (1 to 4) as matches, or as stored blocks where those are smaller (noise). May
    // throw std::bad_alloc.
    void AddBlock(const std::uint8_t* data, std::size_t size, int distance);
    // Ends the piece on a byte boundary with an empty stored block, as zlib's Z_SYNC_FLUSH does.
    void Finish();

private:
    // Makes room for bits more bits, and for the 8-byte stores of the bit writer.
    std::uint8_t* Reserve(std::uint64_t bits);
    // Counts the bytes up to at as written.
    void CommitTo(const std::uint8_t* at);
    void AddStored(const std::uint8_t* data, std::size_t size);
    // One stored block of at most 65535 bytes.
    void AddStoredBlock(const std::uint8_t* data, std::size_t size);

    ByteBuffer& m_out;
    std::uint64_t m_bits = 0; // bits not yet a whole byte, first bit lowest
    unsigned m_bitCount = 0;
};

} // namespace deflating

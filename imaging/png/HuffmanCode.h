// Length-limited Huffman codes as deflate (RFC 1951) sends them: a code length per symbol, and
// the canonical codes those lengths stand for.
#pragma once

#include <cstdint>

namespace huffman {

// Code lengths of at most maxBits (1 to 15) for symbols 0..count-1 of the given frequencies
// (count up to 320): 0 for a symbol that never occurs. The code is always complete, as
// inflaters insist: when fewer than two symbols occur, a second symbol gets a code too.
void CodeLengths(const std::uint32_t* frequencies, int count, int maxBits, std::uint8_t* lengths);

// The canonical code of each symbol for the given lengths (RFC 1951, 3.2.2), with its bits in
// the order deflate sends them: first bit in the least significant place.
void CanonicalCodes(const std::uint8_t* lengths, int count, std::uint16_t* codes);

} // namespace huffman

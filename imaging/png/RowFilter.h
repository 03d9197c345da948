// PNG's five row filters (filter method 0: None, Sub, Up, Average, Paeth), and the choice of one
// per row by a cheap estimate of the coded size: the sum of the filtered bytes' magnitudes (as
// libpng's adaptive filtering weighs them), with Average and Paeth taken only where they save a
// tenth on the simpler filters; or for colour-table indices, where magnitudes mean nothing, the
// places where a run of equal bytes breaks.
//
// Rows are given as pointers into buffers with kRowPadding zero bytes before them: the pixel left
// of the first one, and the one above-left, read as zero there, as PNG wants.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rowfilter {

enum Type : std::uint8_t { kNone = 0, kSub = 1, kUp = 2, kAverage = 3, kPaeth = 4 };
inline constexpr int kTypes = 5;
inline constexpr std::size_t kRowPadding = 32;

// The filter whose output the coder is likely to code in the fewest bits. pixelBytes is the
// distance from a byte to the same byte of the pixel to its left (1 to 8).
Type ChooseRgb(const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
               int pixelBytes);
// For colour-table indices: None or Up only (other filters turn equal indices into unequal
// bytes and rarely pay, as the PNG specification advises).
Type ChoosePalette(const std::uint8_t* row, const std::uint8_t* above, std::size_t size);

// The estimate itself for each filter, for tests: sum of |filtered byte| read as signed.
void Costs(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, int pixelBytes,
           std::uint64_t costs[kTypes]);

// Writes the filtered row to out (size bytes).
void Apply(Type type, const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
           int pixelBytes, std::uint8_t* out);

} // namespace rowfilter

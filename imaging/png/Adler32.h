// Adler-32 (RFC 1950), the zlib stream's checksum, at several times the speed of zlib's own where
// the processor has SSE2 (every x86-64 one): after the faster coder, zlib's adler32 was a sixth
// of a PNG save.
#pragma once

#include <cstddef>
#include <cstdint>

// The checksum of data continued from adler (1 for none yet), as zlib's adler32 gives it.
std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

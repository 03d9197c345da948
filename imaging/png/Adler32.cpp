#include "imaging/png/Adler32.h"

#if defined(__SSE2__)

#include <emmintrin.h>

namespace {

constexpr std::uint32_t kBase = 65521;
// The most bytes between two reductions modulo kBase with no sum overflowing (zlib's NMAX),
// rounded down to whole 16-byte vectors.
constexpr std::size_t kRound = 5552 / 16 * 16;

} // namespace

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    // Byte i of a 16-byte vector adds (16 - i) times itself to b, plus 16 times every byte of
    // the vectors before it in the round.
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 16) {
        const std::size_t round = size < kRound ? size & ~std::size_t{15} : kRound;
        __m128i sums = zero;       // bytes so far in the round
        __m128i sumsBefore = zero; // for each vector, the bytes of the round before it
        __m128i weighted = zero;
        for (std::size_t at = 0; at < round; at += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
            sumsBefore = _mm_add_epi32(sumsBefore, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
            weighted =
                _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
            weighted =
                _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
        }
        alignas(16) std::uint32_t lanes[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), sumsBefore);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
        const std::uint64_t roundSum = std::uint64_t{lanes[0][0]} + lanes[0][2];
        const std::uint64_t before = std::uint64_t{lanes[1][0]} + lanes[1][2];
        const std::uint64_t weightedSum =
            std::uint64_t{lanes[2][0]} + lanes[2][1] + lanes[2][2] + lanes[2][3];
        b = (b + a * round + 16 * before + weightedSum) % kBase;
        a = (a + roundSum) % kBase;
        data += round;
        size -= round;
    }
    for (; size > 0; --size) {
        a += *data++;
        b += a;
    }
    return static_cast<std::uint32_t>((b % kBase) << 16 | (a % kBase));
}

#else

#include <zlib.h>

std::uint32_t Adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size) {
    return static_cast<std::uint32_t>(adler32_z(adler, data, size));
}

#endif

#include "imaging/png/RowFilter.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// AVX2, where the processor has it, for the estimate (five filters on every byte). Not on
// Windows: GCC there does not align the stack for spilled 32-byte vectors.
#if defined(__SSE2__) && defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) &&        \
    !defined(_WIN32)
#include <immintrin.h>
#define LC_ROWFILTER_AVX2 1
#endif

namespace rowfilter {

namespace {

// Average and Paeth are taken only where their estimate is at least 1/kBlendMargin below the
// simpler filters' (ChooseRgb says why).
constexpr std::uint64_t kBlendMargin = 10;

std::uint8_t PaethPredictor(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// The filtered byte at i; row[i - pixelBytes] and above[i - pixelBytes] are zero before the row.
std::uint8_t Filtered(Type type, const std::uint8_t* row, const std::uint8_t* above,
                      std::ptrdiff_t i, int pixelBytes) {
    const int x = row[i], a = row[i - pixelBytes], b = above[i], c = above[i - pixelBytes];
    switch (type) {
    case kSub:
        return static_cast<std::uint8_t>(x - a);
    case kUp:
        return static_cast<std::uint8_t>(x - b);
    case kAverage:
        return static_cast<std::uint8_t>(x - ((a + b) >> 1));
    case kPaeth:
        return static_cast<std::uint8_t>(x - PaethPredictor(a, b, c));
    case kNone:
        break;
    }
    return static_cast<std::uint8_t>(x);
}

unsigned Magnitude(std::uint8_t byte) {
    return byte < 128 ? byte : 256u - byte;
}

// From byte `from` to the end, one byte at a time: the rest after the vectors, or everything.
void CostsFrom(std::size_t from, const std::uint8_t* row, const std::uint8_t* above,
               std::size_t size, int pixelBytes, std::uint64_t costs[kTypes]) {
    for (std::size_t i = from; i < size; ++i) {
        for (int t = 0; t < kTypes; ++t) {
            costs[t] += Magnitude(Filtered(static_cast<Type>(t), row, above,
                                           static_cast<std::ptrdiff_t>(i), pixelBytes));
        }
    }
}

void ApplyFrom(std::size_t from, Type type, const std::uint8_t* row, const std::uint8_t* above,
               std::size_t size, int pixelBytes, std::uint8_t* out) {
    for (std::size_t i = from; i < size; ++i) {
        out[i] = Filtered(type, row, above, static_cast<std::ptrdiff_t>(i), pixelBytes);
    }
}

#if defined(__SSE2__)

// The vector helpers are small and called with constant filter types in the inner loops: left
// as calls, they took a third of the filtering's time.
#define LC_VECTOR_INLINE inline __attribute__((always_inline))

// 16 bytes at a time, the pixel to the left read 16 bytes at an offset (the padding before the
// row makes that valid at the start). SSE2 is part of every x86-64 processor.
struct Vectors {
    __m128i x, a, b, c;
};

LC_VECTOR_INLINE Vectors Load(const std::uint8_t* row, const std::uint8_t* above, std::size_t i,
                              int pixelBytes) {
    const auto at = [](const std::uint8_t* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    return {at(row + i), at(row + i - pixelBytes), at(above + i), at(above + i - pixelBytes)};
}

LC_VECTOR_INLINE __m128i Select(__m128i mask, __m128i ifSet, __m128i ifClear) {
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

LC_VECTOR_INLINE __m128i Abs16(__m128i v) {
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Paeth's predictor on eight 16-bit lanes.
LC_VECTOR_INLINE __m128i Paeth16(__m128i a, __m128i b, __m128i c) {
    const __m128i bc = _mm_sub_epi16(b, c), ac = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(bc), pb = Abs16(ac), pc = Abs16(_mm_add_epi16(bc, ac));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    return Select(notA, Select(_mm_cmpgt_epi16(pb, pc), c, b), a);
}

LC_VECTOR_INLINE __m128i PaethPrediction(const Vectors& v) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = Paeth16(_mm_unpacklo_epi8(v.a, zero), _mm_unpacklo_epi8(v.b, zero),
                                _mm_unpacklo_epi8(v.c, zero));
    const __m128i high = Paeth16(_mm_unpackhi_epi8(v.a, zero), _mm_unpackhi_epi8(v.b, zero),
                                 _mm_unpackhi_epi8(v.c, zero));
    return _mm_packus_epi16(low, high);
}

template <Type kType> LC_VECTOR_INLINE __m128i Residual(const Vectors& v) {
    switch (kType) {
    case kSub:
        return _mm_sub_epi8(v.x, v.a);
    case kUp:
        return _mm_sub_epi8(v.x, v.b);
    case kAverage: {
        // _mm_avg_epu8 rounds up; PNG's average rounds down.
        const __m128i odd = _mm_and_si128(_mm_xor_si128(v.a, v.b), _mm_set1_epi8(1));
        return _mm_sub_epi8(v.x, _mm_sub_epi8(_mm_avg_epu8(v.a, v.b), odd));
    }
    case kPaeth:
        return _mm_sub_epi8(v.x, PaethPrediction(v));
    case kNone:
        break;
    }
    return v.x;
}

// |byte| read as signed, summed into two 64-bit lanes.
LC_VECTOR_INLINE __m128i AddMagnitudes(__m128i sum, __m128i r) {
    const __m128i magnitude = _mm_min_epu8(r, _mm_sub_epi8(_mm_setzero_si128(), r));
    return _mm_add_epi64(sum, _mm_sad_epu8(magnitude, _mm_setzero_si128()));
}

std::uint64_t Total(__m128i sum) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(sum)) +
           static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sum, sum)));
}

std::size_t CostsVector(const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
                        int pixelBytes, std::uint64_t costs[kTypes]) {
    __m128i sum[kTypes];
    for (__m128i& s : sum) {
        s = _mm_setzero_si128();
    }
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        const Vectors v = Load(row, above, i, pixelBytes);
        sum[kNone] = AddMagnitudes(sum[kNone], v.x);
        sum[kSub] = AddMagnitudes(sum[kSub], Residual<kSub>(v));
        sum[kUp] = AddMagnitudes(sum[kUp], Residual<kUp>(v));
        sum[kAverage] = AddMagnitudes(sum[kAverage], Residual<kAverage>(v));
        sum[kPaeth] = AddMagnitudes(sum[kPaeth], Residual<kPaeth>(v));
    }
    for (int t = 0; t < kTypes; ++t) {
        costs[t] = Total(sum[t]);
    }
    return i;
}

template <Type kType>
std::size_t ApplyVector(const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
                        int pixelBytes, std::uint8_t* out) {
    std::size_t i = 0;
    for (; i + 16 <= size; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         Residual<kType>(Load(row, above, i, pixelBytes)));
    }
    return i;
}

std::size_t ApplyVector(Type type, const std::uint8_t* row, const std::uint8_t* above,
                        std::size_t size, int pixelBytes, std::uint8_t* out) {
    switch (type) {
    case kSub:
        return ApplyVector<kSub>(row, above, size, pixelBytes, out);
    case kUp:
        return ApplyVector<kUp>(row, above, size, pixelBytes, out);
    case kAverage:
        return ApplyVector<kAverage>(row, above, size, pixelBytes, out);
    case kPaeth:
        return ApplyVector<kPaeth>(row, above, size, pixelBytes, out);
    case kNone:
        break;
    }
    return ApplyVector<kNone>(row, above, size, pixelBytes, out);
}

#if defined(LC_ROWFILTER_AVX2)

#define LC_AVX2 inline __attribute__((always_inline, target("avx2")))

struct Vectors256 {
    __m256i x, a, b, c;
};

LC_AVX2 __m256i Load256(const std::uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

LC_AVX2 __m256i Select256(__m256i mask, __m256i ifSet, __m256i ifClear) {
    return _mm256_blendv_epi8(ifClear, ifSet, mask);
}

LC_AVX2 __m256i Paeth16x16(__m256i a, __m256i b, __m256i c) {
    const __m256i bc = _mm256_sub_epi16(b, c), ac = _mm256_sub_epi16(a, c);
    const __m256i pa = _mm256_abs_epi16(bc), pb = _mm256_abs_epi16(ac),
                  pc = _mm256_abs_epi16(_mm256_add_epi16(bc, ac));
    const __m256i notA = _mm256_or_si256(_mm256_cmpgt_epi16(pa, pb), _mm256_cmpgt_epi16(pa, pc));
    return Select256(notA, Select256(_mm256_cmpgt_epi16(pb, pc), c, b), a);
}

// Unpacking and packing both work within 128-bit lanes, so the bytes come back in order.
LC_AVX2 __m256i Paeth256(const Vectors256& v) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = Paeth16x16(_mm256_unpacklo_epi8(v.a, zero), _mm256_unpacklo_epi8(v.b, zero),
                                   _mm256_unpacklo_epi8(v.c, zero));
    const __m256i high =
        Paeth16x16(_mm256_unpackhi_epi8(v.a, zero), _mm256_unpackhi_epi8(v.b, zero),
                   _mm256_unpackhi_epi8(v.c, zero));
    return _mm256_packus_epi16(low, high);
}

LC_AVX2 __m256i AddMagnitudes256(__m256i sum, __m256i r) {
    const __m256i magnitude = _mm256_min_epu8(r, _mm256_sub_epi8(_mm256_setzero_si256(), r));
    return _mm256_add_epi64(sum, _mm256_sad_epu8(magnitude, _mm256_setzero_si256()));
}

__attribute__((target("avx2"))) std::size_t CostsAvx2(const std::uint8_t* row,
                                                      const std::uint8_t* above, std::size_t size,
                                                      int pixelBytes, std::uint64_t costs[kTypes]) {
    __m256i sum[kTypes];
    for (__m256i& s : sum) {
        s = _mm256_setzero_si256();
    }
    const __m256i one = _mm256_set1_epi8(1);
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32) {
        const Vectors256 v{Load256(row + i), Load256(row + i - pixelBytes), Load256(above + i),
                           Load256(above + i - pixelBytes)};
        const __m256i odd = _mm256_and_si256(_mm256_xor_si256(v.a, v.b), one);
        const __m256i average = _mm256_sub_epi8(_mm256_avg_epu8(v.a, v.b), odd);
        sum[kNone] = AddMagnitudes256(sum[kNone], v.x);
        sum[kSub] = AddMagnitudes256(sum[kSub], _mm256_sub_epi8(v.x, v.a));
        sum[kUp] = AddMagnitudes256(sum[kUp], _mm256_sub_epi8(v.x, v.b));
        sum[kAverage] = AddMagnitudes256(sum[kAverage], _mm256_sub_epi8(v.x, average));
        sum[kPaeth] = AddMagnitudes256(sum[kPaeth], _mm256_sub_epi8(v.x, Paeth256(v)));
    }
    for (int t = 0; t < kTypes; ++t) {
        alignas(32) std::uint64_t lanes[4];
        _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum[t]);
        costs[t] = lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    return i;
}

bool HasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}

#endif

#else

std::size_t CostsVector(const std::uint8_t*, const std::uint8_t*, std::size_t, int,
                        std::uint64_t costs[kTypes]) {
    for (int t = 0; t < kTypes; ++t) {
        costs[t] = 0;
    }
    return 0;
}

std::size_t ApplyVector(Type, const std::uint8_t*, const std::uint8_t*, std::size_t, int,
                        std::uint8_t*) {
    return 0;
}

#endif

} // namespace

void Costs(const std::uint8_t* row, const std::uint8_t* above, std::size_t size, int pixelBytes,
           std::uint64_t costs[kTypes]) {
#if defined(LC_ROWFILTER_AVX2)
    if (HasAvx2()) {
        const std::size_t done = CostsAvx2(row, above, size, pixelBytes, costs);
        CostsFrom(done, row, above, size, pixelBytes, costs);
        return;
    }
#endif
    const std::size_t done = CostsVector(row, above, size, pixelBytes, costs);
    CostsFrom(done, row, above, size, pixelBytes, costs);
}

Type ChooseRgb(const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
               int pixelBytes) {
    // A row equal to the row above (most of a user interface) is all zeros after Up, which no
    // estimate beats: one compare, which stops at the first difference, instead of five
    // estimates.
    if (std::memcmp(row, above, size) == 0) {
        return kUp;
    }
    std::uint64_t costs[kTypes];
    Costs(row, above, size, pixelBytes, costs);
    // Ties go to the simpler filter, Up first: after it, rows equal to the row above are zeros.
    int best = kUp;
    for (const int t : {kNone, kSub}) {
        if (costs[t] < costs[best]) {
            best = t;
        }
    }
    // Average and Paeth predict from a blend of neighbours, rounded in each channel apart: a
    // change that every channel shares (the grain of a render, a fade) comes out as bytes that
    // differ, and byte groups that repeated after the simpler filters no longer do. The estimate
    // sees magnitudes only, so they must save a tenth of it to be taken.
    const std::uint64_t simplest = costs[best];
    for (const int t : {kAverage, kPaeth}) {
        if (costs[t] * kBlendMargin < simplest * (kBlendMargin - 1) && costs[t] < costs[best]) {
            best = t;
        }
    }
    return static_cast<Type>(best);
}

Type ChoosePalette(const std::uint8_t* row, const std::uint8_t* above, std::size_t size) {
    // Breaks in runs of equal bytes, unfiltered and after Up.
    std::size_t noneBreaks = 0, upBreaks = 0;
    for (std::size_t i = 1; i < size; ++i) {
        noneBreaks += row[i] != row[i - 1];
        upBreaks += static_cast<std::uint8_t>(row[i] - above[i]) !=
                    static_cast<std::uint8_t>(row[i - 1] - above[i - 1]);
    }
    return noneBreaks < upBreaks ? kNone : kUp;
}

void Apply(Type type, const std::uint8_t* row, const std::uint8_t* above, std::size_t size,
           int pixelBytes, std::uint8_t* out) {
    const std::size_t done = ApplyVector(type, row, above, size, pixelBytes, out);
    ApplyFrom(done, type, row, above, size, pixelBytes, out);
}

} // namespace rowfilter

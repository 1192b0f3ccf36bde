// Folding with carry-less multiplication. The bytes are one polynomial, most
// significant bit first; each 16-byte block is byte-reversed on loading so
// that bit i of the 128-bit lane is the coefficient of x^i. A 128-bit value
// A lying d bits before a later block is congruent (mod P) to
// A_hi * (x^(d+64) mod P) + A_lo * (x^d mod P): two 64x32-bit products that
// fit one lane, added to the later block. Four lanes fold 64 bytes per step
// (four 256-bit registers of two lanes each fold 128 where the processor has
// VPCLMULQDQ); the last lane is brought down to 32 bits and reduced with
// Barrett's method.
#include "verify/crc32_paths.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define ORVANE_CRC32_FOLDING 1
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

#if ORVANE_CRC32_FOLDING

// x^n mod P.
constexpr uint64_t xPowerModP(int n) {
    uint32_t r = 1;
    for (int i = 0; i < n; ++i) r = (r & 0x80000000u) ? (r << 1) ^ kCrc32Polynomial : r << 1;
    return r;
}

constexpr uint64_t kPolynomial33 = uint64_t(1) << 32 | kCrc32Polynomial;

// floor(x^64 / P), the 33-bit Barrett constant.
constexpr uint64_t barrettQuotient() {
    uint64_t remainder = 0;
    uint64_t quotient = 0;
    for (int bit = 64; bit >= 0; --bit) {
        remainder = remainder << 1 | (bit == 64 ? 1 : 0);
        quotient <<= 1;
        if (remainder >> 32) {
            remainder ^= kPolynomial33;
            quotient |= 1;
        }
    }
    return quotient;
}

// The two constants that move a lane forward by `bits`: x^(bits+64) mod P for
// its high half and x^bits mod P for its low half. Named constants, so that
// every compiler computes them while building.
struct FoldDistance {
    uint64_t high;
    uint64_t low;
};
constexpr FoldDistance foldBy(int bits) {
    return {xPowerModP(bits + 64), xPowerModP(bits)};
}
constexpr FoldDistance kBy1 = foldBy(128);
constexpr FoldDistance kBy2 = foldBy(2 * 128);
constexpr FoldDistance kBy4 = foldBy(4 * 128);
constexpr FoldDistance kBy8 = foldBy(8 * 128);
constexpr uint64_t kX64 = xPowerModP(64);
constexpr uint64_t kX96 = xPowerModP(96);
constexpr uint64_t kMu = barrettQuotient();
static_assert(kMu == 0x104D101DFull, "Barrett constant of the CRC-32 polynomial");

// Only these functions use the instructions, so the rest of the program is
// built for plain i686. On 32-bit Windows the stack may arrive 4-byte aligned;
// spilled 16-byte lanes need it realigned.
#if defined(__i386__)
#define ORVANE_FOLD_TARGET __attribute__((target("pclmul,sse4.1,ssse3"), force_align_arg_pointer))
#else
#define ORVANE_FOLD_TARGET __attribute__((target("pclmul,sse4.1,ssse3")))
#endif
#define ORVANE_FOLD_INLINE __attribute__((target("pclmul,sse4.1,ssse3"), always_inline)) inline

ORVANE_FOLD_INLINE __m128i loadBlock(const uint8_t* bytes, __m128i reverse) {
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), reverse);
}

// The lane moved forward by the distance whose two constants `k` holds.
ORVANE_FOLD_INLINE __m128i fold(__m128i lane, __m128i k) {
    return _mm_xor_si128(_mm_clmulepi64_si128(lane, k, 0x11), _mm_clmulepi64_si128(lane, k, 0x00));
}

// Folds the remaining blocks into the lane one at a time.
ORVANE_FOLD_INLINE __m128i foldEach(__m128i x, const uint8_t* bytes, size_t blocks, __m128i reverse) {
    const __m128i by1 = _mm_set_epi64x(kBy1.high, kBy1.low);
    for (; blocks > 0; bytes += 16, --blocks) x = _mm_xor_si128(fold(x, by1), loadBlock(bytes, reverse));
    return x;
}

// The register for a lane that holds everything read: x * x^32 mod P.
ORVANE_FOLD_INLINE uint32_t reduceLane(__m128i x) {
    // First x_hi * x^96 + x_lo * x^32, below degree 96, then its top 32 bits
    // times x^64, below degree 64.
    const __m128i reduce = _mm_set_epi64x(kX64, kX96);
    __m128i b = _mm_xor_si128(_mm_clmulepi64_si128(x, reduce, 0x01), _mm_slli_si128(_mm_move_epi64(x), 4));
    __m128i d = _mm_xor_si128(_mm_clmulepi64_si128(b, reduce, 0x11), _mm_move_epi64(b));
    // Barrett: q = floor(d_hi * mu / x^32) is floor(d / P); the remainder is the low half of d - q * P.
    const __m128i barrett = _mm_set_epi64x(kPolynomial33, kMu);
    __m128i t1 = _mm_clmulepi64_si128(_mm_srli_epi64(d, 32), barrett, 0x00);
    __m128i t2 = _mm_clmulepi64_si128(_mm_srli_epi64(t1, 32), barrett, 0x10);
    return uint32_t(_mm_cvtsi128_si32(_mm_xor_si128(d, t2)));
}

// The register after `blocks` (at least one) 16-byte blocks, starting from `reg`.
ORVANE_FOLD_TARGET uint32_t foldBlocks(uint32_t reg, const uint8_t* bytes, size_t blocks) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i by4 = _mm_set_epi64x(kBy4.high, kBy4.low);
    const __m128i by1 = _mm_set_epi64x(kBy1.high, kBy1.low);

    // The register continues into the first 32 bits of the data.
    __m128i x = _mm_xor_si128(loadBlock(bytes, reverse), _mm_set_epi32(int(reg), 0, 0, 0));
    bytes += 16;
    --blocks;
    if (blocks >= 3) {
        __m128i x1 = loadBlock(bytes, reverse);
        __m128i x2 = loadBlock(bytes + 16, reverse);
        __m128i x3 = loadBlock(bytes + 32, reverse);
        bytes += 48;
        blocks -= 3;
        for (; blocks >= 4; bytes += 64, blocks -= 4) {
            x = _mm_xor_si128(fold(x, by4), loadBlock(bytes, reverse));
            x1 = _mm_xor_si128(fold(x1, by4), loadBlock(bytes + 16, reverse));
            x2 = _mm_xor_si128(fold(x2, by4), loadBlock(bytes + 32, reverse));
            x3 = _mm_xor_si128(fold(x3, by4), loadBlock(bytes + 48, reverse));
        }
        x = _mm_xor_si128(fold(x, by1), x1);
        x = _mm_xor_si128(fold(x, by1), x2);
        x = _mm_xor_si128(fold(x, by1), x3);
    }
    return reduceLane(foldEach(x, bytes, blocks, reverse));
}

#if defined(__i386__)
#define ORVANE_WIDE_TARGET \
    __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1,ssse3"), force_align_arg_pointer))
#else
#define ORVANE_WIDE_TARGET __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1,ssse3")))
#endif
#define ORVANE_WIDE_INLINE __attribute__((target("vpclmulqdq,avx2,pclmul,sse4.1,ssse3"), always_inline)) inline

ORVANE_WIDE_INLINE __m256i loadPair(const uint8_t* bytes, __m256i reverse) {
    return _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes)), reverse);
}

ORVANE_WIDE_INLINE __m256i foldPair(__m256i lanes, __m256i k) {
    return _mm256_xor_si256(_mm256_clmulepi64_epi128(lanes, k, 0x11), _mm256_clmulepi64_epi128(lanes, k, 0x00));
}

// As foldBlocks with two blocks per 256-bit register: four registers fold
// 128 bytes per step, with half the multiply instructions per byte.
ORVANE_WIDE_TARGET uint32_t foldBlocksWide(uint32_t reg, const uint8_t* bytes, size_t blocks) {
    const __m256i reverse = _mm256_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,  //
                                            0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m256i by8 = _mm256_set_epi64x(kBy8.high, kBy8.low, kBy8.high, kBy8.low);
    const __m256i by2 = _mm256_set_epi64x(kBy2.high, kBy2.low, kBy2.high, kBy2.low);
    const __m128i by1 = _mm_set_epi64x(kBy1.high, kBy1.low);

    // The first block is the low half of the first register.
    __m256i y0 = _mm256_xor_si256(loadPair(bytes, reverse), _mm256_set_epi32(0, 0, 0, 0, int(reg), 0, 0, 0));
    __m256i y1 = loadPair(bytes + 32, reverse);
    __m256i y2 = loadPair(bytes + 64, reverse);
    __m256i y3 = loadPair(bytes + 96, reverse);
    bytes += 128;
    blocks -= 8;
    for (; blocks >= 8; bytes += 128, blocks -= 8) {
        y0 = _mm256_xor_si256(foldPair(y0, by8), loadPair(bytes, reverse));
        y1 = _mm256_xor_si256(foldPair(y1, by8), loadPair(bytes + 32, reverse));
        y2 = _mm256_xor_si256(foldPair(y2, by8), loadPair(bytes + 64, reverse));
        y3 = _mm256_xor_si256(foldPair(y3, by8), loadPair(bytes + 96, reverse));
    }
    y0 = _mm256_xor_si256(foldPair(y0, by2), y1);
    y0 = _mm256_xor_si256(foldPair(y0, by2), y2);
    y0 = _mm256_xor_si256(foldPair(y0, by2), y3);
    __m128i x = _mm_xor_si128(fold(_mm256_castsi256_si128(y0), by1), _mm256_extracti128_si256(y0, 1));
    const __m128i reverse128 = _mm256_castsi256_si128(reverse);
    return reduceLane(foldEach(x, bytes, blocks, reverse128));
}

#endif

}  // namespace

uint32_t crc32UpdateFoldedWide(uint32_t crc, const uint8_t* bytes, size_t size) {
#if ORVANE_CRC32_FOLDING
    if (size >= 128) {
        size_t blocks = size / 16;
        crc = ~foldBlocksWide(~crc, bytes, blocks);
        bytes += blocks * 16;
        size -= blocks * 16;
    }
#endif
    return crc32UpdateFolded(crc, bytes, size);
}

uint32_t crc32UpdateFolded(uint32_t crc, const uint8_t* bytes, size_t size) {
#if ORVANE_CRC32_FOLDING
    if (size >= 16) {
        size_t blocks = size / 16;
        crc = ~foldBlocks(~crc, bytes, blocks);
        bytes += blocks * 16;
        size -= blocks * 16;
    }
#endif
    return crc32UpdateSliced(crc, bytes, size);
}

bool crc32FoldingAvailable() {
#if ORVANE_CRC32_FOLDING
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned pclmul = 1u << 1, ssse3 = 1u << 9, sse41 = 1u << 19, sse2 = 1u << 26;
    return (ecx & (pclmul | ssse3 | sse41)) == (pclmul | ssse3 | sse41) && (edx & sse2);
#else
    return false;
#endif
}

bool crc32WideFoldingAvailable() {
#if ORVANE_CRC32_FOLDING
    if (!crc32FoldingAvailable()) return false;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __get_cpuid(1, &eax, &ebx, &ecx, &edx);
    const unsigned osxsave = 1u << 27, avx = 1u << 28;
    if ((ecx & (osxsave | avx)) != (osxsave | avx)) return false;
    // The system must save the SSE and AVX register state (XCR0 bits 1 and 2).
    unsigned xcr0Low = 0, xcr0High = 0;
    __asm__ volatile("xgetbv" : "=a"(xcr0Low), "=d"(xcr0High) : "c"(0));
    if ((xcr0Low & 6u) != 6u) return false;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    const unsigned avx2 = 1u << 5, vpclmulqdq = 1u << 10;
    return (ebx & avx2) && (ecx & vpclmulqdq);
#else
    return false;
#endif
}

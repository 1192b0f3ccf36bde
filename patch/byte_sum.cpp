#include "patch/byte_sum.h"

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#include <emmintrin.h>
#define ORVANE_BYTE_SUM_SSE2 1
#endif

namespace {

#if ORVANE_BYTE_SUM_SSE2
// Unsigned sum of the flipped bytes of the leading multiple of 32 bytes; sets
// `done` to how many were summed. SSE2 is enabled for this function alone: the
// patcher is built for plain i686, and every machine that runs it has SSE2.
__attribute__((target("sse2"))) uint32_t flippedSumSse2(const uint8_t* bytes, size_t size, size_t& done) {
    const __m128i flip = _mm_set1_epi8(char(0x80));
    const __m128i zero = _mm_setzero_si128();
    __m128i a = zero;
    __m128i b = zero;
    size_t i = 0;
    for (; size - i >= 32; i += 32) {
        __m128i x = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), flip);
        __m128i y = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 16)), flip);
        a = _mm_add_epi64(a, _mm_sad_epu8(x, zero));  // two 64-bit sums of eight bytes each
        b = _mm_add_epi64(b, _mm_sad_epu8(y, zero));
    }
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_add_epi64(a, b));
    done = i;
    return uint32_t(lanes[0] + lanes[1]);
}
#endif

}  // namespace

// A signed byte b equals (b ^ 0x80) - 128, so the signed sum is the unsigned
// sum of the flipped bytes minus 128 per byte; SSE2 sums those 32 at a time.
uint32_t addByteSum(uint32_t running, const uint8_t* bytes, size_t size) {
    uint32_t unsignedSum = 0;
    size_t i = 0;
#if ORVANE_BYTE_SUM_SSE2
    unsignedSum = flippedSumSse2(bytes, size, i);
#endif
    for (; i < size; ++i) unsignedSum += uint32_t(bytes[i] ^ 0x80);
    return running + unsignedSum - uint32_t(size) * 128u;
}

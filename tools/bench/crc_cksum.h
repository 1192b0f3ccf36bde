#pragma once
// GNU cksum's value for the same bytes, derived from their CRC-32/BZIP2, so
// the benchmark can show that both programs read the same bytes through the
// same polynomial. The two differ only in the register's preset (0 for
// cksum, all ones for ours) and in the length bytes cksum appends.
#include <cstdint>

#include "verify/crc32.h"
#include "verify/crc32_paths.h"

// a * b mod P.
inline uint32_t crcMultiply(uint32_t a, uint32_t b) {
    uint32_t r = 0;
    for (int i = 31; i >= 0; --i) {
        r = (r & 0x80000000u) ? (r << 1) ^ kCrc32Polynomial : r << 1;
        if ((b >> i) & 1) r ^= a;
    }
    return r;
}

// x^n mod P.
inline uint32_t crcPowerOfX(uint64_t n) {
    uint32_t result = 1;
    uint32_t square = 2;
    for (; n; n >>= 1) {
        if (n & 1) result = crcMultiply(result, square);
        square = crcMultiply(square, square);
    }
    return result;
}

inline uint32_t cksumFromCrc(uint32_t crc, uint64_t length) {
    // A preset reaches the register after n bytes multiplied by x^(8n).
    uint32_t zeroPresetRegister = ~crc ^ crcMultiply(0xFFFFFFFFu, crcPowerOfX(8 * length));
    uint8_t lengthBytes[8];
    int count = 0;
    for (uint64_t v = length; v; v >>= 8) lengthBytes[count++] = uint8_t(v);
    return crc32Update(~zeroPresetRegister, lengthBytes, size_t(count));
}

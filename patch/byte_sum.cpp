#include "patch/byte_sum.h"

#include <cstring>

// A signed byte b equals (b ^ 0x80) - 128, so the signed sum is the unsigned
// sum of the flipped bytes minus 128 per byte. The unsigned sum is taken eight
// bytes at a time in 16-bit lanes, which stays fast without vectorisation
// (the patcher is built for size).
uint32_t addByteSum(uint32_t running, const uint8_t* bytes, size_t size)
{
    const uint64_t flip = 0x8080808080808080ull;
    const uint64_t lowBytes = 0x00FF00FF00FF00FFull;
    uint32_t unsignedSum = 0;
    size_t i = 0;
    while (size - i >= 8) {
        // Each word adds at most 510 to a lane: 128 words stay below 65,536.
        size_t words = (size - i) / 8;
        if (words > 128)
            words = 128;
        uint64_t lanes = 0;
        for (size_t w = 0; w < words; ++w, i += 8) {
            uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            word ^= flip;
            lanes += (word & lowBytes) + ((word >> 8) & lowBytes);
        }
        unsignedSum += uint32_t(lanes & 0xFFFF) + uint32_t((lanes >> 16) & 0xFFFF)
            + uint32_t((lanes >> 32) & 0xFFFF) + uint32_t(lanes >> 48);
    }
    for (; i < size; ++i)
        unsignedSum += uint32_t(bytes[i] ^ 0x80);
    return running + unsignedSum - uint32_t(size) * 128u;
}

#pragma once
// For the CRC tests natively and under Wine: a bit-at-a-time CRC written
// straight from the definition, the paths to compare, and random bytes.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "verify/crc32_paths.h"

// Continues a finished CRC one message bit at a time: no tables, no folding.
inline uint32_t bitwiseCrc32(uint32_t crc, const uint8_t* bytes, size_t size) {
    uint32_t reg = ~crc;
    for (size_t i = 0; i < size; ++i)
        for (int bit = 7; bit >= 0; --bit) {
            uint32_t top = (reg >> 31) ^ ((bytes[i] >> bit) & 1u);
            reg = (reg << 1) ^ (top ? 0x04C11DB7u : 0u);
        }
    return ~reg;
}

struct CrcPath {
    const char* name;
    uint32_t (*update)(uint32_t, const uint8_t*, size_t);
};

// Every path this processor can run; the folded ones only where it has their instructions.
inline std::vector<CrcPath> crcPathsHere() {
    std::vector<CrcPath> paths = {{"table", crc32UpdateByTable}, {"sliced", crc32UpdateSliced}};
    if (crc32FoldingAvailable()) paths.push_back({"folded", crc32UpdateFolded});
    if (crc32WideFoldingAvailable()) paths.push_back({"folded wide", crc32UpdateFoldedWide});
    return paths;
}

// The path the dispatch must pick: the widest this processor has.
inline Crc32Path expectedCrcPath() {
    if (crc32WideFoldingAvailable()) return Crc32Path::foldedWide;
    return crc32FoldingAvailable() ? Crc32Path::folded : Crc32Path::sliced;
}

inline std::vector<uint8_t> randomCrcBytes(size_t size, uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(generator());
    return bytes;
}

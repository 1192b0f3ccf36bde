// Slicing-by-16: tables[k][b] is the register contribution of byte b followed
// by k zero bytes, so sixteen lookups consume sixteen bytes at once.
#include "verify/crc32_paths.h"

namespace {

struct SliceTables {
    uint32_t t[16][256];
};

constexpr SliceTables makeSliceTables() {
    SliceTables tables{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t value = b << 24;
        for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ kCrc32Polynomial : value << 1;
        tables.t[0][b] = value;
    }
    for (int k = 1; k < 16; ++k)
        for (int b = 0; b < 256; ++b) {
            uint32_t previous = tables.t[k - 1][b];
            tables.t[k][b] = (previous << 8) ^ tables.t[0][previous >> 24];
        }
    return tables;
}

// Built by the compiler: no start-up work and nothing to initialise per thread.
constexpr SliceTables kSlices = makeSliceTables();

inline uint32_t bigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

}  // namespace

const uint32_t* crc32ByteTable() {
    return kSlices.t[0];
}

uint32_t crc32UpdateSliced(uint32_t crc, const uint8_t* bytes, size_t size) {
    const auto& t = kSlices.t;
    uint32_t reg = ~crc;
    for (; size >= 16; bytes += 16, size -= 16) {
        uint32_t a = bigEndian32(bytes) ^ reg;
        uint32_t b = bigEndian32(bytes + 4);
        uint32_t c = bigEndian32(bytes + 8);
        uint32_t d = bigEndian32(bytes + 12);
        reg = t[15][a >> 24] ^ t[14][(a >> 16) & 0xFF] ^ t[13][(a >> 8) & 0xFF] ^ t[12][a & 0xFF] ^
              t[11][b >> 24] ^ t[10][(b >> 16) & 0xFF] ^ t[9][(b >> 8) & 0xFF] ^ t[8][b & 0xFF] ^
              t[7][c >> 24] ^ t[6][(c >> 16) & 0xFF] ^ t[5][(c >> 8) & 0xFF] ^ t[4][c & 0xFF] ^
              t[3][d >> 24] ^ t[2][(d >> 16) & 0xFF] ^ t[1][(d >> 8) & 0xFF] ^ t[0][d & 0xFF];
    }
    for (; size > 0; ++bytes, --size) reg = (reg << 8) ^ t[0][(reg >> 24) ^ *bytes];
    return ~reg;
}

#include "verify/crc32.h"

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

uint32_t tableValue(uint32_t index) {
    uint32_t value = index << 24;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ kPolynomial : value << 1;
    return value;
}

}  // namespace

Crc32::Crc32() {
    for (uint32_t i = 0; i < 256; ++i) table_[i] = tableValue(i);
}

uint32_t Crc32::compute(const uint8_t* bytes, int32_t length) const {
    if (length <= 0) return 0;
    return crc32Update(0, bytes, size_t(length));
}

uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, size_t size) {
    static const Crc32 reference;
    uint32_t reg = ~crc;
    for (size_t i = 0; i < size; ++i) reg = (reg << 8) ^ reference.tableEntry(int((reg >> 24) ^ bytes[i]));
    return ~reg;
}

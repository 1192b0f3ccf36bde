#pragma once
// The CRC-32 of the checksum lists: the published CRC-32/BZIP2 (polynomial
// 0x04C11DB7, most significant bit first, no reflection, register preset to
// FFFFFFFF, result inverted; check value FC891918 for "123456789").
#include <cstddef>
#include <cstdint>

// Continues a CRC over more bytes. `crc` is a finished CRC of the bytes so
// far (0 for none); the result is the finished CRC of everything. Uses the
// fastest path this processor has.
uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, size_t size);

class Crc32 {
public:
    // The CRC-32 of the bytes; a length of 0 or less gives 0.
    uint32_t compute(const uint8_t* bytes, int32_t length) const;
    // An entry of the byte table (one lookup per byte, the reference rule).
    uint32_t tableEntry(int index) const;
};

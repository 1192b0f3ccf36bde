#pragma once
// The checksum of delta files: the sum of the new file's bytes, each taken as
// a signed 8-bit value, wrapping modulo 2^32.
#include <cstddef>
#include <cstdint>

// Adds the bytes to a running sum kept as unsigned so that wrapping is defined.
uint32_t addByteSum(uint32_t running, const uint8_t* bytes, size_t size);

inline int32_t byteSumToSigned(uint32_t sum) {
    return int32_t(sum);
}

inline int32_t byteSum(const uint8_t* bytes, size_t size) {
    return byteSumToSigned(addByteSum(0, bytes, size));
}

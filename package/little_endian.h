#pragma once
// Little-endian 16- and 32-bit fields, the byte order of PE images, their
// resources and the delta files. Callers check bounds first.
#include <cstddef>
#include <cstdint>
#include <vector>

inline uint16_t loadLe16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t loadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

inline void storeLe16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void storeLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Into a buffer being built: the field at `at` must already exist.
inline void storeLe16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    storeLe16(out.data() + at, v);
}

inline void storeLe32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    storeLe32(out.data() + at, v);
}

#pragma once
// Layout of a delta file: a header, pairs of (copy a range of the old file,
// add literal bytes), then the byte sum of the new file. Every integer is a
// 32-bit two's-complement value, little-endian, packed without alignment.
#include <cstddef>
#include <cstdint>

#include "package/little_endian.h"

enum DeltaKind : uint8_t {
    DeltaKindBuild = 0,         // build the new file; the old file may be absent
    DeltaKindBuildFromOld = 1,  // build the new file; an unreadable old file is only a warning
    DeltaKindRemove = 2,        // remove the new file; nothing after the kind byte is read
};

constexpr size_t kDeltaHeaderSize = 9;  // kind, newSize, oldSize
constexpr size_t kDeltaFieldSize = 4;
constexpr size_t kDeltaPieceSize = 65536;          // gather buffer of an apply that brings none of its own
constexpr int32_t kDeltaMaxFileSize = 0x7FFFFFFF;  // sizes are signed 32-bit counts

// A read-only run of bytes; `bytes` may be null only when `size` is 0.
struct ByteRange {
    const uint8_t* bytes;
    size_t size;
};

// Reads the 4-byte field at `pos` when it lies wholly inside `range`, and
// moves `pos` past it. A field that does not fit reads as 0 and consumes nothing.
inline int32_t readDeltaField(ByteRange range, size_t& pos) {
    if (pos > range.size || range.size - pos < kDeltaFieldSize) return 0;
    uint32_t value = loadLe32(range.bytes + pos);
    pos += kDeltaFieldSize;
    return int32_t(value);
}

inline void storeDeltaField(uint8_t* out, int32_t value) {
    storeLe32(out, uint32_t(value));
}

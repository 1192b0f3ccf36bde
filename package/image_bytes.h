#pragma once
#include <cstdint>
#include <cstring>

#include "package/little_endian.h"

// Bounds-checked little-endian reads over a byte range. Offsets and lengths
// come from the file itself, so every read is checked before it happens.
class ImageBytes {
public:
    ImageBytes(const uint8_t* base, uint32_t size) : base_(base), size_(base ? size : 0) {}

    uint32_t size() const { return size_; }
    const uint8_t* base() const { return base_; }

    bool holds(uint32_t offset, uint32_t length) const { return offset <= size_ && length <= size_ - offset; }
    // Offset of a pointer into the range, or false when it lies outside.
    bool offsetOf(const uint8_t* p, uint32_t& offset) const {
        if (!base_ || p < base_ || p > base_ + size_) return false;
        offset = static_cast<uint32_t>(p - base_);
        return true;
    }
    bool u16(uint32_t offset, uint16_t& value) const {
        if (!holds(offset, 2)) return false;
        value = loadLe16(base_ + offset);
        return true;
    }
    bool u32(uint32_t offset, uint32_t& value) const {
        if (!holds(offset, 4)) return false;
        value = loadLe32(base_ + offset);
        return true;
    }
    const uint8_t* at(uint32_t offset) const { return base_ + offset; }

private:
    const uint8_t* base_;
    uint32_t size_;
};

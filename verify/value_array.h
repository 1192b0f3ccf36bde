#pragma once
#include <cstdint>

// A growable array of 32-bit values: the accepted CRCs of one checksum-list
// line. Growth doubles from a minimum of 32 slots.
struct ValueArray {
    uint32_t* data = nullptr;  // owned; null when there is none
    int32_t capacity = 0;
    int32_t count = 0;

    ValueArray() = default;
    ValueArray(const ValueArray&) = delete;
    ValueArray& operator=(const ValueArray&) = delete;
    ~ValueArray() { clear(); }

    // Makes `count` n, growing the storage first when n exceeds `capacity`.
    // False (and nothing changed) when the storage cannot be grown.
    bool resize(int32_t n);
    bool append(uint32_t value);
    // Releases the storage; the array is empty afterwards.
    void clear();
};

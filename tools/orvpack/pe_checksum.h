#pragma once
// The CheckSum field of a PE optional header: the 16-bit one's-complement sum
// of the file's little-endian words (the field itself counted as zero), plus
// the file's length. Fed in pieces of any size as the file is written.
#include <cstddef>
#include <cstdint>

class PeChecksum {
public:
    void add(const uint8_t* bytes, size_t size);
    // The value for a file of `fileSize` bytes whose bytes were all added, in order.
    uint32_t finish(uint64_t fileSize) const;

private:
    uint64_t sum_ = 0;
    bool odd_ = false;  // an odd number of bytes so far: the next byte is a high half
};

// Offset of the CheckSum field from the start of the optional header.
constexpr uint32_t kPeChecksumField = 64;

#include "tools/orvpack/pe_checksum.h"

#include <cstring>

namespace {

// Sums up to 65536 little-endian words in 32 bits, which cannot overflow;
// a plain loop the compiler turns into vector adds.
uint32_t sumWords(const uint8_t* bytes, size_t words) {
    uint32_t sum = 0;
    for (size_t i = 0; i < words; ++i) {
        uint16_t w;
        std::memcpy(&w, bytes + 2 * i, 2);
        sum += w;
    }
    return sum;
}

}  // namespace

void PeChecksum::add(const uint8_t* bytes, size_t size) {
    if (size == 0) return;
    if (odd_) {
        sum_ += uint64_t(bytes[0]) << 8;
        ++bytes;
        --size;
        odd_ = false;
    }
    // Words summed in 64 bits; the folding to 16 bits happens once at the end,
    // which gives the same value as folding after every word.
    constexpr size_t kBlockWords = 65536;
    size_t words = size / 2;
    for (size_t at = 0; at < words; at += kBlockWords) {
        size_t n = words - at < kBlockWords ? words - at : kBlockWords;
        sum_ += sumWords(bytes + 2 * at, n);
    }
    if (size & 1) {
        sum_ += bytes[size - 1];
        odd_ = true;
    }
}

uint32_t PeChecksum::finish(uint64_t fileSize) const {
    uint64_t s = sum_;
    while (s >> 16) s = (s & 0xFFFF) + (s >> 16);
    return uint32_t(s + fileSize);
}

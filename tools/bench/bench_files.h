#pragma once
// What the bench's file generators share: a seeded xorshift64* generator (the
// same seed gives the same files) and writing a file whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

struct Random {
    uint64_t x;
    uint64_t next() {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        return x * 0x2545F4914F6CDD1Dull;
    }
    size_t below(size_t n) { return size_t(next() % n); }
};

// The generator for the optional SEED argument, or the default seed.
inline Random seededRandom(const char* seedArgument) {
    return Random{seedArgument ? std::strtoull(seedArgument, nullptr, 10) * 2654435761u + 1 : 88172645463325252ull};
}

inline bool writeAll(const char* path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

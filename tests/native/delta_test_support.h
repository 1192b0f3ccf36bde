#pragma once
// Small fixtures for delta tests: a delta writer, a recording sink, test data.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "patch/delta_apply.h"

using Bytes = std::vector<uint8_t>;

inline ByteRange rangeOf(const Bytes& b) {
    return ByteRange{b.data(), b.size()};
}

inline Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// Builds deltas field by field, so tests can write well-formed and broken ones alike.
class DeltaBytes {
public:
    DeltaBytes& kind(uint8_t k) {
        bytes_.push_back(k);
        return *this;
    }
    DeltaBytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    DeltaBytes& raw(const Bytes& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    DeltaBytes& raw(std::initializer_list<uint8_t> b) {
        bytes_.insert(bytes_.end(), b);
        return *this;
    }
    DeltaBytes& text(const std::string& s) { return raw(bytesOf(s)); }
    Bytes bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// Keeps what it is handed, piece by piece; can be told to refuse.
class RecordingSink : public DeltaSink {
public:
    bool write(const uint8_t* b, size_t n) override {
        if (failWriteAt >= 0 && int(pieces.size()) == failWriteAt) return false;
        pieces.push_back(n);
        out.insert(out.end(), b, b + n);
        return true;
    }
    bool finish() override {
        ++finishCalls;
        return !failFinish;
    }

    Bytes out;
    std::vector<size_t> pieces;
    int finishCalls = 0;
    int failWriteAt = -1;
    bool failFinish = false;
};

// Deterministic pseudo-random bytes (xorshift64*).
inline Bytes randomBytes(size_t n, uint64_t seed) {
    Bytes b(n);
    uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    for (size_t i = 0; i < n; ++i) {
        x ^= x >> 12;
        x ^= x << 25;
        x ^= x >> 27;
        b[i] = uint8_t((x * 0x2545F4914F6CDD1Dull) >> 56);
    }
    return b;
}

inline int32_t naiveByteSum(const Bytes& b) {
    uint32_t s = 0;
    for (uint8_t c : b) s += uint32_t(int32_t(int8_t(c)));
    return int32_t(s);
}

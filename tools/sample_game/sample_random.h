#pragma once
// The sample game's one source of chance: splitmix64, spelled out here so that
// a seed gives the same bytes with every compiler and standard library.
#include <cstddef>
#include <cstdint>

class SampleRandom {
public:
    explicit SampleRandom(uint64_t seed) : state_(seed) {}

    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // A value in [0, n); n must not be 0. The tiny modulo bias does not matter here.
    uint64_t below(uint64_t n) { return next() % n; }

    // A value in [lo, hi].
    uint64_t between(uint64_t lo, uint64_t hi) { return lo + below(hi - lo + 1); }

    bool chance(unsigned percent) { return below(100) < percent; }

    void fill(uint8_t* out, size_t size) {
        // Little-endian by hand, so the bytes do not depend on the host.
        size_t i = 0;
        for (; size - i >= 8; i += 8) {
            uint64_t v = next();
            for (int k = 0; k < 8; ++k) out[i + k] = uint8_t(v >> (8 * k));
        }
        uint64_t v = next();
        for (; i < size; ++i, v >>= 8) out[i] = uint8_t(v);
    }

    // A new generator whose stream depends on this one's seed and a label,
    // so that adding a file does not change the bytes of every other file.
    SampleRandom fork(uint64_t label) const {
        SampleRandom r(state_ ^ (label * 0xD1B54A32D192ED03ull));
        r.next();
        return r;
    }

private:
    uint64_t state_;
};

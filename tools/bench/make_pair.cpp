// Writes a benchmark pair: an old file of SIZE bytes (random, record-like and
// text-like stretches, as game data mixes them) and a new file of about the
// same size built from copies at random old offsets with scattered literal runs.
//   bench_make_pair OLD NEW SIZE [SEED]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/bench/bench_files.h"

namespace {

void fillBlock(uint8_t* p, size_t n, Random& r) {
    switch (r.below(10)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:  // compressed or encrypted data
            for (size_t i = 0; i < n; ++i) p[i] = uint8_t(r.next() >> 56);
            break;
        case 5:
        case 6:
        case 7: {  // fixed-size records with a few changing fields
            uint8_t record[48];
            for (uint8_t& b : record) b = uint8_t(r.next() >> 60);
            for (size_t i = 0; i < n; ++i) {
                if (i % 48 == 0) record[r.below(48)] = uint8_t(r.next() >> 56);
                p[i] = record[i % 48];
            }
            break;
        }
        default: {  // text
            static const char* words[] = {"the ", "ember", "line ", "quest", " of ", "stone", "\r\n", "=", "1", "npc_"};
            size_t i = 0;
            while (i < n) {
                const char* w = words[r.below(10)];
                for (; *w && i < n; ++w) p[i++] = uint8_t(*w);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: bench_make_pair OLD NEW SIZE [SEED]\n");
        return 2;
    }
    size_t size = std::strtoull(argv[3], nullptr, 10);
    Random r = seededRandom(argc > 4 ? argv[4] : nullptr);
    if (size < (1u << 20)) {
        std::fprintf(stderr, "bench_make_pair: SIZE must be at least 1 MiB\n");
        return 2;
    }

    std::vector<uint8_t> oldFile(size);
    for (size_t at = 0; at < size; at += 65536) fillBlock(oldFile.data() + at, std::min<size_t>(65536, size - at), r);

    std::vector<uint8_t> newFile;
    newFile.reserve(size + (1u << 20));
    while (newFile.size() < size) {
        // Copy lengths spread from 256 bytes to 1 MiB, log-uniformly.
        size_t count = size_t(256) << r.below(13);
        count += r.below(count);
        count = std::min(count, size / 4);
        size_t from = r.below(size - count);
        newFile.insert(newFile.end(), oldFile.begin() + from, oldFile.begin() + from + count);
        if (r.below(2) == 0) {
            size_t literal = 1 + r.below(r.below(4) == 0 ? 4096 : 64);
            for (size_t i = 0; i < literal; ++i) newFile.push_back(uint8_t(r.next() >> 56));
        }
    }
    newFile.resize(size);
    if (!writeAll(argv[1], oldFile) || !writeAll(argv[2], newFile)) {
        std::fprintf(stderr, "bench_make_pair: cannot write the files\n");
        return 1;
    }
    return 0;
}

// Writes an old file, a new file and the delta between them with a chosen
// number of pairs, so that the apply can be timed on the shapes real deltas
// take: a few huge copies, or a million short ones.
//   bench_make_delta OLD NEW DELTA SIZE PAIRS [SEED]
// The new file is the old one edited the way a rebuilt program or archive is:
// read mostly in order, every other pair replacing a few bytes (a moved
// address) with a literal run, a copy now and then starting a little before
// or after where the last one ended, and one pair in 64 jumping to a random
// place (a moved function or member). The pairs' lengths spread evenly from
// half to one and a half times SIZE / PAIRS, and the last pair makes up the
// rest, so the new file has about SIZE bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "tools/bench/bench_files.h"

#include "package/delta_format.h"
#include "patch/byte_sum.h"

namespace {

void putField(std::vector<uint8_t>& out, int32_t value) {
    uint8_t field[kDeltaFieldSize];
    storeDeltaField(field, value);
    out.insert(out.end(), field, field + kDeltaFieldSize);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: bench_make_delta OLD NEW DELTA SIZE PAIRS [SEED]\n");
        return 2;
    }
    size_t size = std::strtoull(argv[4], nullptr, 10);
    size_t pairs = std::strtoull(argv[5], nullptr, 10);
    Random r = seededRandom(argc > 6 ? argv[6] : nullptr);
    if (size < 4096 || size > size_t(kDeltaMaxFileSize) / 2 || pairs == 0 || pairs > size / 4) {
        std::fprintf(stderr, "bench_make_delta: SIZE from 4096 to 1 GiB, PAIRS from 1 to SIZE / 4\n");
        return 2;
    }

    std::vector<uint8_t> oldFile(size);
    for (size_t at = 0; at < size; at += 8) {
        uint64_t v = r.next();
        for (size_t i = 0; i < 8 && at + i < size; ++i) oldFile[at + i] = uint8_t(v >> (8 * i));
    }

    size_t average = size / pairs;
    std::vector<uint8_t> newFile;
    newFile.reserve(size + 2 * average);
    std::vector<uint8_t> pairBytes;
    pairBytes.reserve(pairs * 17 + size / 8);
    size_t at = 0;  // where the next copy would start if nothing moved
    for (size_t p = 0; p < pairs; ++p) {
        size_t length = average / 2 + r.below(average + 1);
        if (p + 1 == pairs) length = newFile.size() < size ? size - newFile.size() : 1;
        if (length == 0) length = 1;
        size_t literal = 0;
        if (p % 2 == 1 && length > 1) {
            size_t most = length / 4 < 16 ? length / 4 : 16;
            literal = most ? 1 + r.below(most) : 0;
        }
        size_t copy = length - literal;
        if (copy > size) copy = size;
        putField(pairBytes, int32_t(copy));
        if (copy > 0) {
            size_t from = at;
            if (r.below(8) == 0) from = from > 16 ? from - 16 + r.below(33) : from + r.below(17);
            if (r.below(64) == 0 || from > size - copy) from = r.below(size - copy + 1);
            at = from + copy + literal;  // the literal run stands for as many changed old bytes
            putField(pairBytes, int32_t(from));
            newFile.insert(newFile.end(), oldFile.begin() + from, oldFile.begin() + from + copy);
        }
        putField(pairBytes, int32_t(literal));
        if (literal > 0) {
            putField(pairBytes, int32_t(newFile.size()));
            for (size_t i = 0; i < literal; ++i) {
                uint8_t b = uint8_t(r.next() >> 56);
                pairBytes.push_back(b);
                newFile.push_back(b);
            }
        }
    }

    std::vector<uint8_t> delta;
    delta.reserve(kDeltaHeaderSize + pairBytes.size() + kDeltaFieldSize);
    delta.push_back(DeltaKindBuildFromOld);
    putField(delta, int32_t(newFile.size()));
    putField(delta, int32_t(size));
    delta.insert(delta.end(), pairBytes.begin(), pairBytes.end());
    putField(delta, byteSum(newFile.data(), newFile.size()));

    if (!writeAll(argv[1], oldFile) || !writeAll(argv[2], newFile) || !writeAll(argv[3], delta)) {
        std::fprintf(stderr, "bench_make_delta: cannot write the files\n");
        return 1;
    }
    std::printf("%zu %zu\n", newFile.size(), pairs);
    return 0;
}

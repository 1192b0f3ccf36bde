// Prints a delta's new size and its number of pairs, for the benchmark's table.
//   bench_delta_info DELTA
#include <cstdio>

#include "patch/delta_apply.h"
#include "tools/orvpack/host_mapped_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_delta_info DELTA\n");
        return 2;
    }
    HostMappedFile file(argv[1]);
    if (!file.ok()) {
        std::fprintf(stderr, "bench_delta_info: cannot read %s\n", argv[1]);
        return 1;
    }
    ByteRange delta = file.range();
    // Pairs start at pairsOffset; each readDeltaField call moves pos past the field it reads.
    DeltaHeader header = readDeltaHeader(delta);
    size_t pos = header.pairsOffset;
    int64_t produced = 0;
    long pairs = 0;
    // Counting ends once the pairs have produced newSize bytes, or when not even one more field
    // fits in the file.
    while (produced < header.newSize && pos + kDeltaFieldSize <= delta.size) {
        int32_t copyCount = readDeltaField(delta, pos);
        if (copyCount > 0) {
            // A copy's old-file offset is read only to step over it.
            readDeltaField(delta, pos);
            produced += copyCount;
        }
        int32_t addCount = readDeltaField(delta, pos);
        if (addCount > 0) {
            // A literal run carries its new-file offset and then addCount raw bytes, and both are
            // skipped.
            readDeltaField(delta, pos);
            pos += size_t(addCount);
            produced += addCount;
        }
        ++pairs;
    }
    std::printf("%d %ld\n", header.newSize, pairs);
    return 0;
}

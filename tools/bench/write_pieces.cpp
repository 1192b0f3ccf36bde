// Writes the delta of a parse chosen elsewhere (another tool's copies and
// literal runs) with the encoder's own pair writer, then applies it with the
// portable apply and checks the result byte for byte. So the size of any
// parse in this delta format can be measured, for instance xdelta3's
// (tools/bench/xdelta3_parse_bound.sh).
//   bench_write_pieces OLD NEW PIECES DELTA
// PIECES has one piece a line, in the order of the new file: "c OLDOFFSET
// COUNT" for a copy from the old file, "l COUNT" for that many literal bytes.
// A copy whose bytes differ from the new file's is written as a literal run
// and counted, so a wrong reading of the other tool's parse shows.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "patch/byte_sum.h"
#include "patch/delta_apply.h"
#include "tools/orvpack/delta_pair_writer.h"
#include "tools/orvpack/host_mapped_file.h"

namespace {

class VectorOutput : public ByteOutput {
public:
    bool write(const uint8_t* bytes, size_t size) override {
        data.insert(data.end(), bytes, bytes + size);
        return true;
    }
    std::vector<uint8_t> data;
};

class CompareSink : public DeltaSink {
public:
    explicit CompareSink(ByteRange expected) : expected_(expected) {}
    bool write(const uint8_t* bytes, size_t size) override {
        if (size > expected_.size - at_ || std::memcmp(bytes, expected_.bytes + at_, size) != 0) same_ = false;
        at_ += size <= expected_.size - at_ ? size : expected_.size - at_;
        return true;
    }
    bool finish() override { return true; }
    bool same() const { return same_ && at_ == expected_.size; }

private:
    ByteRange expected_;
    size_t at_ = 0;
    bool same_ = true;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_write_pieces OLD NEW PIECES DELTA\n");
        return 2;
    }
    HostMappedFile oldFile(argv[1]);
    HostMappedFile newFile(argv[2]);
    FILE* pieces = std::fopen(argv[3], "r");
    if (!oldFile.ok() || !newFile.ok() || !pieces) {
        std::fprintf(stderr, "bench_write_pieces: cannot open the files\n");
        return 1;
    }
    const ByteRange old = oldFile.range();
    const ByteRange neu = newFile.range();
    VectorOutput out;
    PairWriter writer(out, neu);
    writer.header(DeltaKindBuildFromOld, int32_t(neu.size), int32_t(old.size));

    size_t at = 0, wrongCopies = 0, copies = 0;
    char kind;
    uint64_t a, b;
    while (std::fscanf(pieces, " %c", &kind) == 1) {
        if (kind == 'c' && std::fscanf(pieces, "%" SCNu64 " %" SCNu64, &a, &b) == 2) {
            if (b > neu.size - at) break;
            if (a <= old.size && b <= old.size - a && std::memcmp(old.bytes + a, neu.bytes + at, b) == 0) {
                writer.copy(a, b);
                ++copies;
            } else {
                writer.literal(at, b);
                ++wrongCopies;
            }
            at += b;
        } else if (kind == 'l' && std::fscanf(pieces, "%" SCNu64, &b) == 1) {
            if (b > neu.size - at) break;
            writer.literal(at, b);
            at += b;
        } else {
            break;
        }
    }
    std::fclose(pieces);
    if (at != neu.size) {
        std::fprintf(stderr, "bench_write_pieces: the pieces make %zu bytes, not %zu\n", at, neu.size);
        return 1;
    }
    writer.finish(byteSum(neu.bytes, neu.size));

    CompareSink sink(neu);
    DeltaOutcome applied = applyDelta(old, ByteRange{out.data.data(), out.data.size()}, sink);
    if (applied.result != DeltaResult::built || !sink.same()) {
        std::fprintf(stderr, "bench_write_pieces: the delta does not apply to the new file (%d)\n",
                     int(applied.result));
        return 1;
    }
    FILE* delta = std::fopen(argv[4], "wb");
    if (!delta || std::fwrite(out.data.data(), 1, out.data.size(), delta) != out.data.size() ||
        std::fclose(delta) != 0) {
        std::fprintf(stderr, "bench_write_pieces: cannot write %s\n", argv[4]);
        return 1;
    }
    std::printf("%zu %zu %zu\n", out.data.size(), copies, wrongCopies);
    return 0;
}

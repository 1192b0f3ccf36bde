// Applies a delta natively the way the patcher does (16 KiB stream buffer,
// pieces of at most 64 KiB) and prints the seconds the apply took.
//   bench_native_apply OLD DELTA NEW
#include <chrono>
#include <cstdio>

#include "patch/delta_apply.h"
#include "tools/orvpack/host_mapped_file.h"

namespace {

class StreamSink : public DeltaSink {
public:
    explicit StreamSink(FILE* f) : file_(f) { std::setvbuf(file_, nullptr, _IOFBF, 0x4000); }
    bool write(const uint8_t* bytes, size_t size) override { return std::fwrite(bytes, 1, size, file_) == size; }
    bool finish() override { return std::fclose(file_) == 0; }

private:
    FILE* file_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_native_apply OLD DELTA NEW\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    HostMappedFile oldFile(argv[1]);
    HostMappedFile delta(argv[2]);
    FILE* out = std::fopen(argv[3], "wb");
    if (!oldFile.ok() || !delta.ok() || !out) {
        std::fprintf(stderr, "bench_native_apply: cannot open the files\n");
        return 1;
    }
    StreamSink sink(out);
    DeltaOutcome result = applyDelta(oldFile.range(), delta.range(), sink);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.result != DeltaResult::built) {
        std::fprintf(stderr, "bench_native_apply: apply failed (%d)\n", int(result.result));
        return 1;
    }
    std::printf("%.4f\n", seconds);
    return 0;
}

// Applies a delta natively the way the patcher does: runs gathered in a 1 MiB
// buffer and written with write(2). `make bench` times the whole process.
//   bench_native_apply OLD DELTA NEW
#include <cstdio>
#include <memory>
#include <new>

#include "patch/delta_apply.h"
#include "patch/file_sink.h"
#include "tools/orvpack/host_mapped_file.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_native_apply OLD DELTA NEW\n");
        return 2;
    }
    HostMappedFile oldFile(argv[1]);
    HostMappedFile delta(argv[2]);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kDeltaWriteBufferSize]);
    FileSink sink;
    if (!oldFile.ok() || !delta.ok() || !buffer || !sink.open(argv[3])) {
        std::fprintf(stderr, "bench_native_apply: cannot open the files\n");
        return 1;
    }
    DeltaOutcome result =
        applyDelta(oldFile.range(), delta.range(), sink, GatherBuffer{buffer.get(), kDeltaWriteBufferSize});
    if (result.result != DeltaResult::built) {
        std::fprintf(stderr, "bench_native_apply: apply failed (%d)\n", int(result.result));
        return 1;
    }
    return 0;
}

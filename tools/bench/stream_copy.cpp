// The floor for any apply that writes through a stdio stream: copies a file
// from a read-only mapping in 64 KiB pieces through a 16 KiB-buffered stream,
// exactly as the apply hands its output over, and prints the seconds taken.
//   bench_stream_copy SOURCE TARGET
#include <chrono>
#include <cstdio>

#include "tools/orvpack/host_mapped_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_stream_copy SOURCE TARGET\n");
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    HostMappedFile source(argv[1]);
    FILE* out = std::fopen(argv[2], "wb");
    if (!source.ok() || !out) {
        std::fprintf(stderr, "bench_stream_copy: cannot open the files\n");
        return 1;
    }
    std::setvbuf(out, nullptr, _IOFBF, 0x4000);
    ByteRange bytes = source.range();
    bool ok = true;
    for (size_t at = 0; at < bytes.size && ok; at += 65536) {
        size_t piece = bytes.size - at < 65536 ? bytes.size - at : 65536;
        ok = std::fwrite(bytes.bytes + at, 1, piece, out) == piece;
    }
    ok = std::fclose(out) == 0 && ok;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) return 1;
    std::printf("%.4f\n", seconds);
    return 0;
}

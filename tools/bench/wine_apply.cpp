// Applies a delta with the patcher's own DeltaPatcher under Wine and prints
// the seconds apply took.
//   bench_wine_apply.exe NEW DELTA OLD
#include <windows.h>

#include <cstdio>
#include <memory>

#include "patch/delta_patcher.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_wine_apply NEW DELTA OLD\n");
        return 2;
    }
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    std::unique_ptr<PatchAction> patcher(createDeltaPatcher());
    bool ok = patcher && patcher->apply(argv[1], argv[2], argv[3], true);
    patcher.reset();
    QueryPerformanceCounter(&end);
    if (!ok) {
        std::fprintf(stderr, "bench_wine_apply: apply failed\n");
        return 1;
    }
    std::printf("%.4f\n", double(end.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    return 0;
}

// What keeping the progress window alive costs a long rebuild: the same
// delta applied by the patcher's DeltaPatcher with and without the write
// observer that serves the window every 2 MiB, taking turns, under Wine.
//   bench_window_alive.exe NEW DELTA OLD RUNS
// Prints one line per run: "plain SECONDS" or "served SECONDS PUMPS
// SECONDS_IN_PUMPS" (the time spent in the observer calls that served the
// window, measured around each of them).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "patch/delta_patcher.h"
#include "ui/optional_progress.h"
#include "ui/progress_window.h"

namespace {

size_t pumps = 0;
double secondsInPumps = 0;
LARGE_INTEGER frequency;

double now() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return double(counter.QuadPart) / double(frequency.QuadPart);
}

double applyOnce(const char* newPath, const char* deltaPath, const char* oldPath, ProgressWindow* window) {
    double start = now();
    std::unique_ptr<DeltaPatcher> patcher(createDeltaPatcher());
    if (window)
        patcher->observeWrites(
            [](void* progress, size_t bytes) {
                static size_t sincePump = 0;
                sincePump += bytes;
                if (sincePump < ProgressWindow::kPumpInterval)
                    return continueWork(static_cast<ProgressWindow*>(progress), bytes);
                sincePump = 0;
                // The calls that may serve the window (when enough time has passed).
                ++pumps;
                double before = now();
                bool goOn = continueWork(static_cast<ProgressWindow*>(progress), bytes);
                secondsInPumps += now() - before;
                return goOn;
            },
            window);
    bool ok = patcher->apply(newPath, deltaPath, oldPath, true);
    patcher.reset();
    double end = now();
    if (!ok) {
        std::fprintf(stderr, "bench_window_alive: apply failed\n");
        std::exit(1);
    }
    return end - start;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_window_alive NEW DELTA OLD RUNS\n");
        return 2;
    }
    QueryPerformanceFrequency(&frequency);
    InitCommonControls();
    ProgressWindow window;
    window.createWindow(GetModuleHandleA(nullptr));
    window.beginRun();
    int runs = std::atoi(argv[4]);
    for (int i = 0; i < runs; ++i) {
        std::printf("plain %.4f\n", applyOnce(argv[1], argv[2], argv[3], nullptr));
        pumps = 0;
        secondsInPumps = 0;
        double served = applyOnce(argv[1], argv[2], argv[3], &window);
        std::printf("served %.4f %zu %.5f\n", served, pumps, secondsInPumps);
        std::fflush(stdout);
    }
    window.closeWindow();
    return 0;
}

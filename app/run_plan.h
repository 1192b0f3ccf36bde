#pragma once
// How much work a patch run has ahead of it, known before it starts: the
// files it will verify, rebuild and write, and their bytes. The progress
// window's bar and its "file N of M" are measured against it.
#include <cstdint>

struct PatchContext;
struct StartupState;

struct RunPlan {
    uint64_t bytes = 0;
    int items = 0;
};

// Walks what the run will do, in the order it does it: the verification of
// the installed game (its files' sizes on disk), every delta of every
// version step, every whole file of the copy passes, and the final
// verification of a repeated run. `context` is the run's, set up.
RunPlan planRun(const StartupState& state, const PatchContext& context);

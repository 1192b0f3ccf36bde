#pragma once
#include <windows.h>

struct StartupState;

// The patch run after start-up accepted the package: progress window,
// verification, space and delta passes for every version step, the copy
// passes, the final verification and the outcome. Returns the exit code:
// 0 on success, 1 on any failure.
int runPatch(HINSTANCE instance, StartupState& state);

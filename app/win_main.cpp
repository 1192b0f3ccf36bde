// The patcher's entry point: start-up and gating, then the patch run.
#include <windows.h>

#include "app/patch_run.h"
#include "app/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    static StartupState state;  // large; kept off the stack
    int exitCode = 1;
    if (!startUp(instance, state, exitCode)) return exitCode;
    return runPatch(instance, state);
}

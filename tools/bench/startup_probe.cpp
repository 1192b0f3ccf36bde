// Starts Win32 programs and measures how long each takes until its first
// window is on screen, a message box or the progress dialog, and how much
// memory it held by then. Each round starts BASE, which shows a box, and then
// PROGRAM, and prints one line: BASE's seconds, PROGRAM's seconds and
// PROGRAM's peak resident kilobytes. A box is answered with OK; a dialog's
// program is ended.
//   startup_probe.exe box|dialog RUNS BASE.exe PROGRAM.exe
#include <windows.h>

#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int kBoxTextId = 0xFFFF;  // the text of a message box
const int kDialogLogId = 1003;  // the running text of the progress dialog

// The visible dialog-class window of the process that holds the control.
// Only windows of that class are looked at, each with a few calls: the probe
// must disturb the program it measures as little as it can.
HWND findWindowOf(DWORD processId, int controlId) {
    for (HWND window = FindWindowExA(nullptr, nullptr, "#32770", nullptr); window;
         window = FindWindowExA(nullptr, window, "#32770", nullptr)) {
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner == processId && IsWindowVisible(window) && GetDlgItem(window, controlId)) return window;
    }
    return nullptr;
}

double secondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
}

// One run; false when the window did not show within ten seconds.
bool measure(char* program, bool dialog, double& seconds, SIZE_T& peakKb) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    if (!CreateProcessA(nullptr, program, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    // A box is on screen once the program waits in its modal loop; waiting
    // for that keeps the probe from competing with the program while it starts.
    // The progress dialog is shown while the run goes on without waiting, so
    // it is looked for every millisecond from the start.
    if (!dialog) WaitForInputIdle(process.hProcess, 10000);
    int controlId = dialog ? kDialogLogId : kBoxTextId;
    HWND found = nullptr;
    while (!found && secondsSince(start) < 10.0 && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        found = findWindowOf(process.dwProcessId, controlId);
        if (!found) Sleep(1);
    }
    seconds = secondsSince(start);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    peakKb = GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory) ? memory.PeakWorkingSetSize / 1024 : 0;
    if (found && !dialog) PostMessageA(found, WM_COMMAND, IDOK, 0);
    if (!found || dialog || WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return found != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 || (std::strcmp(argv[1], "box") != 0 && std::strcmp(argv[1], "dialog") != 0)) {
        std::fprintf(stderr, "usage: startup_probe box|dialog RUNS BASE.exe PROGRAM.exe\n");
        return 2;
    }
    bool dialog = std::strcmp(argv[1], "dialog") == 0;
    int runs = std::atoi(argv[2]);
    for (int i = 0; i < runs; ++i) {
        double baseSeconds = 0, seconds = 0;
        SIZE_T baseKb = 0, peakKb = 0;
        if (!measure(argv[3], false, baseSeconds, baseKb) || !measure(argv[4], dialog, seconds, peakKb)) {
            std::fprintf(stderr, "startup_probe: a program showed no %s\n", argv[1]);
            return 1;
        }
        std::printf("%.4f %.4f %lu\n", baseSeconds, seconds, static_cast<unsigned long>(peakKb));
        std::fflush(stdout);
    }
    return 0;
}

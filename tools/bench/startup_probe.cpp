// Starts a Win32 program and measures how long it takes until its first
// window is on screen, a message box or the progress dialog, and how much
// memory the program held by then. One line per run: seconds and peak
// resident kilobytes. A box is answered with OK; a dialog's program is ended.
//   startup_probe.exe box|dialog RUNS PROGRAM.exe
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int kBoxTextId = 0xFFFF;   // the text of a message box
const int kDialogLogId = 1003;   // the running text of the progress dialog

struct Search {
    DWORD processId;
    int controlId;
    HWND found;
};

BOOL CALLBACK findWindow(HWND window, LPARAM param) {
    Search& search = *reinterpret_cast<Search*>(param);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    if (processId != search.processId || !IsWindowVisible(window)) return TRUE;
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::strcmp(name, "#32770") != 0 || !GetDlgItem(window, search.controlId)) return TRUE;
    search.found = window;
    return FALSE;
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
    Search search = {process.dwProcessId, dialog ? kDialogLogId : kBoxTextId, nullptr};
    while (!search.found && secondsSince(start) < 10.0 && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        EnumWindows(findWindow, reinterpret_cast<LPARAM>(&search));
        if (!search.found) Sleep(1);
    }
    seconds = secondsSince(start);
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof memory;
    peakKb = GetProcessMemoryInfo(process.hProcess, &memory, sizeof memory) ? memory.PeakWorkingSetSize / 1024 : 0;
    if (search.found && !dialog) PostMessageA(search.found, WM_COMMAND, IDOK, 0);
    if (!search.found || dialog || WaitForSingleObject(process.hProcess, 10000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, 10000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return search.found != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "box") != 0 && std::strcmp(argv[1], "dialog") != 0)) {
        std::fprintf(stderr, "usage: startup_probe box|dialog RUNS PROGRAM.exe\n");
        return 2;
    }
    bool dialog = std::strcmp(argv[1], "dialog") == 0;
    int runs = std::atoi(argv[2]);
    for (int i = 0; i < runs; ++i) {
        double seconds = 0;
        SIZE_T peakKb = 0;
        if (!measure(argv[3], dialog, seconds, peakKb)) {
            std::fprintf(stderr, "startup_probe: no %s from %s\n", argv[1], argv[3]);
            return 1;
        }
        std::printf("%.4f %lu\n", seconds, static_cast<unsigned long>(peakKb));
        std::fflush(stdout);
    }
    return 0;
}

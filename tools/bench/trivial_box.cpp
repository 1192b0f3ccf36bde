// The yardstick of start-up: a Win32 program that shows one message box and
// does nothing else, built like the patcher.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    MessageBoxA(nullptr, "Orvane is not installed on your computer or installation is corrupted.", "Orvane Patch",
                MB_OK | MB_ICONERROR);
    return 0;
}

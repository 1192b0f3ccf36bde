// The least a Win32 program does to show the user something: one message
// box. The patch run benchmark times its start against the patcher's.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return MessageBoxA(nullptr, "Orvane", "Orvane", MB_OK) == IDOK ? 0 : 1;
}

// Stands in for the game executable: all the patcher reads of it is the
// FileVersion text of its version block.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 0; }

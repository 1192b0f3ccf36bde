#pragma once
#include <windows.h>


// The plain box: caption string 1, no owner, the given style (callers give
// MB_ICONERROR). Its text is echoed to the debugger first.
void showMessage(HINSTANCE instance, const char* text, UINT style);

// Formats into 512 bytes (at most 510 characters), adds LF and hands the text
// to the debugger.
void debugPrint(const char* format, ...);

// The system's text for `error`, by default the calling thread's last error,
// in a box captioned "Error".
void showSystemError(DWORD error = GetLastError());

// The box of a write that took fewer bytes than it was given: the runtime's
// `errnoValue` and the file, captioned "Error in write". A fixed English text,
// as it reports a platform failure.
void showWriteError(int errnoValue, const char* path);

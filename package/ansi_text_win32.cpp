#include "package/ansi_text.h"

#include <windows.h>

#include <vector>

int utf16ToAnsi(const uint8_t* utf16le, int units, char* buffer, int capacity) {
    if (units <= 0 || capacity <= 0) return 0;
    // The name string in the image need not be 2-byte aligned.
    std::vector<wchar_t> wide(static_cast<size_t>(units));
    for (int i = 0; i < units; ++i) wide[i] = static_cast<wchar_t>(utf16le[2 * i] | (utf16le[2 * i + 1] << 8));
    int written = WideCharToMultiByte(CP_ACP, 0, wide.data(), units, buffer, capacity, nullptr, nullptr);
    // Too long for the buffer in this code page: nothing, as for a name that
    // cannot be read, so no reader ever works with part of a name.
    return written > 0 ? written : 0;
}

/*
 * Answers two questions about files through the Win32 API: whether a file opens for shared
 * reading, and what file-version text its version block holds. The text is copied into a caller
 * buffer that ends terminated whenever its size is nonzero.
 */
#include "app/game_queries.h"

#include <windows.h>

#include <cstring>
#include <vector>

bool fileExists(const char* path) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

void readFileVersion(const char* path, char* buffer, size_t size) {
    if (size == 0) return;
    DWORD handle = 0;
    DWORD blockSize = GetFileVersionInfoSizeA(path, &handle);
    std::vector<char> block(blockSize ? blockSize : 1);
    char* value = nullptr;
    UINT length = 0;
    if (blockSize && GetFileVersionInfoA(path, handle, blockSize, block.data())) {
        VerQueryValueA(block.data(), "\\StringFileInfo\\040904b0\\FileVersion", reinterpret_cast<void**>(&value),
                       &length);
    }
    // A failed lookup leaves value null, so the buffer ends up empty.
    if (!value) length = 0;
    // A text longer than the buffer is cut to fit.
    if (length > size - 1) length = static_cast<UINT>(size - 1);
    if (length) std::strncpy(buffer, value, length);
    buffer[length] = '\0';
}

#include <windows.h>

#include "patch/file_sink.h"
#include "ui/write_failure.h"

namespace {

HANDLE asHandle(intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

}  // namespace

// The sharing and creation of the runtime's "wb": others may read and write,
// an existing file is truncated. A file held with read sharing only, such as
// a mapped old file, cannot be opened. A file that does not exist yet is made
// without a truncation: Wine truncates even a new file, and Linux file systems
// answer a truncation by writing the whole file out when it is closed.
bool FileSink::open(const char* path) {
    close();
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE file = CreateFileA(path, GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
        file = CreateFileA(path, GENERIC_WRITE, share, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        noteWriteFailure(path);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    return true;
}

bool FileSink::write(const uint8_t* bytes, size_t size) {
    if (handle_ == -1 || size > MAXDWORD) return false;
    DWORD done = 0;
    // A write that runs out of space returns TRUE with a short count.
    bool written = WriteFile(asHandle(handle_), bytes, DWORD(size), &done, nullptr) != 0;
    if (written && done == size) return true;
    noteWriteFailure(nullptr, written);
    return false;
}

bool FileSink::finish() {
    if (handle_ == -1) return false;
    bool ok = CloseHandle(asHandle(handle_)) != 0;
    handle_ = -1;
    return ok;
}

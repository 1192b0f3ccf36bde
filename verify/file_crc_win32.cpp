/*
 * Reads game files through Win32 and feeds each block to crc32Update, so one buffer serves a file
 * of any size. A FileCrcReader allocates its large block at its first compute and keeps it for
 * every later file; if that allocation fails, it uses a stack buffer from then on.
 * fileLengthOrZero gets the size from the file's attributes without opening it.
 */
#include <windows.h>

#include <new>

#include "verify/crc32.h"
#include "verify/file_crc.h"

namespace {

// Large enough that each read call costs little next to its bytes, small
// enough to stay in the processor's caches between the read and the CRC.
constexpr DWORD kBlockSize = DWORD(1) << 20;
constexpr DWORD kFallbackBlockSize = DWORD(1) << 14;

// These errors mean the name leads nowhere, so they count as absent rather than unreadable.
bool isAbsence(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

}  // namespace

FileCrcReader::FileCrcReader() = default;

FileCrcResult FileCrcReader::compute(const char* path, uint32_t& crc) {
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return isAbsence(GetLastError()) ? FileCrcResult::absent : FileCrcResult::unreadable;

    // triedBlock_ keeps a failed allocation from being retried on every file.
    if (!block_ && !triedBlock_) {
        triedBlock_ = true;
        block_.reset(new (std::nothrow) uint8_t[kBlockSize]);
    }
    uint8_t fallback[kFallbackBlockSize];
    uint8_t* block = block_ ? block_.get() : fallback;
    DWORD blockSize = block_ ? kBlockSize : kFallbackBlockSize;
    uint32_t running = 0;
    uint64_t length = 0;
    bool readFailed = false;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block, blockSize, &got, nullptr)) {
            readFailed = true;
            break;
        }
        if (got == 0) break;
        running = crc32Update(running, block, got);
        length += got;
    }
    CloseHandle(file);
    if (readFailed) return FileCrcResult::unreadable;
    if (length == 0) return FileCrcResult::empty;
    crc = running;
    return FileCrcResult::computed;
}

uint64_t fileLengthOrZero(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data)) return 0;
    return (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

bool fileCrc32(const char* path, uint32_t& crc) {
    return FileCrcReader().compute(path, crc) == FileCrcResult::computed;
}

/*
 * Win32 side of FileInput and fileByteSum: open records the handle and size, readAt reads at
 * absolute positions given through OVERLAPPED offsets, and fileByteSum runs a FileInput over the
 * whole file in 1 MiB pieces.
 */
#include <windows.h>

#include "patch/file_input.h"

#include <memory>
#include <new>

#include "patch/byte_sum.h"

bool FileInput::open(const char* path) {
    close();
    HANDLE file =
        CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length;
    if (!GetFileSizeEx(file, &length)) {
        CloseHandle(file);
        return false;
    }
    handle_ = reinterpret_cast<intptr_t>(file);
    size_ = uint64_t(length.QuadPart);
    return true;
}

void FileInput::close() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    size_ = 0;
    readFailed_ = false;
}

bool FileInput::readAt(uint64_t offset, uint8_t* bytes, size_t count) {
    while (count > 0 && handle_ != -1) {
        OVERLAPPED at = {};
        at.Offset = DWORD(offset);
        at.OffsetHigh = DWORD(offset >> 32);
        // Each call asks for at most 1 GiB, as ReadFile takes a DWORD count; larger reads loop.
        DWORD want = count < 0x40000000u ? DWORD(count) : 0x40000000u;
        DWORD got = 0;
        // Zero bytes read means the file ended before count was met, which fails the read rather
        // than looping forever.
        if (!ReadFile(reinterpret_cast<HANDLE>(handle_), bytes, want, &got, &at) || got == 0) break;
        offset += got;
        bytes += got;
        count -= got;
    }
    if (count == 0) return true;
    readFailed_ = true;
    return false;
}

bool fileByteSum(const char* path, uint64_t& size, int32_t& sum) {
    constexpr size_t kBlock = size_t(1) << 20;
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[kBlock]);
    FileInput file;
    if (!block || !file.open(path)) return false;
    uint32_t running = 0;
    for (uint64_t at = 0; at < file.size();) {
        // A 2.5 MiB file is read as 1 MiB, 1 MiB, then 0.5 MiB.
        size_t piece = file.size() - at < kBlock ? size_t(file.size() - at) : kBlock;
        if (!file.readAt(at, block.get(), piece)) return false;
        running = addByteSum(running, block.get(), piece);
        at += piece;
    }
    size = file.size();
    sum = byteSumToSigned(running);
    return true;
}

#include "patch/game_files.h"

#include <windows.h>
#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "package/resource_directory.h"
#include "ui/message_box.h"
#include "ui/write_failure.h"

namespace {

constexpr uint32_t kWritePiece = 0x100000;
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY;  // 0x8301
constexpr int kCreateMode = _S_IREAD | _S_IWRITE;                           // 0x180

void showWriteError(const char* path) {
    noteWriteFailure(path, true);
    int error = errno;
    char text[256];
    std::snprintf(text, sizeof text, "errno = %d (0x%x), %s", error, error, path);
    MessageBoxA(nullptr, text, "Error in write", MB_OK | MB_ICONINFORMATION);
}

}  // namespace

void makeWritable(const char* path) {
    DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesA(path, attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
}

void makePathDirectories(const char* path) {
    char copy[MAX_PATH + 1];
    std::snprintf(copy, sizeof copy, "%s", path);
    for (char* p = std::strchr(copy, '\\'); p; p = std::strchr(p + 1, '\\')) {
        *p = '\0';
        _mkdir(copy);
        *p = '\\';
    }
}

bool writeEntryToFile(const char* entryName, const char* path, const PackageDirectory& package) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, package, entryName);
    if (!bytes) {
        showSystemError();
        return false;
    }
    makePathDirectories(path);
    makeWritable(path);
    std::remove(path);
    int file = _open(path, kCreateFlags, kCreateMode);
    if (file < 0) return false;

    bool ok = true;
    for (uint32_t done = 0; done < size;) {
        uint32_t piece = size - done < kWritePiece ? size - done : kWritePiece;
        if (_write(file, bytes + done, piece) != int(piece)) {
            showWriteError(path);
            ok = false;
            break;
        }
        done += piece;
    }
    return _close(file) == 0 && ok;
}

bool removeGameFile(const char* path) {
    makeWritable(path);
    if (DeleteFileA(path)) return true;
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

bool replaceGameFile(const char* from, const char* to) {
    // Windows refuses to replace a read-only file.
    makeWritable(to);
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

bool installEntryFile(const char* entryName, const char* target, const PackageDirectory& package) {
    char temp[MAX_PATH + 8];
    int n = std::snprintf(temp, sizeof temp, "%s.tmp", target);
    if (n < 0 || size_t(n) >= sizeof temp) return false;
    if (!writeEntryToFile(entryName, temp, package)) {
        removeGameFile(temp);
        return false;
    }
    // A replace keeps the name the folder already has; a file that must
    // change its letter case is removed first.
    char diskName[MAX_PATH];
    const char* last = std::strrchr(target, '\\');
    const char* wanted = last ? last + 1 : target;
    if (findDiskName(target, diskName, sizeof diskName) && std::strcmp(diskName, wanted) != 0) removeGameFile(target);
    if (replaceGameFile(temp, target)) return true;
    removeGameFile(temp);
    return false;
}

bool findDiskName(const char* path, char* name, uint32_t capacity) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    std::snprintf(name, capacity, "%s", found.cFileName);
    return true;
}

bool gameFileSize(const char* path, uint64_t& size) {
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER length;
    bool ok = GetFileSizeEx(file, &length) != 0;
    CloseHandle(file);
    if (ok) size = uint64_t(length.QuadPart);
    return ok;
}

bool hasFreeSpace(const char* path, uint64_t needed) {
    // The folder of the path, so that mounted folders and network shares
    // are asked about the volume that really holds the file.
    char folder[MAX_PATH + 1];
    std::snprintf(folder, sizeof folder, "%s", path);
    char* last = std::strrchr(folder, '\\');
    if (last) last[1] = '\0';
    ULARGE_INTEGER available, total, free;
    if (!GetDiskFreeSpaceExA(folder, &available, &total, &free)) return true;  // a failed query never blocks a patch
    return available.QuadPart >= needed;
}

#include "patch/game_files.h"

#include <direct.h>
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "package/resource_directory.h"
#include "ui/write_failure.h"

namespace {

constexpr uint32_t kWritePiece = 0x100000;
// Exclusive creation: a name that is still taken (a link among them) is an
// error, never a file to write through.
constexpr int kCreateFlags = _O_WRONLY | _O_CREAT | _O_TRUNC | _O_EXCL | _O_BINARY;
constexpr int kCreateMode = _S_IREAD | _S_IWRITE;  // 0x180

EntryWriteResult failedWrite(EntryWriteOutcome outcome, uint32_t error = 0, const char* path = "") {
    EntryWriteResult result;
    result.outcome = outcome;
    result.error = error;
    std::snprintf(result.path, sizeof result.path, "%s", path);
    return result;
}

// A file just written or let go a moment ago can be held a little longer by
// a scanner, an indexer or the system closing a handle late. `attempt` is
// tried again for up to about 200 ms while `stillHeld()` says so.
template <typename Attempt, typename StillHeld>
bool tryAgainBriefly(Attempt attempt, StillHeld stillHeld) {
    for (int round = 0; round < 10 && stillHeld(); ++round) {
        Sleep(20);
        if (attempt()) return true;
    }
    return false;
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

EntryWriteResult writeEntryToFile(const char* entryName, const char* path, const PackageDirectory& package) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, package, entryName);
    if (!bytes) return failedWrite(EntryWriteOutcome::entryNotFound, GetLastError());
    makePathDirectories(path);
    removeOwnFile(path);
    int file = _open(path, kCreateFlags, kCreateMode);
    if (file < 0) return failedWrite(EntryWriteOutcome::failed);

    EntryWriteResult result;
    result.outcome = EntryWriteOutcome::written;
    for (uint32_t done = 0; done < size;) {
        uint32_t piece = size - done < kWritePiece ? size - done : kWritePiece;
        if (_write(file, bytes + done, piece) != int(piece)) {
            noteWriteFailure(path, true);
            result = failedWrite(EntryWriteOutcome::shortWrite, uint32_t(errno), path);
            break;
        }
        done += piece;
    }
    if (_close(file) != 0 && result.written()) result.outcome = EntryWriteOutcome::failed;
    return result;
}

bool removeOwnFile(const char* path) {
    if (DeleteFileA(path)) return true;
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return true;
    makeWritable(path);
    auto removed = [path] { return DeleteFileA(path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES; };
    if (removed() || tryAgainBriefly(removed, [] { return true; })) return true;
    noteWriteFailure(path);  // held by another program, or a folder in the way: the player is told which
    return GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

bool removeGameFile(const char* path, const char* scratch) {
    if (GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) return true;
    // Deleting a link under Wine deletes what it points to, and clearing its
    // read-only attribute changes that file too. Moving a file of our own
    // onto the name replaces the link itself; then the file is ours to delete.
    if (!removeOwnFile(scratch)) return false;
    HANDLE file = CreateFileA(scratch, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    if (!replaceGameFile(scratch, path)) {
        removeOwnFile(scratch);
        return false;
    }
    return DeleteFileA(path) || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES;
}

bool replaceGameFile(const char* from, const char* to) {
    constexpr DWORD kFlags = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExA(from, to, kFlags)) return true;
    DWORD error = GetLastError();
    // Windows refuses to replace a read-only file. Its attribute is cleared
    // only then: under Wine the attribute of a link is that of the file it
    // points to, outside the game folder, and Wine replaces read-only files.
    DWORD attributes = GetFileAttributesA(to);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        makeWritable(to);
        if (MoveFileExA(from, to, kFlags)) return true;
        error = GetLastError();
    }
    auto moved = [&] {
        if (MoveFileExA(from, to, kFlags)) return true;
        error = GetLastError();
        return false;
    };
    auto held = [&] {
        return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED || error == ERROR_LOCK_VIOLATION;
    };
    if (tryAgainBriefly(moved, held)) return true;
    SetLastError(error);  // the move's own failure, for the cause the player is told
    return false;
}

bool flushGameFile(const char* path) {
    HANDLE file =
        CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
}

EntryWriteResult installEntryFile(const char* entryName, const char* target, const PackageDirectory& package) {
    char temp[MAX_PATH + 8];
    char placed[MAX_PATH + 8];
    int n = std::snprintf(temp, sizeof temp, "%s.tmp", target);
    int m = std::snprintf(placed, sizeof placed, "%s", target);
    if (n < 0 || size_t(n) >= sizeof temp || m < 0 || size_t(m) >= sizeof placed)
        return failedWrite(EntryWriteOutcome::failed);
    EntryWriteResult written = writeEntryToFile(entryName, temp, package);
    if (!written.written() || !flushGameFile(temp)) {
        removeOwnFile(temp);
        return written.written() ? failedWrite(EntryWriteOutcome::failed) : written;
    }
    // A file that exists is replaced under the name the folder gives it.
    char diskName[MAX_PATH];
    if (findDiskName(target, diskName, sizeof diskName)) {
        char* last = std::strrchr(placed, '\\');
        char* component = last ? last + 1 : placed;
        if (size_t(component - placed) + std::strlen(diskName) >= sizeof placed)
            return failedWrite(EntryWriteOutcome::failed);
        std::strcpy(component, diskName);
    }
    if (replaceGameFile(temp, placed)) return written;
    removeOwnFile(temp);
    return failedWrite(EntryWriteOutcome::failed);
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

bool gamePathFits(const char* path) {
    size_t length = std::strlen(path);
    if (length >= MAX_PATH) return false;
    const char* last = std::strrchr(path, '\\');
    if (!last) return true;
    // CreateDirectory leaves room for an 8.3 name in the folder it makes.
    constexpr size_t kFolderLimit = MAX_PATH - 12;
    size_t folderLength = size_t(last - path);
    if (folderLength < kFolderLimit) return true;
    char folder[MAX_PATH];
    std::snprintf(folder, sizeof folder, "%.*s", int(folderLength), path);
    DWORD attributes = GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

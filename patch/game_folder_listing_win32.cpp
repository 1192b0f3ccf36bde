/*
 * Keeps, per folder, one listing taken with FindFirstFileA/FindNextFileA the first time any path
 * in that folder is asked about, keyed by the folder path in lower case. find and knownAbsent
 * answer from that listing, and only when it completed. noteWritten and noteRemoved mark the run's
 * own changes in it. freeSpace caches one disk query per folder, which a write or removal clears.
 * Every public call goes through folderOf, so the first one for a folder pays for its scan.
 */
#include "patch/game_folder_listing.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include "package/ascii_case.h"

namespace {

// Lower-cases ASCII letters only, so "Data\\A.PAK" and "data\\a.pak" fold to one key.
std::string folded(const char* text, size_t length) {
    std::string out(text, length);
    for (char& c : out) c = asciiLower(c);
    return out;
}

}  // namespace

struct GameFolderListing::Folder {
    struct File {
        std::string diskName;  // as the folder spells it
        uint64_t size = 0;
        bool present = true;
        // A written file's listed size is stale, so find stops reporting it and callers must
        // measure the file.
        bool sizeKnown = true;  // false once the run wrote it
        bool isFolder = false;
    };
    // True only when the scan ran to its end or found nothing; false makes find and knownAbsent
    // answer false.
    bool listed = false;
    bool spaceAsked = false;
    // spaceAsked means the query was made; spaceKnown means it succeeded.
    bool spaceKnown = false;
    uint64_t available = 0;
    std::unordered_map<std::string, File> files;  // by name in lower case

    File* file(const std::string& name) {
        auto found = files.find(name);
        return found == files.end() ? nullptr : &found->second;
    }
};

struct GameFolderListing::Folders {
    std::unordered_map<std::string, Folder> byPath;  // folder path in lower case, with its last backslash
};

GameFolderListing::GameFolderListing() : folders_(new Folders) {}
GameFolderListing::~GameFolderListing() = default;

// The folder part of `path` (through its last backslash), listed the first
// time it is asked for; `name` is set to the part after it.
GameFolderListing::Folder* GameFolderListing::folderOf(const char* path, const char*& name) {
    const char* last = std::strrchr(path, '\\');
    // The +3 is the backslash, the added '*' and the NUL: a folder part of 257 characters gives a
    // 260-byte pattern, which still fits.
    if (!last || size_t(last - path) + 3 > MAX_PATH) return nullptr;
    name = last + 1;
    std::string key = folded(path, size_t(last - path) + 1);
    auto known = folders_->byPath.find(key);
    if (known != folders_->byPath.end()) return &known->second;

    // The entry is made before the scan, so a folder whose scan failed stays cached as unlisted
    // and is not searched again.
    Folder* folder = &folders_->byPath[key];
    std::string pattern(path, size_t(last - path) + 1);
    pattern += '*';
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(pattern.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        folder->listed = true;
        do {
            Folder::File file;
            file.diskName = found.cFileName;
            file.size = uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
            file.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            // Names that fold alike collapse to one entry, the last one found winning; "." and
            // ".." are kept, marked as folders.
            folder->files[folded(found.cFileName, std::strlen(found.cFileName))] = std::move(file);
        } while (FindNextFileA(search, &found));
        // A listing cut short by an error vouches for nothing.
        if (GetLastError() != ERROR_NO_MORE_FILES) folder->listed = false;
        FindClose(search);
    } else if (GetLastError() == ERROR_FILE_NOT_FOUND) {
        folder->listed = true;  // an empty folder
    }
    return folder;
}

bool GameFolderListing::find(const char* path, char* diskName, uint32_t capacity, uint64_t& size) {
    const char* name = nullptr;
    Folder* folder = folderOf(path, name);
    if (!folder || !folder->listed) return false;
    Folder::File* file = folder->file(folded(name, std::strlen(name)));
    // Folders, removed files and files written this run are left to the caller to look up on disk.
    if (!file || !file->present || !file->sizeKnown || file->isFolder) return false;
    std::snprintf(diskName, capacity, "%s", file->diskName.c_str());
    size = file->size;
    return true;
}

bool GameFolderListing::knownAbsent(const char* path) {
    const char* name = nullptr;
    Folder* folder = folderOf(path, name);
    if (!folder || !folder->listed) return false;
    Folder::File* file = folder->file(folded(name, std::strlen(name)));
    // A file written this run counts as present even though its size is unknown.
    return !file || !file->present;
}

void GameFolderListing::noteWritten(const char* path) {
    const char* name = nullptr;
    Folder* folder = folderOf(path, name);
    if (!folder) return;
    std::string key = folded(name, std::strlen(name));
    Folder::File* file = folder->file(key);
    if (!file) {
        // A file the listing lacked is added under the caller's spelling of its name.
        file = &folder->files[key];
        file->diskName = name;
    }
    file->present = true;
    file->sizeKnown = false;
    folder->spaceAsked = false;  // what is free has changed
}

void GameFolderListing::noteRemoved(const char* path) {
    const char* name = nullptr;
    Folder* folder = folderOf(path, name);
    if (!folder) return;
    // A name the listing lacks needs no entry, since a missing entry already reads as absent.
    if (Folder::File* file = folder->file(folded(name, std::strlen(name)))) file->present = false;
    folder->spaceAsked = false;
}

bool GameFolderListing::freeSpace(const char* path, uint64_t& available) {
    const char* name = nullptr;
    Folder* folder = folderOf(path, name);
    if (!folder) return false;
    if (!folder->spaceAsked) {
        std::string where(path, size_t(name - path));
        ULARGE_INTEGER free, total, totalFree;
        folder->spaceKnown = GetDiskFreeSpaceExA(where.c_str(), &free, &total, &totalFree) != 0;
        folder->available = free.QuadPart;
        folder->spaceAsked = true;
    }
    available = folder->available;
    return folder->spaceKnown;
}

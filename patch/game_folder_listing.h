#pragma once
// What a run has learned of the game folder's folders: each folder is listed
// once (names as on disk, sizes), and its volume's free space asked once, at
// the first question about it. The run tells it what it writes and removes,
// so that later answers stay true; anything it cannot vouch for is left to
// the caller to ask the file system. The Win32 edge of the install passes.
#include <cstdint>
#include <memory>

class GameFolderListing {
public:
    GameFolderListing();
    ~GameFolderListing();
    GameFolderListing(const GameFolderListing&) = delete;
    GameFolderListing& operator=(const GameFolderListing&) = delete;

    // The file at `path` as its folder's listing has it: the name as on disk
    // and its size. False when the listing cannot say (the folder could not
    // be listed, the run has written the file since, or no such file is there).
    bool find(const char* path, char* diskName, uint32_t capacity, uint64_t& size);

    // True only when the run knows that no file or folder `path` exists.
    bool knownAbsent(const char* path);

    // The run has written `path` (it may exist, its size is not known) or removed it.
    void noteWritten(const char* path);
    void noteRemoved(const char* path);

    // The free bytes of the volume holding `path`'s folder for this user,
    // asked once per folder. False when the system could not say.
    bool freeSpace(const char* path, uint64_t& available);

private:
    struct Folder;
    struct Folders;
    Folder* folderOf(const char* path, const char*& name);
    std::unique_ptr<Folders> folders_;
};

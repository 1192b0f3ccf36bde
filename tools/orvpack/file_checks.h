#pragma once
// What a path is before anything opens it. A FIFO would block an open for
// reading, /dev/zero never ends and a folder cannot be read as a file, so
// inputs are checked by type and size first and outputs are compared with the
// inputs by device and inode.
#include <cstdint>
#include <string>
#include <vector>

struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    bool known = false;

    bool same(const FileIdentity& other) const {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

enum class PathKind { missing, regularFile, folder, other };

struct PathInfo {
    PathKind kind = PathKind::missing;
    uint64_t size = 0;
    FileIdentity id;
};

// stat() of `path`, following symbolic links. False only when the path
// exists but cannot be examined (the reason in `error`).
bool inspectPath(const std::string& path, PathInfo& info, std::string& error);

// A regular file of at most `maxSize` bytes, checked without opening it.
// The error names the path and what is wrong with it.
bool checkInputFile(const std::string& path, uint64_t maxSize, PathInfo& info, std::string& error);

// An existing folder.
bool checkInputFolder(const std::string& path, PathInfo& info, std::string& error);

// "2147483648 bytes (2.0 GiB)"-style size text for messages.
std::string sizeText(uint64_t bytes);

// A regular file opened for reading after the checks above; the open cannot
// block (O_NONBLOCK) and the opened file must still be the one examined.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool open(const std::string& path, uint64_t maxSize, std::string& error);
    // Reads exactly `size` bytes at the current position; false (with the
    // path named) on an error or when the file ended early.
    bool readExactly(void* buffer, size_t size, std::string& error);
    // Reads up to `size` bytes; the count read, 0 at the end, -1 on an error.
    long long readSome(void* buffer, size_t size);
    int fd() const { return fd_; }
    uint64_t size() const { return info_.size; }
    const FileIdentity& id() const { return info_.id; }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    PathInfo info_;
    std::string path_;
};

// Reads a whole regular file of at most `maxSize` bytes.
bool readWholeFile(const std::string& path, uint64_t maxSize, std::vector<uint8_t>& bytes, std::string& error);

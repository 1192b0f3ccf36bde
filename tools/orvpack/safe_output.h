#pragma once
// Outputs are written beside their target under a temporary name and renamed
// into place only when complete, so a failed or interrupted run leaves the
// target as it was; an output that is one of the command's inputs is refused
// before anything is written.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/orvpack/file_checks.h"

// The file an output path names: a symbolic link is followed, so the link
// stays and the file it points at is replaced. Refuses a folder, a special
// file (FIFO, device), a missing parent folder and any of `inputs`.
bool resolveOutputFile(const std::string& target, const std::vector<FileIdentity>& inputs, std::string& resolved,
                       std::string& error);

// True when `path` is `folder` or lies inside it, links resolved.
bool isInsideFolder(const std::string& path, const std::string& folder);

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // `target` as resolved by resolveOutputFile.
    bool open(const std::string& target, std::string& error);
    bool write(const void* bytes, size_t size);
    bool writeZeros(uint64_t count);
    // Writes at an earlier offset (after flushing what is buffered).
    bool writeAt(uint64_t offset, const void* bytes, size_t size);
    // Flushes the buffer so the temporary file can be read back.
    bool flush();
    uint64_t position() const { return position_; }
    const std::string& temporaryPath() const { return temporary_; }
    const std::string& target() const { return target_; }
    // The reason of the first failed write, naming the target.
    std::string writeError() const;

    // Flushes, closes and renames the temporary file over the target.
    bool commit(std::string& error);
    // Gives up: closes and removes the temporary file.
    void discard();

private:
    bool send(const uint8_t* bytes, size_t size);

    int fd_ = -1;
    std::string target_;
    std::string temporary_;
    std::vector<uint8_t> buffer_;
    uint64_t position_ = 0;
    int errno_ = 0;
};

// A package folder built under a temporary name beside the target and moved
// into place when complete. An existing non-empty target is replaced only
// with `replace`; a target that is, holds or lies inside one of `inputs` is
// refused whatever `replace` says.
class OutputFolder {
public:
    OutputFolder() = default;
    ~OutputFolder();  // removes the temporary folder unless committed
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    bool open(const std::string& target, bool replace, const std::vector<std::string>& inputs, std::string& error);
    // After a failed open: true when the target was acceptable but could not
    // be written (a failure), false when it was refused (bad input).
    bool writeFailed() const { return writeFailed_; }
    const std::string& path() const { return temporary_; }
    bool commit(std::string& error);

private:
    std::string target_;
    std::string temporary_;
    bool replace_ = false;
    bool writeFailed_ = false;
};

// Writes `bytes` to `path` (a file inside an OutputFolder), creating the
// folders it needs.
bool writeFileBytes(const std::string& path, const uint8_t* bytes, size_t size, std::string& error);
bool writeSmallFile(const std::string& path, const std::string& text, std::string& error);

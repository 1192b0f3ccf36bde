#pragma once
// The CRC-32 of a whole game file of any size, read front to back in large
// blocks, so that neither its size nor the address space left to the process
// limits what can be verified. The Win32 edge of the verification.
#include <cstdint>
#include <memory>

enum class FileCrcResult {
    computed,    // `crc` holds the file's CRC-32
    absent,      // no such file (or folder on its path)
    empty,       // the file has no bytes; it counts as missing
    unreadable,  // the file is there but could not be opened or read through
};

class FileCrcReader {
public:
    FileCrcReader();
    FileCrcReader(const FileCrcReader&) = delete;
    FileCrcReader& operator=(const FileCrcReader&) = delete;

    FileCrcResult compute(const char* path, uint32_t& crc);

private:
    // Made at the first file read; when memory is short a small block on the stack serves.
    std::unique_ptr<uint8_t[]> block_;
    bool triedBlock_ = false;
};

// The length of a file, or 0 when it cannot be asked (for the progress bar,
// which must know a file's share before it is read).
uint64_t fileLengthOrZero(const char* path);

// One file's CRC-32 with a reader of its own. True only when computed.
bool fileCrc32(const char* path, uint32_t& crc);

#pragma once
// An input of the apply read by position with the operating system's own
// calls: an old file or a delta too large for one view in a 32-bit process.
// Opened with read sharing only, as a mapped input is, so the file can be
// neither written nor removed while the apply reads it.
#include <cstdint>

#include "patch/delta_apply_streamed.h"

class FileInput : public PositionedInput {
public:
    FileInput() = default;
    FileInput(const FileInput&) = delete;
    FileInput& operator=(const FileInput&) = delete;
    ~FileInput() override { close(); }

    // False when the file is absent or cannot be opened for reading.
    bool open(const char* path);
    void close();
    bool isOpen() const { return handle_ != -1; }
    // True once a read has failed since the file was opened.
    bool readFailed() const { return readFailed_; }

    uint64_t size() const override { return size_; }
    bool readAt(uint64_t offset, uint8_t* bytes, size_t count) override;

private:
    intptr_t handle_ = -1;  // HANDLE; -1 is closed
    uint64_t size_ = 0;
    bool readFailed_ = false;
};

// The size and byte sum of the whole file at `path`, read front to back in
// large blocks (any size, no view). False when it cannot be opened or read.
bool fileByteSum(const char* path, uint64_t& size, int32_t& sum);

#pragma once
// Builds a new file from an old file and a delta, tests its size and byte sum,
// and reports every failure on standard output and in "patch.log".
#include <cstdint>
#include <memory>

#include "package/mapped_file.h"
#include "patch/file_input.h"
#include "patch/patch_action.h"

class DeltaPatcher : public PatchAction {
public:
    bool apply(const char* newPath, const char* deltaPath, const char* oldPath, bool removeOnFailure) override;
    bool applyNamed(const char* newDir, const char* deltaDir, const char* oldDir, const char* name) override;
    void closeInputs() override;

    // The CRC-32 of the file the last apply built, taken from the blocks as
    // they were written, so the new file need not be read again to be
    // checked. False when the last apply built no file.
    bool builtFileCrc(uint32_t& crc) const {
        crc = builtCrc;
        return builtFile;
    }

    // Called after each block of the new file is written, with its size; a
    // false result stops the apply, which then removes the partial file and
    // reports nothing (the caller asked for the stop).
    using WriteObserver = bool (*)(void* context, size_t bytes);
    void observeWrites(WriteObserver observer, void* context) {
        writeObserver = observer;
        observerContext = context;
    }

private:
    friend DeltaPatcher* createDeltaPatcher();

    // Declared old first so that destruction releases the delta first. An
    // input that cannot be mapped whole (2 GiB or more, or no room in the
    // address space) is read by position through its stream instead.
    FileInput oldStream;
    MappedFile oldFile;
    FileInput deltaStream;
    MappedFile deltaFile;
    // Where the new file's runs are gathered before each write call.
    std::unique_ptr<uint8_t[]> writeBuffer;
    bool builtFile = false;
    uint32_t builtCrc = 0;
    WriteObserver writeObserver = nullptr;
    void* observerContext = nullptr;
};

// A new DeltaPatcher, or null when memory is exhausted.
DeltaPatcher* createDeltaPatcher();

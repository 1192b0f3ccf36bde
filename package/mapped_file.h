#pragma once
// Read-only mapping of a file range. A null `view` means the file is missing
// or cannot be read; users read exactly `viewLength` bytes from a non-null view.
#include <windows.h>

#include <cstdint>

// How far opening a mapping got: the step that failed, or all the way.
enum class MapResult { mapped, fileNotOpened, mappingNotCreated, viewNotMapped };

class MappedFile {
public:
    // Asks for everything from the offset to the end of the file.
    static constexpr int32_t kWholeFile = 0x7FFFFFFF;

    MappedFile();
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Releases what was held, then maps [offset, offset + length) clamped to
    // the file. A length of 0 or below opens nothing. What was reached stays
    // held, for close() to release, whatever the result.
    MapResult open(const char* name, int32_t offset, int32_t length);

    // Unmaps the view, closes the file, then the mapping; returns the result
    // of closing the mapping handle, or 0 when there was none.
    int close();

    HANDLE fileHandle;
    HANDLE mappingHandle;
    const void* view;
    int32_t viewLength;

private:
    MapResult mapRange(HANDLE file, int32_t offset, int32_t length);
};

/*
 * Maps a clamped byte range of a file read-only through the Win32 file-mapping calls. open()
 * releases earlier handles and opens the file, then mapRange() clamps the range to the file size
 * and maps only that window. Handles reached before a failure stay held until close() or the
 * destructor releases them.
 */
#include "package/mapped_file.h"

MappedFile::MappedFile() : fileHandle(nullptr), mappingHandle(nullptr), view(nullptr), viewLength(0) {}

MappedFile::~MappedFile() {
    close();
}

MapResult MappedFile::open(const char* name, int32_t offset, int32_t length) {
    close();
    viewLength = 0;
    mappingHandle = nullptr;
    view = nullptr;
    fileHandle = nullptr;
    if (length <= 0) return MapResult::fileNotOpened;
    HANDLE file =
        CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return MapResult::fileNotOpened;
    fileHandle = file;
    return mapRange(fileHandle, offset, length);
}

MapResult MappedFile::mapRange(HANDLE file, int32_t offset, int32_t length) {
    // Sizes are signed 32-bit values; a file of 2 GiB or more (or one whose
    // size cannot be read) would clamp to a wrong range, so it is treated as
    // unreadable: no mapping, no view.
    DWORD sizeHigh = 0;
    DWORD sizeLow = GetFileSize(file, &sizeHigh);
    // Rejects a file of 2 GiB or more, and also an unreadable size, which GetFileSize reports as
    // all ones in the low word.
    if (sizeHigh != 0 || sizeLow > 0x7FFFFFFFu) return MapResult::mappingNotCreated;
    int32_t size = int32_t(sizeLow);

    if (offset < 0)
        offset = 0;
    else if (offset > size)
        offset = size;
    // Example: a 100-byte file with offset 90 and length kWholeFile leaves remaining 10, so the
    // view is 10 bytes long.
    int32_t remaining = size - offset;
    if (length < 0)
        length = 0;
    else if (length > remaining)
        length = remaining;

    mappingHandle = CreateFileMappingA(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (!mappingHandle) return MapResult::mappingNotCreated;
    view = MapViewOfFile(mappingHandle, FILE_MAP_READ, 0, DWORD(offset), SIZE_T(length));
    viewLength = length;
    return view ? MapResult::mapped : MapResult::viewNotMapped;
}

int MappedFile::close() {
    if (view) {
        UnmapViewOfFile(view);
        view = nullptr;
    }
    if (fileHandle) {
        CloseHandle(fileHandle);
        fileHandle = nullptr;
    }
    int result = 0;
    if (mappingHandle) {
        // Only the closing of the mapping handle decides the return value; the view and the file
        // are released before it.
        result = CloseHandle(mappingHandle) ? 1 : 0;
        mappingHandle = nullptr;
    }
    return result;
}

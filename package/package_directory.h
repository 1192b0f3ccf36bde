#pragma once
#include <cstdint>

class EntryIndex;

// Where the package sits inside the mapped image of the program's own file.
// All four pointers point into one read-only view; `imageSize` is that view's
// length, and every read through the record is checked against it.
struct PackageDirectory {
    const uint8_t* typeDirectory = nullptr;    // resource directory of type 10
    const uint8_t* resourceSection = nullptr;  // root of the resource section
    const uint8_t* imageBase = nullptr;        // first byte of the view
    const uint8_t* ntHeaders = nullptr;        // IMAGE_NT_HEADERS
    uint32_t imageSize = 0;
    // Index of the type-10 names, when the owner of the view has built one;
    // lookups by name then skip the scan of the directory.
    const EntryIndex* names = nullptr;
};

#pragma once
#include <cstddef>
#include <cstdint>

#include "package/package_directory.h"

// Lookups in the resource directory of a mapped image. Directory pointers
// point into the view described by `package`; nothing outside it is read.

constexpr int kEntryNameCapacity = 128;  // names have at most 127 characters

// The first identifier entry of `directory` whose Name equals `id`, or null.
const uint8_t* findIdEntry(const uint8_t* directory, uint32_t id, const PackageDirectory& package);

// Text form of an entry's Name field: "%X" for an identifier, the converted
// name string otherwise. Always NUL-terminated within `capacity`; returns the
// name's length in characters (which may exceed capacity - 1 when cut).
int entryNameToText(uint32_t nameField, const PackageDirectory& package, char* buffer, int capacity);

// The first named entry of `directory` whose whole name equals `name`,
// ignoring ASCII case, or null.
const uint8_t* findNamedEntry(const uint8_t* directory, const char* name, const PackageDirectory& package);

// Number of named entries in `directory` that lie wholly inside the image, and
// the file offset of the first entry.
uint32_t namedEntryCount(const uint8_t* directory, const PackageDirectory& package, uint32_t& firstEntryOffset);

// Bytes of the type-10 entry `name`, or null. `size` is written once the
// entry's data record is found, also when its bytes lie outside the image.
const uint8_t* entryData(uint32_t& size, const PackageDirectory& package, const char* name);

// The same for a directory entry already found (findNamedEntry); null entry gives null.
const uint8_t* entryDataOf(uint32_t& size, const PackageDirectory& package, const uint8_t* entry);

// Size of the entry when entryData finds its bytes, else 0.
uint32_t entrySize(const char* name, const PackageDirectory& package);

// First line of a text entry (cut at the first CR, then the first LF), or an
// empty text when the entry is missing. An entry longer than capacity - 1
// bytes is cut to fit before the line is taken.
void readTextEntry(const char* name, char* buffer, size_t capacity, const PackageDirectory& package);

#pragma once
// What a delta entry of the package says of the file it rebuilds, read from
// its header before it is applied.
#include <cstdint>

struct PackageDirectory;

// The bytes one delta entry rebuilds (the new file's size; 0 for a removal
// or an entry that is not a delta).
uint64_t deltaEntryBytes(const PackageDirectory& package, const char* name);

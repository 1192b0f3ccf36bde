#pragma once
#include <cstdint>

#include "package/package_directory.h"

// A NUL-terminated heap copy of the entry's bytes (new[]; the caller owns
// it), or null when the entry is missing, empty or memory runs out.
// `length` gets the entry's size when given.
char* copyEntryText(const char* name, const PackageDirectory& package, uint32_t* length = nullptr);

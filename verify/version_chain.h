#pragma once
// The versions a patch run passes through, from the installed one to the
// package's: a run cut short leaves each file at one of them, and the run
// that finishes it must know which. Portable: entries are read from the
// package, never from disk.
#include <cstdint>

#include "verify/checksum_list.h"

struct PatchContext;

// What the checksum lists of the versions after `afterMinor` say of the file
// `name` (relative to the game folder) whose CRC is `crc`. Those versions are
// the installed major number's minor numbers above `afterMinor` and below the
// package's minor number, then the package version. accepts: one list accepts it;
// rejects: some list names it and none accepts it; notNamed: no list names it.
ListVerdict laterVersionsVerdict(const PatchContext& context, int afterMinor, const char* name, uint32_t crc);

// True when a version step of the run from `fromMinor` on removes `name`: the
// package holds a removal (kind 2) delta for it under that step.
bool chainRemovesFile(const PatchContext& context, int fromMinor, const char* name);

// The first file named by the checksum list of the installed version or of a
// later one whose path (installDir + name) has `limit` characters or more,
// written into `path`. False when every such path is shorter. A line too long
// for the list reader counts as a path too long.
bool findListedPathTooLong(const PatchContext& context, size_t limit, char* path, size_t capacity);

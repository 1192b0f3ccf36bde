#pragma once
// The pass callbacks that turn package entries into game files. Each has the
// enumeration's callback form, takes only the entries under the context's
// `prefix`, reports through the context's flags, and returns 0 to stop.
#include <cstdint>

struct PatchContext;

// Space pass: every delta entry of a version step against the free space of
// its target's drive (delta + twice the target + 10 MiB).
int checkEntrySpace(void* module, intptr_t type, const char* name, PatchContext* context);

// Delta pass: builds each target of a version step anew from its delta and
// puts it in the target's place.
int applyDeltaEntry(void* module, intptr_t type, const char* name, PatchContext* context);

// Copy pass: writes each whole file of a group into the game folder and
// verifies it against the package version's checksum list. Once the player
// has ignored a failure, the game executable is not written.
int copyWholeEntry(void* module, intptr_t type, const char* name, PatchContext* context);

// Path pass, run before anything changes: for every entry under the prefix (a
// version step's deltas or a whole-file group), checks that each path its pass
// will use (target, ".tmp", ".UPD", a folder to create) fits the platform.
// The first that does not is left in `failedName`, with `failed` set.
int checkEntryPaths(void* module, intptr_t type, const char* name, PatchContext* context);

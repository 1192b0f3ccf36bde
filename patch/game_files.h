#pragma once
// File operations of the install passes on the game folder: the platform
// edge for writing entries, replacing files and asking for free space.
#include <cstdint>

struct PackageDirectory;

// Clears the read-only attribute, if the file has it.
void makeWritable(const char* path);

// Creates every folder that `path` names before its last backslash.
// Failures (an existing folder, a drive name) are ignored.
void makePathDirectories(const char* path);

// Writes the entry's bytes to `path` (folders made, any old file removed
// first) in pieces of at most 1 MiB straight from the package. A short write
// shows the "Error in write" box. True when the file holds every byte.
bool writeEntryToFile(const char* entryName, const char* path, const PackageDirectory& package);

// Writes the entry beside `target` and moves it into place only once it is
// complete, so a failed write never costs the file that was there. The
// result carries the entry's letter case.
bool installEntryFile(const char* entryName, const char* target, const PackageDirectory& package);

// Clears the read-only attribute and deletes; true when no file is left.
bool removeGameFile(const char* path);

// Puts `from` in the place of `to` in one step. False leaves `from` as it was.
bool replaceGameFile(const char* from, const char* to);

// The name of the file at `path` as the folder spells it. False when absent.
bool findDiskName(const char* path, char* name, uint32_t capacity);

// The size of the file at `path`; false when it cannot be opened.
bool gameFileSize(const char* path, uint64_t& size);

// True when the drive holding `path` has at least `needed` bytes free for
// this user, or when the question cannot be answered.
bool hasFreeSpace(const char* path, uint64_t needed);

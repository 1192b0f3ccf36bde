#pragma once
// File operations of the install passes on the game folder: the platform
// edge for writing entries, replacing files and asking for free space.
#include <cstdint>

#include "patch/entry_paths.h"

struct PackageDirectory;

enum class EntryWriteOutcome { written, failed, entryNotFound, shortWrite };

// How writing a package entry out to a file ended. The two failures the
// player is shown a box for carry what the box says; the caller shows it.
struct EntryWriteResult {
    EntryWriteOutcome outcome = EntryWriteOutcome::failed;
    uint32_t error = 0;                // entryNotFound: the system's last error; shortWrite: errno
    char path[kInstallPathSize] = {};  // shortWrite: the file that was being written

    bool written() const { return outcome == EntryWriteOutcome::written; }
};

// Clears the read-only attribute, if the file has it.
void makeWritable(const char* path);

// Creates every folder that `path` names before its last backslash.
// Failures (an existing folder, a drive name) are ignored.
void makePathDirectories(const char* path);

// Writes the entry's bytes to `path`, one of the patcher's own scratch names
// (folders made, a leftover removed first, the file created anew so that
// nothing is ever written through a link), in pieces of at most 1 MiB
// straight from the package; a short write stops it. Written when the file
// holds every byte.
EntryWriteResult writeEntryToFile(const char* entryName, const char* path, const PackageDirectory& package);

// Writes the entry to `target` + ".tmp", makes it durable and moves it into
// place in one step, so a failed write or a power cut never costs the file
// that was there. A file that exists keeps the name the folder gives it; a
// new one takes the entry's letter case. Written once the file is in place.
EntryWriteResult installEntryFile(const char* entryName, const char* target, const PackageDirectory& package);

// Deletes one of the patcher's own scratch files (a temporary file, a delta
// copy), read-only or not; true when no file is left.
bool removeOwnFile(const char* path);

// Removes a game file, which may be a link: the link itself goes, never what
// it points to. `scratch` (a free name in the same folder) first takes the
// file's place as an empty file of the patcher's own. True when nothing is
// left at `path`.
bool removeGameFile(const char* path, const char* scratch);

// Puts `from` in the place of `to` in one step; a link at `to` is replaced,
// not written through. False leaves `from` as it was.
bool replaceGameFile(const char* from, const char* to);

// Writes the file's data through to the disk (FlushFileBuffers), so that a
// power cut after it is moved into place cannot leave the name with lost
// data. False when the file cannot be opened or flushed.
bool flushGameFile(const char* path);

// The name of the file at `path` as the folder spells it. False when absent.
bool findDiskName(const char* path, char* name, uint32_t capacity);

// The size of the file at `path`; false when it cannot be opened.
bool gameFileSize(const char* path, uint64_t& size);

// True when the drive holding `path` has at least `needed` bytes free for
// this user, or when the question cannot be answered.
bool hasFreeSpace(const char* path, uint64_t needed);

// True when the platform can use `path` for a file, and, when its folder does
// not exist yet, can create that folder.
bool gamePathFits(const char* path);

#pragma once
#include <cstddef>

#include "app/version_number.h"

class ChecksumLists;
class GameFolderListing;
class ProgressWindow;
struct PackageDirectory;

constexpr size_t kContextTextSize = 512;

// The record of one run, shared by the driver, every pass callback and the
// verification pass. Callbacks borrow it for one call and keep nothing.
struct PatchContext {
    int installedMajor;
    int installedMinor;
    int targetMajor;
    int targetMinor;
    char prefix[kContextTextSize];      // entries of the current pass begin with it
    char installDir[kContextTextSize];  // game folder, ends in a backslash
    char failedName[kContextTextSize];  // set with `failed`; unset until then
    ProgressWindow* progress;           // may be null
    PackageDirectory* package;
    // The checksum lists as read once for the run, owned by the driver; null
    // reads a list anew for each verification.
    ChecksumLists* checksumLists;
    // What the run has learned of the game folder's folders, owned by the
    // driver; null asks the file system about each file.
    GameFolderListing* gameFolders;
    bool entryFound;
    bool failed;
    bool diskFull;
};

// Fills the record in the order the driver needs: versions, flags cleared,
// progress, package, installDir, then prefix = installedText + "\".
// `failedName` is left as it was.
void setUpPatchContext(PatchContext& context, VersionNumber installed, VersionNumber target,
                       ProgressWindow* progress, PackageDirectory* package, const char* installDir,
                       const char* installedText);

// The three text forms of a major/minor pair, cut to `capacity`:
// "1.05", "1.05-" (a version step's delta prefix) and "crc\1.05\crc.crc".
void formatVersion(char* buffer, size_t capacity, int major, int minor);
void formatStepPrefix(char* buffer, size_t capacity, int major, int minor);
void formatChecksumListName(char* buffer, size_t capacity, int major, int minor);

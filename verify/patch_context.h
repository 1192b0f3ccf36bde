#pragma once
// The record of one patch run, below the driver that fills it: the pass
// callbacks and the verification pass read it, and nothing here knows the
// driver. Portable.
#include <cstddef>
#include <cstdint>

#include "verify/version_number.h"

class ChecksumLists;
class GameFolderListing;
class ProgressWindow;
struct PackageDirectory;

constexpr size_t kContextTextSize = 512;
constexpr size_t kInstalledTextSize = 256;  // as start-up reads the game's version text

// The record of one run, shared by the driver, every pass callback and the
// verification pass. Callbacks borrow it for one call and keep nothing.
struct PatchContext {
    VersionNumber installed;                 // the game's version as the run found it
    VersionNumber target;                    // the package's version
    char installedText[kInstalledTextSize];  // the game's version text, as its executable spells it
    char prefix[kContextTextSize];           // entries of the current pass begin with it
    char installDir[kContextTextSize];       // game folder, ends in a backslash
    char failedName[kContextTextSize];       // set with `failed`; unset until then
    ProgressWindow* progress;                // may be null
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
    bool ignored;  // the player answered Ignore at a prompt of this run

    int32_t installedMajor() const { return versionMajor(installed); }
    int32_t installedMinor() const { return versionMinor(installed); }
    int32_t targetMajor() const { return versionMajor(target); }
    int32_t targetMinor() const { return versionMinor(target); }
};

// Fills the record in the order the driver needs: versions, flags cleared,
// progress, package, installDir, then the prefix of the installed version's
// folder (installedText + "\"). `failedName` is left as it was.
void setUpPatchContext(PatchContext& context, VersionNumber installed, VersionNumber target, ProgressWindow* progress,
                       PackageDirectory* package, const char* installDir, const char* installedText);

// The groups of package entries a pass takes, each named by the prefix its
// entry names begin with.
enum class EntryGroup {
    versionStep,       // the deltas of one version step: "<major>.<minor>-" of the step's start
    installedVersion,  // whole files for the installed version: "<installedText>\"
    allVersions,       // whole files of every patch: "All\"
    addOn,             // whole files of every run: "Add\"
};

// Sets `prefix` for a pass over `group`; `step` is the version a version
// step starts from, and is not read for the other groups.
void setPassPrefix(PatchContext& context, EntryGroup group, VersionNumber step = 0);

// One pass's callback: (module handle, type, entry name, context) -> non-zero
// to go on, 0 to stop. The order and meaning of the arguments are those of
// the platform's resource-name callbacks, so a name pointer value of 0xFFFF
// or less would stand for a numeric id; enumerateEntries never passes one.
// `name` is valid only for the call.
using EntryCallback = int (*)(void* module, intptr_t type, const char* name, PatchContext* context);

// One pass: hands every named entry of context->package's type-10 directory,
// in directory order, to `callback` (see forEachNamedEntry). Returns true
// when every entry was visited, false when a callback returned 0.
bool enumerateEntries(void* module, intptr_t type, EntryCallback callback, PatchContext* context);

// The three text forms of a major/minor pair, cut to `capacity`:
// "1.05", "1.05-" (a version step's delta prefix) and "crc\1.05\crc.crc".
void formatVersion(char* buffer, size_t capacity, int major, int minor);
void formatStepPrefix(char* buffer, size_t capacity, int major, int minor);
void formatChecksumListName(char* buffer, size_t capacity, int major, int minor);

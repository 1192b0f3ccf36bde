/*
 * Fills the per-run PatchContext from two version numbers and the run's borrowed pointers. Also
 * formats a major/minor pair into the version, step-prefix and checksum-list texts that the passes
 * use to find entries.
 */
#include "app/patch_context.h"

#include "verify/checksum_list.h"

#include <cstdio>

namespace {

// snprintf that copies at most capacity - 1 characters and always terminates.
void copyText(char* buffer, size_t capacity, const char* text) {
    if (capacity == 0) return;
    std::snprintf(buffer, capacity, "%s", text);
}

}  // namespace

void setUpPatchContext(PatchContext& context, VersionNumber installed, VersionNumber target,
                       ProgressWindow* progress, PackageDirectory* package, const char* installDir,
                       const char* installedText) {
    context.installedMajor = versionMajor(installed);
    context.installedMinor = versionMinor(installed);
    context.targetMajor = versionMajor(target);
    context.targetMinor = versionMinor(target);
    context.entryFound = false;
    context.failed = false;
    context.diskFull = false;
    context.ignored = false;
    context.progress = progress;
    context.package = package;
    context.checksumLists = nullptr;
    context.gameFolders = nullptr;
    copyText(context.installDir, sizeof context.installDir, installDir);
    // The first pass matches entries under the installed version's folder, so the prefix starts as
    // the installed text plus a backslash; snprintf cuts a text that is too long.
    std::snprintf(context.prefix, sizeof context.prefix, "%s\\", installedText);
}

void formatVersion(char* buffer, size_t capacity, int major, int minor) {
    // The minor is padded to two digits: major 1, minor 5 gives "1.05", while minor 123 gives
    // "1.123". A zero capacity writes nothing.
    if (capacity) std::snprintf(buffer, capacity, "%d.%02d", major, minor);
}

void formatStepPrefix(char* buffer, size_t capacity, int major, int minor) {
    if (capacity) std::snprintf(buffer, capacity, "%d.%02d-", major, minor);
}

void formatChecksumListName(char* buffer, size_t capacity, int major, int minor) {
    checksumListName(buffer, capacity, major, minor);  // one spelling of the name, shared with orvpack
}

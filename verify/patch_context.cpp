/*
 * Fills the run record, sets each pass's entry-name prefix and formats the version texts.
 * enumerateEntries hands the package's named entries to a callback shaped like the platform's
 * resource-name callbacks.
 */
#include "verify/patch_context.h"

#include "package/entry_enumeration.h"
#include "verify/checksum_list.h"

#include <cstdio>

namespace {

// snprintf that copies at most capacity - 1 characters and always terminates.
void copyText(char* buffer, size_t capacity, const char* text) {
    // With no room there is nothing to terminate, so the buffer is left untouched.
    if (capacity == 0) return;
    // Passing text through %s copies any % in it as it is, instead of reading it as a format.
    std::snprintf(buffer, capacity, "%s", text);
}

}  // namespace

void setUpPatchContext(PatchContext& context, VersionNumber installed, VersionNumber target, ProgressWindow* progress,
                       PackageDirectory* package, const char* installDir, const char* installedText) {
    context.installed = installed;
    context.target = target;
    context.entryFound = false;
    context.failed = false;
    context.diskFull = false;
    context.ignored = false;
    context.progress = progress;
    context.package = package;
    context.checksumLists = nullptr;
    context.gameFolders = nullptr;
    copyText(context.installDir, sizeof context.installDir, installDir);
    // installedText has to be in place before setPassPrefix reads it just below.
    copyText(context.installedText, sizeof context.installedText, installedText);
    setPassPrefix(context, EntryGroup::installedVersion);
}

// A group outside the four cases leaves prefix as it was.
void setPassPrefix(PatchContext& context, EntryGroup group, VersionNumber step) {
    switch (group) {
        case EntryGroup::versionStep:
            formatStepPrefix(context.prefix, sizeof context.prefix, versionMajor(step), versionMinor(step));
            return;
        case EntryGroup::installedVersion:
            // installedText holds at most 255 characters, so with the backslash it always fits the
            // 512-byte prefix.
            std::snprintf(context.prefix, sizeof context.prefix, "%s\\", context.installedText);
            return;
        case EntryGroup::allVersions:
            copyText(context.prefix, sizeof context.prefix, "All\\");
            return;
        case EntryGroup::addOn:
            copyText(context.prefix, sizeof context.prefix, "Add\\");
            return;
    }
}

bool enumerateEntries(void* module, intptr_t type, EntryCallback callback, PatchContext* context) {
    // The callback's int becomes a bool: any non-zero value goes on, and 0 stops the walk.
    return forEachNamedEntry(*context->package,
                             [&](const char* name) { return callback(module, type, name, context) != 0; });
}

void formatVersion(char* buffer, size_t capacity, int major, int minor) {
    // For 1 and 5, %02d gives 1.05; a minor of 100 or more keeps all its digits.
    if (capacity) std::snprintf(buffer, capacity, "%d.%02d", major, minor);
}

void formatStepPrefix(char* buffer, size_t capacity, int major, int minor) {
    if (capacity) std::snprintf(buffer, capacity, "%d.%02d-", major, minor);
}

void formatChecksumListName(char* buffer, size_t capacity, int major, int minor) {
    checksumListName(buffer, capacity, major, minor);  // one spelling of the name, shared with orvpack
}

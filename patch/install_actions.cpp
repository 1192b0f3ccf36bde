#include "patch/install_actions.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/patch_context.h"
#include "app/run_plan.h"
#include "package/ascii_case.h"
#include "package/resource_directory.h"
#include "patch/delta_format.h"
#include "patch/delta_patcher.h"
#include "patch/entry_paths.h"
#include "patch/file_input.h"
#include "patch/game_files.h"
#include "patch/game_folder_listing.h"
#include "patch/unchanged_delta.h"
#include "ui/optional_progress.h"
#include "ui/progress_window.h"
#include "ui/prompts.h"
#include "ui/string_ids.h"
#include "verify/checksum_index.h"
#include "verify/verify_files.h"

namespace {

constexpr uint64_t kSpaceMargin = 0xA00000;  // 10 MiB

// The entry filter of every pass: numbered entries are passed over, any named
// one counts as found, and only names under the prefix are taken.
bool takesEntry(const char* name, PatchContext* context) {
    if (isNumericEntryName(name)) return false;
    context->entryFound = true;
    return startsWithIgnoringAsciiCase(name, context->prefix);
}

// The entry's text after its version step, or null when the entry is not
// one of the step's deltas.
const char* stepEntryRest(const char* name, PatchContext* context) {
    if (!takesEntry(name, context)) return nullptr;
    return afterVersionStep(name, std::strlen(context->prefix));
}

int failPass(PatchContext* context, const char* failedName) {
    context->failed = true;
    std::snprintf(context->failedName, sizeof context->failedName, "%s", failedName);
    return 0;
}

HINSTANCE promptModule(const PatchContext* context) {
    return context->progress ? context->progress->instance : GetModuleHandleA(nullptr);
}

bool isRemovalDelta(const char* name, const PatchContext* context) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, *context->package, name);
    return bytes && size >= 1 && bytes[0] == DeltaKindRemove;
}

// Removes a file of the run's own (a temporary or a delta copy), unless the
// run knows there is none: each look-up for nothing costs a folder scan.
void removeOwnFile(const PatchContext* context, const char* path) {
    if (context->gameFolders && context->gameFolders->knownAbsent(path)) return;
    if (removeGameFile(path) && context->gameFolders) context->gameFolders->noteRemoved(path);
}

// True when the target is as the verification of this run found it, and the
// CRC it computed then is one the package version's list accepts: its bytes
// are the new version's without being read again. Its size must be `size`.
bool verifiedAsNewVersion(const DeltaPaths& paths, int32_t size, const PatchContext* context) {
    if (!context->gameFolders || !context->checksumLists) return false;
    char diskName[MAX_PATH];
    uint64_t onDisk = 0;
    if (!context->gameFolders->find(paths.target, diskName, sizeof diskName, onDisk) || onDisk != uint64_t(size))
        return false;
    const PackageDirectory& package = *context->package;
    const ChecksumIndex* installed =
        context->checksumLists->find(package, context->installedMajor, context->installedMinor);
    const ChecksumIndex* next = context->checksumLists->find(package, context->targetMajor, context->targetMinor);
    uint32_t crc;
    return installed && next && installed->fileCrc(paths.shownName(), crc) && next->accepts(paths.shownName(), crc);
}

// An unchanged-file delta over a target of the right size and byte sum would
// rebuild the same bytes: the target stays where it is, made writable as a
// rebuilt file would be, and nothing is written.
bool keepUnchangedTarget(const char* name, const DeltaPaths& paths, const PatchContext* context) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, *context->package, name);
    int32_t fileSize, checksum;
    if (!bytes || !readUnchangedFileDelta(ByteRange{bytes, size}, fileSize, checksum)) return false;
    if (!verifiedAsNewVersion(paths, fileSize, context)) {
        uint64_t length = 0;
        int32_t sum = 0;
        if (!fileByteSum(paths.target, length, sum) || length != uint64_t(fileSize) || sum != checksum) return false;
    }
    makeWritable(paths.target);
    removeOwnFile(context, paths.temp);
    removeOwnFile(context, paths.deltaCopy);
    return true;
}

// One attempt at building temp from the delta copy and the target. The
// patcher is gone, and with it the target's mapping, when this returns. The
// window stays alive while a long file is built, and a cancel stops it.
bool buildNewFile(const DeltaPaths& paths, ProgressWindow* progress) {
    std::unique_ptr<DeltaPatcher> patcher(createDeltaPatcher());
    if (!patcher) return false;
    patcher->observeWrites(
        [](void* window, size_t bytes) { return continueWork(static_cast<ProgressWindow*>(window), bytes); },
        progress);
    return patcher->apply(paths.temp, paths.deltaCopy, paths.target, true);
}

// A cancelled run leaves the target as it is and nothing of its own beside it.
int stopForCancel(const DeltaPaths& paths) {
    removeGameFile(paths.temp);
    removeGameFile(paths.deltaCopy);
    return 0;
}

}  // namespace

namespace {

// The target's size from its folder's listing, else from the file itself.
bool targetSizeOf(const PatchContext* context, const char* path, uint64_t& size) {
    GameFolderListing* folders = context->gameFolders;
    char diskName[MAX_PATH];
    if (folders && folders->find(path, diskName, sizeof diskName, size)) return true;
    if (folders && folders->knownAbsent(path)) return false;
    return gameFileSize(path, size);
}

// The space rule against the free space of the target's volume, asked once per folder.
bool roomFor(const PatchContext* context, const char* path, uint64_t needed) {
    uint64_t available = 0;
    if (!context->gameFolders) return hasFreeSpace(path, needed);
    // A failed query never blocks a patch.
    return !context->gameFolders->freeSpace(path, available) || available >= needed;
}

// The name the folder gives the target, from its listing when it has one.
bool diskNameOf(const PatchContext* context, const char* path, char* name, uint32_t capacity) {
    uint64_t size;
    if (context->gameFolders && context->gameFolders->find(path, name, capacity, size)) return true;
    return findDiskName(path, name, capacity);
}

}  // namespace

int checkEntrySpace(void*, intptr_t, const char* name, PatchContext* context) {
    const char* rest = stepEntryRest(name, context);
    if (!rest) return 1;
    if (isRemovalDelta(name, context)) return 1;  // a removal needs no room
    DeltaPaths paths;
    uint64_t targetSize;
    if (!buildDeltaPaths(context->installDir, rest, paths) || !targetSizeOf(context, paths.target, targetSize))
        return 0;
    uint64_t needed = uint64_t(entrySize(name, *context->package)) + 2 * targetSize + kSpaceMargin;
    if (roomFor(context, paths.target, needed)) return 1;
    context->diskFull = true;
    return 0;
}

int applyDeltaEntry(void*, intptr_t, const char* name, PatchContext* context) {
    const char* rest = stepEntryRest(name, context);
    if (!rest) return 1;
    WorkItem item(context->progress, deltaEntryBytes(*context->package, name));
    DeltaPaths paths;
    if (!buildDeltaPaths(context->installDir, rest, paths)) return failPass(context, name);
    setStatusText(context->progress, "%s", paths.shownName());
    keepAlive(context->progress);
    if (runCancelled(context->progress)) return 0;

    if (isRemovalDelta(name, context)) {
        if (context->gameFolders) context->gameFolders->noteRemoved(paths.target);
        if (removeGameFile(paths.target)) return 1;
        return failPass(context, paths.shownName());
    }
    if (keepUnchangedTarget(name, paths, context)) return 1;

    if (context->gameFolders) context->gameFolders->noteWritten(paths.deltaCopy);
    if (!writeEntryToFile(name, paths.deltaCopy, *context->package)) {
        removeGameFile(paths.deltaCopy);
        return failPass(context, paths.target);
    }
    char diskName[MAX_PATH];
    if (!diskNameOf(context, paths.target, diskName, sizeof diskName) ||
        !replaceLastComponent(paths.target, sizeof paths.target, diskName)) {
        removeGameFile(paths.deltaCopy);
        return failPass(context, paths.target);
    }
    removeOwnFile(context, paths.temp);  // a leftover of an interrupted run is never trusted
    if (context->gameFolders) context->gameFolders->noteWritten(paths.temp);

    for (;;) {
        bool built = buildNewFile(paths, context->progress);
        if (runCancelled(context->progress)) return stopForCancel(paths);
        if (built) break;
        if (matchesPackageVersion(*context, paths.shownName())) {
            // Already patched by an earlier run that was cut short.
            removeGameFile(paths.temp);
            removeGameFile(paths.deltaCopy);
            return 1;
        }
        int answer = askAbortRetryIgnore(promptModule(context), promptOwner(context->progress), true,
                                         kStrFileDamaged, paths.shownName(), 0u, 1u);
        if (runCancelled(context->progress)) return stopForCancel(paths);
        if (answer == kAnswerRetry) continue;
        removeGameFile(paths.temp);
        removeGameFile(paths.deltaCopy);
        if (answer == kAnswerIgnore) return 1;
        return failPass(context, paths.shownName());
    }

    bool replaced = replaceGameFile(paths.temp, paths.target);
    if (replaced && context->gameFolders) {
        context->gameFolders->noteRemoved(paths.temp);
        context->gameFolders->noteWritten(paths.target);
    }
    removeOwnFile(context, paths.deltaCopy);
    if (replaced) return 1;
    // The game keeps its old file; the new one waits under its temporary name.
    return failPass(context, paths.temp + paths.installDirLength);
}

int copyWholeEntry(void*, intptr_t, const char* name, PatchContext* context) {
    if (!takesEntry(name, context)) return 1;
    WorkItem item(context->progress, entrySize(name, *context->package));
    const char* rest = name + std::strlen(context->prefix);
    char target[kInstallPathSize];
    int n = std::snprintf(target, sizeof target, "%s%s", context->installDir, rest);
    if (!isSafeRelativePath(rest) || n < 0 || size_t(n) >= sizeof target) return failPass(context, name);
    setStatusText(context->progress, "%s", rest);
    if (runCancelled(context->progress)) return 0;

    for (;;) {
        if (!installEntryFile(name, target, *context->package)) {
            int answer = askAbortRetryIgnore(promptModule(context), promptOwner(context->progress), true,
                                             kStrEntryError, name);
            if (runCancelled(context->progress)) return 0;
            if (answer == kAnswerRetry) continue;
            if (answer == kAnswerIgnore) return 1;
            return failPass(context, rest);
        }
        switch (verifyFiles(context, rest, false, true)) {
            case VerifyRetry: continue;
            case VerifyPassed: return 1;
            case VerifyCancelled: return 0;
            default: return failPass(context, rest);
        }
    }
}

#include "patch/install_actions.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "package/ascii_case.h"
#include "package/delta_format.h"
#include "package/resource_directory.h"
#include "patch/delta_entry.h"
#include "patch/delta_patcher.h"
#include "patch/entry_paths.h"
#include "patch/file_input.h"
#include "patch/game_files.h"
#include "patch/game_folder_listing.h"
#include "patch/patch_log.h"
#include "patch/unchanged_delta.h"
#include "ui/message_box.h"
#include "ui/optional_progress.h"
#include "ui/progress_window.h"
#include "ui/prompts.h"
#include "ui/string_ids.h"
#include "verify/checksum_index.h"
#include "verify/file_crc.h"
#include "verify/patch_context.h"
#include "verify/verify_files.h"
#include "verify/version_chain.h"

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
bool removeRunFile(const PatchContext* context, const char* path) {
    if (context->gameFolders && context->gameFolders->knownAbsent(path)) return true;
    bool removed = removeOwnFile(path);
    if (removed && context->gameFolders) context->gameFolders->noteRemoved(path);
    return removed;
}

// A delta that builds its file from nothing: a file new at this step.
bool buildsFromNothing(const char* name, const PatchContext* context) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, *context->package, name);
    size_t pos = 1 + kDeltaFieldSize;
    return bytes && size >= kDeltaHeaderSize &&
           (bytes[0] == DeltaKindBuild || readDeltaField(ByteRange{bytes, size}, pos) == 0);
}

// The CRC-32 of a file that exists; an empty file's is 0.
bool existingFileCrc32(const char* path, uint32_t& crc) {
    uint64_t size;
    if (!gameFileSize(path, size)) return false;
    if (size == 0) {
        crc = 0;
        return true;
    }
    return fileCrc32(path, crc);
}

// The CRC the verification of this run computed for a target the run has not
// written since: its bytes need not be read a second time.
bool verifiedCrc(const DeltaPaths& paths, const PatchContext* context, uint32_t& crc) {
    if (!context->gameFolders || !context->checksumLists) return false;
    char diskName[MAX_PATH];
    uint64_t onDisk = 0;
    if (!context->gameFolders->find(paths.target, diskName, sizeof diskName, onDisk)) return false;
    const ChecksumIndex* installed =
        context->checksumLists->find(*context->package, context->installedMajor(), context->installedMinor());
    return installed && installed->fileCrc(paths.shownName(), crc);
}

// What the lists of the versions after the step's own say of the target on disk.
ListVerdict laterVersionsSay(const DeltaPaths& paths, int stepMinor, const PatchContext* context) {
    uint32_t crc;
    if (!verifiedCrc(paths, context, crc) && !existingFileCrc32(paths.target, crc)) return ListVerdict::notNamed;
    return laterVersionsVerdict(*context, stepMinor, paths.shownName(), crc);
}

// An unchanged-file delta over a target of the right size and byte sum would
// rebuild the same bytes: the target stays where it is, untouched.
bool isUnchangedTarget(const char* name, const DeltaPaths& paths, const PatchContext* context) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, *context->package, name);
    int32_t fileSize, checksum;
    if (!bytes || !readUnchangedFileDelta(ByteRange{bytes, size}, fileSize, checksum)) return false;
    uint64_t length = 0;
    int32_t sum = 0;
    return fileByteSum(paths.target, length, sum) && length == uint64_t(fileSize) && sum == checksum;
}

// One attempt at building temp from the delta copy and the target, then
// checking it against the lists of the versions it may belong to. The
// patcher is gone, and with it the target's mapping, when this returns. The
// window stays alive while a long file is built, and a cancel stops it.
bool buildNewFile(const DeltaPaths& paths, int stepMinor, const PatchContext* context) {
    uint32_t crc = 0;
    {
        std::unique_ptr<DeltaPatcher> patcher(createDeltaPatcher());
        if (!patcher) return false;
        patcher->observeWrites(
            [](void* window, size_t bytes) { return continueWork(static_cast<ProgressWindow*>(window), bytes); },
            context->progress);
        if (!patcher->apply(paths.temp, paths.deltaCopy, paths.target, true)) return false;
        if (!patcher->builtFileCrc(crc)) return false;
    }
    if (laterVersionsVerdict(*context, stepMinor, paths.shownName(), crc) != ListVerdict::rejects) return true;
    std::printf("Incompatible patch version.\n");
    writePatchLog("File %s: bad CRC: %08x\n", paths.temp, crc);
    removeOwnFile(paths.temp);
    return false;
}

// A failed write of an entry that has a box of its own shows it, before the
// player is asked what to do about the file.
bool wroteEntry(const EntryWriteResult& result) {
    if (result.outcome == EntryWriteOutcome::entryNotFound) showSystemError(result.error);
    if (result.outcome == EntryWriteOutcome::shortWrite) showWriteError(int(result.error), result.path);
    return result.written();
}

// A cancelled run leaves the target as it is and nothing of its own beside it.
int stopForCancel(const DeltaPaths& paths) {
    removeOwnFile(paths.temp);
    removeOwnFile(paths.deltaCopy);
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
    if (context->gameFolders && context->gameFolders->knownAbsent(path)) return false;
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
    int stepMinor;
    if (!buildDeltaPaths(context->installDir, rest, paths) || !readStepMinor(context->prefix, stepMinor))
        return failPass(context, name);
    setStatusText(context->progress, "%s", paths.shownName());
    keepAlive(context->progress);
    if (runCancelled(context->progress)) return 0;

    if (isRemovalDelta(name, context)) {
        if (context->gameFolders) context->gameFolders->noteRemoved(paths.target);
        if (removeGameFile(paths.target, paths.temp)) return 1;
        return failPass(context, paths.shownName());
    }
    char diskName[MAX_PATH];
    if (diskNameOf(context, paths.target, diskName, sizeof diskName)) {
        if (!replaceLastComponent(paths.target, sizeof paths.target, diskName)) return failPass(context, paths.target);
    } else if (chainRemovesFile(*context, stepMinor, paths.shownName())) {
        return 1;  // removed by a later step of a run that was cut short
    } else if (!buildsFromNothing(name, context)) {
        return failPass(context, paths.target);
    }  // else a new file, under the entry's name

    // A file is patched once: one that is already at a later version (a run
    // cut short got that far) is passed over before anything is written.
    ListVerdict later = laterVersionsSay(paths, stepMinor, context);
    if (later == ListVerdict::accepts || (later == ListVerdict::notNamed && isUnchangedTarget(name, paths, context))) {
        removeRunFile(context, paths.temp);
        removeRunFile(context, paths.deltaCopy);
        return 1;
    }

    if (context->gameFolders) context->gameFolders->noteWritten(paths.deltaCopy);
    if (!wroteEntry(writeEntryToFile(name, paths.deltaCopy, *context->package))) {
        removeOwnFile(paths.deltaCopy);
        return failPass(context, paths.target);
    }
    // A leftover of an interrupted run is never trusted; one that cannot be
    // removed (another program holds it) fails the attempt, and the player
    // may retry once it is let go.
    bool leftoverGone = removeRunFile(context, paths.temp);
    if (context->gameFolders) context->gameFolders->noteWritten(paths.temp);
    for (;;) {
        bool built = leftoverGone && buildNewFile(paths, stepMinor, context);
        if (runCancelled(context->progress)) return stopForCancel(paths);
        if (built) break;
        PromptAnswer answer = askAbortRetryIgnore(promptModule(context), promptOwner(context->progress), true,
                                                  kStrFileDamaged, paths.shownName(), 0u, 1u);
        if (runCancelled(context->progress)) return stopForCancel(paths);
        if (answer == kAnswerRetry) {
            leftoverGone = removeOwnFile(paths.temp);
            continue;
        }
        removeOwnFile(paths.temp);
        removeOwnFile(paths.deltaCopy);
        if (answer == kAnswerIgnore) {
            context->ignored = true;
            return 1;
        }
        return failPass(context, paths.shownName());
    }

    bool replaced = flushGameFile(paths.temp) && replaceGameFile(paths.temp, paths.target);
    if (replaced && context->gameFolders) {
        context->gameFolders->noteRemoved(paths.temp);
        context->gameFolders->noteWritten(paths.target);
    }
    removeRunFile(context, paths.deltaCopy);
    if (replaced) return 1;
    // The game keeps its old file; the new one waits under its temporary name.
    return failPass(context, paths.temp + paths.installDirLength);
}

int checkEntryPaths(void*, intptr_t, const char* name, PatchContext* context) {
    if (isNumericEntryName(name) || !startsWithIgnoringAsciiCase(name, context->prefix)) return 1;
    size_t prefixLength = std::strlen(context->prefix);
    int stepMinor;
    const char* paths[3] = {};
    DeltaPaths delta;
    char target[kInstallPathSize], temp[kInstallPathSize];
    if (readStepMinor(context->prefix, stepMinor)) {
        const char* rest = afterVersionStep(name, prefixLength);
        // An entry whose paths cannot even be built is the delta pass's to report.
        if (!rest || !buildDeltaPaths(context->installDir, rest, delta)) return 1;
        paths[0] = delta.target;
        paths[1] = delta.temp;
        paths[2] = delta.deltaCopy;
    } else {
        const char* rest = name + prefixLength;
        int n = std::snprintf(target, sizeof target, "%s%s", context->installDir, rest);
        int m = std::snprintf(temp, sizeof temp, "%s%s.tmp", context->installDir, rest);
        if (!isSafeRelativePath(rest) || n < 0 || size_t(n) >= sizeof target || m < 0 || size_t(m) >= sizeof temp)
            return 1;
        paths[0] = target;
        paths[1] = temp;
    }
    for (const char* path : paths)
        if (path && !gamePathFits(path)) return failPass(context, path);
    return 1;
}

int copyWholeEntry(void*, intptr_t, const char* name, PatchContext* context) {
    if (!takesEntry(name, context)) return 1;
    WorkItem item(context->progress, entrySize(name, *context->package));
    const char* rest = name + std::strlen(context->prefix);
    char target[kInstallPathSize];
    int n = std::snprintf(target, sizeof target, "%s%s", context->installDir, rest);
    if (!isSafeRelativePath(rest) || n < 0 || size_t(n) >= sizeof target) return failPass(context, name);
    // After an Ignore the game keeps reading as the version it was, so that
    // running the patch again applies what was passed over.
    if (context->ignored && equalsIgnoringAsciiCase(rest, kGameExecutableName)) return 1;
    setStatusText(context->progress, "%s", rest);
    if (runCancelled(context->progress)) return 0;

    for (;;) {
        if (!wroteEntry(installEntryFile(name, target, *context->package))) {
            PromptAnswer answer =
                askAbortRetryIgnore(promptModule(context), promptOwner(context->progress), true, kStrEntryError, name);
            if (runCancelled(context->progress)) return 0;
            if (answer == kAnswerRetry) continue;
            if (answer == kAnswerIgnore) {
                context->ignored = true;
                return 1;
            }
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

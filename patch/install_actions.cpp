#include "patch/install_actions.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/patch_context.h"
#include "package/ascii_case.h"
#include "package/mapped_file.h"
#include "package/resource_directory.h"
#include "patch/byte_sum.h"
#include "patch/delta_format.h"
#include "patch/delta_patcher.h"
#include "patch/entry_paths.h"
#include "patch/game_files.h"
#include "patch/patch_log.h"
#include "patch/unchanged_delta.h"
#include "ui/optional_progress.h"
#include "ui/progress_window.h"
#include "ui/prompts.h"
#include "ui/string_ids.h"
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

// What the lists of the versions after the step's own say of a file on disk.
ListVerdict laterVersionsSay(const char* path, const char* shownName, int stepMinor, const PatchContext* context) {
    uint32_t crc;
    if (!existingFileCrc32(path, crc)) return ListVerdict::notNamed;
    return laterVersionsVerdict(*context, stepMinor, shownName, crc);
}

// An unchanged-file delta over a target of the right size and byte sum would
// rebuild the same bytes: the target stays where it is, untouched.
bool isUnchangedTarget(const char* name, const DeltaPaths& paths, const PatchContext* context) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, *context->package, name);
    int32_t fileSize, checksum;
    if (!bytes || !readUnchangedFileDelta(ByteRange{bytes, size}, fileSize, checksum)) return false;
    MappedFile target;
    target.open(paths.target, 0, MappedFile::kWholeFile);
    return target.view && target.viewLength == fileSize &&
           byteSum(static_cast<const uint8_t*>(target.view), size_t(fileSize)) == checksum;
}

// One attempt at building temp from the delta copy and the target, then
// checking it against the lists of the versions it may belong to. The
// patcher is gone, and with it the target's mapping, when this returns.
bool buildNewFile(const DeltaPaths& paths, int stepMinor, const PatchContext* context) {
    {
        std::unique_ptr<DeltaPatcher> patcher(createDeltaPatcher());
        if (!patcher || !patcher->apply(paths.temp, paths.deltaCopy, paths.target, true)) return false;
    }
    uint32_t crc = 0;
    if (!existingFileCrc32(paths.temp, crc)) return false;
    if (laterVersionsVerdict(*context, stepMinor, paths.shownName(), crc) != ListVerdict::rejects) return true;
    std::printf("Incompatible patch version.\n");
    writePatchLog("File %s: bad CRC: %08x\n", paths.temp, crc);
    removeOwnFile(paths.temp);
    return false;
}

}  // namespace

int checkEntrySpace(void*, intptr_t, const char* name, PatchContext* context) {
    const char* rest = stepEntryRest(name, context);
    if (!rest) return 1;
    if (isRemovalDelta(name, context)) return 1;  // a removal needs no room
    DeltaPaths paths;
    uint64_t targetSize;
    if (!buildDeltaPaths(context->installDir, rest, paths) || !gameFileSize(paths.target, targetSize)) return 0;
    uint64_t needed = uint64_t(entrySize(name, *context->package)) + 2 * targetSize + kSpaceMargin;
    if (hasFreeSpace(paths.target, needed)) return 1;
    context->diskFull = true;
    return 0;
}

int applyDeltaEntry(void*, intptr_t, const char* name, PatchContext* context) {
    const char* rest = stepEntryRest(name, context);
    if (!rest) return 1;
    DeltaPaths paths;
    int stepMinor;
    if (!buildDeltaPaths(context->installDir, rest, paths) || !readStepMinor(context->prefix, stepMinor))
        return failPass(context, name);
    setStatusText(context->progress, "%s", paths.shownName());

    if (isRemovalDelta(name, context)) {
        if (removeGameFile(paths.target, paths.temp)) return 1;
        return failPass(context, paths.shownName());
    }
    char diskName[MAX_PATH];
    if (findDiskName(paths.target, diskName, sizeof diskName)) {
        if (!replaceLastComponent(paths.target, sizeof paths.target, diskName)) return failPass(context, paths.target);
    } else if (chainRemovesFile(*context, stepMinor, paths.shownName())) {
        return 1;  // removed by a later step of a run that was cut short
    } else if (!buildsFromNothing(name, context)) {
        return failPass(context, paths.target);
    }  // else a new file, under the entry's name

    // A file is patched once: one that is already at a later version (a run
    // cut short got that far) is passed over before anything is written.
    ListVerdict later = laterVersionsSay(paths.target, paths.shownName(), stepMinor, context);
    if (later == ListVerdict::accepts || (later == ListVerdict::notNamed && isUnchangedTarget(name, paths, context))) {
        removeOwnFile(paths.temp);
        removeOwnFile(paths.deltaCopy);
        return 1;
    }

    // Leftovers of an interrupted run are never trusted.
    if (!removeOwnFile(paths.temp) || !writeEntryToFile(name, paths.deltaCopy, *context->package)) {
        removeOwnFile(paths.deltaCopy);
        return failPass(context, paths.target);
    }
    for (;;) {
        if (buildNewFile(paths, stepMinor, context)) break;
        int answer = askAbortRetryIgnore(promptModule(context), promptOwner(context->progress), true, kStrFileDamaged,
                                         paths.shownName(), 0u, 1u);
        if (answer == kAnswerRetry) continue;
        removeOwnFile(paths.temp);
        removeOwnFile(paths.deltaCopy);
        if (answer == kAnswerIgnore) {
            context->ignored = true;
            return 1;
        }
        return failPass(context, paths.shownName());
    }

    bool replaced = flushGameFile(paths.temp) && replaceGameFile(paths.temp, paths.target);
    removeOwnFile(paths.deltaCopy);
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
    const char* rest = name + std::strlen(context->prefix);
    char target[kInstallPathSize];
    int n = std::snprintf(target, sizeof target, "%s%s", context->installDir, rest);
    if (!isSafeRelativePath(rest) || n < 0 || size_t(n) >= sizeof target) return failPass(context, name);
    // After an Ignore the game keeps reading as the version it was, so that
    // running the patch again applies what was passed over.
    if (context->ignored && equalsIgnoringAsciiCase(rest, kGameExecutableName)) return 1;
    setStatusText(context->progress, "%s", rest);

    for (;;) {
        if (!installEntryFile(name, target, *context->package)) {
            int answer =
                askAbortRetryIgnore(promptModule(context), promptOwner(context->progress), true, kStrEntryError, name);
            if (answer == kAnswerRetry) continue;
            if (answer == kAnswerIgnore) {
                context->ignored = true;
                return 1;
            }
            return failPass(context, rest);
        }
        switch (verifyFiles(context, rest, false, true)) {
            case VerifyRetry:
                continue;
            case VerifyPassed:
                return 1;
            default:
                return failPass(context, rest);
        }
    }
}

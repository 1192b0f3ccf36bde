#include "app/patch_run.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <new>

#include "app/gating.h"
#include "app/run_plan.h"
#include "app/startup.h"
#include "package/pe_image.h"
#include "patch/install_actions.h"
#include "ui/message_box.h"
#include "ui/message_pump.h"
#include "ui/optional_progress.h"
#include "ui/progress_window.h"
#include "ui/prompts.h"
#include "ui/string_ids.h"
#include "ui/string_table.h"
#include "patch/game_folder_listing.h"
#include "verify/checksum_index.h"
#include "verify/patch_context.h"
#include "verify/verify_files.h"
#include "verify/version_chain.h"

namespace {

enum Phase { kPhaseDeltas = 1, kPhaseVersionFolder = 2, kPhaseWholeFiles = 3, kPhaseFinalCheck = 10 };

// The exit code of a run the player cancelled: not a success, and told
// apart from a failure.
constexpr int kExitCancelled = 2;

// Loads the common controls at run time; without them the run goes on with
// no progress window.
bool loadCommonControls() {
    HMODULE library = LoadLibraryA("comctl32.dll");
    if (!library) return false;
    auto initCommonControls = reinterpret_cast<void(WINAPI*)()>(GetProcAddress(library, "InitCommonControls"));
    if (!initCommonControls) return false;
    initCommonControls();
    return true;
}

bool runPass(PatchContext& context, EntryCallback callback) {
    return enumerateEntries(nullptr, kRawDataResourceType, callback, &context);
}

void setTitleAndLine(ProgressWindow* progress, bool caption, const StartupState& state) {
    const PackageVersions& versions = state.versions;
    if (caption && progress) {
        if (versions.hasAddonName)
            progress->setTitle(kStrAddonTitle, versions.addonName);
        else
            progress->setTitle(kStrUpdatingTitle, state.installedText, versions.packageText);
        return;
    }
    if (versions.hasAddonName)
        appendLine(progress, kStrAddonTitle, versions.addonName);
    else
        appendLine(progress, kStrUpdatingTitle, state.installedText, versions.packageText);
}

// A box that stands alone: the progress window is destroyed first.
void closeAndShow(HINSTANCE instance, ProgressWindow* progress, int stringId, ...) {
    if (progress) progress->closeWindow();
    char text[1024];
    va_list args;
    va_start(args, stringId);
    formatStringV(instance, stringId, text, sizeof text, args);
    va_end(args);
    showMessage(instance, text, MB_ICONERROR);
}

// The player cancelled: the passes stopped before changing another file.
// The box stands alone and says how to finish.
int endCancelledRun(HINSTANCE instance, ProgressWindow* progress, StartupState& state) {
    if (progress) progress->closeWindow();
    char text[1024];
    formatString(instance, kStrPatchCancelled, text, sizeof text, state.versions.packageText);
    showMessage(instance, text, MB_OK | MB_ICONINFORMATION);
    state.image.close();
    return kExitCancelled;
}

// Before each pass of a version step: the game folder again, and the step's prefix.
void startVersionStep(PatchContext& context, const StartupState& state, VersionNumber step) {
    std::snprintf(context.installDir, sizeof context.installDir, "%s", state.gameFolder);
    setPassPrefix(context, EntryGroup::versionStep, step);
}

// Every path the run will use, checked before anything changes: the files of
// the checksum lists it reads and each pass's targets, temporary files, delta
// copies and new folders. True, with the first path that does not fit in
// `tooLong`, when one would not.
bool findPathTooLong(const PatchContext& context, const StartupState& state, char* tooLong, size_t capacity) {
    if (findListedPathTooLong(context, MAX_PATH, tooLong, capacity)) return true;
    PatchContext check = context;
    check.failed = false;
    auto passFails = [&]() {
        runPass(check, checkEntryPaths);
        return check.failed;
    };
    bool found = false;
    if (state.versions.isPatch)
        found = !forEachVersionStep(check.installed, check.target, [&](VersionNumber step) {
            setPassPrefix(check, EntryGroup::versionStep, step);
            return !passFails();
        });
    auto groupFails = [&](EntryGroup group) {
        setPassPrefix(check, group);
        return passFails();
    };
    found = found || groupFails(EntryGroup::installedVersion) ||
            (state.versions.isPatch && groupFails(EntryGroup::allVersions)) || groupFails(EntryGroup::addOn);
    if (found) std::snprintf(tooLong, capacity, "%s", check.failedName);
    return found;
}

}  // namespace

int runPatch(HINSTANCE instance, StartupState& state) {
    const PackageVersions& versions = state.versions;
    std::unique_ptr<ProgressWindow> window;
    if (loadCommonControls()) {
        window.reset(new (std::nothrow) ProgressWindow());
        if (!window) return 1;
        window->createWindow(instance);
        window->enableOk(false);
        window->beginRun();
    }
    ProgressWindow* progress = window.get();

    PatchContext context;
    setUpPatchContext(context, state.installedVersion, versions.packageVersion, progress, &state.package,
                      state.gameFolder, state.installedText);
    ChecksumLists checksumLists;  // each list parsed once, however many files are verified against it
    context.checksumLists = &checksumLists;
    GameFolderListing gameFolders;  // each folder listed once, its free space asked once
    context.gameFolders = &gameFolders;
    setTitleAndLine(progress, true, state);
    if (progress) {
        RunPlan plan = planRun(state, context);
        progress->planRun(plan.bytes, plan.items);
    }

    char tooLong[kContextTextSize];
    if (findPathTooLong(context, state, tooLong, sizeof tooLong)) {
        endFailedRun(instance, progress, kStrPathTooLong, tooLong);
        return 1;
    }

    if (!state.alreadyAtVersion && !versions.hasAddonName) {
        appendLine(progress, kStrVerifying, context.installedMajor(), context.installedMinor());
        // Files an interrupted run already patched or removed count as good here.
        VerifyResult verified = verifyFiles(&context, nullptr, true, false, versions.isPatch);
        if (verified == VerifyCancelled) return endCancelledRun(instance, progress, state);
        if (verified != VerifyPassed) {
            endFailedRun(instance, progress, kStrInstallationDamaged);
            return 1;
        }
    }
    setTitleAndLine(progress, false, state);

    if (versions.isPatch && context.installedMinor() < context.targetMinor()) {
        bool diskFull = !forEachVersionStep(context.installed, context.target, [&](VersionNumber step) {
            startVersionStep(context, state, step);
            runPass(context, checkEntrySpace);
            if (context.diskFull) return false;
            drainMessages();
            return !runCancelled(progress);
        });
        if (runCancelled(progress)) return endCancelledRun(instance, progress, state);
        if (diskFull) {
            char drive[8];
            std::snprintf(drive, sizeof drive, "%c:", state.gameFolder[0]);
            closeAndShow(instance, progress, kStrDiskFull, drive);
            return 1;
        }
        forEachVersionStep(context.installed, context.target, [&](VersionNumber step) {
            startVersionStep(context, state, step);
            return runPass(context, applyDeltaEntry);
        });
        if (runCancelled(progress)) return endCancelledRun(instance, progress, state);
        if (context.failed) {
            reportError(progress, kPhaseDeltas, context.failedName);
            return 1;
        }
        // The version folder is the installed version's, never a step's deltas.
        setPassPrefix(context, EntryGroup::installedVersion);
    }

    runPass(context, copyWholeEntry);
    drainMessages();
    if (runCancelled(progress)) return endCancelledRun(instance, progress, state);
    if (context.failed) {
        reportError(progress, kPhaseVersionFolder, context.failedName);
        return 1;
    }
    if (versions.isPatch) {
        setPassPrefix(context, EntryGroup::allVersions);
        runPass(context, copyWholeEntry);
        drainMessages();
        if (runCancelled(progress)) return endCancelledRun(instance, progress, state);
    }
    setPassPrefix(context, EntryGroup::addOn);
    runPass(context, copyWholeEntry);
    drainMessages();
    if (runCancelled(progress)) return endCancelledRun(instance, progress, state);
    if (context.failed) {
        reportError(progress, kPhaseWholeFiles, context.failedName);
        state.image.close();
        return 1;
    }

    if (!context.entryFound) {
        closeAndShow(instance, progress, kStrVersionNotSupported, state.installedText, versions.packageText);
        state.image.close();
        return 1;
    }

    // A run that the player told to ignore a failure says "applied" only of a
    // game that matches the new version; an Ignore at this check's own prompt
    // does not make a file match.
    if ((state.alreadyAtVersion && versions.isPatch) || context.ignored) {
        appendLine(progress, kStrVerifying, context.targetMajor(), context.targetMinor());
        context.ignored = false;
        VerifyResult verified = verifyFiles(&context, nullptr, false, false);
        if (verified == VerifyCancelled) return endCancelledRun(instance, progress, state);
        if (verified != VerifyPassed || context.ignored) {
            endFailedRun(instance, progress, kStrInstallError, state.installedText, int(kPhaseFinalCheck));
            state.image.close();
            return 1;
        }
    }

    setStatusText(progress, "");
    if (versions.hasAddonName) {
        if (progress) progress->showSuccess(kStrAddonDoneTitle, versions.addonName);
        appendLine(progress, kStrAddonInstalled, versions.addonName);
    } else {
        if (progress) progress->showSuccess(kStrPatchDoneTitle, versions.packageText);
        appendLine(progress, kStrPatchApplied, versions.packageText);
    }
    waitForOk(progress, true);
    state.image.close();
    return 0;
}

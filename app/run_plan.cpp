/*
 * Measures a patch run's work before it starts by walking the same entry groups and checksum lists
 * as the run, in the same order, without changing anything. Each pass enumerates entries with a
 * copy of the run's context, its prefix set for one group. countEntry adds an item and the entry's
 * bytes for each entry a pass would act on. Verifications add every listed file at its current
 * size on disk.
 */
#include "app/run_plan.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/gating.h"
#include "app/startup.h"
#include "package/ascii_case.h"
#include "package/pe_image.h"
#include "package/resource_directory.h"
#include "patch/delta_entry.h"
#include "patch/entry_paths.h"
#include "verify/checksum_list.h"
#include "verify/entry_text.h"
#include "verify/patch_context.h"

namespace {

// The enumeration hands the callback a PatchContext; the plan rides behind it.
struct PlanPass {
    // This must stay the first member, because countEntry receives this context's address and
    // casts it back to the PlanPass.
    PatchContext context;
    RunPlan* plan;
    bool deltas;
};

int countEntry(void*, intptr_t, const char* name, PatchContext* context) {
    PlanPass* pass = reinterpret_cast<PlanPass*>(context);
    // Numeric names, and names outside the current prefix (compared without ASCII case), are
    // skipped but still answered with 1, like counted entries.
    if (isNumericEntryName(name) || !startsWithIgnoringAsciiCase(name, context->prefix)) return 1;
    if (pass->deltas) {
        // In a delta pass, only names that afterVersionStep accepts past the prefix count, and
        // they are measured with deltaEntryBytes rather than the stored entry size.
        if (!afterVersionStep(name, std::strlen(context->prefix))) return 1;
        pass->plan->bytes += deltaEntryBytes(*context->package, name);
    } else {
        pass->plan->bytes += entrySize(name, *context->package);
    }
    ++pass->plan->items;
    return 1;
}

void addPass(RunPlan& plan, const PatchContext& context, EntryGroup group, VersionNumber step = 0) {
    // The context is a copy, so setting the prefix here leaves the run's own context untouched.
    PlanPass pass = {context, &plan, group == EntryGroup::versionStep};
    setPassPrefix(pass.context, group, step);
    enumerateEntries(nullptr, kRawDataResourceType, countEntry, &pass.context);
}

// Every file of a version's checksum list, at its size on disk now.
void addVerification(RunPlan& plan, const PatchContext& context, int major, int minor) {
    char listName[kContextTextSize];
    formatChecksumListName(listName, sizeof listName, major, minor);
    uint32_t length = 0;
    std::unique_ptr<char[]> list(copyEntryText(listName, *context.package, &length));
    if (!list) return;
    ChecksumListReader reader(list.get(), length);
    ChecksumEntry entry;
    while (reader.next(entry)) {
        ++plan.items;
        char path[1024];
        int n = std::snprintf(path, sizeof path, "%s%s", context.installDir, entry.name);
        WIN32_FILE_ATTRIBUTE_DATA data;
        // A listed file still adds an item when its size cannot be learned: an overlong name, a
        // path that does not fit in 1024 bytes, or an unreadable file adds no bytes.
        if (entry.overlong || n < 0 || size_t(n) >= sizeof path ||
            !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
            continue;
        // The high and low halves join into 64 bits: high 1 and low 0 give 4294967296 bytes.
        plan.bytes += (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
}

}  // namespace

RunPlan planRun(const StartupState& state, const PatchContext& context) {
    RunPlan plan;
    const PackageVersions& versions = state.versions;
    if (!state.alreadyAtVersion && !versions.hasAddonName)
        addVerification(plan, context, context.installedMajor(), context.installedMinor());
    if (versions.isPatch) {
        forEachVersionStep(context.installed, context.target, [&](VersionNumber step) {
            addPass(plan, context, EntryGroup::versionStep, step);
            return true;
        });
    }
    addPass(plan, context, EntryGroup::installedVersion);
    if (versions.isPatch) addPass(plan, context, EntryGroup::allVersions);
    addPass(plan, context, EntryGroup::addOn);
    if (state.alreadyAtVersion && versions.isPatch)
        addVerification(plan, context, context.targetMajor(), context.targetMinor());
    return plan;
}

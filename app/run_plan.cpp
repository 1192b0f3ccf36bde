#include "app/run_plan.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "app/patch_context.h"
#include "app/startup.h"
#include "package/ascii_case.h"
#include "package/entry_enumeration.h"
#include "package/pe_image.h"
#include "package/resource_directory.h"
#include "patch/delta_apply.h"
#include "patch/delta_format.h"
#include "patch/entry_paths.h"
#include "verify/checksum_list.h"
#include "verify/entry_text.h"

namespace {

// The enumeration hands the callback a PatchContext; the plan rides behind it.
struct PlanPass {
    PatchContext context;
    RunPlan* plan;
    bool deltas;
};

int countEntry(void*, intptr_t, const char* name, PatchContext* context) {
    PlanPass* pass = reinterpret_cast<PlanPass*>(context);
    if (isNumericEntryName(name) || !startsWithIgnoringAsciiCase(name, context->prefix)) return 1;
    if (pass->deltas) {
        if (!afterVersionStep(name, std::strlen(context->prefix))) return 1;
        pass->plan->bytes += deltaEntryBytes(*context->package, name);
    } else {
        pass->plan->bytes += entrySize(name, *context->package);
    }
    ++pass->plan->items;
    return 1;
}

void addPass(RunPlan& plan, const PatchContext& context, const char* prefix, bool deltas) {
    PlanPass pass = {context, &plan, deltas};
    std::snprintf(pass.context.prefix, sizeof pass.context.prefix, "%s", prefix);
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
        if (entry.overlong || n < 0 || size_t(n) >= sizeof path ||
            !GetFileAttributesExA(path, GetFileExInfoStandard, &data))
            continue;
        plan.bytes += (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    }
}

}  // namespace

uint64_t deltaEntryBytes(const PackageDirectory& package, const char* name) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, package, name);
    if (!bytes) return 0;
    DeltaHeader header = readDeltaHeader(ByteRange{bytes, size});
    if (!header.hasKind || header.kind == DeltaKindRemove || header.newSize < 0) return 0;
    return uint64_t(header.newSize);
}

RunPlan planRun(const StartupState& state, const PatchContext& context) {
    RunPlan plan;
    const PackageVersions& versions = state.versions;
    if (!state.alreadyAtVersion && !versions.hasAddonName)
        addVerification(plan, context, state.installedMajor, state.installedMinor);
    char prefix[kContextTextSize];
    if (versions.isPatch) {
        for (int minor = state.installedMinor; minor < state.targetMinor; ++minor) {
            formatStepPrefix(prefix, sizeof prefix, state.installedMajor, minor);
            addPass(plan, context, prefix, true);
        }
    }
    std::snprintf(prefix, sizeof prefix, "%s\\", state.installedText);
    addPass(plan, context, prefix, false);
    if (versions.isPatch) addPass(plan, context, "All\\", false);
    addPass(plan, context, "Add\\", false);
    if (state.alreadyAtVersion && versions.isPatch)
        addVerification(plan, context, state.targetMajor, state.targetMinor);
    return plan;
}

/*
 * Answers questions about the versions a run passes through after a given minor number: whether a
 * later checksum list accepts a file's CRC, whether a step's delta removes a file, and whether any
 * listed path is too long. forEachLaterVersion is their shared walk: intermediate steps under the
 * installed major, then the package's version. Lists come from the run's indexed ChecksumLists
 * when the context has them, else from package entries read each time.
 */
#include "verify/version_chain.h"

#include <cstdio>
#include <cstring>

#include "package/delta_format.h"
#include "package/resource_directory.h"
#include "verify/checksum_index.h"
#include "verify/patch_context.h"

namespace {

// Calls visit(major, minor) for every version after `afterMinor` up to the
// package's, in ascending order, until it returns false.
template <typename Visit>
void forEachLaterVersion(const PatchContext& context, int afterMinor, Visit visit) {
    // Version steps keep the installed major number and stop below the
    // package's minor number, whatever its major number.
    for (int minor = afterMinor + 1; minor < context.targetMinor(); ++minor)
        if (!visit(context.installedMajor(), minor)) return;
    // Skips the package's version when it is no later. With installed 1.03 and package 1.03,
    // afterMinor 3 visits nothing; with installed 1.08 and package 2.01, afterMinor 8 visits only
    // 2.01.
    if (context.installedMajor() == context.targetMajor() && afterMinor >= context.targetMinor()) return;
    visit(context.targetMajor(), context.targetMinor());
}

}  // namespace

ListVerdict laterVersionsVerdict(const PatchContext& context, int afterMinor, const char* name, uint32_t crc) {
    ListVerdict verdict = ListVerdict::notNamed;
    forEachLaterVersion(context, afterMinor, [&](int major, int minor) {
        if (context.checksumLists) {
            // The run's lists, each indexed once: a lookup per file, not a pass over the list.
            const ChecksumIndex* list = context.checksumLists->find(*context.package, major, minor);
            ListVerdict said = list ? list->verdict(name, crc) : ListVerdict::notNamed;
            // A list that names the file but rejects the CRC sets the verdict, and a later list
            // can still replace it; the walk stops at the first acceptance.
            if (said != ListVerdict::notNamed) verdict = said;
            return verdict != ListVerdict::accepts;
        }
        char listName[kEntryNameCapacity];
        formatChecksumListName(listName, sizeof listName, major, minor);
        uint32_t size = 0;
        const uint8_t* text = entryData(size, *context.package, listName);
        // A version with no list entry is passed over, and the walk goes on.
        if (!text || size == 0) return true;
        ListVerdict said = checksumListVerdict(reinterpret_cast<const char*>(text), size, name, crc);
        if (said != ListVerdict::notNamed) verdict = said;
        return verdict != ListVerdict::accepts;
    });
    return verdict;
}

bool chainRemovesFile(const PatchContext& context, int fromMinor, const char* name) {
    bool removed = false;
    // Tries each starting minor from fromMinor up, and for each every later version, until one
    // delta says remove.
    for (int from = fromMinor; from < context.targetMinor() && !removed; ++from) {
        forEachLaterVersion(context, from, [&](int major, int minor) {
            char entryName[kEntryNameCapacity];
            // For installed major 1, from 3 and version 1.05 this gives 1.03-1.05\<name>.UPD.
            int n = std::snprintf(entryName, sizeof entryName, "%d.%02d-%d.%02d\\%s.UPD", context.installedMajor(),
                                  from, major, minor, name);
            // A name too long for the buffer is skipped, and the walk goes on to the next version.
            if (n < 0 || size_t(n) >= sizeof entryName) return true;
            uint32_t size = 0;
            const uint8_t* delta = entryData(size, *context.package, entryName);
            removed = delta && size >= 1 && delta[0] == DeltaKindRemove;
            return !removed;
        });
    }
    return removed;
}

bool findListedPathTooLong(const PatchContext& context, size_t limit, char* path, size_t capacity) {
    bool found = false;
    size_t folderLength = std::strlen(context.installDir);
    auto checkList = [&](int major, int minor) {
        char listName[kEntryNameCapacity];
        formatChecksumListName(listName, sizeof listName, major, minor);
        uint32_t size = 0;
        const char* text = reinterpret_cast<const char*>(entryData(size, *context.package, listName));
        // A missing list gives the reader no bytes, so it yields no entries.
        ChecksumListReader reader(text, text ? size : 0);
        ChecksumEntry entry;
        while (!found && reader.next(entry)) {
            // An entry passes when it was read whole and folder plus name stays under limit: with
            // a 20-character folder and limit 260, names of up to 239 characters pass.
            if (!entry.overlong && folderLength + std::strlen(entry.name) < limit) continue;
            std::snprintf(path, capacity, "%s%s", context.installDir, entry.name);
            found = true;
        }
        return !found;
    };
    if (checkList(context.installedMajor(), context.installedMinor()))
        forEachLaterVersion(context, context.installedMinor(), checkList);
    return found;
}

/*
 * Checks game files against one version's checksum list, reading each listed file's CRC and
 * reporting every problem in the progress window's text. The list comes from the run's
 * ChecksumLists when the context holds them, else from a set that lives only for this call.
 * Entries are walked in list order: all of them, or, for one file, only the lines the index says
 * name it. A bad file sets result but the walk goes on, so one call reports every bad file; only a
 * cancel ends it early.
 */
#include "verify/verify_files.h"

#include <cstdio>
#include <memory>

#include "package/ascii_case.h"
#include "ui/optional_progress.h"
#include "ui/progress_window.h"
#include "ui/prompts.h"
#include "ui/string_ids.h"
#include "verify/checksum_index.h"
#include "verify/checksum_list.h"
#include "verify/entry_text.h"
#include "verify/file_crc.h"
#include "verify/patch_context.h"
#include "verify/version_chain.h"

namespace {

constexpr size_t kPathSize = 1024;

// The run's lists when it keeps them, else `local` for this one call.
ChecksumLists& listsOf(const PatchContext& context, ChecksumLists& local) {
    return context.checksumLists ? *context.checksumLists : local;
}

bool buildGamePath(char (&path)[kPathSize], const PatchContext& context, const char* name) {
    int n = std::snprintf(path, sizeof path, "%s%s", context.installDir, name);
    // n is the length snprintf wanted, so 1024 or more means the path was cut and is refused.
    return n >= 0 && size_t(n) < sizeof path;
}

}  // namespace

VerifyResult verifyFiles(PatchContext* context, const char* fileName, bool useInstalledVersion, bool allowRetry,
                         bool acceptChain) {
    int major = useInstalledVersion ? context->installedMajor() : context->targetMajor();
    int minor = useInstalledVersion ? context->installedMinor() : context->targetMinor();
    ProgressWindow* progress = context->progress;

    ChecksumLists local;
    ChecksumLists& lists = listsOf(*context, local);
    ChecksumIndex* list = lists.find(*context->package, major, minor);
    if (!list) {
        if (fileName)
            appendLine(progress, kStrNoCrcForFile, fileName, major, minor);
        else
            appendLine(progress, kStrNoCrcForVersion, major, minor);
        // With no list for the version there is nothing to check against, so the call passes after
        // noting it.
        return VerifyPassed;
    }
    acceptChain = acceptChain && useInstalledVersion;

    // The module handle passed to the prompt is the progress window's, or the executable's own
    // when there is none.
    HINSTANCE instance = progress ? progress->instance : GetModuleHandleA(nullptr);
    VerifyResult result = VerifyPassed;
    FileCrcReader files;
    ChecksumListReader reader(list->text(), list->length());
    // One file: only the lines that name it, in list order, found through the index.
    size_t namedCount = 0, nextNamed = 0;
    const uint32_t* namedLines = fileName ? list->linesNaming(fileName, namedCount) : nullptr;
    auto nextEntry = [&](ChecksumEntry& entry) {
        if (!fileName) return reader.next(entry);
        // Seeks to each indexed line in turn; if no entry can be read there, the next indexed line
        // is tried.
        while (nextNamed < namedCount) {
            reader.seek(namedLines[nextNamed++]);
            if (reader.next(entry)) return true;
        }
        return false;
    };
    ChecksumEntry entry;
    while (nextEntry(entry)) {
        // Each indexed line is checked again against the name, ignoring ASCII case, and skipped if
        // it names another file.
        if (fileName && !equalsIgnoringAsciiCase(entry.name, fileName)) continue;

        // A line or a path too long for its buffer could only be read cut,
        // as another name: it fails its file, and nothing is opened.
        char path[kPathSize];
        bool fits = !entry.overlong && buildGamePath(path, *context, entry.name);
        // A whole file's own check belongs to the copy pass's file.
        ProgressWindow* itemProgress = fileName ? nullptr : progress;
        // Only while checking the whole list does each file get a share of the progress bar, by
        // its length; a path that does not fit gets none.
        WorkItem item(itemProgress, itemProgress && fits ? fileLengthOrZero(path) : 0);
        setStatus(progress, kStrCheckingFile, entry.name);
        pumpMessages(progress);
        uint32_t crc = 0;
        FileCrcResult read = fits ? files.compute(path, crc) : FileCrcResult::absent;

        if (!fits) {
            appendLine(progress, kStrEntryError, entry.name);
            result = VerifyFailed;
        } else if (read == FileCrcResult::absent || read == FileCrcResult::empty) {
            // An empty file is handled like a missing one. It passes only when optional or when a
            // step of the chain removes it.
            if (!entry.optional &&
                !(acceptChain && chainRemovesFile(*context, context->installedMinor(), entry.name))) {
                appendLine(progress, kStrFileMissing, entry.name);
                result = VerifyFailed;
            }
        } else if (read == FileCrcResult::unreadable) {
            // There, but not to be read (locked, denied, a read error): said as such, never as missing.
            if (!entry.optional) {
                appendLine(progress, kStrEntryError, entry.name);
                result = VerifyFailed;
            }
        } else {
            list->noteFileCrc(entry.name, crc);
            bool passes = entryAccepts(entry, crc) ||
                          (acceptChain && laterVersionsVerdict(*context, context->installedMinor(), entry.name, crc) ==
                                              ListVerdict::accepts);
            // The first accepted value stands for the expected CRC in the message and the prompt.
            uint32_t expected = entry.values.data[0];
            if (passes) {
                // nothing to report
            } else if (entry.optional) {
                appendLine(progress, kStrOptionalFileDamaged, entry.name, expected, crc);
            } else {
                appendLine(progress, kStrFileDamaged, entry.name, expected, crc);
                switch (askAbortRetryIgnore(instance, promptOwner(progress), allowRetry, kStrFileDamaged, entry.name,
                                            expected, crc)) {
                    case kAnswerAbort:
                        result = VerifyFailed;
                        break;
                    case kAnswerRetry:
                        result = VerifyRetry;
                        break;
                    // Any other answer is Ignore: result keeps its value, and the context records
                    // the choice.
                    default:
                        context->ignored = true;
                        break;
                }
            }
        }

        pumpMessages(progress);
        // Checked after every file, so a cancel takes effect between files, never inside one.
        if (dialogEnded(progress) || runCancelled(progress)) {
            result = VerifyCancelled;
            break;
        }
    }
    setStatusText(progress, "");
    return result;
}

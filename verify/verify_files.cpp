#include "verify/verify_files.h"

#include <cstdio>
#include <memory>

#include "app/patch_context.h"
#include "package/ascii_case.h"
#include "package/mapped_file.h"
#include "ui/optional_progress.h"
#include "ui/progress_window.h"
#include "ui/prompts.h"
#include "ui/string_ids.h"
#include "verify/checksum_list.h"
#include "verify/crc32.h"
#include "verify/entry_text.h"
#include "verify/version_chain.h"

namespace {

constexpr size_t kPathSize = 1024;

struct ListText {
    std::unique_ptr<char[]> text;
    uint32_t length = 0;
};

ListText fetchList(const PatchContext& context, int major, int minor) {
    char name[kPathSize];
    formatChecksumListName(name, sizeof name, major, minor);
    ListText list;
    list.text.reset(copyEntryText(name, *context.package, &list.length));
    return list;
}

bool buildGamePath(char (&path)[kPathSize], const PatchContext& context, const char* name) {
    int n = std::snprintf(path, sizeof path, "%s%s", context.installDir, name);
    return n >= 0 && size_t(n) < sizeof path;
}

}  // namespace

bool fileCrc32(const char* path, uint32_t& crc) {
    MappedFile file;
    file.open(path, 0, MappedFile::kWholeFile);
    if (!file.view) return false;
    crc = Crc32().compute(static_cast<const uint8_t*>(file.view), file.viewLength);
    return true;
}

int verifyFiles(PatchContext* context, const char* fileName, bool useInstalledVersion, bool allowRetry,
                bool acceptChain) {
    int major = useInstalledVersion ? context->installedMajor : context->targetMajor;
    int minor = useInstalledVersion ? context->installedMinor : context->targetMinor;
    ProgressWindow* progress = context->progress;

    ListText list = fetchList(*context, major, minor);
    if (!list.text) {
        if (fileName)
            appendLine(progress, kStrNoCrcForFile, fileName, major, minor);
        else
            appendLine(progress, kStrNoCrcForVersion, major, minor);
        return VerifyPassed;
    }
    acceptChain = acceptChain && useInstalledVersion;

    HINSTANCE instance = progress ? progress->instance : GetModuleHandleA(nullptr);
    int result = VerifyPassed;
    const Crc32 crc32;
    ChecksumListReader reader(list.text.get(), list.length);
    ChecksumEntry entry;
    while (reader.next(entry)) {
        if (fileName && !equalsIgnoringAsciiCase(entry.name, fileName)) continue;

        // A line or a path too long for its buffer could only be read cut,
        // as another name: it fails its file, and nothing is opened.
        char path[kPathSize];
        bool fits = !entry.overlong && buildGamePath(path, *context, entry.name);
        MappedFile file;
        if (fits) file.open(path, 0, MappedFile::kWholeFile);
        setStatus(progress, kStrCheckingFile, entry.name);
        pumpMessages(progress);

        if (!fits) {
            appendLine(progress, kStrEntryError, entry.name);
            result = VerifyFailed;
        } else if (!file.view) {
            if (!entry.optional && !(acceptChain && chainRemovesFile(*context, context->installedMinor, entry.name))) {
                appendLine(progress, kStrFileMissing, entry.name);
                result = VerifyFailed;
            }
        } else {
            uint32_t crc = crc32.compute(static_cast<const uint8_t*>(file.view), file.viewLength);
            bool passes = entryAccepts(entry, crc) ||
                          (acceptChain && laterVersionsVerdict(*context, context->installedMinor, entry.name, crc) ==
                                              ListVerdict::accepts);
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
                    default:
                        context->ignored = true;
                        break;
                }
            }
        }

        pumpMessages(progress);
        file.close();
        if (dialogEnded(progress)) break;
    }
    setStatusText(progress, "");
    return result;
}

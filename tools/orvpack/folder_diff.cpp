/*
 * Turns a chain of version folders into a DiffPlan. Files of every folder are merged by lower-case
 * relative path into PlannedFile rows that hold each folder's index. planSteps then picks a delta,
 * a removal or nothing for each step, and decides whether the last folder's copy is carried whole.
 * Every entry name the plan will need is checked before returning. A warning is added for any file
 * that no step can remove.
 */
#include "tools/orvpack/folder_diff.h"

#include <map>

#include <strings.h>

#include "tools/orvpack/case_folder.h"
#include "tools/orvpack/game_version_check.h"
#include "tools/orvpack/package_folder.h"
#include "tools/orvpack/version_text.h"
#include "tools/orvpack/windows_name.h"

namespace {

// A name that every entry of the file and its checksum-list line can carry.
bool checkName(const FolderFile& file, std::string& error) {
    std::string why;
    if (!checkGameFileName(file.relative, why)) {
        error = file.path + ": the name " + why;
        return false;
    }
    // The produced name is discarded; only whether entryNameForPath accepts the path matters here.
    std::string name;
    if (!entryNameForPath(file.relative, name, error)) {
        error = file.path + ": " + error;
        return false;
    }
    return true;
}

bool checkEntryName(const std::string& path, const std::string& entryPath, std::string& error) {
    std::string name;
    if (entryNameForPath(entryPath, name, error)) return true;
    error = path + ": its package entry cannot be named: " + error;
    return false;
}

// A step gets an action only while folders 0..i all hold the file; the first gap stops the walk
// and later steps stay none. A removal also ends the walk. The game executable gets no steps and
// is carried whole whenever the last folder has it. Example with n=4 and at={0,3,-1,5}: step 0 is
// a delta, step 1 a removal, step 2 none, and whole is true because folder 2 lacks it.
void planSteps(PlannedFile& file, size_t n, bool gameExecutable) {
    bool held = !gameExecutable;  // every folder so far has the file
    for (size_t i = 0; held && i + 1 < n; ++i) {
        held = held && file.at[i] >= 0;
        if (!held) break;
        file.step[i] = file.at[i + 1] >= 0 ? StepAction::delta : StepAction::removal;
        if (file.step[i] == StepAction::removal) break;
    }
    bool everywhere = true;
    // Only folders 0..n-2 are checked, since the last folder is the copy being carried.
    for (size_t i = 0; i + 1 < n; ++i) everywhere = everywhere && file.at[i] >= 0;
    // Some game coming through the steps lacks it, so no delta could reach it.
    file.whole = file.at[n - 1] >= 0 && (!everywhere || gameExecutable);
}

}  // namespace

std::string deltaEntryPath(VersionNumber from, VersionNumber to, const std::string& relative) {
    return versionText(from) + "-" + versionText(to) + "/" + relative + ".UPD";
}

std::string wholeEntryPath(const std::string& relative) {
    return "ALL/" + relative;
}

bool isGameExecutable(const std::string& relative) {
    return ::strcasecmp(relative.c_str(), kGameExecutable) == 0;
}

bool planDiff(const std::vector<VersionFolder>& folders, DiffPlan& plan, std::string& error) {
    plan = DiffPlan();
    const size_t n = folders.size();
    // Maps the lower-case key to a row of plan.files, so rows come in first-seen order: folder 0's
    // sorted files, then newcomers of later folders.
    std::map<std::string, size_t> byKey;
    for (size_t f = 0; f < n; ++f) {
        const std::vector<FolderFile>& files = folders[f].files;
        for (size_t i = 0; i < files.size(); ++i) {
            if (!checkName(files[i], error)) return false;
            std::string key = asciiLowerCase(files[i].relative);
            auto it = byKey.find(key);
            if (it == byKey.end()) {
                it = byKey.emplace(key, plan.files.size()).first;
                PlannedFile planned;
                planned.key = key;
                planned.at.assign(n, -1);
                // There are n-1 steps, which relies on at least two folders.
                planned.step.assign(n - 1, StepAction::none);
                plan.files.push_back(planned);
            }
            PlannedFile& planned = plan.files[it->second];
            // A second file of the same folder with the same key collides, and both paths are
            // named in the error.
            if (planned.at[f] >= 0) {
                error = files[size_t(planned.at[f])].path + " and " + files[i].path +
                        " differ only in letter case; on Windows they are one file";
                return false;
            }
            planned.at[f] = long(i);
        }
    }
    for (PlannedFile& file : plan.files) {
        planSteps(file, n, isGameExecutable(file.key));
        for (size_t i = 0; i + 1 < n; ++i) {
            if (file.step[i] == StepAction::none) continue;
            // A delta is named after the newer folder's spelling. A removal uses the older
            // folder's spelling, because the newer folder lacks the file.
            const FolderFile& named = file.step[i] == StepAction::delta ? folders[i + 1].files[size_t(file.at[i + 1])]
                                                                        : folders[i].files[size_t(file.at[i])];
            if (!checkEntryName(named.path, deltaEntryPath(folders[i].version, folders[i + 1].version, named.relative),
                                error))
                return false;
        }
        if (file.whole) {
            const FolderFile& last = folders[n - 1].files[size_t(file.at[n - 1])];
            if (!checkEntryName(last.path, wholeEntryPath(last.relative), error)) return false;
        }
        // A file that a middle version has, the new one lacks and an earlier one
        // lacked cannot be removed: games from before never had it.
        bool held = true;
        // Runs only when the last folder lacks the file. held tracks unbroken presence from folder
        // 0, and the first folder that has the file after a gap is warned about once. For
        // at={-1,2,-1}, folder 1's file is reported.
        for (size_t i = 0; file.at[n - 1] < 0 && i + 1 < n; ++i) {
            held = held && file.at[i] >= 0;
            if (held || file.at[i] < 0) continue;
            plan.warnings.push_back(folders[i].files[size_t(file.at[i])].relative + " of " +
                                    versionText(folders[i].version) +
                                    " stays on games patched from that version: games from earlier versions "
                                    "never had it, so no step can remove it");
            break;
        }
    }
    return true;
}

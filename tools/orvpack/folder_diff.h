#pragma once
// Which files of a chain of game versions become which package entries.
//
// Folders F0 < F1 < ... < Fn are the game at each version, Fn the new one;
// step i turns a game at Fi into one at Fi+1. The patcher runs every step
// from the installed version on, in order, and a delta needs its file on
// disk. So a file gets a delta in step i only when every game that reaches
// step i has it (it is in F0..Fi) and it is still there after (in Fi+1); it
// gets a removal when every such game has it and Fi+1 does not. A file of
// Fn that some earlier version lacks is carried whole under ALL\, which
// every run writes after the steps. Paths match ignoring case, as on Windows.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/orvpack/folder_walk.h"
#include "verify/version_number.h"

struct VersionFolder {
    VersionNumber version = 0;
    std::string path;
    std::vector<FolderFile> files;
};

enum class StepAction : uint8_t { none, delta, removal };

struct PlannedFile {
    std::string key;               // relative path, ASCII lower case
    std::vector<long> at;          // per folder: index into its files, -1 when absent
    std::vector<StepAction> step;  // per step (folders - 1)
    bool whole = false;            // carried whole under ALL\ from the last folder
};

struct DiffPlan {
    std::vector<PlannedFile> files;
    std::vector<std::string> warnings;
};

// Entry names of the package for a relative path (without checks).
std::string deltaEntryPath(VersionNumber from, VersionNumber to, const std::string& relative);  // "1.85-1.91/R.UPD"
std::string wholeEntryPath(const std::string& relative);                                        // "ALL/R"

// True for the game executable at the top of a folder, in any letter case.
bool isGameExecutable(const std::string& relative);

// Plans the entries of a package for `folders` (ascending versions, at least
// two). False with the file at fault when two files of one folder differ only
// in case, or when a name cannot be a package entry or a checksum-list line.
bool planDiff(const std::vector<VersionFolder>& folders, DiffPlan& plan, std::string& error);

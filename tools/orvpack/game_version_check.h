#pragma once
// The game executable of a version folder must report the version the
// package says the folder is: the patcher reads the installed version from
// it, and a patch built on a wrong version would never be accepted.
#include <string>
#include <vector>

#include "tools/orvpack/folder_walk.h"

constexpr const char* kGameExecutable = "OrvaneEmberline.exe";

// True when `files` (of `folder`) hold the game executable at their top,
// matched ignoring case, and its FileVersion is `version`.
bool checkGameVersion(const std::string& folder, const std::vector<FolderFile>& files, const std::string& version,
                      const char* option, std::string& error);

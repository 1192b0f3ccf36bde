#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/orvpack/file_checks.h"

// One file of a package folder and the entry name it gets: its relative path
// with backslashes, upper-cased ("1.85-1.91/Data/a.bin.upd" -> "1.85-1.91\DATA\A.BIN.UPD").
struct PackageEntry {
    std::string name;
    std::string path;
    uint64_t size = 0;
    FileIdentity id;
};

constexpr size_t kMaxEntryName = 127;
// The patcher maps its whole file and counts in signed 32 bits.
constexpr uint64_t kMaxEntrySize = 0x7FFFFFFFu;

// Upper-cased entry name for a relative path, or false with a reason when the
// name cannot be an entry: longer than 127 characters, or a name Windows
// cannot store (windows_name.h).
bool entryNameForPath(const std::string& relativePath, std::string& name, std::string& error);

// Every file under `folder` (symbolic links followed, see folder_walk.h),
// sorted by entry name, with its size as found. False with a reason when the
// folder cannot be read, a name is refused or a file is too large; no file
// is opened.
bool collectPackageEntries(const std::string& folder, std::vector<PackageEntry>& entries, std::string& error);

#pragma once
#include <string>
#include <vector>

// One file of a package folder and the entry name it gets: its relative path
// with backslashes, upper-cased ("1.85-1.91/Data/a.bin.upd" -> "1.85-1.91\DATA\A.BIN.UPD").
struct PackageEntry {
    std::string name;
    std::string path;
};

constexpr size_t kMaxEntryName = 127;

// Upper-cased entry name for a relative path, or false with a reason when the
// name cannot be an entry (too long, empty, "." or ".." components, not ASCII).
bool entryNameForPath(const std::string& relativePath, std::string& name, std::string& error);

// Every regular file under `folder`, sorted by entry name. False with a reason
// when the folder cannot be read or a name is refused.
bool collectPackageEntries(const std::string& folder, std::vector<PackageEntry>& entries, std::string& error);

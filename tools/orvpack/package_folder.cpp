/*
 * Turns the files under a package folder into package entries sorted by name. It refuses names
 * Windows cannot store, names longer than kMaxEntryName, files larger than kMaxEntrySize, and two
 * files that end up with the same entry name.
 */
#include "tools/orvpack/package_folder.h"

#include <algorithm>

#include "tools/orvpack/folder_walk.h"
#include "tools/orvpack/windows_name.h"

bool entryNameForPath(const std::string& relativePath, std::string& name, std::string& error) {
    name.clear();
    std::string why;
    if (!checkWindowsPath(relativePath, why)) {
        error = "the name " + why;
        return false;
    }
    // After the Windows check has passed the original path, slashes become backslashes and only
    // the ASCII letters are upper-cased.
    for (char c : relativePath) {
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        name += c;
    }
    if (name.size() > kMaxEntryName) {
        error = "entry name longer than 127 characters: " + name;
        return false;
    }
    return true;
}

bool collectPackageEntries(const std::string& folder, std::vector<PackageEntry>& entries, std::string& error) {
    entries.clear();
    std::vector<FolderFile> files;
    if (!walkFolder(folder, files, error)) return false;
    for (const FolderFile& file : files) {
        PackageEntry entry;
        entry.path = file.path;
        entry.size = file.size;
        entry.id = file.id;
        if (!entryNameForPath(file.relative, entry.name, error)) {
            error = file.path + ": " + error;
            return false;
        }
        // A size of exactly 0x7FFFFFFF is accepted; 2 GiB or more is refused.
        if (file.size > kMaxEntrySize) {
            error = file.path + ": is " + sizeText(file.size) + "; a package entry must be smaller than 2 GiB";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const PackageEntry& a, const PackageEntry& b) { return a.name < b.name; });
    // Sorting puts equal names next to each other, so one pass over neighbours finds every clash;
    // for example, data/a.bin and DATA/A.BIN both become DATA\A.BIN.
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].name == entries[i - 1].name) {
            error = "two files give the same entry name " + entries[i].name + ": " + entries[i - 1].path + " and " +
                    entries[i].path;
            return false;
        }
    return true;
}

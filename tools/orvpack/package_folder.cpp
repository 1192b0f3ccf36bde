#include "tools/orvpack/package_folder.h"

#include <algorithm>

#include "tools/orvpack/folder_walk.h"

bool entryNameForPath(const std::string& relativePath, std::string& name, std::string& error) {
    name.clear();
    for (char c : relativePath) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u < 0x20) {
            error = "entry name must be printable ASCII: " + relativePath;
            return false;
        }
        if (c == '/') c = '\\';
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        name += c;
    }
    // A backslash inside a Linux file name becomes a separator in the entry
    // name, so every component is checked after the conversion.
    size_t start = 0;
    for (;;) {
        size_t end = name.find('\\', start);
        std::string component = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component.empty() || component == "." || component == "..") {
            error = "entry name has an empty, \".\" or \"..\" component: " + name;
            return false;
        }
        if (end == std::string::npos) break;
        start = end + 1;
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
        if (file.size > kMaxEntrySize) {
            error = file.path + ": is " + sizeText(file.size) + "; a package entry must be smaller than 2 GiB";
            return false;
        }
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(),
              [](const PackageEntry& a, const PackageEntry& b) { return a.name < b.name; });
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].name == entries[i - 1].name) {
            error = "two files give the same entry name " + entries[i].name + ": " + entries[i - 1].path + " and " +
                    entries[i].path;
            return false;
        }
    return true;
}

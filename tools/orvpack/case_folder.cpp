/*
 * Resolves Windows-style relative paths inside a root folder on Linux. The exact spelling is tried
 * first; otherwise the path is walked component by component through directory listings folded to
 * lower case. Each folder's listing is read once and kept for the life of the CaseFolder, so
 * changes made on disk after that read are not seen.
 */
#include "tools/orvpack/case_folder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "package/ascii_case.h"

std::string asciiLowerCase(std::string text) {
    for (char& c : text) c = asciiLower(c);
    return text;
}

namespace {

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// Trailing slashes are trimmed so that joining with "/" never doubles one; a root of "/" alone is
// kept.
CaseFolder::CaseFolder(const std::string& root) : root_(root) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
}

const std::multimap<std::string, std::string>& CaseFolder::listing(const std::string& folder) {
    auto it = listings_.find(folder);
    if (it != listings_.end()) return it->second;
    // The cache entry is created before the folder is read, so a folder that cannot be opened is
    // remembered as empty and not tried again.
    std::multimap<std::string, std::string>& names = listings_[folder];
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (struct dirent* entry = ::readdir(dir)) names.emplace(asciiLowerCase(entry->d_name), entry->d_name);
        ::closedir(dir);
    }
    return names;
}

bool CaseFolder::find(const std::string& relative, std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // The appended separator flushes the last component; empty components from doubled or leading
    // separators are dropped.
    for (char c : relative + "\\") {
        if (c == '\\' || c == '/') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (parts.empty()) return false;
    std::string exact = root_;
    for (const std::string& p : parts) exact += "/" + p;
    // The exact spelling is checked first, which needs no directory reads.
    if (exists(exact)) {
        path = exact;
        return true;
    }
    std::string at = root_;
    for (const std::string& p : parts) {
        // Dot components are passed through as they are instead of being matched against a
        // listing.
        if (p == "." || p == "..") {
            at += "/" + p;
            continue;
        }
        const auto& names = listing(at);
        auto range = names.equal_range(asciiLowerCase(p));
        if (range.first == range.second) return false;
        // When several names fold to the same key, the exact spelling wins; otherwise the first in
        // readdir order does, since a multimap keeps equal keys in insertion order.
        std::string chosen = range.first->second;
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == p) chosen = p;
        at += "/" + chosen;
    }
    path = at;
    // Each name came from a listing, but a dot component or a file used as a folder can still
    // leave no such path.
    return exists(at);
}

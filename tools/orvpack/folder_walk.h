#pragma once
// Every file under a folder, for the commands that take folders (package
// folders and game folders alike).
//
// Symbolic links are followed: a linked file is listed under the link's own
// name (its place in the folder), and a linked folder is walked like any other.
// Nothing is skipped in silence: a link to nothing, a link that leads back
// into a folder being walked, a FIFO, device or socket, and a folder that
// cannot be read each stop the walk with a message naming the path.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/orvpack/file_checks.h"

struct FolderFile {
    std::string relative;  // from the folder, '/' between components, as spelled on disk
    std::string path;      // the folder's path joined with `relative`
    uint64_t size = 0;
    FileIdentity id;
};

// Files sorted by `relative` (byte order).
bool walkFolder(const std::string& folder, std::vector<FolderFile>& files, std::string& error);

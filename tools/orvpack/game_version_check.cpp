/*
 * Finds the game executable among a folder's files by a case-insensitive match on its relative
 * path. It maps the file and compares the FileVersion text read from it with the expected version
 * string.
 */
#include "tools/orvpack/game_version_check.h"

#include <strings.h>

#include "tools/orvpack/host_mapped_file.h"
#include "tools/orvpack/version_resource.h"

bool checkGameVersion(const std::string& folder, const std::vector<FolderFile>& files, const std::string& version,
                      const char* option, std::string& error) {
    for (const FolderFile& file : files) {
        // relative includes subfolder components, so only a file at the folder's top can match.
        if (::strcasecmp(file.relative.c_str(), kGameExecutable) != 0) continue;
        HostMappedFile exe(file.path.c_str());
        if (!exe.ok()) {
            error = "cannot read " + file.path + ": " + exe.error();
            return false;
        }
        std::string found, why;
        ByteRange bytes = exe.range();
        if (!readFileVersionText(bytes.bytes, bytes.size, found, why)) {
            error = file.path + ": " + why + "; the patcher reads the game's version from its FileVersion";
            return false;
        }
        // The comparison is on exact text, so "1.91" and "1.910" differ.
        if (found != version) {
            error = file.path + " reports FileVersion \"" + found + "\", not " + option + " " + version +
                    "; a patch built on it would never be accepted";
            return false;
        }
        return true;
    }
    // Reached when no file matched the executable's name.
    error = folder + ": holds no " + kGameExecutable + "; the patcher reads the game's version from it";
    return false;
}

#pragma once
// A built patch executable, opened and read the way the patcher reads its own
// file: mapped whole, the package found with locatePackage, each entry's
// bytes found by name with entryData.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "package/package_directory.h"
#include "tools/orvpack/host_mapped_file.h"

struct PatchEntry {
    std::string name;               // as the enumeration hands it to the patcher's passes
    const uint8_t* data = nullptr;  // null when entryData does not find it
    uint32_t size = 0;
    uint64_t offset = 0;  // file offset of the data
};

// Entries whose bytes the patcher cannot reach: outside the file, a data
// record that cannot be read, or a name no lookup finds.
size_t countDamagedEntries(const std::vector<PatchEntry>& entries);

class PatchFile {
public:
    // False with the reason (the patcher's own message when the package
    // cannot be opened) and the path in `error`.
    bool open(const std::string& path, std::string& error);

    const PackageDirectory& package() const { return package_; }
    uint64_t fileSize() const { return file_ ? file_->size() : 0; }

    // Every named type-10 entry in directory order, each looked up by its
    // name as the patcher's passes do.
    std::vector<PatchEntry> entries() const;
    // The first line of a text entry, empty when it is missing.
    std::string text(const char* name) const;

private:
    std::unique_ptr<HostMappedFile> file_;
    PackageDirectory package_;
};

#include "tools/orvpack/patch_file.h"

#include <map>

#include "package/image_bytes.h"
#include "package/pe_image.h"
#include "package/resource_directory.h"
#include "tools/orvpack/file_checks.h"
#include "tools/orvpack/stub_image.h"

namespace {

std::string asciiUpper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

}  // namespace

bool PatchFile::open(const std::string& path, std::string& error) {
    PathInfo info;
    if (!checkInputFile(path, kMaxPatchSize, info, error)) return false;
    file_.reset(new HostMappedFile(path.c_str()));
    if (!file_->ok()) {
        error = path + ": " + file_->error();
        return false;
    }
    if (file_->size() > kMaxPatchSize) {
        error = path + ": too large for a patch executable";
        return false;
    }
    ByteRange bytes = file_->range();
    PackageOpenResult result = locatePackage(bytes.bytes, uint32_t(bytes.size), package_);
    if (result != PackageOpenResult::Opened) {
        error = path + ": not a patch executable: " + packageOpenMessage(result);
        return false;
    }
    return true;
}

std::vector<PatchEntry> PatchFile::entries() const {
    std::vector<PatchEntry> out;
    uint32_t first = 0;
    uint32_t count = namedEntryCount(package_.typeDirectory, package_, first);
    ImageBytes bytes(package_.imageBase, package_.imageSize);
    // A lookup by name finds the first entry of that name, ignoring ASCII
    // case; names too long for the patcher's buffer match nothing. Found
    // once for every name, so a damaged directory of many entries costs no
    // more than one pass over it.
    std::map<std::string, const uint8_t*> firstByName;
    std::vector<std::pair<std::string, bool>> names;  // as the patcher reads it, whether it can be looked up
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameField;
        if (!bytes.u32(first + 8 * i, nameField) || !(nameField & 0x80000000u)) continue;
        char name[kEntryNameCapacity];
        int length = entryNameToText(nameField, package_, name, kEntryNameCapacity);
        bool lookup = length > 0 && length < kEntryNameCapacity;
        if (lookup) firstByName.emplace(asciiUpper(name), bytes.at(first + 8 * i));
        names.emplace_back(name, lookup);
    }
    for (const auto& [name, lookup] : names) {
        PatchEntry entry;
        entry.name = name;
        auto found = firstByName.find(asciiUpper(name));
        if (found != firstByName.end()) entry.data = entryDataOf(entry.size, package_, found->second);
        if (entry.data) entry.offset = uint64_t(entry.data - package_.imageBase);
        out.push_back(entry);
    }
    return out;
}

size_t countDamagedEntries(const std::vector<PatchEntry>& entries) {
    size_t damaged = 0;
    for (const PatchEntry& entry : entries) damaged += entry.data == nullptr;
    return damaged;
}

std::string PatchFile::text(const char* name) const {
    char buffer[1024];
    readTextEntry(name, buffer, sizeof buffer, package_);
    return buffer;
}

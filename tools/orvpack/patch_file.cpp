#include "tools/orvpack/patch_file.h"

#include "package/image_bytes.h"
#include "package/pe_image.h"
#include "package/resource_directory.h"
#include "tools/orvpack/file_checks.h"
#include "tools/orvpack/stub_image.h"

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
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameField;
        if (!bytes.u32(first + 8 * i, nameField) || !(nameField & 0x80000000u)) continue;
        char name[kEntryNameCapacity];
        entryNameToText(nameField, package_, name, kEntryNameCapacity);
        PatchEntry entry;
        entry.name = name;
        entry.data = entryData(entry.size, package_, name);
        if (entry.data) entry.offset = uint64_t(entry.data - package_.imageBase);
        out.push_back(entry);
    }
    return out;
}

std::string PatchFile::text(const char* name) const {
    char buffer[1024];
    readTextEntry(name, buffer, sizeof buffer, package_);
    return buffer;
}

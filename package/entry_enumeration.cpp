#include "package/entry_enumeration.h"

#include "package/image_bytes.h"
#include "package/package_directory.h"
#include "package/resource_directory.h"

namespace {
constexpr uint32_t kDirectoryEntrySize = 8;
constexpr uint32_t kNamedEntryBit = 0x80000000u;
}  // namespace

bool visitNamedEntries(const PackageDirectory& package, EntryNameVisitor visit, void* data) {
    ImageBytes bytes(package.imageBase, package.imageSize);
    uint32_t first = 0;
    // Only the entries that lie inside the image are counted.
    uint32_t count = namedEntryCount(package.typeDirectory, package, first);
    char name[kEntryNameCapacity];
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameField = 0;
        if (!bytes.u32(first + i * kDirectoryEntrySize, nameField)) break;
        if (!(nameField & kNamedEntryBit)) continue;
        // A name that does not fit the buffer, or cannot be read, is passed
        // over: a cut name could select or write a different file.
        int length = entryNameToText(nameField, package, name, kEntryNameCapacity);
        if (length <= 0 || length >= kEntryNameCapacity || name[0] == '\0') continue;
        if (!visit(name, data)) return false;
    }
    return true;
}

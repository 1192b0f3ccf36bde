/*
 * Reads the package's resource directory tree by file offsets checked against the mapped image.
 * readDirectory turns a directory pointer into entry counts trimmed to the image, with the named
 * entries first and the id entries after them. The finders walk those entries. entryDataOf follows
 * an entry through at most one language level to its data entry and maps the data RVA through the
 * section table. Name lookups use the built index when one is present, and otherwise a scan that
 * converts each name; both skip names that are unreadable or too long.
 */
#include "package/resource_directory.h"

#include <cstdio>
#include <cstring>

#include "package/ansi_text.h"
#include "package/ascii_case.h"
#include "package/entry_index.h"
#include "package/image_bytes.h"
#include "package/pe_image.h"

namespace {

constexpr uint32_t kDirectoryHeaderSize = 16;
constexpr uint32_t kDirectoryEntrySize = 8;
constexpr uint32_t kHighBit = 0x80000000u;

struct DirectoryEntries {
    uint32_t first = 0;  // file offset of the first entry
    uint32_t named = 0;
    uint32_t ids = 0;
};

// Entry counts of a directory, bounded by the bytes of the image that hold them.
bool readDirectory(const uint8_t* directory, const PackageDirectory& package, DirectoryEntries& out) {
    ImageBytes bytes(package.imageBase, package.imageSize);
    uint32_t offset;
    uint16_t named, ids;
    if (!directory || !bytes.offsetOf(directory, offset) || !bytes.holds(offset, kDirectoryHeaderSize) ||
        !bytes.u16(offset + 12, named) || !bytes.u16(offset + 14, ids))
        return false;
    out.first = offset + kDirectoryHeaderSize;
    // The named entries take the fitting slots first and the id entries get the rest, matching
    // their order in the table.
    uint32_t fitting = (bytes.size() - out.first) / kDirectoryEntrySize;
    out.named = named < fitting ? named : fitting;
    // Example: if 5 slots fit and the header claims 3 named entries and 4 ids, named is 3 and ids
    // is 2.
    uint32_t left = fitting - out.named;
    out.ids = ids < left ? ids : left;
    return true;
}

// File offset of `relative` inside the resource section, if it plus `length` fits.
bool sectionOffset(uint32_t relative, uint32_t length, const PackageDirectory& package, uint32_t& offset) {
    ImageBytes bytes(package.imageBase, package.imageSize);
    uint32_t section;
    if (!bytes.offsetOf(package.resourceSection, section)) return false;
    // Added in 64 bits so that a large relative offset cannot wrap back into the image.
    uint64_t at = static_cast<uint64_t>(section) + relative;
    if (at > bytes.size() || !bytes.holds(static_cast<uint32_t>(at), length)) return false;
    offset = static_cast<uint32_t>(at);
    return true;
}

}  // namespace

uint32_t namedEntryCount(const uint8_t* directory, const PackageDirectory& package, uint32_t& firstEntryOffset) {
    DirectoryEntries entries;
    if (!readDirectory(directory, package, entries)) return 0;
    firstEntryOffset = entries.first;
    return entries.named;
}

const uint8_t* findIdEntry(const uint8_t* directory, uint32_t id, const PackageDirectory& package) {
    DirectoryEntries entries;
    if (!readDirectory(directory, package, entries)) return nullptr;
    ImageBytes bytes(package.imageBase, package.imageSize);
    for (uint32_t i = 0; i < entries.ids; ++i) {
        // The id entries follow all the named entries, which is why the named count is part of the
        // index.
        uint32_t entry = entries.first + (entries.named + i) * kDirectoryEntrySize;
        uint32_t name;
        if (!bytes.u32(entry, name)) return nullptr;
        if (name == id) return bytes.at(entry);
    }
    return nullptr;
}

int entryNameToText(uint32_t nameField, const PackageDirectory& package, char* buffer, int capacity) {
    if (capacity <= 0) return 0;
    buffer[0] = '\0';
    if (!(nameField & kHighBit)) {
        // An entry with the high bit clear is a numeric id and prints as uppercase hex; for
        // example, 10 becomes "A".
        return std::snprintf(buffer, static_cast<size_t>(capacity), "%X", nameField);
    }
    ImageBytes bytes(package.imageBase, package.imageSize);
    uint32_t at;
    uint16_t length;
    // The string is a 16-bit count of UTF-16 units followed by the units, at an offset relative to
    // the resource section.
    if (!sectionOffset(nameField & ~kHighBit, 2, package, at) || !bytes.u16(at, length) ||
        !bytes.holds(at + 2, 2u * length))
        return 0;
    // One byte is kept back for the terminator.
    int written = utf16ToAnsi(bytes.at(at + 2), length, buffer, capacity - 1);
    buffer[written] = '\0';
    // Returns the name's unit count rather than the bytes written, so callers can treat a count of
    // capacity or more as a name too long to compare whole.
    return length;
}

const uint8_t* findNamedEntry(const uint8_t* directory, const char* name, const PackageDirectory& package) {
    DirectoryEntries entries;
    if (!readDirectory(directory, package, entries)) return nullptr;
    ImageBytes bytes(package.imageBase, package.imageSize);
    char text[kEntryNameCapacity];
    for (uint32_t i = 0; i < entries.named; ++i) {
        uint32_t entry = entries.first + i * kDirectoryEntrySize;
        uint32_t nameField;
        if (!bytes.u32(entry, nameField)) return nullptr;
        if (!(nameField & kHighBit)) continue;
        // A name too long for the buffer would compare by its first 127
        // characters only; such a name matches nothing.
        int length = entryNameToText(nameField, package, text, kEntryNameCapacity);
        if (length <= 0 || length >= kEntryNameCapacity) continue;
        if (equalsIgnoringAsciiCase(text, name)) return bytes.at(entry);
    }
    return nullptr;
}

const uint8_t* entryData(uint32_t& size, const PackageDirectory& package, const char* name) {
    // The index is used only when it holds at least one name; otherwise the directory is scanned.
    const uint8_t* entry = package.names && !package.names->empty() ? package.names->find(name)
                                                                     : findNamedEntry(package.typeDirectory, name, package);
    return entryDataOf(size, package, entry);
}

const uint8_t* entryDataOf(uint32_t& size, const PackageDirectory& package, const uint8_t* entry) {
    ImageBytes bytes(package.imageBase, package.imageSize);
    uint32_t entryOffset, offsetToData;
    if (!entry || !bytes.offsetOf(entry, entryOffset) || !bytes.u32(entryOffset + 4, offsetToData)) return nullptr;

    if (offsetToData & kHighBit) {
        // A language directory: take the first language version listed.
        uint32_t languageEntry;
        // The language directory's 16-byte header and its first entry, which follows it, must both
        // fit in the section.
        if (!sectionOffset((offsetToData & ~kHighBit), 16 + kDirectoryEntrySize, package, languageEntry))
            return nullptr;
        if (!bytes.u32(languageEntry + 16 + 4, offsetToData)) return nullptr;
        if (offsetToData & kHighBit) return nullptr;  // only one level is descended
    }
    uint32_t dataEntry, rva, dataSize;
    if (!sectionOffset(offsetToData, 16, package, dataEntry)) return nullptr;
    // A data entry starts with the data RVA and then its size.
    if (!bytes.u32(dataEntry, rva) || !bytes.u32(dataEntry + 4, dataSize)) return nullptr;
    size = dataSize;

    // An empty entry still needs its start inside the section's raw data.
    return rvaRangeToPointer(rva, dataSize ? dataSize : 1, package) ? rvaToPointer(rva, package) : nullptr;
}

uint32_t entrySize(const char* name, const PackageDirectory& package) {
    uint32_t size = 0;
    // A missing or unreadable entry gives a size of 0, just as an empty one does.
    return entryData(size, package, name) ? size : 0;
}

void readTextEntry(const char* name, char* buffer, size_t capacity, const PackageDirectory& package) {
    if (capacity == 0) return;
    buffer[0] = '\0';
    uint32_t size = 0;
    const uint8_t* data = entryData(size, package, name);
    if (!data) return;
    // Copies at most capacity minus 1 bytes so that the NUL always fits; for example, capacity 8
    // and size 20 copy 7 bytes.
    size_t length = size < capacity - 1 ? size : capacity - 1;
    std::memcpy(buffer, data, length);
    buffer[length] = '\0';
    // The text is cut at the first CR and then at the first LF, so only the first line is kept.
    if (char* cr = std::strchr(buffer, '\r')) *cr = '\0';
    if (char* lf = std::strchr(buffer, '\n')) *lf = '\0';
}

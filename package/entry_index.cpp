/*
 * Builds a sorted, lower-cased copy of the type-10 entry names and searches it by binary search.
 * build() converts each readable named entry once into one shared text buffer and records a slot
 * of (text offset, entry file offset). It then sorts the slots by text, with the entry offset as
 * tie-break, and find() lowers the wanted name and takes the lower bound. Both must run over the
 * same view, since find() adds the stored file offsets to the base remembered by build().
 */
#include "package/entry_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "package/ascii_case.h"
#include "package/image_bytes.h"
#include "package/package_directory.h"
#include "package/resource_directory.h"

namespace {

constexpr uint32_t kDirectoryEntrySize = 8;
constexpr uint32_t kNamedEntryBit = 0x80000000u;

void lowerInPlace(char* text) {
    for (; *text; ++text) *text = asciiLower(*text);
}

}  // namespace

bool EntryIndex::build(const PackageDirectory& package) {
    // Cleared first, so a build that fails leaves an empty index that callers treat as absent.
    count_ = 0;
    slots_.reset();
    names_.reset();
    imageBase_ = package.imageBase;
    uint32_t first = 0;
    uint32_t named = namedEntryCount(package.typeDirectory, package, first);
    if (named == 0) return true;

    // Names are under kEntryNameCapacity characters, so this bounds the text.
    std::unique_ptr<Slot[]> slots(new (std::nothrow) Slot[named]);
    // Each accepted name takes at most kEntryNameCapacity bytes with its NUL, so named times that
    // capacity cannot be overrun.
    std::unique_ptr<char[]> names(new (std::nothrow) char[size_t(named) * kEntryNameCapacity]);
    if (!slots || !names) return false;

    ImageBytes bytes(package.imageBase, package.imageSize);
    uint32_t count = 0;
    uint32_t used = 0;
    for (uint32_t i = 0; i < named; ++i) {
        uint32_t entryOffset = first + i * kDirectoryEntrySize;
        uint32_t nameField = 0;
        if (!bytes.u32(entryOffset, nameField)) break;
        if (!(nameField & kNamedEntryBit)) continue;
        char* text = names.get() + used;
        // The same names the scan would skip: unreadable, or too long to compare whole.
        int length = entryNameToText(nameField, package, text, kEntryNameCapacity);
        // A skipped name uses no text, because used only advances for accepted names.
        if (length <= 0 || length >= kEntryNameCapacity) continue;
        lowerInPlace(text);
        slots[count++] = Slot{used, entryOffset};
        used += uint32_t(std::strlen(text)) + 1;
    }

    const char* base = names.get();
    // Equal names keep their directory order, so the first of them is the scan's answer.
    std::sort(slots.get(), slots.get() + count, [base](const Slot& a, const Slot& b) {
        int order = std::strcmp(base + a.nameOffset, base + b.nameOffset);
        // Ties go by entry offset: for names "A" at offset 40 and "a" at offset 32, the slot at 32
        // sorts first, so lower_bound returns the earlier entry in the directory.
        return order != 0 ? order < 0 : a.entryOffset < b.entryOffset;
    });
    slots_ = std::move(slots);
    names_ = std::move(names);
    count_ = count;
    return true;
}

const uint8_t* EntryIndex::find(const char* name) const {
    char wanted[kEntryNameCapacity];
    size_t length = std::strlen(name);
    if (length >= sizeof wanted) return nullptr;  // no indexed name is that long
    std::memcpy(wanted, name, length + 1);
    lowerInPlace(wanted);

    const char* base = names_.get();
    const Slot* begin = slots_.get();
    const Slot* end = begin + count_;
    const Slot* found = std::lower_bound(
        begin, end, static_cast<const char*>(wanted),
        [base](const Slot& slot, const char* key) { return std::strcmp(base + slot.nameOffset, key) < 0; });
    if (found == end || std::strcmp(base + found->nameOffset, wanted) != 0) return nullptr;
    return imageBase_ + found->entryOffset;
}

/*
 * Builds and reads the resource section of a PE image as a three-level tree of type, name and
 * language. layoutResourceSection sorts the resources and groups them into directories. It then
 * places, in this order, all directories, each distinct name string once, the data records at a
 * 4-byte boundary, and each resource's bytes at 8-byte aligned offsets. It returns only the head
 * and the offsets, so a caller can write the data itself; buildResourceSection does that in
 * memory. readResourceTree walks an existing section through TreeReader, which bounds every read
 * by the section's bytes; readResourceSection then copies out each resource's bytes.
 */
#include "tools/orvpack/resource_tree.h"

#include <algorithm>
#include <map>
#include <set>

#include "package/image_bytes.h"
#include "package/little_endian.h"

namespace {

// In a name field this bit marks a string offset instead of an id; in a target field it marks a
// subdirectory instead of a data record.
constexpr uint32_t kHighBit = 0x80000000u;
// The 16-byte directory header holds the named-entry count at offset 12 and the id-entry count at
// offset 14; the 8-byte entries follow it.
constexpr uint32_t kDirectoryHeaderSize = 16;
constexpr uint32_t kDirectoryEntrySize = 8;
// A data record holds the data's RVA, its size, its code page and a reserved field, each 4 bytes.
constexpr uint32_t kDataRecordSize = 16;

// Orders keys within one directory: named keys before ids, names compared by UTF-16 code unit
// through std::u16string, and ids in ascending order.
bool keyLess(const ResourceKey& a, const ResourceKey& b) {
    if (a.isName != b.isName) return a.isName;  // named entries come first
    if (a.isName) return a.name < b.name;
    return a.id < b.id;
}

// Rounds v up to a multiple of a, which must be nonzero; for example, align(78, 4) is 80 and
// align(13, 8) is 16.
uint64_t align(uint64_t v, uint64_t a) {
    return (v + a - 1) / a * a;
}

struct Directory {
    std::vector<ResourceKey> keys;
    std::vector<long> children;  // index of a directory, or ~(leaf number) for a data record
    size_t offset = 0;
};

}  // namespace

bool sameResourceKey(const ResourceKey& a, const ResourceKey& b) {
    return a.isName == b.isName && (a.isName ? a.name == b.name : a.id == b.id);
}

// An index array is sorted, not the shapes, so dataOffset can stay in the caller's order while
// leaves follow tree order. The sort is stable, so shapes with the same type, name and language
// keep their given order, and each one becomes its own leaf.
ResourceLayout layoutResourceSection(const std::vector<ResourceShape>& shapes, uint32_t sectionRva) {
    std::vector<size_t> order(shapes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
        const ResourceShape& a = shapes[x];
        const ResourceShape& b = shapes[y];
        if (!sameResourceKey(a.type, b.type)) return keyLess(a.type, b.type);
        if (!sameResourceKey(a.name, b.name)) return keyLess(a.name, b.name);
        return a.language < b.language;
    });

    // Three levels: root -> types -> names -> languages (leaves).
    std::vector<Directory> dirs(1);
    // Because the shapes are sorted, a shape opens a new type or name directory only when its key
    // differs from the last key added there. Each directory therefore collects one contiguous run,
    // and directories are numbered in order of first appearance, with the root at 0.
    for (size_t leaf = 0; leaf < order.size(); ++leaf) {
        const ResourceShape& shape = shapes[order[leaf]];
        if (dirs[0].keys.empty() || !sameResourceKey(dirs[0].keys.back(), shape.type)) {
            dirs[0].keys.push_back(shape.type);
            dirs[0].children.push_back(long(dirs.size()));
            dirs.emplace_back();
        }
        // The root's last child is the type directory of the current shape, whether it was just
        // added or reused.
        size_t typeDir = size_t(dirs[0].children.back());
        if (dirs[typeDir].keys.empty() || !sameResourceKey(dirs[typeDir].keys.back(), shape.name)) {
            dirs[typeDir].keys.push_back(shape.name);
            dirs[typeDir].children.push_back(long(dirs.size()));
            dirs.emplace_back();
        }
        size_t nameDir = size_t(dirs[typeDir].children.back());
        dirs[nameDir].keys.push_back(ResourceKey::fromId(shape.language));
        // A leaf is stored as ~leaf, so leaf 0 becomes -1; negative values cannot collide with
        // directory indices, which are at least 1 for any child.
        dirs[nameDir].children.push_back(~long(leaf));
    }

    // Directories are laid out first, in the order of dirs. With one resource, the root, the type
    // directory and the name directory take 24 bytes each, at offsets 0, 24 and 48.
    size_t size = 0;
    for (Directory& d : dirs) {
        d.offset = size;
        size += kDirectoryHeaderSize + kDirectoryEntrySize * d.keys.size();
    }
    // Each distinct name is stored once and shared by every entry that uses it. It is written as a
    // 16-bit length followed by its code units with no terminator, so "AB" takes 6 bytes.
    std::map<std::u16string, size_t> stringOffsets;
    for (const Directory& d : dirs)
        for (const ResourceKey& k : d.keys)
            if (k.isName && !stringOffsets.count(k.name)) {
                stringOffsets[k.name] = size;
                size += 2 + 2 * k.name.size();
            }
    // String lengths can leave the size at 2 mod 4, so the records start at the next 4-byte
    // boundary; for example, 72 + 6 = 78 becomes 80.
    size = size_t(align(size, 4));
    const size_t records = size;
    size += kDataRecordSize * order.size();

    ResourceLayout layout;
    layout.head.assign(size, 0);
    layout.dataOffset.assign(shapes.size(), 0);
    layout.dataOrder = order;
    // Only offsets are computed here; the data follows the records in leaf order. Continuing the
    // example, a single 16-byte record ends at 96, which is where that resource's data starts.
    uint64_t at = size;
    for (size_t leaf = 0; leaf < order.size(); ++leaf) {
        at = align(at, 8);
        layout.dataOffset[order[leaf]] = at;
        at += shapes[order[leaf]].size;
    }
    layout.size = align(at, 8);

    std::vector<uint8_t>& out = layout.head;
    // head is already zero-filled, so only the nonzero fields are stored; the characteristics,
    // time stamp and version fields stay zero.
    for (const auto& s : stringOffsets) {
        storeLe16(out, s.second, static_cast<uint32_t>(s.first.size()));
        for (size_t c = 0; c < s.first.size(); ++c) storeLe16(out, s.second + 2 + 2 * c, s.first[c]);
    }
    for (const Directory& d : dirs) {
        uint32_t named = 0;
        for (const ResourceKey& k : d.keys) named += k.isName ? 1 : 0;
        // Named entries come before id entries because keyLess put them first; language
        // directories hold ids only.
        storeLe16(out, d.offset + 12, named);
        storeLe16(out, d.offset + 14, static_cast<uint32_t>(d.keys.size()) - named);
        for (size_t e = 0; e < d.keys.size(); ++e) {
            size_t entry = d.offset + kDirectoryHeaderSize + kDirectoryEntrySize * e;
            const ResourceKey& k = d.keys[e];
            storeLe32(out, entry, k.isName ? kHighBit | static_cast<uint32_t>(stringOffsets[k.name]) : k.id);
            long child = d.children[e];
            // A non-negative child is a subdirectory, stored with the high bit set. A negative
            // child is a leaf, stored as its record offset without the high bit.
            if (child >= 0)
                storeLe32(out, entry + 4, kHighBit | static_cast<uint32_t>(dirs[size_t(child)].offset));
            else
                storeLe32(out, entry + 4, static_cast<uint32_t>(records + kDataRecordSize * size_t(~child)));
        }
    }
    for (size_t leaf = 0; leaf < order.size(); ++leaf) {
        size_t record = records + kDataRecordSize * leaf;
        const ResourceShape& shape = shapes[order[leaf]];
        // The record holds an RVA, not a section offset, so the head is valid only for the
        // sectionRva it was laid out for. The reserved last field stays zero.
        storeLe32(out, record, sectionRva + static_cast<uint32_t>(layout.dataOffset[order[leaf]]));
        storeLe32(out, record + 4, static_cast<uint32_t>(shape.size));
        storeLe32(out, record + 8, shape.codePage);
    }
    return layout;
}

ResourceShape shapeOf(const ResourceItem& item) {
    ResourceShape shape;
    shape.type = item.type;
    shape.name = item.name;
    shape.language = item.language;
    shape.codePage = item.codePage;
    shape.size = item.data.size();
    return shape;
}

std::vector<uint8_t> buildResourceSection(const std::vector<ResourceItem>& items, uint32_t sectionRva) {
    std::vector<ResourceShape> shapes;
    for (const ResourceItem& item : items) shapes.push_back(shapeOf(item));
    ResourceLayout layout = layoutResourceSection(shapes, sectionRva);
    std::vector<uint8_t> out = layout.head;
    out.resize(size_t(layout.size), 0);
    // dataOffset is indexed in the order items were given, so each item's bytes are copied
    // straight to their place.
    for (size_t i = 0; i < items.size(); ++i)
        std::copy(items[i].data.begin(), items[i].data.end(), out.begin() + long(layout.dataOffset[i]));
    return out;
}

namespace {

// All reads go through ImageBytes bounded to the section, and failures set the caller's error
// string, which is held by reference.
class TreeReader {
public:
    TreeReader(const uint8_t* section, uint32_t size, uint32_t rva, std::string& error)
        : bytes_(section, size), rva_(rva), error_(error) {}

    bool fail(const char* what) {
        error_ = what;
        return false;
    }

    // A field with the high bit clear is an id. Otherwise it is the offset of a length-prefixed
    // string, and the whole string is checked to fit before any unit is read, so the reads in the
    // loop below stay inside the section.
    bool key(uint32_t field, ResourceKey& out) {
        if (!(field & kHighBit)) {
            out = ResourceKey::fromId(field);
            return true;
        }
        uint32_t at = field & ~kHighBit;
        uint16_t length = 0;
        if (!bytes_.u16(at, length) || !bytes_.holds(at + 2, 2u * length))
            return fail("name string outside the section");
        out.isName = true;
        out.name.clear();
        for (uint32_t c = 0; c < length; ++c) {
            uint16_t unit = 0;
            bytes_.u16(at + 2 + 2 * c, unit);
            out.name.push_back(static_cast<char16_t>(unit));
        }
        return true;
    }

    // Visits the entries of the directory at `offset`, once per directory.
    template <typename Visit>
    bool entries(uint32_t offset, Visit visit) {
        // A failed insert means this offset was seen before. That refuses both shared and looping
        // directories and bounds the walk by the number of distinct offsets.
        if (!visited_.insert(offset).second) return fail("a resource directory is reached twice (shared or looping)");
        uint16_t named = 0, ids = 0;
        if (!bytes_.u16(offset + 12, named) || !bytes_.u16(offset + 14, ids))
            return fail("resource directory outside the section");
        uint32_t count = static_cast<uint32_t>(named) + ids;
        // This one check covers every entry, so the per-entry reads below need no checks of their
        // own.
        if (!bytes_.holds(offset + kDirectoryHeaderSize, kDirectoryEntrySize * count))
            return fail("resource directory entries outside the section");
        for (uint32_t e = 0; e < count; ++e) {
            uint32_t nameField = 0, target = 0;
            bytes_.u32(offset + kDirectoryHeaderSize + kDirectoryEntrySize * e, nameField);
            bytes_.u32(offset + kDirectoryHeaderSize + kDirectoryEntrySize * e + 4, target);
            ResourceKey k;
            // The first failing key or visit stops the whole walk; fail has already set the
            // message by then.
            if (!key(nameField, k) || !visit(k, target)) return false;
        }
        return true;
    }

    bool record(uint32_t at, ResourceRef& ref) {
        uint32_t rva = 0, size = 0, codePage = 0;
        // A target with the high bit set would be a directory where a data record is expected.
        if ((at & kHighBit) || !bytes_.u32(at, rva) || !bytes_.u32(at + 4, size) || !bytes_.u32(at + 8, codePage))
            return fail("bad resource data record");
        // An RVA below the section start is refused before the subtraction, so rva - rva_ cannot
        // wrap.
        if (rva < rva_ || !bytes_.holds(rva - rva_, size)) return fail("resource data outside the section");
        ref.shape.size = size;
        ref.shape.codePage = codePage;
        ref.dataOffset = rva - rva_;
        return true;
    }

private:
    ImageBytes bytes_;
    uint32_t rva_;
    std::string& error_;
    std::set<uint32_t> visited_;
};

}  // namespace

bool readResourceTree(const uint8_t* section, uint32_t size, uint32_t sectionRva, std::vector<ResourceRef>& refs,
                      std::string& error) {
    TreeReader reader(section, size, sectionRva, error);
    // Type and name entries must point to directories, and language entries must point to data
    // records. Resources are appended in directory order, and on failure refs keeps those already
    // found.
    return reader.entries(0, [&](const ResourceKey& type, uint32_t typeTarget) {
        if (!(typeTarget & kHighBit)) return reader.fail("resource type entry without a directory");
        return reader.entries(typeTarget & ~kHighBit, [&](const ResourceKey& name, uint32_t nameTarget) {
            if (!(nameTarget & kHighBit)) return reader.fail("resource name entry without a directory");
            return reader.entries(nameTarget & ~kHighBit, [&](const ResourceKey& language, uint32_t target) {
                ResourceRef ref;
                if (!reader.record(target, ref)) return false;
                ref.shape.type = type;
                ref.shape.name = name;
                // The language id is cut to 16 bits.
                ref.shape.language = static_cast<uint16_t>(language.id);
                refs.push_back(std::move(ref));
                return true;
            });
        });
    });
}

bool readResourceSection(const std::vector<uint8_t>& section, uint32_t sectionRva, std::vector<ResourceItem>& items,
                         std::string& error) {
    std::vector<ResourceRef> refs;
    if (!readResourceTree(section.data(), static_cast<uint32_t>(section.size()), sectionRva, refs, error)) return false;
    for (const ResourceRef& ref : refs) {
        ResourceItem item;
        item.type = ref.shape.type;
        item.name = ref.shape.name;
        item.language = ref.shape.language;
        item.codePage = ref.shape.codePage;
        // record has already checked that dataOffset and the size lie inside the section.
        item.data.assign(section.begin() + ref.dataOffset, section.begin() + ref.dataOffset + long(ref.shape.size));
        items.push_back(std::move(item));
    }
    return true;
}

#include "tools/orvpack/resource_tree.h"

#include <algorithm>
#include <map>

#include "package/image_bytes.h"

namespace {

constexpr uint32_t kHighBit = 0x80000000u;

bool keyLess(const ResourceKey& a, const ResourceKey& b) {
    if (a.isName != b.isName) return a.isName;  // named entries come first
    if (a.isName) return a.name < b.name;
    return a.id < b.id;
}

bool keyEqual(const ResourceKey& a, const ResourceKey& b) {
    return a.isName == b.isName && (a.isName ? a.name == b.name : a.id == b.id);
}

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
size_t align(size_t v, size_t a) { return (v + a - 1) / a * a; }

struct Directory {
    std::vector<ResourceKey> keys;
    std::vector<int> children;  // index of a directory, or of an item for leaves (~index)
    size_t offset = 0;
};

}  // namespace

std::vector<uint8_t> buildResourceSection(const std::vector<ResourceItem>& unsortedItems, uint32_t sectionRva) {
    std::vector<const ResourceItem*> items;
    for (const ResourceItem& item : unsortedItems) items.push_back(&item);
    std::stable_sort(items.begin(), items.end(), [](const ResourceItem* a, const ResourceItem* b) {
        if (!keyEqual(a->type, b->type)) return keyLess(a->type, b->type);
        if (!keyEqual(a->name, b->name)) return keyLess(a->name, b->name);
        return a->language < b->language;
    });

    // Build the three levels: root -> types -> names -> languages (leaves).
    std::vector<Directory> dirs(1);
    for (size_t i = 0; i < items.size(); ++i) {
        const ResourceItem& item = *items[i];
        Directory& root = dirs[0];
        if (root.keys.empty() || !keyEqual(root.keys.back(), item.type)) {
            root.keys.push_back(item.type);
            root.children.push_back(static_cast<int>(dirs.size()));
            dirs.emplace_back();
        }
        int typeDir = dirs[0].children.back();
        if (dirs[typeDir].keys.empty() || !keyEqual(dirs[typeDir].keys.back(), item.name)) {
            dirs[typeDir].keys.push_back(item.name);
            dirs[typeDir].children.push_back(static_cast<int>(dirs.size()));
            dirs.emplace_back();
        }
        int nameDir = dirs[typeDir].children.back();
        dirs[nameDir].keys.push_back(ResourceKey::fromId(item.language));
        dirs[nameDir].children.push_back(~static_cast<int>(i));
    }

    size_t size = 0;
    for (Directory& d : dirs) {
        d.offset = size;
        size += 16 + 8 * d.keys.size();
    }
    std::map<std::u16string, size_t> stringOffsets;
    for (const Directory& d : dirs)
        for (const ResourceKey& k : d.keys)
            if (k.isName && !stringOffsets.count(k.name)) {
                stringOffsets[k.name] = size;
                size += 2 + 2 * k.name.size();
            }
    size = align(size, 4);
    size_t dataEntries = size;
    size += 16 * items.size();
    std::vector<size_t> dataOffsets(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        size = align(size, 8);
        dataOffsets[i] = size;
        size += items[i]->data.size();
    }
    std::vector<uint8_t> out(align(size, 8), 0);

    for (const auto& s : stringOffsets) {
        put16(out, s.second, static_cast<uint32_t>(s.first.size()));
        for (size_t c = 0; c < s.first.size(); ++c) put16(out, s.second + 2 + 2 * c, s.first[c]);
    }
    for (const Directory& d : dirs) {
        uint32_t named = 0;
        for (const ResourceKey& k : d.keys) named += k.isName ? 1 : 0;
        put16(out, d.offset + 12, named);
        put16(out, d.offset + 14, static_cast<uint32_t>(d.keys.size()) - named);
        for (size_t e = 0; e < d.keys.size(); ++e) {
            size_t at = d.offset + 16 + 8 * e;
            const ResourceKey& k = d.keys[e];
            put32(out, at, k.isName ? kHighBit | static_cast<uint32_t>(stringOffsets[k.name]) : k.id);
            int child = d.children[e];
            if (child >= 0) {
                put32(out, at + 4, kHighBit | static_cast<uint32_t>(dirs[child].offset));
            } else {
                size_t index = static_cast<size_t>(~child);
                put32(out, at + 4, static_cast<uint32_t>(dataEntries + 16 * index));
            }
        }
    }
    for (size_t i = 0; i < items.size(); ++i) {
        size_t record = dataEntries + 16 * i;
        put32(out, record, sectionRva + static_cast<uint32_t>(dataOffsets[i]));
        put32(out, record + 4, static_cast<uint32_t>(items[i]->data.size()));
        put32(out, record + 8, items[i]->codePage);
        std::copy(items[i]->data.begin(), items[i]->data.end(), out.begin() + static_cast<long>(dataOffsets[i]));
    }
    return out;
}

namespace {

struct TreeReader {
    ImageBytes bytes;
    uint32_t sectionRva;
    std::string& error;

    bool key(uint32_t field, ResourceKey& out) {
        if (!(field & kHighBit)) {
            out = ResourceKey::fromId(field);
            return true;
        }
        uint32_t at = field & ~kHighBit;
        uint16_t length;
        if (!bytes.u16(at, length) || !bytes.holds(at + 2, 2u * length)) return fail("name string outside the section");
        out.isName = true;
        out.name.clear();
        for (uint32_t c = 0; c < length; ++c) {
            uint16_t unit;
            bytes.u16(at + 2 + 2 * c, unit);
            out.name.push_back(static_cast<char16_t>(unit));
        }
        return true;
    }

    bool fail(const char* what) {
        error = what;
        return false;
    }

    // Visits the entries of the directory at `offset`.
    template <typename Visit>
    bool entries(uint32_t offset, Visit visit) {
        uint16_t named, ids;
        if (!bytes.u16(offset + 12, named) || !bytes.u16(offset + 14, ids)) return fail("directory outside the section");
        uint32_t count = static_cast<uint32_t>(named) + ids;
        if (!bytes.holds(offset + 16, 8 * count)) return fail("directory entries outside the section");
        for (uint32_t e = 0; e < count; ++e) {
            uint32_t nameField, target;
            bytes.u32(offset + 16 + 8 * e, nameField);
            bytes.u32(offset + 20 + 8 * e, target);
            ResourceKey k;
            if (!key(nameField, k) || !visit(k, target)) return false;
        }
        return true;
    }
};

}  // namespace

bool readResourceSection(const std::vector<uint8_t>& section, uint32_t sectionRva, std::vector<ResourceItem>& items,
                         std::string& error) {
    TreeReader reader{ImageBytes(section.data(), static_cast<uint32_t>(section.size())), sectionRva, error};
    return reader.entries(0, [&](const ResourceKey& type, uint32_t typeTarget) {
        if (!(typeTarget & kHighBit)) return reader.fail("type entry without a directory");
        return reader.entries(typeTarget & ~kHighBit, [&](const ResourceKey& name, uint32_t nameTarget) {
            if (!(nameTarget & kHighBit)) return reader.fail("name entry without a directory");
            return reader.entries(nameTarget & ~kHighBit, [&](const ResourceKey& language, uint32_t record) {
                uint32_t rva, size, codePage;
                if ((record & kHighBit) || !reader.bytes.u32(record, rva) || !reader.bytes.u32(record + 4, size) ||
                    !reader.bytes.u32(record + 8, codePage))
                    return reader.fail("bad data record");
                if (rva < sectionRva || !reader.bytes.holds(rva - sectionRva, size))
                    return reader.fail("resource data outside the section");
                ResourceItem item;
                item.type = type;
                item.name = name;
                item.language = static_cast<uint16_t>(language.id);
                item.codePage = codePage;
                const uint8_t* data = reader.bytes.at(rva - sectionRva);
                item.data.assign(data, data + size);
                items.push_back(std::move(item));
                return true;
            });
        });
    });
}

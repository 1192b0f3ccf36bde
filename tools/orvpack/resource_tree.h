#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A resource of a PE image, as the host tools read and write them.
struct ResourceKey {
    bool isName = false;
    uint32_t id = 0;
    std::u16string name;  // stored as given; callers upper-case package names

    static ResourceKey fromId(uint32_t id) {
        ResourceKey k;
        k.id = id;
        return k;
    }
    static ResourceKey fromName(const std::string& ascii) {
        ResourceKey k;
        k.isName = true;
        k.name.assign(ascii.begin(), ascii.end());
        return k;
    }
};

bool sameResourceKey(const ResourceKey& a, const ResourceKey& b);

// Where a resource goes and how large it is; its bytes are written separately.
struct ResourceShape {
    ResourceKey type;
    ResourceKey name;
    uint16_t language = 0;
    uint32_t codePage = 0;
    uint64_t size = 0;
};

struct ResourceItem;

// The shape of a resource whose bytes are at hand.
ResourceShape shapeOf(const ResourceItem& item);

// A resource section laid out for a given RVA: `head` holds the directories
// (sorted as the loader expects: names by code unit, then ids ascending), the
// name strings and the data records; each resource's bytes then go at its
// 8-byte aligned offset from the section start, in ascending order.
struct ResourceLayout {
    std::vector<uint8_t> head;
    std::vector<uint64_t> dataOffset;  // per resource, in the order given
    std::vector<size_t> dataOrder;     // resource indices by ascending data offset
    uint64_t size = 0;                 // the whole section, 8-byte aligned
};

// The caller keeps sectionRva + size below 4 GiB and every size below 4 GiB.
ResourceLayout layoutResourceSection(const std::vector<ResourceShape>& shapes, uint32_t sectionRva);

// A resource with its bytes in memory.
struct ResourceItem {
    ResourceKey type;
    ResourceKey name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
    uint32_t codePage = 0;
};

// The whole section in memory (small images: tests, fuzzing).
std::vector<uint8_t> buildResourceSection(const std::vector<ResourceItem>& items, uint32_t sectionRva);

// A resource found in an existing section: its bytes are `shape.size` bytes at
// `dataOffset` from the start of the section's bytes.
struct ResourceRef {
    ResourceShape shape;
    uint32_t dataOffset = 0;
};

// Reads the three-level tree (type, name, language) of the section whose
// `size` bytes start at `section` and which lies at `sectionRva`. Every
// directory is visited once: one reached twice (shared or looping) is
// refused, so the work is bounded by the section's size. Data must lie inside
// the given bytes. False with a message on a malformed tree.
bool readResourceTree(const uint8_t* section, uint32_t size, uint32_t sectionRva, std::vector<ResourceRef>& refs,
                      std::string& error);

// The same, with each resource's bytes copied.
bool readResourceSection(const std::vector<uint8_t>& section, uint32_t sectionRva, std::vector<ResourceItem>& items,
                         std::string& error);

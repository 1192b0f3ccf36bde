#pragma once
#include <cstdint>
#include <string>
#include <vector>

// A resource of a PE image, as the host tools read and write them.
struct ResourceKey {
    bool isName = false;
    uint32_t id = 0;
    std::u16string name;  // stored as given; callers upper-case package names

    static ResourceKey fromId(uint32_t id) { ResourceKey k; k.id = id; return k; }
    static ResourceKey fromName(const std::string& ascii) {
        ResourceKey k;
        k.isName = true;
        k.name.assign(ascii.begin(), ascii.end());
        return k;
    }
};

struct ResourceItem {
    ResourceKey type;
    ResourceKey name;
    uint16_t language = 0;
    std::vector<uint8_t> data;
    uint32_t codePage = 0;
};

// Serialises a resource section for the given RVA: directories sorted as the
// loader expects (names by code unit, then ids ascending), then name strings,
// data records and the data, each data block 8-byte aligned.
std::vector<uint8_t> buildResourceSection(const std::vector<ResourceItem>& items, uint32_t sectionRva);

// Reads every resource of a three-level tree (type, name, language) from a
// section image placed at `sectionRva`. False with a message on a malformed tree.
bool readResourceSection(const std::vector<uint8_t>& section, uint32_t sectionRva, std::vector<ResourceItem>& items,
                         std::string& error);

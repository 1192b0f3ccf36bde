#include "tools/orvpack/stub_image.h"

#include <cstring>

#include "package/image_bytes.h"

namespace {

constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint64_t kMaxImage = 0x7FFFFFFFu;

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t alignUp(uint64_t v, uint32_t a) { return a ? (v + a - 1) / a * a : v; }

bool sameKey(const ResourceKey& a, const ResourceKey& b) {
    return a.isName == b.isName && (a.isName ? a.name == b.name : a.id == b.id);
}

}  // namespace

bool addResources(std::vector<uint8_t>& image, const std::vector<ResourceItem>& added, std::string& error) {
    if (image.size() > kMaxImage) {
        error = "stub image too large";
        return false;
    }
    ImageBytes bytes(image.data(), static_cast<uint32_t>(image.size()));
    uint16_t magic, sections, optionalSize, optionalMagic;
    uint32_t nt, signature;
    if (!bytes.u16(0, magic) || magic != 0x5A4D || !bytes.u32(60, nt) || !bytes.u32(nt, signature) ||
        signature != 0x4550 || !bytes.u16(nt + 6, sections) || !bytes.u16(nt + 20, optionalSize) ||
        !bytes.u16(nt + 24, optionalMagic) || optionalMagic != kPe32Magic || optionalSize < 224) {
        error = "the stub is not a PE32 executable";
        return false;
    }
    const uint32_t optional = nt + 24;
    const uint32_t table = optional + optionalSize;
    if (!bytes.holds(table, sections * kSectionHeaderSize)) {
        error = "the stub's section table is cut off";
        return false;
    }
    uint32_t sectionAlignment, fileAlignment;
    bytes.u32(optional + 32, sectionAlignment);
    bytes.u32(optional + 36, fileAlignment);

    int rsrc = -1;
    uint64_t lastRawEnd = 0, lastVirtualEnd = 0;
    for (int i = 0; i < sections; ++i) {
        uint32_t header = table + i * kSectionHeaderSize;
        uint32_t virtualSize, virtualAddress, rawSize, rawData;
        bytes.u32(header + 8, virtualSize);
        bytes.u32(header + 12, virtualAddress);
        bytes.u32(header + 16, rawSize);
        bytes.u32(header + 20, rawData);
        if (std::strncmp(reinterpret_cast<const char*>(bytes.at(header)), ".rsrc", 8) == 0) rsrc = i;
        if (rawData + static_cast<uint64_t>(rawSize) > lastRawEnd) lastRawEnd = rawData + static_cast<uint64_t>(rawSize);
        uint64_t virtualEnd = virtualAddress + static_cast<uint64_t>(virtualSize);
        if (virtualEnd > lastVirtualEnd) lastVirtualEnd = virtualEnd;
    }
    if (rsrc != sections - 1) {
        error = "the stub's resource section must be its last section";
        return false;
    }
    const uint32_t header = table + rsrc * kSectionHeaderSize;
    uint32_t virtualSize, virtualAddress, rawSize, rawData;
    bytes.u32(header + 8, virtualSize);
    bytes.u32(header + 12, virtualAddress);
    bytes.u32(header + 16, rawSize);
    bytes.u32(header + 20, rawData);
    if (rawData + static_cast<uint64_t>(rawSize) != lastRawEnd ||
        virtualAddress + static_cast<uint64_t>(virtualSize) != lastVirtualEnd || !bytes.holds(rawData, rawSize)) {
        error = "the stub's resource section must be its last section";
        return false;
    }

    std::vector<uint8_t> oldSection(image.begin() + rawData, image.begin() + rawData + rawSize);
    if (oldSection.size() < virtualSize) oldSection.resize(virtualSize, 0);
    std::vector<ResourceItem> items;
    if (!readResourceSection(oldSection, virtualAddress, items, error)) {
        error = "the stub's resources cannot be read: " + error;
        return false;
    }
    for (const ResourceItem& item : added) {
        for (size_t i = 0; i < items.size(); ++i)
            if (sameKey(items[i].type, item.type) && sameKey(items[i].name, item.name) &&
                items[i].language == item.language) {
                items.erase(items.begin() + static_cast<long>(i));
                break;
            }
    }
    items.insert(items.end(), added.begin(), added.end());

    std::vector<uint8_t> section = buildResourceSection(items, virtualAddress);
    uint64_t newRawSize = alignUp(section.size(), fileAlignment);
    uint64_t newImageSize = alignUp(virtualAddress + static_cast<uint64_t>(section.size()), sectionAlignment);
    if (rawData + newRawSize > kMaxImage || newImageSize > kMaxImage) {
        error = "the package is too large for one executable (2 GiB at most)";
        return false;
    }
    // Anything behind the last section (an overlay) would end up inside the new one.
    image.resize(rawData);
    image.insert(image.end(), section.begin(), section.end());
    image.resize(rawData + newRawSize, 0);

    uint32_t initializedData;
    std::memcpy(&initializedData, &image[optional + 8], 4);
    put32(image, optional + 8, static_cast<uint32_t>(initializedData - rawSize + newRawSize));
    put32(image, optional + 56, static_cast<uint32_t>(newImageSize));
    put32(image, optional + 64, 0);  // checksum: only drivers need one
    put32(image, optional + 96 + 2 * 8, virtualAddress);
    put32(image, optional + 96 + 2 * 8 + 4, static_cast<uint32_t>(section.size()));
    put32(image, header + 8, static_cast<uint32_t>(section.size()));
    put32(image, header + 16, static_cast<uint32_t>(newRawSize));
    return true;
}

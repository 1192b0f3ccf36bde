#include "tests/native/pe_image_builder.h"

#include <cstring>

namespace {

void put16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void putSection(std::vector<uint8_t>& image, int index, const std::string& name, uint32_t virtualSize,
                uint32_t virtualAddress, uint32_t rawSize, uint32_t rawData) {
    size_t header = kTestSectionTable + 40 * index;
    std::memcpy(&image[header], name.data(), name.size() < 8 ? name.size() : 8);
    put32(image, header + 8, virtualSize);
    put32(image, header + 12, virtualAddress);
    put32(image, header + 16, rawSize);
    put32(image, header + 20, rawData);
}

}  // namespace

ResourceItem dataEntry(const std::string& name, const std::string& text, uint16_t language) {
    ResourceItem item;
    item.type = ResourceKey::fromId(10);
    item.name = ResourceKey::fromName(name);
    item.language = language;
    item.data.assign(text.begin(), text.end());
    return item;
}

std::vector<uint8_t> buildTestImage(const std::vector<ResourceItem>& items, const TestImageOptions& options) {
    std::vector<uint8_t> section = buildResourceSection(items, options.resourceRva);
    std::vector<uint8_t> image(options.resourceFileOffset + section.size(), 0);
    image[0] = 'M';
    image[1] = 'Z';
    put32(image, 60, kTestNtHeaders);
    std::memcpy(&image[kTestNtHeaders], "PE\0\0", 4);
    put16(image, kTestNtHeaders + 4, 0x14C);  // i386
    put16(image, kTestNtHeaders + 6, 2);      // sections
    put16(image, kTestNtHeaders + 20, 224);   // PE32 optional header
    put16(image, kTestNtHeaders + 24, 0x10B);
    put32(image, kTestNtHeaders + 24 + 32, 0x1000);
    put32(image, kTestNtHeaders + 24 + 36, 0x200);
    // The code section takes 0x2000 bytes of memory but only 0x200 of file.
    putSection(image, 0, ".text", 0x2000, 0x1000, 0x200, 0x200);
    putSection(image, 1, options.resourceSectionName, static_cast<uint32_t>(section.size()), options.resourceRva,
               static_cast<uint32_t>(section.size()), options.resourceFileOffset);
    std::memcpy(&image[options.resourceFileOffset], section.data(), section.size());
    return image;
}

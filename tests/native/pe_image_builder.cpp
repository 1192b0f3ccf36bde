/*
 * Builds minimal PE32 i386 images whose only content is a resource section made by
 * buildResourceSection, plus resource items for tests: a version resource, a named type-10 entry
 * and the resources of a patcher stub. The headers fill the first alignment unit and the .text
 * section claims the next one in the file. The resource section starts at resourceFileOffset, or
 * at twice the alignment when that is zero. The image ends with the resource section.
 */
#include "tests/native/pe_image_builder.h"

#include <cstring>

#include "package/little_endian.h"

namespace {

void putSection(std::vector<uint8_t>& image, int index, const std::string& name, uint32_t virtualSize,
                uint32_t virtualAddress, uint32_t rawSize, uint32_t rawData) {
    // Each section header is 40 bytes, starting at the section table. Only the name and the fields
    // at offsets 8, 12, 16 and 20 are written: VirtualSize, VirtualAddress, SizeOfRawData and
    // PointerToRawData. The rest stays zero.
    size_t header = kTestSectionTable + 40 * index;
    // An eight-character name fills the field with no NUL, as PE allows.
    std::memcpy(&image[header], name.data(), name.size() < 8 ? name.size() : 8);
    storeLe32(image, header + 8, virtualSize);
    storeLe32(image, header + 12, virtualAddress);
    storeLe32(image, header + 16, rawSize);
    storeLe32(image, header + 20, rawData);
}

// One node of a version block: length, value length, type, key, value, children.
std::vector<uint8_t> versionNode(const std::string& key, const std::vector<uint8_t>& value, bool text,
                                 const std::vector<std::vector<uint8_t>>& children) {
    // The key is written as one 16-bit unit per byte, so only ASCII keys come out right. It is
    // followed by a zero unit and padding to four bytes. "VS_VERSION_INFO" takes 6 + 32 = 38 bytes
    // and is padded to 40.
    std::vector<uint8_t> node(6, 0);
    for (char c : key) node.push_back(uint8_t(c)), node.push_back(0);
    node.push_back(0), node.push_back(0);
    while (node.size() % 4) node.push_back(0);
    node.insert(node.end(), value.begin(), value.end());
    for (const std::vector<uint8_t>& child : children) {
        while (node.size() % 4) node.push_back(0);
        node.insert(node.end(), child.begin(), child.end());
    }
    // The length is written last, so it covers the header, key, value and every child, but no
    // padding after the last child.
    storeLe16(node, 0, uint32_t(node.size()));
    // A text value's length counts 16-bit units and any other value's counts bytes. utf16z("1.91")
    // has 10 bytes, so its length is 5.
    storeLe16(node, 2, uint32_t(text ? value.size() / 2 : value.size()));
    storeLe16(node, 4, text ? 1 : 0);
    return node;
}

// One 16-bit unit per byte plus a zero terminator. Bytes above 0x7F are not decoded.
std::vector<uint8_t> utf16z(const std::string& s) {
    std::vector<uint8_t> out;
    for (char c : s) out.push_back(uint8_t(c)), out.push_back(0);
    out.push_back(0), out.push_back(0);
    return out;
}

}  // namespace

// Type 10 is RT_RCDATA. The entry is named rather than numbered and holds the text's bytes.
ResourceItem dataEntry(const std::string& name, const std::string& text, uint16_t language) {
    ResourceItem item;
    item.type = ResourceKey::fromId(10);
    item.name = ResourceKey::fromName(name);
    item.language = language;
    item.data.assign(text.begin(), text.end());
    return item;
}

ResourceItem versionResource(const std::string& fileVersion, const std::string& block) {
    // VS_FIXEDFILEINFO is 52 bytes. Only its signature 0xFEEF04BD is set and its numeric versions
    // stay zero, so the FileVersion string is the only version the image carries.
    std::vector<uint8_t> fixed(52, 0);
    storeLe32(fixed, 0, 0xFEEF04BD);
    std::vector<uint8_t> strings =
        versionNode("StringFileInfo", {}, true,
                    {versionNode(block, {}, true,
                                 {versionNode("FileDescription", utf16z("Test game"), true, {}),
                                  versionNode("FileVersion", utf16z(fileVersion), true, {})})});
    ResourceItem item;
    // Type 16 is RT_VERSION, with id 1 and language 0x409. `block` is the key of the single string
    // table.
    item.type = ResourceKey::fromId(16);
    item.name = ResourceKey::fromId(1);
    item.language = 0x409;
    item.data = versionNode("VS_VERSION_INFO", fixed, false, {strings});
    return item;
}

std::vector<uint8_t> buildTestImage(const std::vector<ResourceItem>& items, const TestImageOptions& options) {
    const uint32_t align = options.fileAlignment;
    // A caller can move the resource data away from its usual place in the file to test how
    // readers find it.
    const uint32_t resourceAt = options.resourceFileOffset ? options.resourceFileOffset : 2 * align;
    // Built for resourceRva, so the addresses inside the section match the data directory written
    // below.
    std::vector<uint8_t> section = buildResourceSection(items, options.resourceRva);
    // Sized to end exactly where the resource section ends, with everything not written staying
    // zero.
    std::vector<uint8_t> image(resourceAt + section.size(), 0);
    image[0] = 'M';
    image[1] = 'Z';
    // e_lfanew at offset 60 points to the PE signature.
    storeLe32(image, 60, kTestNtHeaders);
    std::memcpy(&image[kTestNtHeaders], "PE\0\0", 4);
    storeLe16(image, kTestNtHeaders + 4, 0x14C);  // i386
    storeLe16(image, kTestNtHeaders + 6, 2);      // sections
    storeLe16(image, kTestNtHeaders + 20, 224);   // PE32 optional header
    storeLe16(image, kTestOptionalHeader, 0x10B);
    // The section alignment is at least 0x1000 and never smaller than the file alignment.
    storeLe32(image, kTestOptionalHeader + 32, 0x1000 > align ? 0x1000 : align);  // SectionAlignment
    storeLe32(image, kTestOptionalHeader + 36, align);                            // FileAlignment
    storeLe32(image, kTestOptionalHeader + 56, options.resourceRva + 0x1000);     // SizeOfImage
    storeLe32(image, kTestOptionalHeader + 60, align);                            // SizeOfHeaders
    storeLe32(image, kTestOptionalHeader + 92, 16);                               // data directories
    // Data directory 2 is the resource directory. Its eight-byte slot starts at 96 + 2 * 8 = 112,
    // with the RVA at +16 and the size at +20 from the data directories' base.
    storeLe32(image, kTestOptionalHeader + 96 + 16, options.resourceRva);
    storeLe32(image, kTestOptionalHeader + 96 + 20, static_cast<uint32_t>(section.size()));
    // The code section takes 0x2000 bytes of memory but one alignment unit of file.
    putSection(image, 0, ".text", 0x2000, 0x1000, align, align);
    putSection(image, 1, options.resourceSectionName, static_cast<uint32_t>(section.size()), options.resourceRva,
               static_cast<uint32_t>(section.size()), resourceAt);
    std::memcpy(&image[resourceAt], section.data(), section.size());
    return image;
}

// Returns a type-5 dialog with id 123 and a resource of the named type "AVI" with id 125. Each
// holds only a few leading bytes, not a whole resource.
std::vector<ResourceItem> patcherStubResources() {
    ResourceItem dialog;
    dialog.type = ResourceKey::fromId(5);
    dialog.name = ResourceKey::fromId(123);
    dialog.data = {1, 0, 0xFF, 0xFF};
    ResourceItem animation;
    animation.type = ResourceKey::fromName("AVI");
    animation.name = ResourceKey::fromId(125);
    animation.data = {'R', 'I', 'F', 'F'};
    return {dialog, animation};
}

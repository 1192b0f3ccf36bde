/*
 * Reads an executable's FileVersion string from its version resource. It finds the resource data
 * directory in a PE32 or PE32+ header, the section holding that address, and reads the resource
 * tree from there. In the first version resource it walks the VS_VERSIONINFO nodes from the root
 * through StringFileInfo and the 040904b0 table to FileVersion, matching keys without ASCII case.
 * The value's UTF-16 units are copied up to the first NUL, each non-ASCII one as '?'.
 */
#include "tools/orvpack/version_resource.h"

#include <vector>

#include "package/ascii_case.h"
#include "package/image_bytes.h"
#include "package/pe_image.h"
#include "tools/orvpack/resource_tree.h"

namespace {

constexpr uint32_t kVersionType = 16;

// One node of a VS_VERSIONINFO tree: length, value length, type, a
// NUL-terminated UTF-16 key, the value and the children, each 4-byte aligned
// from the start of the block.
struct Node {
    uint32_t end = 0;
    uint32_t valueAt = 0;
    uint32_t valueBytes = 0;
    uint32_t childrenAt = 0;
    std::u16string key;
};

// Rounds up to a multiple of 4: 13 gives 16.
uint32_t align4(uint32_t v) {
    return (v + 3) & ~3u;
}

bool readNode(const ImageBytes& block, uint32_t at, uint32_t limit, Node& node) {
    uint16_t length = 0, valueLength = 0, type = 0;
    if (!block.u16(at, length) || !block.u16(at + 2, valueLength) || !block.u16(at + 4, type)) return false;
    // Six bytes cover the three header fields, and the node must fit inside its parent.
    if (length < 6 || uint64_t(at) + length > limit) return false;
    node.end = at + length;
    node.key.clear();
    uint32_t p = at + 6;
    for (;; p += 2) {
        uint16_t unit = 0;
        // The key's terminator must lie inside the node, or the node is rejected.
        if (p + 2 > node.end || !block.u16(p, unit)) return false;
        if (unit == 0) break;
        node.key.push_back(char16_t(unit));
    }
    // Example: at 0, the key "VS_VERSION_INFO" fills 30 bytes from 6, its NUL sits at 36, so the
    // value starts at align4(38) = 40.
    node.valueAt = align4(p + 2);
    // Text values count UTF-16 units, binary ones bytes.
    node.valueBytes = type == 1 ? 2u * valueLength : valueLength;
    // Both clamps keep the value inside the node when the lengths claim more.
    if (node.valueAt > node.end) node.valueAt = node.end;
    if (node.valueBytes > node.end - node.valueAt) node.valueBytes = node.end - node.valueAt;
    node.childrenAt = align4(node.valueAt + node.valueBytes);
    return true;
}

bool keyIs(const std::u16string& key, const char* want) {
    size_t i = 0;
    for (; want[i]; ++i) {
        if (i >= key.size()) return false;
        if (asciiLower(key[i]) != asciiLower(char16_t(want[i]))) return false;
    }
    // The whole key must match: a longer key fails here, a shorter one in the loop.
    return i == key.size();
}

// The child of `parent` named `key`.
bool findChild(const ImageBytes& block, const Node& parent, const char* key, Node& child) {
    // Stops once fewer than 6 bytes remain; a malformed child ends the search with false.
    for (uint32_t at = parent.childrenAt; at + 6 <= parent.end;) {
        if (!readNode(block, at, parent.end, child)) return false;
        if (keyIs(child.key, key)) return true;
        at = align4(child.end);
    }
    return false;
}

}  // namespace

bool readFileVersionText(const uint8_t* image, size_t size, std::string& version, std::string& error) {
    version.clear();
    // ImageBytes takes a 32-bit size, so a larger buffer is seen only up to 4 GiB.
    if (size > 0xFFFFFFFFu) size = 0xFFFFFFFFu;
    ImageBytes bytes(image, uint32_t(size));
    PeHeaders headers;
    if (readPeHeaders(bytes, headers) != PeHeadersResult::Read) {
        error = "not a PE executable";
        return false;
    }
    const uint16_t sections = headers.sectionCount, optionalMagic = headers.optionalMagic;
    const uint32_t optional = headers.optionalHeader();
    // The directory array starts 112 bytes in for PE32+ and 96 for PE32; entry 2, the resources,
    // is 16 bytes further.
    uint32_t directories = optionalMagic == 0x20B ? optional + 112 : optional + 96;
    uint32_t resourceRva = 0;
    if ((optionalMagic != 0x10B && optionalMagic != 0x20B) || !bytes.u32(directories + 16, resourceRva) ||
        resourceRva == 0) {
        error = "no resources";
        return false;
    }
    const uint32_t table = optional + headers.optionalHeaderSize;
    for (uint32_t i = 0; i < sections; ++i) {
        PeSection s;
        if (!readPeSection(bytes, table + kSectionHeaderSize * i, s)) break;
        // A section counts as holding the address up to its larger size.
        uint32_t span = s.virtualSize > s.rawSize ? s.virtualSize : s.rawSize;
        if (resourceRva < s.virtualAddress || resourceRva - s.virtualAddress >= span) continue;
        uint64_t start = uint64_t(s.rawData) + (resourceRva - s.virtualAddress);
        uint64_t end = uint64_t(s.rawData) + s.rawSize;
        // Clamped to the file, so a section cut off is read only as far as it goes.
        if (end > size) end = size;
        if (start >= end) break;
        std::vector<ResourceRef> refs;
        std::string why;
        // The tree is read from the directory's address, so data offsets count from `start`.
        if (!readResourceTree(image + start, uint32_t(end - start), resourceRva, refs, why)) {
            error = "its resources cannot be read: " + why;
            return false;
        }
        for (const ResourceRef& ref : refs) {
            if (ref.shape.type.isName || ref.shape.type.id != kVersionType) continue;
            ImageBytes block(image + start + ref.dataOffset, uint32_t(ref.shape.size));
            Node root, strings, table16, value;
            if (!readNode(block, 0, block.size(), root) || !keyIs(root.key, "VS_VERSION_INFO") ||
                !findChild(block, root, "StringFileInfo", strings) || !findChild(block, strings, "040904b0", table16) ||
                !findChild(block, table16, "FileVersion", value)) {
                error = "its version resource has no FileVersion in the block 040904b0";
                return false;
            }
            // Reads units up to a NUL or the node's end.
            for (uint32_t p = value.valueAt; p + 2 <= value.end; p += 2) {
                uint16_t unit = 0;
                block.u16(p, unit);
                if (unit == 0) break;
                version.push_back(unit < 0x80 ? char(unit) : '?');
            }
            // Only the first version resource is read.
            return true;
        }
        // Only the first section holding the address is tried.
        break;
    }
    error = "no version resource";
    return false;
}

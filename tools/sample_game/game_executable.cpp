/*
 * Builds a minimal 32-bit Windows executable in memory: a code section that calls ExitProcess, a
 * read-only section with its import table followed by `dataSize` random bytes, and a resource
 * section holding a version block. buildVersionBlock assembles the version tree from VersionNode
 * values, and serialize lays it out bottom-up. buildGameExecutable places the three sections at
 * page-aligned addresses, writes the DOS header, PE headers and section table, and copies each
 * section to its file-aligned offset.
 */
#include "tools/sample_game/game_executable.h"

#include <cstring>

#include "package/little_endian.h"
#include "tools/orvpack/resource_tree.h"

namespace {

using Bytes = std::vector<uint8_t>;

size_t alignUp(size_t v, size_t a) {
    return (v + a - 1) / a * a;
}
void padTo4(Bytes& b) {
    while (b.size() % 4) b.push_back(0);
}
// Widens each byte to a 16-bit little-endian unit and adds a 16-bit NUL; bytes are not converted,
// so only ASCII text comes out right.
void appendUtf16(Bytes& b, const std::string& ascii) {
    for (char c : ascii) {
        b.push_back(uint8_t(c));
        b.push_back(0);
    }
    b.push_back(0);
    b.push_back(0);
}

// One node of a version block: a header (length, value length, type), its
// key, its value and its children, each part starting on a 4-byte boundary.
struct VersionNode {
    std::string key;
    uint16_t type;         // 1: the value is text, 0: binary
    uint16_t valueLength;  // in characters for text, in bytes for binary
    Bytes value;
    std::vector<VersionNode> children;
};

// The six header bytes are reserved first and filled last, once the length including every padded
// child is known. The length leaves out any padding after the final part; a parent's padTo4 adds
// it before the next sibling.
Bytes serialize(const VersionNode& node) {
    Bytes b(6, 0);
    appendUtf16(b, node.key);
    padTo4(b);
    b.insert(b.end(), node.value.begin(), node.value.end());
    for (const VersionNode& child : node.children) {
        padTo4(b);
        Bytes c = serialize(child);
        b.insert(b.end(), c.begin(), c.end());
    }
    storeLe16(b, 0, uint32_t(b.size()));
    storeLe16(b, 2, node.valueLength);
    storeLe16(b, 4, node.type);
    return b;
}

// valueLength counts UTF-16 units including the terminator, so "1.91" gives 5.
VersionNode textValue(const std::string& key, const std::string& text) {
    VersionNode n{key, 1, uint16_t(text.size() + 1), {}, {}};
    appendUtf16(n.value, text);
    return n;
}

// Pads the minor to two digits: (1, 5) gives "1.05" and (1, 91) gives "1.91".
std::string versionText(int major, int minor) {
    std::string m = std::to_string(minor);
    if (m.size() < 2) m = "0" + m;
    return std::to_string(major) + "." + m;
}

// Layout of the image: headers, then code, read-only data (imports and the
// game's data) and resources, one section each.
constexpr uint32_t kImageBase = 0x400000;
constexpr uint32_t kSectionAlign = 0x1000;
constexpr uint32_t kFileAlign = 0x200;
constexpr uint32_t kNtHeaders = 0x80;
constexpr uint32_t kOptionalHeader = kNtHeaders + 24;
// Worked layout: the optional header starts at 0x80 + 24 = 0x98, after the 4-byte PE signature and
// 20-byte file header. The section table starts at 0x98 + 224 = 0x178, and three 40-byte entries
// end at 0x1F0, inside the 0x200 of headers.
constexpr uint32_t kSectionTable = kOptionalHeader + 224;
constexpr uint32_t kHeadersSize = 0x200;
constexpr uint32_t kCodeRva = kSectionAlign;  // one page of code
constexpr uint32_t kDataRva = 2 * kSectionAlign;

struct Section {
    const char* name;
    Bytes bytes;
    uint32_t rva;
    uint32_t characteristics;
};

// The imports of the code (ExitProcess from KERNEL32.dll), at the start of
// the read-only data. Offsets are from the section's start.
constexpr uint32_t kIat = 0;
// From offset 0: the IAT (one entry and a zero end), two 20-byte descriptors at 8 (the second, all
// zero, ends the list), the lookup table at 48, a two-byte hint plus name at 56, the DLL name at
// 72, then the game data.
constexpr uint32_t kImportDescriptors = 8;
constexpr uint32_t kLookupTable = 48;
constexpr uint32_t kHintName = 56;
constexpr uint32_t kDllName = 72;
constexpr uint32_t kGameData = 88;

// Every stored pointer is computed from `rva`, so the section must be placed at exactly that
// address. Fields not written stay zero.
Bytes readOnlyData(uint32_t rva, size_t dataSize, SampleRandom& rng) {
    Bytes b(kGameData + dataSize, 0);
    storeLe32(b, kIat, rva + kHintName);
    storeLe32(b, kImportDescriptors + 0, rva + kLookupTable);
    storeLe32(b, kImportDescriptors + 12, rva + kDllName);
    storeLe32(b, kImportDescriptors + 16, rva + kIat);
    storeLe32(b, kLookupTable, rva + kHintName);
    std::memcpy(&b[kHintName + 2], "ExitProcess", 11);
    std::memcpy(&b[kDllName], "KERNEL32.dll", 12);
    rng.fill(b.data() + kGameData, dataSize);
    return b;
}

// push 0; call [ExitProcess]
Bytes code(uint32_t iatAddress) {
    // The call operand is the absolute address of the IAT slot: kImageBase + kDataRva + kIat =
    // 0x402000.
    Bytes b = {0x6A, 0x00, 0xFF, 0x15, 0, 0, 0, 0};
    storeLe32(b, 4, iatAddress);
    b.resize(16, 0xCC);
    return b;
}

void putDosHeader(Bytes& image) {
    static const uint8_t stub[] = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    static const char message[] = "This program cannot be run in DOS mode.\r\r\n$";
    image[0] = 'M';
    image[1] = 'Z';
    storeLe16(image, 2, 0x90);
    storeLe16(image, 4, 3);
    storeLe16(image, 8, 4);
    storeLe16(image, 12, 0xFFFF);
    storeLe16(image, 16, 0xB8);
    storeLe16(image, 24, 0x40);
    // The field at offset 60 points to the PE signature at kNtHeaders.
    storeLe32(image, 60, kNtHeaders);
    std::memcpy(&image[64], stub, sizeof stub);
    std::memcpy(&image[64 + sizeof stub], message, sizeof message - 1);
}

}  // namespace

std::vector<uint8_t> buildVersionBlock(int major, int minor) {
    std::string version = versionText(major, minor);
    Bytes fixed(52, 0);
    storeLe32(fixed, 0, 0xFEEF04BD);
    storeLe32(fixed, 4, 0x00010000);
    // Major and minor share one 32-bit field, high and low half, so 1.91 stores 0x0001005B.
    storeLe32(fixed, 8, uint32_t(major) << 16 | uint32_t(minor));   // file version major.minor.0.0
    storeLe32(fixed, 16, uint32_t(major) << 16 | uint32_t(minor));  // product version
    storeLe32(fixed, 24, 0x3F);                                     // file flags mask
    storeLe32(fixed, 32, 0x40004);                                  // NT, Win32
    storeLe32(fixed, 36, 1);                                        // application

    // This key must match the "\StringFileInfo\040904b0\FileVersion" path that readFileVersionText
    // reads. Container nodes carry no value, so their valueLength is 0.
    VersionNode strings{"040904b0", 1, 0, {}, {}};
    strings.children = {
        textValue("CompanyName", "Quillstone"),
        textValue("FileDescription", "Orvane Emberline"),
        textValue("FileVersion", version),
        textValue("InternalName", "OrvaneEmberline"),
        textValue("LegalCopyright", "Copyright Quillstone"),
        textValue("OriginalFilename", "OrvaneEmberline.exe"),
        textValue("ProductName", "Orvane"),
        textValue("ProductVersion", version),
    };
    VersionNode stringInfo{"StringFileInfo", 1, 0, {}, {strings}};
    VersionNode translation{"Translation", 0, 4, {0x09, 0x04, 0xB0, 0x04}, {}};  // US English, Unicode
    VersionNode varInfo{"VarFileInfo", 1, 0, {}, {translation}};
    VersionNode root{"VS_VERSION_INFO", 0, 52, fixed, {stringInfo, varInfo}};
    return serialize(root);
}

std::vector<uint8_t> buildGameExecutable(int major, int minor, size_t dataSize, SampleRandom rng) {
    std::vector<Section> sections;
    sections.push_back({".text", code(kImageBase + kDataRva + kIat), kCodeRva, 0x60000020});
    sections.push_back({".rdata", readOnlyData(kDataRva, dataSize, rng), kDataRva, 0x40000040});
    // Resources start on the page after .rdata. With dataSize 10000, .rdata is 10088 bytes and
    // rounds up to 0x3000, so rva = 0x5000. It is computed before buildResourceSection, which is
    // given it to build the section.
    uint32_t rva = kDataRva + uint32_t(alignUp(sections.back().bytes.size(), kSectionAlign));
    ResourceItem version;
    version.type = ResourceKey::fromId(16);
    version.name = ResourceKey::fromId(1);
    version.language = 0x409;
    version.data = buildVersionBlock(major, minor);
    sections.push_back({".rsrc", buildResourceSection({version}, rva), rva, 0x40000040});
    const Section& text = sections[0];
    const Section& rdata = sections[1];
    const Section& rsrc = sections[2];
    uint32_t imageSize = rsrc.rva + uint32_t(alignUp(rsrc.bytes.size(), kSectionAlign));

    size_t fileSize = kHeadersSize;
    // The headers take 0x200 and each section is rounded up to 0x200. Sections sit back to back in
    // this order, which the fileOffset loop below relies on.
    for (const Section& s : sections) fileSize += alignUp(s.bytes.size(), kFileAlign);
    Bytes image(fileSize, 0);
    putDosHeader(image);

    std::memcpy(&image[kNtHeaders], "PE\0\0", 4);
    storeLe16(image, kNtHeaders + 4, 0x14C);  // i386
    storeLe16(image, kNtHeaders + 6, uint32_t(sections.size()));
    // Each version gets its own timestamp: minor 91 adds 91 days' worth of seconds.
    storeLe32(image, kNtHeaders + 8, 0x4A000000u + uint32_t(minor) * 86400u);  // a fixed link time per version
    storeLe16(image, kNtHeaders + 20, 224);
    storeLe16(image, kNtHeaders + 22, 0x010F);  // executable, 32-bit, relocations and symbols stripped

    const uint32_t o = kOptionalHeader;
    storeLe16(image, o + 0, 0x10B);
    image[o + 2] = 2;
    storeLe32(image, o + 4, uint32_t(alignUp(text.bytes.size(), kFileAlign)));
    storeLe32(image, o + 8, uint32_t(alignUp(rdata.bytes.size(), kFileAlign) + alignUp(rsrc.bytes.size(), kFileAlign)));
    storeLe32(image, o + 16, text.rva);  // entry point
    storeLe32(image, o + 20, text.rva);
    storeLe32(image, o + 24, rdata.rva);
    storeLe32(image, o + 28, kImageBase);
    storeLe32(image, o + 32, kSectionAlign);
    storeLe32(image, o + 36, kFileAlign);
    storeLe16(image, o + 40, 4);  // operating system 4.0
    storeLe16(image, o + 44, uint32_t(major));
    storeLe16(image, o + 46, uint32_t(minor));
    storeLe16(image, o + 48, 4);  // subsystem 4.0
    storeLe32(image, o + 56, imageSize);
    storeLe32(image, o + 60, kHeadersSize);
    storeLe16(image, o + 68, 2);  // GUI
    storeLe32(image, o + 72, 0x100000);
    storeLe32(image, o + 76, 0x1000);
    storeLe32(image, o + 80, 0x100000);
    storeLe32(image, o + 84, 0x1000);
    storeLe32(image, o + 92, 16);
    // Each data directory takes 8 bytes: entry 1 is the imports (40 bytes, two descriptors), entry
    // 2 the resources, and entry 12 the 8-byte IAT.
    const uint32_t directories = o + 96;
    storeLe32(image, directories + 1 * 8, rdata.rva + kImportDescriptors);
    storeLe32(image, directories + 1 * 8 + 4, 40);
    storeLe32(image, directories + 2 * 8, rsrc.rva);
    storeLe32(image, directories + 2 * 8 + 4, uint32_t(rsrc.bytes.size()));
    storeLe32(image, directories + 12 * 8, rdata.rva + kIat);
    storeLe32(image, directories + 12 * 8 + 4, 8);

    uint32_t fileOffset = kHeadersSize;
    for (size_t i = 0; i < sections.size(); ++i) {
        const Section& s = sections[i];
        uint32_t header = kSectionTable + 40 * uint32_t(i);
        std::memcpy(&image[header], s.name, std::strlen(s.name));
        // The virtual size is the unpadded length and the raw size the padded one. Copying into
        // the zero-filled image leaves the padding zero.
        uint32_t rawSize = uint32_t(alignUp(s.bytes.size(), kFileAlign));
        storeLe32(image, header + 8, uint32_t(s.bytes.size()));
        storeLe32(image, header + 12, s.rva);
        storeLe32(image, header + 16, rawSize);
        storeLe32(image, header + 20, fileOffset);
        storeLe32(image, header + 36, s.characteristics);
        std::memcpy(&image[fileOffset], s.bytes.data(), s.bytes.size());
        fileOffset += rawSize;
    }
    return image;
}

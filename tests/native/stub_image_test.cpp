// The stub rewrite: which stubs are refused and why, and what the patch
// executable looks like for stubs of either file alignment.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "package/little_endian.h"
#include "package/pe_image.h"
#include "package/resource_directory.h"
#include "tests/native/pe_image_builder.h"
#include "tools/orvpack/pe_checksum.h"
#include "tools/orvpack/stub_image.h"

namespace {

using Image = std::vector<uint8_t>;

// Read and write little-endian header fields in place at a byte offset.
uint32_t get32(const Image& b, size_t at) {
    return loadLe32(b.data() + at);
}
void set32(Image& b, size_t at, uint32_t v) {
    storeLe32(b, at, v);
}
void set16(Image& b, size_t at, uint32_t v) {
    storeLe16(b, at, v);
}

// Section headers are 40 bytes each, so the .rsrc header follows the first one; the PE32 data
// directories start 96 bytes into the optional header, 8 bytes each as RVA then size.
constexpr size_t kText = kTestSectionTable;
constexpr size_t kRsrc = kTestSectionTable + 40;
constexpr size_t kDirectories = kTestOptionalHeader + 96;

// An icon-type entry whose five data bytes are later checked to survive the rewrite unchanged.
ResourceItem icon() {
    ResourceItem item;
    item.type = ResourceKey::fromId(3);
    item.name = ResourceKey::fromId(1);
    item.language = 0x409;
    item.data = {9, 8, 7, 6, 5};
    return item;
}

Image stubImage(uint32_t fileAlignment = 0x200) {
    TestImageOptions options;
    options.fileAlignment = fileAlignment;
    return buildTestImage({icon(), versionResource("1.00")}, options);
}

// A version text, a 70000-byte entry and an empty CRC list, so both a size of zero and a size
// wider than 16 bits go through.
std::vector<ResourceItem> package() {
    return {dataEntry("VERSION\\VERSION.TXT", "1.91\r\n"), dataEntry("ALL\\BIG.BIN", std::string(70000, 'z')),
            dataEntry("CRC\\1.91\\CRC.CRC", "")};
}

// The header checksum as it is documented: 16-bit words folded one at a
// time, the field itself counted as zero, plus the length.
uint32_t referenceChecksum(Image image, size_t field) {
    set32(image, field, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < image.size(); i += 2) {
        // An odd last byte is taken as a word with a zero high byte.
        uint32_t word = image[i] | (i + 1 < image.size() ? image[i + 1] << 8 : 0);
        sum += word;
        // The carry is folded back after each word: 0xFFFF + 0x0002 = 0x10001 becomes 0x0002.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + uint32_t(image.size());
}

// Each case damages one field of a valid stub; addResources must refuse it, name the reason in its
// error and leave every byte as it was.
TEST(StubImage, RefusesStubsThePatcherCannotReadOrTheRewriteWouldBreak) {
    struct Case {
        const char* what;
        std::function<void(Image&)> fault;
        const char* reason;
    };
    // Offsets follow the PE32 layout: optional header +32 is SectionAlignment and +36
    // FileAlignment, section header +8 VirtualSize and +20 PointerToRawData, NT headers +20
    // SizeOfOptionalHeader; directory 4 is the certificate table.
    const Case cases[] = {
        {"not MZ", [](Image& b) { b[0] = 'X'; }, "no MZ header"},
        {"PE32+", [](Image& b) { set16(b, kTestOptionalHeader, 0x20B); }, "not a PE32"},
        {"a 240-byte optional header", [](Image& b) { set16(b, kTestNtHeaders + 20, 240); }, "240 bytes"},
        {"two sections named .rsrc", [](Image& b) { std::memcpy(&b[kText], ".RSRC\0\0", 8); }, "two sections"},
        {"no .rsrc", [](Image& b) { std::memcpy(&b[kRsrc], ".data\0\0", 8); }, "no .rsrc"},
        {".rsrc not the last section",
         [](Image& b) {
             std::memcpy(&b[kText], ".rsrc\0\0", 8);
             std::memcpy(&b[kRsrc], ".data\0\0", 8);
         },
         "not the last section"},
        {".rsrc inside another section's memory", [](Image& b) { set32(b, kText + 8, 0x3000); }, "overlaps"},
        {".rsrc with raw-data pointer 0", [](Image& b) { set32(b, kRsrc + 20, 0); }, "raw-data pointer 0"},
        {"FileAlignment not a power of two", [](Image& b) { set32(b, kTestOptionalHeader + 36, 0x300); },
         "FileAlignment"},
        {"FileAlignment of 1 MiB", [](Image& b) { set32(b, kTestOptionalHeader + 36, 0x100000); }, "FileAlignment"},
        {"SectionAlignment below FileAlignment", [](Image& b) { set32(b, kTestOptionalHeader + 32, 0x100); },
         "SectionAlignment"},
        {"an overlay behind the last section", [](Image& b) { b.resize(b.size() + 1000, 0xCC); },
         "follow its last section"},
        {"a certificate directory",
         [](Image& b) { set32(b, kDirectories + 8 * 4, 0x400), set32(b, kDirectories + 8 * 4 + 4, 8); }, "signed"},
        {"a data directory inside .rsrc",
         [](Image& b) { set32(b, kDirectories + 8 * 6, 0x3010), set32(b, kDirectories + 8 * 6 + 4, 28); },
         "data directory 6"},
        {".rsrc cut off", [](Image& b) { b.resize(b.size() - 8); }, "cut off"},
        {"resource directories shared by many entries",
         [](Image& b) {
             // Both type entries of the root lead to the first type's directory.
             uint32_t rsrc = get32(b, kRsrc + 20);
             // A resource directory is a 16-byte header followed by 8-byte entries of id then
             // offset, so this copies the first root entry's offset into the second.
             set32(b, rsrc + 16 + 8 + 4, get32(b, rsrc + 16 + 4));
         },
         "reached twice"},
        {"resource data outside the section",
         [](Image& b) {
             uint32_t rsrc = get32(b, kRsrc + 20);
             // The high bit of a directory entry's offset marks a subdirectory and is masked off;
             // the third level's entry points at a data record whose size field, 4 bytes in, is
             // then made huge.
             uint32_t typeDir = get32(b, rsrc + 16 + 4) & 0x7FFFFFFF;
             uint32_t nameDir = get32(b, rsrc + typeDir + 16 + 4) & 0x7FFFFFFF;
             uint32_t record = get32(b, rsrc + nameDir + 16 + 4);
             set32(b, rsrc + record + 4, 0x7FFFFFF0);
         },
         "outside the section"},
    };
    for (const Case& c : cases) {
        Image image = stubImage();
        c.fault(image);
        // Kept so a refused stub can be compared byte for byte.
        Image before = image;
        std::string error;
        EXPECT_FALSE(addResources(image, package(), error)) << c.what;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << c.what << ": " << error;
        EXPECT_EQ(before, image) << c.what << ": a refused stub is left as it was";
    }
}

TEST(StubImage, RefusesABuiltPatchAsTheStub) {
    Image image = stubImage();
    std::string error;
    ASSERT_TRUE(addResources(image, package(), error)) << error;
    EXPECT_FALSE(addResources(image, {dataEntry("ADD\\X", "x")}, error));
    EXPECT_NE(std::string::npos, error.find("already holds package entries")) << error;
}

// A huge VirtualSize costs nothing: only the file's bytes are read.
TEST(StubImage, AResourceVirtualSizeBeyondTheFileIsNotFilledIn) {
    Image image = stubImage();
    // The .rsrc VirtualSize is set near 4 GiB; the rewrite must still succeed and write back a
    // VirtualSize below 0x20000.
    set32(image, kRsrc + 8, 0xF0000000u);
    std::string error;
    ASSERT_TRUE(addResources(image, package(), error)) << error;
    PackageDirectory found;
    ASSERT_EQ(PackageOpenResult::Opened, locatePackage(image.data(), uint32_t(image.size()), found));
    EXPECT_EQ(70000u, entrySize("ALL\\BIG.BIN", found));
    EXPECT_LT(get32(image, kRsrc + 8), 0x20000u);
}

// The package is found by the patcher's reader, the stub's own resources and
// everything before the resource section stay, and the headers describe the
// new section at the stub's own alignments.
TEST(StubImage, RewritesStubsOfEitherFileAlignment) {
    for (uint32_t alignment : {0x200u, 0x1000u}) {
        SCOPED_TRACE(alignment);
        const Image stub = stubImage(alignment);
        Image image = stub;
        std::string error;
        ASSERT_TRUE(addResources(image, package(), error)) << error;

        PackageDirectory found;
        ASSERT_EQ(PackageOpenResult::Opened, locatePackage(image.data(), uint32_t(image.size()), found));
        for (const ResourceItem& item : package()) {
            std::string name(item.name.name.begin(), item.name.name.end());
            uint32_t size = 0;
            const uint8_t* data = entryData(size, found, name.c_str());
            ASSERT_NE(nullptr, data) << name;
            EXPECT_EQ(item.data, std::vector<uint8_t>(data, data + size)) << name;
        }
        // The .rsrc raw-data pointer stays put, its raw size is a multiple of the alignment and
        // the file ends where the section does; resource directory 2 keeps RVA 0x3000 and takes
        // the section's VirtualSize.
        const uint32_t rawData = get32(stub, kRsrc + 20);
        const uint32_t sectionSize = get32(image, kRsrc + 8);
        EXPECT_EQ(rawData, get32(image, kRsrc + 20));
        EXPECT_EQ(0u, get32(image, kRsrc + 16) % alignment);
        EXPECT_EQ(image.size(), rawData + get32(image, kRsrc + 16));
        EXPECT_EQ(sectionSize, get32(image, kDirectories + 8 * 2 + 4));
        EXPECT_EQ(0x3000u, get32(image, kDirectories + 8 * 2));
        // SizeOfImage is the section end rounded up to 0x1000: a VirtualSize of 0x11234 gives
        // 0x3000 + 0x11234 = 0x14234, rounded to 0x15000.
        EXPECT_EQ((0x3000u + sectionSize + 0xFFF) & ~0xFFFu, get32(image, kTestOptionalHeader + 56));
        EXPECT_EQ(referenceChecksum(image, kTestOptionalHeader + 64), get32(image, kTestOptionalHeader + 64));

        // Before the section only the described header fields differ.
        Image head(image.begin(), image.begin() + rawData), stubHead(stub.begin(), stub.begin() + rawData);
        // Zeroed on both sides: SizeOfInitializedData, SizeOfImage and CheckSum in the optional
        // header, the resource directory size, and the VirtualSize and SizeOfRawData of .rsrc.
        for (size_t field : {size_t(kTestOptionalHeader) + 8, size_t(kTestOptionalHeader) + 56,
                             size_t(kTestOptionalHeader) + 64, kDirectories + 20, kRsrc + 8, kRsrc + 16})
            set32(head, field, 0), set32(stubHead, field, 0);
        EXPECT_EQ(stubHead, head);

        // The stub's own resources, byte for byte.
        std::vector<ResourceItem> items;
        Image section(image.begin() + rawData, image.end());
        // The section is parsed at its RVA 0x3000 so the data RVAs inside it resolve.
        ASSERT_TRUE(readResourceSection(section, 0x3000, items, error)) << error;
        int kept = 0;
        for (const ResourceItem& item : items)
            if (!item.type.isName && (item.type.id == 3 || item.type.id == 16))
                kept += item.data == (item.type.id == 3 ? icon().data : versionResource("1.00").data);
        EXPECT_EQ(2, kept);

        // The same input gives the same bytes.
        Image again = stub;
        ASSERT_TRUE(addResources(again, package(), error));
        EXPECT_EQ(image, again);
    }
}

TEST(PeChecksum, AnySplitOfTheBytesGivesTheDocumentedValue) {
    Image bytes(200003);
    uint32_t x = 12345;
    // A linear congruential generator fills each byte from its top byte, so every run sees the
    // same bytes.
    for (uint8_t& b : bytes) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    // PeChecksum sums every byte while the reference zeroes the field, so the field is cleared
    // first for the two to agree.
    set32(bytes, 64, 0);
    const uint32_t expected = referenceChecksum(bytes, 64);
    // Splits at 1 and 3, and the 7-byte pieces after them, start pieces at odd offsets and so
    // split words; 131072 and 131073 sit on and just past 128 KiB; 0 and the full size leave one
    // piece.
    for (size_t split : {size_t(0), size_t(1), size_t(3), size_t(131072), size_t(131073), bytes.size()}) {
        PeChecksum sum;
        sum.add(bytes.data(), split);
        for (size_t at = split; at < bytes.size(); at += 7)
            sum.add(bytes.data() + at, std::min<size_t>(7, bytes.size() - at));
        EXPECT_EQ(expected, sum.finish(bytes.size())) << split;
    }
    Image ones(262144, 0xFF);  // a sum that folds to 0xFFFF
    PeChecksum sum;
    sum.add(ones.data(), ones.size());
    // Every word is 0xFFFF and 0xFFFF + 0xFFFF = 0x1FFFE folds to 0xFFFF, so zeroing the first
    // field in the reference leaves the result unchanged.
    EXPECT_EQ(referenceChecksum(ones, 0), sum.finish(ones.size())) << "all ones";
}

}  // namespace

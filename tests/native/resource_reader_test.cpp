/*
 * Tests the package reader on PE images built in memory by buildTestImage. locatePackage checks
 * the MZ and PE headers, finds the resource section by name through the section table, and finds
 * the type-10 directory; it reports each failure as its own PackageOpenResult. entryData,
 * entrySize and readTextEntry then look up entries by whole name, ignoring case, either by a scan
 * or through an EntryIndex set in PackageDirectory::names. The last tests check that the index
 * answers every name the same way as the scan. Other tests truncate or corrupt images and edit
 * headers in place, to check the failure results and that reads stay inside the given bytes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "package/entry_index.h"
#include "package/pe_image.h"
#include "package/resource_directory.h"
#include "tests/native/pe_image_builder.h"

namespace {

// Three type-10 entries named like package paths, plus a type-6 resource, so the reader has to
// pick the type-10 directory out of several types.
std::vector<ResourceItem> sampleEntries() {
    ResourceItem strings;  // another type beside the package
    strings.type = ResourceKey::fromId(6);
    strings.name = ResourceKey::fromId(1);
    strings.data = {1, 2, 3};
    return {dataEntry("VERSION\\VERSION.TXT", "1.91\r\n"), dataEntry("VERSION\\ISPATCH.TXT", "1\r\n"),
            dataEntry("1.85-1.91\\DATA\\EXAMPLE.BIN.UPD", std::string("\x01\x00\x00", 3)), strings};
}

// Opens the image and records a test failure if it does not open; the directory it returns holds
// pointers into `image`, so the vector must outlive it and must not be resized.
PackageDirectory opened(const std::vector<uint8_t>& image) {
    PackageDirectory package;
    EXPECT_EQ(PackageOpenResult::Opened, locatePackage(image.data(), static_cast<uint32_t>(image.size()), package));
    return package;
}

// A missing entry becomes "<missing>" so the cases can compare strings; the size is read only when
// data is non-null.
std::string entryText(const PackageDirectory& package, const char* name) {
    uint32_t size = 0;
    const uint8_t* data = entryData(size, package, name);
    return data ? std::string(reinterpret_cast<const char*>(data), size) : "<missing>";
}

TEST(ResourceReader, FindsEntriesByWholeNameIgnoringCase) {
    std::vector<uint8_t> image = buildTestImage(sampleEntries());
    PackageDirectory package = opened(image);
    struct Case { const char* name; const char* expected; } cases[] = {
        {"VERSION\\VERSION.TXT", "1.91\r\n"},
        {"version\\version.txt", "1.91\r\n"},
        {"Version\\IsPatch.txt", "1\r\n"},
        {"VERSION\\VERSION", "<missing>"},       // a prefix of a name
        {"VERSION\\VERSION.TXT2", "<missing>"},  // a name longer than the entry's
        {"VERSION\\NAME.TXT", "<missing>"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, entryText(package, c.name)) << c.name;
    // The lookup ignores case; the stored text is built with an explicit length of 3, so its two
    // NUL bytes count and entrySize must give 3.
    EXPECT_EQ(3u, entrySize("1.85-1.91\\data\\example.bin.upd", package));
}

TEST(ResourceReader, MissingEntryLeavesSizeAlone) {
    std::vector<uint8_t> image = buildTestImage(sampleEntries());
    PackageDirectory package = opened(image);
    // 777 marks the output, showing that entryData leaves size untouched for an absent name, while
    // entrySize reports 0.
    uint32_t size = 777;
    EXPECT_EQ(nullptr, entryData(size, package, "VERSION\\NAME.TXT"));
    EXPECT_EQ(777u, size);
    EXPECT_EQ(0u, entrySize("VERSION\\NAME.TXT", package));
}

TEST(ResourceReader, DataIsReachedThroughTheSectionTableNotTheRva) {
    TestImageOptions options;
    // The resource section sits at RVA 0x7000 but at file offset 0x600, so a reader that used the
    // RVA as a file offset would land on the wrong bytes.
    options.resourceRva = 0x7000;
    options.resourceFileOffset = 0x600;
    std::vector<uint8_t> image = buildTestImage(sampleEntries(), options);
    PackageDirectory package = opened(image);
    EXPECT_EQ(image.data() + 0x600, package.resourceSection);
    EXPECT_EQ("1.91\r\n", entryText(package, "VERSION\\VERSION.TXT"));
}

TEST(ResourceReader, ResourceSectionIsFoundByNameAnyCase) {
    TestImageOptions options;
    options.resourceSectionName = ".RSRC";
    std::vector<uint8_t> image = buildTestImage(sampleEntries(), options);
    EXPECT_EQ("1\r\n", entryText(opened(image), "VERSION\\ISPATCH.TXT"));
}

// Two languages under one name: German (1031) comes before English (1033), and German is the text
// the lookup must return.
TEST(ResourceReader, FirstLanguageVersionWins) {
    std::vector<uint8_t> image =
        buildTestImage({dataEntry("A.TXT", "german", 1031), dataEntry("A.TXT", "english", 1033)});
    EXPECT_EQ("german", entryText(opened(image), "a.txt"));
}

TEST(ResourceReader, TextEntryKeepsFirstLine) {
    struct Case { const char* stored; size_t length; const char* expected; } cases[] = {
        {"1.91\r\n", 6, "1.91"}, {"1.91\n", 5, "1.91"},  {"1.91\r", 5, "1.91"},
        {"A\r\nB", 4, "A"},      {"A\nB\rC", 5, "A"},    {"1.75", 4, "1.75"},
        {"1.2\0junk", 8, "1.2"}, {"", 0, ""},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> image = buildTestImage({dataEntry("T", std::string(c.stored, c.length))});
        char text[256];
        // Filling the buffer with 'x' first shows any missing terminator, because EXPECT_STREQ
        // would then read the stray x's.
        std::memset(text, 'x', sizeof text);
        readTextEntry("T", text, sizeof text, opened(image));
        EXPECT_STREQ(c.expected, text) << c.stored;
    }
}

TEST(ResourceReader, TextEntryMissingOrTooLong) {
    std::vector<uint8_t> image = buildTestImage({dataEntry("LONG", std::string(300, '7') + "\r\n")});
    PackageDirectory package = opened(image);
    char text[16];
    readTextEntry("LONG", text, sizeof text, package);
    // A 16-byte buffer keeps 15 characters plus the terminator; the rest of the 300-character line
    // is dropped.
    EXPECT_EQ(std::string(15, '7'), text);
    std::strcpy(text, "old");
    // A missing entry clears the buffer, so the "old" text is gone afterwards.
    readTextEntry("NONE", text, sizeof text, package);
    EXPECT_STREQ("", text);
}

TEST(ResourceReader, NameTooLongForTheBufferMatchesNothing) {
    std::string longName(130, 'N');
    std::vector<uint8_t> image = buildTestImage({dataEntry(longName, "x"), dataEntry(std::string(127, 'M'), "y")});
    PackageDirectory package = opened(image);
    // Names too long to compare match nothing, and the 127-character prefix does not match the
    // 130-character entry either. The 127-character 'M' name fits and is found through a lowercase
    // query.
    EXPECT_EQ("<missing>", entryText(package, longName.c_str()));
    EXPECT_EQ("<missing>", entryText(package, longName.substr(0, 127).c_str()));
    EXPECT_EQ("y", entryText(package, std::string(127, 'm').c_str()));
    uint32_t first = 0;
    // Both entries still count in the named directory; names that cannot be compared are skipped
    // by the lookup but stay in the count.
    ASSERT_EQ(2u, namedEntryCount(package.typeDirectory, package, first));
}

TEST(ResourceReader, OpenFailuresGiveTheirMessages) {
    std::vector<uint8_t> good = buildTestImage(sampleEntries());
    ResourceItem icon;
    icon.type = ResourceKey::fromId(3);
    icon.name = ResourceKey::fromId(1);
    icon.data = {0};
    TestImageOptions otherName;
    otherName.resourceSectionName = ".data";

    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        PackageOpenResult expected;
        const char* message;
    };
    // One case per failure result, each with its message from packageOpenMessage; the first three
    // cases copy `good` and are damaged below.
    std::vector<Case> cases = {
        {"not MZ", good, PackageOpenResult::UnrecognizedFormat, "Unrecognized file format"},
        {"e_lfanew past the end", good, PackageOpenResult::InvalidExe, "Unhandled EXE type, or invalid .EXE"},
        {"no PE signature", good, PackageOpenResult::InvalidExe, "Unhandled EXE type, or invalid .EXE"},
        {"resource section named otherwise", buildTestImage(sampleEntries(), otherName),
         PackageOpenResult::NoResourceSection, "Resources not found."},
        {"no type 10", buildTestImage({icon}), PackageOpenResult::NoDataResources, "DATA Resources not found."},
        {"two bytes only", {'M', 'Z'}, PackageOpenResult::InvalidExe, "Unhandled EXE type, or invalid .EXE"},
        {"empty", {}, PackageOpenResult::UnrecognizedFormat, "Unrecognized file format"},
    };
    cases[0].image[0] = 'X';
    cases[1].image[60] = 0xF0;  // e_lfanew = 0x...F0: beyond the image
    cases[1].image[61] = 0xFF;
    // Offset kTestNtHeaders + 1 holds the 'E' of the "PE\0\0" signature.
    cases[2].image[kTestNtHeaders + 1] = 'Q';

    for (const Case& c : cases) {
        PackageDirectory package;
        PackageOpenResult result = locatePackage(c.image.data(), static_cast<uint32_t>(c.image.size()), package);
        EXPECT_EQ(c.expected, result) << c.what;
        EXPECT_STREQ(c.message, packageOpenMessage(result)) << c.what;
        // No failure may leave a type directory behind, whatever step it stopped at.
        EXPECT_EQ(nullptr, package.typeDirectory) << c.what;
    }
    // Outputs reached before the failure are filled in.
    PackageDirectory package;
    // cases[4] holds only an icon, so opening it fails at the type-10 lookup after the NT headers
    // and the resource section have already been found.
    const std::vector<uint8_t>& noData = cases[4].image;
    locatePackage(noData.data(), static_cast<uint32_t>(noData.size()), package);
    EXPECT_EQ(noData.data() + kTestNtHeaders, package.ntHeaders);
    EXPECT_NE(nullptr, package.resourceSection);
}

// Every prefix of a valid image and every single corrupted byte in its headers
// and directory: the reader may fail, but must stay inside the bytes it was
// given (the sanitizers watch every read).
TEST(ResourceReader, TruncatedAndCorruptedImagesStayInBounds) {
    std::vector<uint8_t> image = buildTestImage(sampleEntries());
    // Every length from 0 to the full size; only prefixes that still open are queried, and any
    // data they return must end inside the cut buffer.
    for (size_t length = 0; length <= image.size(); ++length) {
        std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<long>(length));
        PackageDirectory package;
        if (locatePackage(cut.data(), static_cast<uint32_t>(cut.size()), package) != PackageOpenResult::Opened)
            continue;
        uint32_t size = 0;
        const uint8_t* data = entryData(size, package, "VERSION\\VERSION.TXT");
        if (data) {
            EXPECT_LE(data + size, cut.data() + cut.size());
        }
        char text[64];
        readTextEntry("VERSION\\ISPATCH.TXT", text, sizeof text, package);
    }
    for (size_t at = 0; at < image.size(); ++at) {
        // For each byte of the image, four values: zero, both sides of the sign boundary, and all
        // bits set.
        for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> bad = image;
            bad[at] = value;
            PackageDirectory package;
            if (locatePackage(bad.data(), static_cast<uint32_t>(bad.size()), package) != PackageOpenResult::Opened)
                continue;
            uint32_t size = 0;
            const uint8_t* data = entryData(size, package, "1.85-1.91\\DATA\\EXAMPLE.BIN.UPD");
            if (data) {
                EXPECT_LE(data + size, bad.data() + bad.size());
            }
        }
    }
}

TEST(ResourceReader, DataOutsideEverySectionIsNotFound) {
    std::vector<uint8_t> image = buildTestImage({dataEntry("A", "abc")});
    PackageDirectory package = opened(image);
    // Point the data record's RVA below every section; the size is still reported.
    uint32_t size = 0;
    const uint8_t* data = entryData(size, package, "A");
    ASSERT_NE(nullptr, data);
    size_t record = 0;
    // Searches the resource section in 4-byte steps for the data record: an RVA/size pair with
    // size 3 whose RVA is the default section RVA 0x3000 plus the data's offset in the section.
    for (size_t at = package.resourceSection - image.data(); at + 8 <= image.size(); at += 4) {
        uint32_t rva, sz;
        std::memcpy(&rva, &image[at], 4);
        std::memcpy(&sz, &image[at + 4], 4);
        if (sz == 3 && rva == 0x3000 + static_cast<uint32_t>(data - package.resourceSection)) {
            record = at;
            break;
        }
    }
    ASSERT_NE(0u, record);
    // This clears bytes 1 and 2 of the little-endian RVA; for example, 0x3048 becomes 0x48.
    // `package` still points into `image`, so the edit takes effect without reopening.
    image[record + 1] = 0;  // RVA 0x00..: below the first section
    image[record + 2] = 0;
    size = 0;
    EXPECT_EQ(nullptr, entryData(size, package, "A"));
    // The size is still written when the data cannot be mapped, but the pointer is null and
    // entrySize gives 0.
    EXPECT_EQ(3u, size);
    EXPECT_EQ(0u, entrySize("A", package));
}

TEST(ResourceReader, DataPastTheSectionsRawDataIsNotFound) {
    // The last entry's bytes end the section; cut its raw size so that they
    // lie in the zero-filled tail, as in a .bss-like section.
    std::vector<uint8_t> image = buildTestImage({dataEntry("A", "first"), dataEntry("Z", "last!")});
    PackageDirectory package = opened(image);
    uint32_t sizeA = 0, sizeZ = 0;
    const uint8_t* last = entryData(sizeZ, package, "Z");
    ASSERT_NE(nullptr, last);
    // Offset 16 in a section header is SizeOfRawData.
    uint32_t rawSizeAt = kTestSectionTable + kSectionHeaderSize + 16;  // the second section is .rsrc
    // For example, if Z's bytes start 0x60 into the section, the raw size becomes 0x62, so three
    // of its five bytes fall past the raw data.
    uint32_t rawSize = uint32_t(last - package.resourceSection) + 2;  // only two bytes of "last!" stay in the file
    std::memcpy(&image[rawSizeAt], &rawSize, 4);
    EXPECT_EQ(nullptr, entryData(sizeZ, package, "Z"));
    // A, which lies wholly inside the raw data, is still read in full.
    EXPECT_NE(nullptr, entryData(sizeA, package, "A"));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(entryData(sizeA, package, "A")), sizeA), "first");
}

TEST(ResourceReader, SectionTableFollowsTheOptionalHeaderSize) {
    std::vector<uint8_t> image = buildTestImage({dataEntry("A", "abc")});
    // The unmodified image must open first, so the later failure comes only from the header edit.
    opened(image);
    // An optional header that claims 16 bytes more moves the table past the
    // real one: the reader must look where the loader looks, and find no .rsrc.
    uint16_t optionalSize;
    // SizeOfOptionalHeader sits 20 bytes into the NT headers: a 4-byte signature, then 16 bytes
    // into the file header.
    std::memcpy(&optionalSize, &image[kTestNtHeaders + 20], 2);
    optionalSize = uint16_t(optionalSize + 16);
    std::memcpy(&image[kTestNtHeaders + 20], &optionalSize, 2);
    PackageDirectory moved;
    EXPECT_EQ(PackageOpenResult::NoResourceSection, locatePackage(image.data(), uint32_t(image.size()), moved));
}

}  // namespace

// The index answers every name exactly as the scan does: the same entry for
// names that differ only in case, nothing for names the scan cannot compare.
TEST(ResourceReader, EntryIndexFindsWhatTheScanFinds) {
    const std::string longest(kEntryNameCapacity, 'L');  // too long to compare whole
    const std::string fitting(kEntryNameCapacity - 1, 'F');
    std::vector<ResourceItem> items = sampleEntries();
    // Names that differ only in case, plus '[' and '_', which lie between 'Z' and 'a' in ASCII, so
    // folding to upper or to lower case orders them differently against the letters.
    for (const char* name : {"b\\one", "A\\Two", "a\\two", "A\\TWO", "[", "_z", "zz", "Z"})
        items.push_back(dataEntry(name, name));
    items.push_back(dataEntry(longest, "long"));
    items.push_back(dataEntry(fitting, "fits"));
    std::vector<uint8_t> image = buildTestImage(items);
    PackageDirectory scanned = opened(image);
    EntryIndex index;
    ASSERT_TRUE(index.build(scanned));
    // `indexed` differs from `scanned` only by its names pointer, so entryText goes through the
    // index for one and through the scan for the other.
    PackageDirectory indexed = scanned;
    indexed.names = &index;

    std::vector<std::string> queries = {"a\\two", "A\\TWO", "a\\tw", "a\\twoo", "B\\ONE", "[", "_Z", "ZZ", "z", "",
                                        longest, fitting, fitting + "F", "version\\version.txt", "VERSION\\NAME.TXT",
                                        "1.85-1.91\\DATA\\EXAMPLE.BIN.UPD", std::string(300, 'F')};
    for (const std::string& query : queries) {
        const char* name = query.c_str();
        // Both lookups must return the same entry for each query, including the empty name and
        // names too long to compare.
        EXPECT_EQ(findNamedEntry(scanned.typeDirectory, name, scanned), index.find(name)) << name;
        EXPECT_EQ(entryText(scanned, name), entryText(indexed, name)) << name;
    }
    EXPECT_EQ("fits", entryText(indexed, fitting.c_str()));
    EXPECT_EQ("<missing>", entryText(indexed, longest.c_str()));
}

// Many entries: every one is found by the index under its own name.
TEST(ResourceReader, EntryIndexFindsEveryEntryOfALargePackage) {
    std::vector<ResourceItem> items;
    // 3001 is prime and 7919 is not a multiple of it, so i * 7919 % 3001 gives 3000 distinct names
    // in scrambled order; for example, i = 1 gives F1917 and i = 2 gives F833.
    for (int i = 0; i < 3000; ++i) items.push_back(dataEntry("DATA\\F" + std::to_string(i * 7919 % 3001), std::to_string(i)));
    std::vector<uint8_t> image = buildTestImage(items);
    PackageDirectory package = opened(image);
    EntryIndex index;
    ASSERT_TRUE(index.build(package));
    package.names = &index;
    for (int i = 0; i < 3000; ++i) {
        std::string name = "data\\f" + std::to_string(i * 7919 % 3001);
        ASSERT_EQ(std::to_string(i), entryText(package, name.c_str())) << name;
    }
    // Every remainder is below 3001, so no entry is named F3001.
    EXPECT_EQ("<missing>", entryText(package, "DATA\\F3001"));
}

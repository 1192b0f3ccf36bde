#include "package/entry_enumeration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/little_endian.h"
#include "package/package_directory.h"
#include "verify/patch_context.h"

namespace {

// A resource section holding only a type-10 directory: named and numeric
// entries in the order given, their names after the entries. The section
// starts the buffer, so it doubles as the image.
struct CraftedDirectory {
    struct Entry {
        std::string name;  // empty: a numeric id entry
        uint32_t id;
    };

    explicit CraftedDirectory(const std::vector<Entry>& entries, uint16_t claimedNamed = 0xFFFF) {
        // The header counts as named every entry up to the last named one,
        // so a numeric entry can sit among them.
        uint16_t named = 0;
        for (size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].name.empty()) named = static_cast<uint16_t>(i + 1);
        uint16_t ids = static_cast<uint16_t>(entries.size() - named);
        bytes.assign(16, 0);
        put16(12, claimedNamed == 0xFFFF ? named : claimedNamed);
        put16(14, ids);
        uint32_t stringsAt = 16 + 8 * static_cast<uint32_t>(entries.size());
        bytes.resize(stringsAt, 0);
        for (size_t i = 0; i < entries.size(); ++i) {
            uint32_t entry = 16 + 8 * static_cast<uint32_t>(i);
            if (entries[i].name.empty()) {
                put32(entry, entries[i].id);
                continue;
            }
            put32(entry, 0x80000000u | static_cast<uint32_t>(bytes.size()));
            put32(entry + 4, 0);
            uint32_t at = static_cast<uint32_t>(bytes.size());
            bytes.resize(at + 2 + 2 * entries[i].name.size(), 0);
            put16(at, static_cast<uint16_t>(entries[i].name.size()));
            for (size_t c = 0; c < entries[i].name.size(); ++c)
                put16(at + 2 + 2 * static_cast<uint32_t>(c), static_cast<uint8_t>(entries[i].name[c]));
        }
        package.typeDirectory = bytes.data();
        package.resourceSection = bytes.data();
        package.imageBase = bytes.data();
        package.imageSize = static_cast<uint32_t>(bytes.size());
    }

    void put16(uint32_t at, uint16_t v) { storeLe16(bytes, at, v); }
    void put32(uint32_t at, uint32_t v) { storeLe32(bytes, at, v); }

    std::vector<uint8_t> bytes;
    PackageDirectory package;
};

// What the callbacks saw, reached through the PatchContext they are given.
struct Recorder : PatchContext {
    Recorder() : PatchContext{} {}
    std::vector<std::string> names;
    std::vector<void*> modules;
    std::vector<intptr_t> types;
    int stopAtCall = 0;  // 0: never stop
};

int recordEntry(void* module, intptr_t type, const char* name, PatchContext* context) {
    Recorder* recorder = static_cast<Recorder*>(context);
    recorder->names.push_back(name);
    recorder->modules.push_back(module);
    recorder->types.push_back(type);
    return static_cast<int>(recorder->names.size()) == recorder->stopAtCall ? 0 : 1;
}

const std::vector<CraftedDirectory::Entry> kMixedEntries = {
    {"1.85-1.91\\DATA\\A.BIN.UPD", 0},
    {"ALL\\RES\\BIN\\CONFIG.BIN", 0},
    {"", 7},  // numeric entries among the named ones are skipped
    {"CRC\\1.85\\CRC.CRC", 0},
    {"VERSION\\VERSION.TXT", 0},
    {"", 1},
};

}  // namespace

TEST(EnumerateEntries, VisitsNamedEntriesInDirectoryOrder) {
    struct Case {
        int stopAtCall;
        bool expectedResult;
        std::vector<std::string> expectedNames;
    } cases[] = {
        {0,
         true,
         {"1.85-1.91\\DATA\\A.BIN.UPD", "ALL\\RES\\BIN\\CONFIG.BIN", "CRC\\1.85\\CRC.CRC", "VERSION\\VERSION.TXT"}},
        {3, false, {"1.85-1.91\\DATA\\A.BIN.UPD", "ALL\\RES\\BIN\\CONFIG.BIN", "CRC\\1.85\\CRC.CRC"}},
        {1, false, {"1.85-1.91\\DATA\\A.BIN.UPD"}},
        {4,
         false,
         {"1.85-1.91\\DATA\\A.BIN.UPD", "ALL\\RES\\BIN\\CONFIG.BIN", "CRC\\1.85\\CRC.CRC", "VERSION\\VERSION.TXT"}},
    };
    CraftedDirectory directory(kMixedEntries);
    for (const Case& c : cases) {
        Recorder recorder;
        recorder.package = &directory.package;
        recorder.stopAtCall = c.stopAtCall;
        int moduleTag = 0;
        bool result = enumerateEntries(&moduleTag, 10, recordEntry, &recorder);
        EXPECT_EQ(result, c.expectedResult) << "stop at " << c.stopAtCall;
        EXPECT_EQ(recorder.names, c.expectedNames) << "stop at " << c.stopAtCall;
        for (size_t i = 0; i < recorder.names.size(); ++i) {
            EXPECT_EQ(recorder.modules[i], &moduleTag);
            EXPECT_EQ(recorder.types[i], 10);
        }
    }
}

TEST(EnumerateEntries, DirectoryWithoutNamedEntriesMakesNoCall) {
    CraftedDirectory idsOnly({{"", 1}, {"", 2}});
    CraftedDirectory empty({});
    for (CraftedDirectory* directory : {&idsOnly, &empty}) {
        Recorder recorder;
        recorder.package = &directory->package;
        EXPECT_TRUE(enumerateEntries(nullptr, 10, recordEntry, &recorder));
        EXPECT_TRUE(recorder.names.empty());
    }
}

TEST(EnumerateEntries, PassesOverNamesLongerThan127Characters) {
    // A longer name cut to the buffer would name another file: never handed over.
    std::string longName = "ALL\\" + std::string(200, 'N');
    std::string oneTooMany = "ALL\\" + std::string(124, 'O');
    std::string longest = "ALL\\" + std::string(123, 'M');
    CraftedDirectory directory({{longest, 0}, {longName, 0}, {oneTooMany, 0}, {"B", 0}});
    Recorder recorder;
    recorder.package = &directory.package;
    EXPECT_TRUE(enumerateEntries(nullptr, 10, recordEntry, &recorder));
    EXPECT_EQ(recorder.names, (std::vector<std::string>{longest, "B"}));
}

TEST(EnumerateEntries, StopsAtTheEndOfTheImage) {
    // The header claims more named entries than the image holds: only the
    // entries that lie inside it are visited.
    CraftedDirectory directory({{"A", 0}, {"B", 0}}, 500);
    Recorder recorder;
    recorder.package = &directory.package;
    EXPECT_TRUE(enumerateEntries(nullptr, 10, recordEntry, &recorder));
    EXPECT_LE(recorder.names.size(), directory.bytes.size() / 8);
    ASSERT_GE(recorder.names.size(), 2u);
    EXPECT_EQ(recorder.names[0], "A");
    EXPECT_EQ(recorder.names[1], "B");
}

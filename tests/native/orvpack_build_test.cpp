/*
 * Checks how orvpack turns a package folder into entries: entryNameForPath maps one relative path
 * to an upper-case name with backslashes, or refuses it with a message, and collectPackageEntries
 * walks a whole folder into a list sorted by name. The PackageFolder fixture gives each test an
 * empty folder under the system temp directory, named after the process id, and removes it
 * afterwards. Its write helper creates any parent folders before writing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "package/pe_image.h"
#include "package/resource_directory.h"
#include "tests/native/pe_image_builder.h"
#include "tools/orvpack/package_folder.h"
#include "tools/orvpack/stub_image.h"

namespace fs = std::filesystem;

namespace {

TEST(PackageNames, RelativePathsBecomeUpperCaseEntryNames) {
    struct Case {
        const char* path;
        bool ok;
        const char* name;
    } cases[] = {
        {"1.85-1.91/Data/Example.bin.upd", true, "1.85-1.91\\DATA\\EXAMPLE.BIN.UPD"},
        {"VERSION/VERSION.TXT", true, "VERSION\\VERSION.TXT"},
        {"All/Res/Bin/config.bin", true, "ALL\\RES\\BIN\\CONFIG.BIN"},
        {"a\\..\\b", false, ""},  // a backslash inside a file name makes a ".." component
        {"a\\.\\b", false, ""},
        {"trailing\\", false, ""},
        {"caf\xC3\xA9.txt", false, ""},
    };
    // A refused path must leave a non-empty error, and an accepted one must give exactly the
    // expected name.
    for (const Case& c : cases) {
        std::string name, error;
        EXPECT_EQ(c.ok, entryNameForPath(c.path, name, error)) << c.path;
        if (c.ok) {
            EXPECT_EQ(c.name, name);
        } else {
            EXPECT_FALSE(error.empty());
        }
    }
    std::string name, error;
    // 127 characters is the longest name accepted; at 128 the path is refused and the message must
    // quote the limit 127.
    EXPECT_TRUE(entryNameForPath(std::string(127, 'a'), name, error));
    EXPECT_FALSE(entryNameForPath(std::string(128, 'a'), name, error));
    EXPECT_NE(std::string::npos, error.find("127"));
}

class PackageFolder : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("orvpack-test-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }
    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << text;
    }
    fs::path root;
};

// The expected order puts "1.85-1.91" before "ALL" before "VERSION", which is the byte order of
// the upper-case names ('1' < 'A' < 'V'), not the order in which the files were written.
TEST_F(PackageFolder, CollectsEveryFileSortedByName) {
    write("VERSION/VERSION.TXT", "1.91\r\n");
    write("All/b.bin", "b");
    write("1.85-1.91/a.upd", "a");
    std::vector<PackageEntry> entries;
    std::string error;
    ASSERT_TRUE(collectPackageEntries(root.string(), entries, error)) << error;
    ASSERT_EQ(3u, entries.size());
    EXPECT_EQ("1.85-1.91\\A.UPD", entries[0].name);
    EXPECT_EQ("ALL\\B.BIN", entries[1].name);
    EXPECT_EQ("VERSION\\VERSION.TXT", entries[2].name);
}

TEST_F(PackageFolder, RefusesNamesThatCannotBeEntries) {
    struct Case {
        const char* file;
        const char* reason;
    } cases[] = {
        {"x\\..\\y", "backslash"}, {"same.txt", "same entry name"},  // beside SAME.TXT
    };
    write("SAME.TXT", "upper");
    // SAME.TXT stays for every case. Each bad file is written, must make collection fail with its
    // reason, and is then removed, so the next case starts from SAME.TXT alone.
    for (const Case& c : cases) {
        write(c.file, "x");
        std::vector<PackageEntry> entries;
        std::string error;
        EXPECT_FALSE(collectPackageEntries(root.string(), entries, error)) << c.file;
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
        fs::remove(root / c.file);
    }
    std::vector<PackageEntry> entries;
    std::string error;
    // A package folder that does not exist is refused too.
    EXPECT_FALSE(collectPackageEntries((root / "missing").string(), entries, error));
}

}  // namespace

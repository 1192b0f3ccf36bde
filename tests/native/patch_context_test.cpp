/*
 * Checks the text forms the patcher builds from a version split into major and minor: the version
 * itself, the step prefix and the checksum list name, and how they are cut to a short buffer. It
 * then checks that setUpPatchContext splits the installed and target numbers, copies its texts and
 * pointers, and clears the three flags. Finally it checks that setPassPrefix writes each entry
 * group's prefix over whatever an earlier pass left.
 */
#include "verify/patch_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "package/package_directory.h"
#include "verify/checksum_list.h"

namespace {

struct FormatCase {
    int major, minor;
    const char *version, *stepPrefix, *listName;
};

}  // namespace

// The minor is printed with at least two digits: 5 gives "1.05", 0 gives "2.00" and 100 gives
// "10.100". Both list-name functions must produce the same lowercase name.
TEST(VersionTextForms, FormatsMajorAndTwoDigitMinor) {
    const FormatCase cases[] = {
        {1, 91, "1.91", "1.91-", "crc\\1.91\\crc.crc"},
        {1, 5, "1.05", "1.05-", "crc\\1.05\\crc.crc"},
        {2, 0, "2.00", "2.00-", "crc\\2.00\\crc.crc"},
        {10, 100, "10.100", "10.100-", "crc\\10.100\\crc.crc"},
    };
    for (const FormatCase& c : cases) {
        char buffer[64];
        formatVersion(buffer, sizeof buffer, c.major, c.minor);
        EXPECT_STREQ(buffer, c.version);
        formatStepPrefix(buffer, sizeof buffer, c.major, c.minor);
        EXPECT_STREQ(buffer, c.stepPrefix);
        formatChecksumListName(buffer, sizeof buffer, c.major, c.minor);
        EXPECT_STREQ(buffer, c.listName);
        checksumListName(buffer, sizeof buffer, c.major, c.minor);
        EXPECT_STREQ(buffer, c.listName);
    }
}

// A size of 6 leaves room for five characters and the NUL, giving "crc\\1". buffer[6] still
// holding 'x' shows nothing is written past the size given.
TEST(VersionTextForms, CutsToTheBuffer) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    formatChecksumListName(buffer, 6, 1, 91);
    EXPECT_STREQ(buffer, "crc\\1");
    EXPECT_EQ(buffer[6], 'x');
    std::memset(buffer, 'x', sizeof buffer);
    checksumListName(buffer, 6, 1, 91);
    EXPECT_STREQ(buffer, "crc\\1");
    EXPECT_EQ(buffer[6], 'x');
}

// Versions arrive as integers split by hundreds: 185 gives 1 and 85, and 305 gives 3 and 5. The
// prefix is the installed text followed by a backslash.
TEST(PatchContextSetUp, SplitsVersionsClearsFlagsAndFormsThePrefix) {
    struct Case {
        VersionNumber installed, target;
        const char* installedText;
        int installedMajor, installedMinor, targetMajor, targetMinor;
        const char* prefix;
    } cases[] = {
        {185, 191, "1.85", 1, 85, 1, 91, "1.85\\"},
        {200, 305, "2.00", 2, 0, 3, 5, "2.00\\"},
        {105, 191, "1.05", 1, 5, 1, 91, "1.05\\"},
    };
    for (const Case& c : cases) {
        PatchContext context;
        // Because every byte starts as 0x5A, each passing check proves that its field was written.
        std::memset(&context, 0x5A, sizeof context);  // every field starts dirty
        PackageDirectory package;
        ProgressWindow* progress = reinterpret_cast<ProgressWindow*>(&package);  // only compared
        setUpPatchContext(context, c.installed, c.target, progress, &package, "C:\\Games\\Orvane\\", c.installedText);
        EXPECT_EQ(context.installedMajor(), c.installedMajor);
        EXPECT_EQ(context.installedMinor(), c.installedMinor);
        EXPECT_EQ(context.targetMajor(), c.targetMajor);
        EXPECT_EQ(context.targetMinor(), c.targetMinor);
        EXPECT_STREQ(context.prefix, c.prefix);
        EXPECT_STREQ(context.installDir, "C:\\Games\\Orvane\\");
        EXPECT_EQ(context.progress, progress);
        EXPECT_EQ(context.package, &package);
        EXPECT_FALSE(context.entryFound);
        EXPECT_FALSE(context.failed);
        EXPECT_FALSE(context.diskFull);
        // failedName is left untouched, so its first byte keeps the fill value.
        EXPECT_EQ(context.failedName[0], 0x5A) << "failedName is not set up";
    }
}

TEST(PatchContextSetUp, CutsALongGameFolderToItsBuffer) {
    PatchContext context{};
    PackageDirectory package;
    std::string folder(600, 'f');
    // A 600-character game folder must be cut to the buffer, keeping kContextTextSize - 1
    // characters and the NUL. A null progress window is stored as is.
    setUpPatchContext(context, 185, 191, nullptr, &package, folder.c_str(), "1.85");
    EXPECT_EQ(std::strlen(context.installDir), kContextTextSize - 1);
    EXPECT_EQ(context.progress, nullptr);
}

// Every pass's prefix comes from one place: the installed version's folder is
// spelt as the game's executable spells its version, a step as "%d.%02d-".
TEST(PassPrefix, NamesEachGroupOfEntries) {
    struct Case {
        const char* installedText;
        EntryGroup group;
        VersionNumber step;
        const char* prefix;
    } cases[] = {
        {"1.85", EntryGroup::versionStep, 185, "1.85-"},
        {"1.85", EntryGroup::versionStep, 190, "1.90-"},
        {"1.5", EntryGroup::versionStep, 105, "1.05-"},
        {"1.50", EntryGroup::versionStep, 159, "1.59-"},
        {"1.85", EntryGroup::installedVersion, 0, "1.85\\"},
        {"1.5", EntryGroup::installedVersion, 0, "1.5\\"},
        {"1.85 beta", EntryGroup::installedVersion, 190, "1.85 beta\\"},
        {"1.85", EntryGroup::allVersions, 190, "All\\"},
        {"1.85", EntryGroup::addOn, 0, "Add\\"},
    };
    for (const Case& c : cases) {
        PatchContext context{};
        PackageDirectory package;
        // The installed number is parsed from the same text that is passed in, and the target is
        // always 191.
        setUpPatchContext(context, parseVersionText(c.installedText), 191, nullptr, &package, "C:\\Game\\",
                          c.installedText);
        // The add-on prefix is set first, so the second call has to overwrite it. A step number
        // given to a group other than versionStep is ignored, as the cases with 190 show.
        setPassPrefix(context, EntryGroup::addOn);  // a pass before this one left its own prefix
        setPassPrefix(context, c.group, c.step);
        EXPECT_STREQ(context.prefix, c.prefix) << c.installedText << " group " << int(c.group);
    }
}

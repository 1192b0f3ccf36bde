// The space, delta and copy passes against a game folder, with the robot
// answering their prompts.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "package/entry_enumeration.h"
#include "patch/game_files.h"
#include "patch/game_folder_listing.h"
#include "patch/install_actions.h"
#include "tests/native/delta_test_support.h"
#include "tests/wine/install_fixture.h"
#include "tests/wine/robot_session.h"
#include "verify/checksum_index.h"
#include "verify/verify_files.h"

namespace {

const std::string kOld = "old contents of the example";
const std::string kNew = "the example, new and longer";

// A delta that rebuilds `after` from an old file of before's size, all literal.
std::string deltaFor(const std::string& before, const std::string& after) {
    Bytes bytes = DeltaBytes()
                      .kind(1)
                      .i32(int32_t(after.size()))
                      .i32(int32_t(before.size()))
                      .i32(0)
                      .i32(int32_t(after.size()))
                      .i32(0)
                      .text(after)
                      .i32(naiveByteSum(bytesOf(after)))
                      .bytes();
    return std::string(bytes.begin(), bytes.end());
}

const std::string kRemoval = std::string(1, '\x02');
const char kDeltaEntry[] = "1.85-1.91\\DATA\\EXAMPLE.BIN.UPD";

// Every case runs twice: asking the file system about each file, and with the
// run's own memory of folders and lists, as the driver sets it up.
class InstallActionsTest : public ::testing::TestWithParam<bool>, protected InstallFixture {
protected:
    void start(std::vector<ResourceItem> entries) {
        entries.push_back(dataEntry("CRC\\1.91\\CRC.CRC", "DATA\\EXAMPLE.BIN " + crcText(kNew) + "\r\n"));
        setUp(entries);
        freshRun();
    }
    void TearDown() override { tearDown(); }

    // What a new run knows: nothing yet.
    void freshRun() {
        if (!GetParam()) return;
        folders.reset(new GameFolderListing);
        lists.reset(new ChecksumLists);
        context.gameFolders = folders.get();
        context.checksumLists = lists.get();
    }

    int deltaPass(bool sameRun = false) {
        if (!sameRun) freshRun();
        std::snprintf(context.prefix, sizeof context.prefix, "1.85-");
        enumerateEntries(nullptr, 10, applyDeltaEntry, &context);
        return context.failed ? 0 : 1;
    }
    void copyPass(const char* prefix) {
        freshRun();
        std::snprintf(context.prefix, sizeof context.prefix, "%s", prefix);
        enumerateEntries(nullptr, 10, copyWholeEntry, &context);
    }

    std::unique_ptr<GameFolderListing> folders;
    std::unique_ptr<ChecksumLists> lists;
};

}  // namespace

TEST_P(InstallActionsTest, DeltaReplacesTheTargetKeepingItsNameOnDisk) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    putGameFile("DATA\\Example.Bin", kOld);
    SetFileAttributesA(gamePath("DATA\\Example.Bin").c_str(), FILE_ATTRIBUTE_READONLY);
    // Leftovers of a run that was cut short: never trusted, never in the way.
    putGameFile("DATA\\EXAMPLE.BIN.tmp", "stale");
    SetFileAttributesA(gamePath("DATA\\EXAMPLE.BIN.tmp").c_str(), FILE_ATTRIBUTE_READONLY);
    putGameFile("DATA\\EXAMPLE.BIN.UPD", "stale delta");

    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"Example.Bin"});
    EXPECT_EQ(gameFile("DATA\\Example.Bin"), kNew);
    EXPECT_FALSE(isReadOnly(gamePath("DATA\\Example.Bin")));
    EXPECT_TRUE(context.entryFound);
}

TEST_P(InstallActionsTest, FailedDeltaPromptsWithTheShownName) {
    struct Case {
        int press;
        bool failed;
        const char* failedName;
    } cases[] = {{5, false, ""}, {3, true, "DATA\\Example.Bin"}};
    for (const Case& c : cases) {
        start({dataEntry(kDeltaEntry, deltaFor("other size", kNew))});
        putGameFile("DATA\\Example.Bin", kOld);
        RobotSession robot({"box --press " + std::to_string(c.press)});
        deltaPass();
        std::string output = robot.join()[0];
        EXPECT_EQ(robotField(output, "text"), robotEscaped("Error found in file DATA\\Example.Bin (00000000!=00000001)"));
        EXPECT_EQ(robotField(output, "default"), "4");
        EXPECT_EQ(context.failed, c.failed);
        if (c.failed) {
            EXPECT_STREQ(context.failedName, c.failedName);
        }
        EXPECT_EQ(gameFile("DATA\\Example.Bin"), kOld);
        EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"Example.Bin"});
        tearDown();
    }
}

// The first visible message box of this process, or null.
BOOL CALLBACK takeOwnMessageBox(HWND window, LPARAM found) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    GetClassNameA(window, className, sizeof className);
    if (process != GetCurrentProcessId() || !IsWindowVisible(window) || std::string(className) != "#32770" ||
        !GetDlgItem(window, 0xFFFF))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

HWND findOwnMessageBox() {
    HWND found = nullptr;
    EnumWindows(takeOwnMessageBox, reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_P(InstallActionsTest, RetryBuildsAgainFromTheSameDeltaCopy) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    putGameFile("DATA\\EXAMPLE.BIN", "wrong size");
    // While the prompt is up, the user repairs the target and presses Retry.
    std::thread user([this] {
        HWND box = nullptr;
        for (int i = 0; i < 500 && !box; ++i, Sleep(20)) box = findOwnMessageBox();
        putGameFile("DATA\\EXAMPLE.BIN", kOld);
        if (box) PostMessageA(box, WM_COMMAND, IDRETRY, 0);
    });
    EXPECT_EQ(deltaPass(), 1);
    user.join();
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kNew);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"});
}

TEST_P(InstallActionsTest, HeldTargetPromptsAndRetryAfterReleaseSucceeds) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    putGameFile("DATA\\EXAMPLE.BIN", kOld);
    // Another program has the target open and shares nothing with anyone.
    HANDLE holder = CreateFileA(gamePath("DATA\\EXAMPLE.BIN").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::string promptText;
    std::thread user([&] {
        HWND box = nullptr;
        for (int i = 0; i < 500 && !box; ++i, Sleep(20)) box = findOwnMessageBox();
        char text[256] = {};
        if (box) GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
        promptText = text;
        CloseHandle(holder);  // the other program lets go, the user presses Retry
        if (box) PostMessageA(box, WM_COMMAND, IDRETRY, 0);
    });
    EXPECT_EQ(deltaPass(), 1);
    user.join();
    EXPECT_EQ(promptText, "Error found in file DATA\\EXAMPLE.BIN (00000000!=00000001)");
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kNew);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"});
}

// The file's identity on disk: a file rebuilt and moved into place has a new one.
uint64_t fileIdentity(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

TEST_P(InstallActionsTest, UnchangedFileStaysInPlaceWhenItsSizeAndSumAreRight) {
    Bytes unchanged = DeltaBytes()
                          .kind(1)
                          .i32(int32_t(kOld.size()))
                          .i32(int32_t(kOld.size()))
                          .i32(int32_t(kOld.size()))
                          .i32(0)
                          .i32(0)
                          .i32(naiveByteSum(bytesOf(kOld)))
                          .bytes();
    start({dataEntry(kDeltaEntry, std::string(unchanged.begin(), unchanged.end()))});
    putGameFile("DATA\\EXAMPLE.BIN", kOld);
    SetFileAttributesA(gamePath("DATA\\EXAMPLE.BIN").c_str(), FILE_ATTRIBUTE_READONLY);
    putGameFile("DATA\\EXAMPLE.BIN.tmp", "stale");
    uint64_t before = fileIdentity(gamePath("DATA\\EXAMPLE.BIN"));
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(fileIdentity(gamePath("DATA\\EXAMPLE.BIN")), before);
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kOld);
    EXPECT_FALSE(isReadOnly(gamePath("DATA\\EXAMPLE.BIN")));
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"});

    // Same size, other bytes: the delta is applied, and it fails on the sum.
    putGameFile("DATA\\EXAMPLE.BIN", std::string(kOld.size(), 'z'));
    RobotSession robot({"box --press 5"});
    deltaPass();
    robot.join();
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), std::string(kOld.size(), 'z'));
}

TEST_P(InstallActionsTest, AlreadyPatchedTargetPassesWithoutAPrompt) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    putGameFile("DATA\\EXAMPLE.BIN", kNew);
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kNew);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"});
}

TEST_P(InstallActionsTest, MissingTargetFailsWithTheFullPath) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    EXPECT_EQ(deltaPass(), 0);
    EXPECT_EQ(std::string(context.failedName), gamePath("DATA\\EXAMPLE.BIN"));
    EXPECT_TRUE(folderListing(gamePath("DATA\\")).empty());
}

TEST_P(InstallActionsTest, RemovalDeltaRemovesTheTargetAndGoesOn) {
    start({dataEntry("1.85-1.91\\DATA\\GONE.BIN.UPD", kRemoval), dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    putGameFile("DATA\\GONE.BIN", "to be removed");
    SetFileAttributesA(gamePath("DATA\\GONE.BIN").c_str(), FILE_ATTRIBUTE_READONLY);
    putGameFile("DATA\\EXAMPLE.BIN", kOld);
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"});
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kNew);
    // Run again: the file is already gone, which is what the delta wants.
    EXPECT_EQ(deltaPass(), 1);
}

TEST_P(InstallActionsTest, EntriesThatLeaveTheGameFolderAreNeverWritten) {
    const char* names[] = {"1.85-1.91\\..\\..\\ESCAPE.TXT.UPD", "1.85-1.91\\C:\\ESCAPE.TXT.UPD"};
    for (const char* name : names) {
        start({dataEntry(name, deltaFor(kOld, kNew))});
        EXPECT_EQ(deltaPass(), 0) << name;
        EXPECT_STREQ(context.failedName, name);
        tearDown();
    }
    start({dataEntry("ALL\\..\\ESCAPE.TXT", "x")});
    copyPass("ALL\\");
    EXPECT_TRUE(context.failed);
    EXPECT_STREQ(context.failedName, "ALL\\..\\ESCAPE.TXT");
    EXPECT_EQ(readFile("ESCAPE.TXT"), "<missing>");
}

TEST_P(InstallActionsTest, CopyPassWritesInTheEntrysLetterCase) {
    start({dataEntry("ALL\\RES\\BIN\\CONFIG.BIN", "new config"), dataEntry("ADD\\X.BIN", "x")});
    putGameFile("Res\\Bin\\config.bin", "old config");
    copyPass("all\\");
    EXPECT_FALSE(context.failed);
    EXPECT_EQ(folderListing(gamePath("Res\\Bin\\")), std::vector<std::string>{"CONFIG.BIN"});
    EXPECT_EQ(gameFile("Res\\Bin\\CONFIG.BIN"), "new config");
    EXPECT_EQ(folderListing(gameDir), std::vector<std::string>{"Res"});  // ADD\ was not this pass's
}

TEST_P(InstallActionsTest, CopyPassVerifiesAgainstThePackageVersion) {
    // The package version's list expects other bytes than the entry holds.
    setUp({dataEntry("ALL\\DATA\\EXAMPLE.BIN", kOld),
           dataEntry("CRC\\1.91\\CRC.CRC", "DATA\\EXAMPLE.BIN " + crcText(kNew) + "\r\n")});
    RobotSession robot({"box --press 4", "box --press 3"});  // Retry writes again, then Abort
    copyPass("ALL\\");
    std::vector<std::string> outputs = robot.join();
    EXPECT_TRUE(context.failed);
    EXPECT_STREQ(context.failedName, "DATA\\EXAMPLE.BIN");
    EXPECT_EQ(robotField(outputs[1], "text"),
              robotEscaped("Error found in file DATA\\EXAMPLE.BIN (" + crcText(kNew) + "!=" + crcText(kOld) + ")"));
}

TEST_P(InstallActionsTest, UnwritableWholeFileKeepsTheOldOne) {
    start({dataEntry("ALL\\DATA", "a file where a folder is")});
    putGameFile("DATA\\KEEP.BIN", "kept");
    RobotSession robot({"box --press 5"});  // Ignore
    copyPass("ALL\\");
    std::string output = robot.join()[0];
    EXPECT_EQ(robotField(output, "text"), robotEscaped("Error found in file ALL\\DATA"));
    EXPECT_FALSE(context.failed);
    EXPECT_EQ(gameFile("DATA\\KEEP.BIN"), "kept");
}

TEST_P(InstallActionsTest, SpacePassMeasuresEachTarget) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    std::snprintf(context.prefix, sizeof context.prefix, "1.85-");
    EXPECT_FALSE(enumerateEntries(nullptr, 10, checkEntrySpace, &context)) << "target missing: the step stops";
    EXPECT_FALSE(context.diskFull);
    putGameFile("DATA\\EXAMPLE.BIN", kOld);
    freshRun();
    EXPECT_TRUE(enumerateEntries(nullptr, 10, checkEntrySpace, &context));
    EXPECT_FALSE(context.diskFull);

    EXPECT_TRUE(hasFreeSpace(gamePath("DATA\\EXAMPLE.BIN").c_str(), 1));
    EXPECT_FALSE(hasFreeSpace(gamePath("DATA\\EXAMPLE.BIN").c_str(), uint64_t(1) << 60));
    EXPECT_TRUE(hasFreeSpace("Q:\\no such drive\\X.BIN", uint64_t(1) << 60)) << "an unanswered query never blocks";
}

TEST_P(InstallActionsTest, FiltersTakeOnlyTheirEntries) {
    start({dataEntry("1.84-1.85\\A.BIN.UPD", kRemoval), dataEntry("1.85-X\\B.BIN.UPD", kRemoval)});
    putGameFile("A.BIN", "a");
    putGameFile("B.BIN", "b");
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(folderListing(gameDir), (std::vector<std::string>{"A.BIN", "B.BIN"}));
    EXPECT_TRUE(context.entryFound);
}

TEST(MakePathDirectories, CreatesEveryFolderBeforeTheLastBackslash) {
    char current[MAX_PATH];
    GetCurrentDirectoryA(sizeof current, current);
    std::string base = std::string(current) + "\\mkdirs\\";
    makePathDirectories((base + "A\\B\\FILE.BIN").c_str());
    EXPECT_EQ(folderListing(base + "A\\"), std::vector<std::string>{"B"});
    EXPECT_TRUE(folderListing(base + "A\\B\\").empty());
    makePathDirectories((base + "C\\D\\").c_str());
    EXPECT_EQ(folderListing(base + "C\\"), std::vector<std::string>{"D"});
    for (const char* folder : {"A\\B", "A", "C\\D", "C", ""}) RemoveDirectoryA((base + folder).c_str());
}

// A target the run's verification found to hold the new version's bytes is
// kept without being read again. Without the run's memory it is read, its
// (here deliberately wrong) sum sends it through the delta, and it is then
// found to be the new version already.
TEST_P(InstallActionsTest, UnchangedTargetVerifiedThisRunIsNotReadAgain) {
    Bytes unchanged = DeltaBytes()
                          .kind(1)
                          .i32(int32_t(kNew.size()))
                          .i32(int32_t(kNew.size()))
                          .i32(int32_t(kNew.size()))
                          .i32(0)
                          .i32(0)
                          .i32(naiveByteSum(bytesOf(kNew)) + 1)
                          .bytes();
    start({dataEntry(kDeltaEntry, std::string(unchanged.begin(), unchanged.end())),
           dataEntry("CRC\\1.85\\CRC.CRC", "DATA\\EXAMPLE.BIN " + crcText(kNew) + "\r\n")});
    putGameFile("DATA\\EXAMPLE.BIN", kNew);
    putGameFile("DATA\\EXAMPLE.BIN.tmp", "stale");
    ASSERT_EQ(verifyFiles(&context, nullptr, true, false), VerifyPassed);
    uint64_t before = fileIdentity(gamePath("DATA\\EXAMPLE.BIN"));
    EXPECT_EQ(deltaPass(true), 1);
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kNew);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"}) << "leftover removed";
    if (GetParam()) {
        EXPECT_EQ(fileIdentity(gamePath("DATA\\EXAMPLE.BIN")), before);
        EXPECT_EQ(readFile("patch.log"), "<missing>") << "no delta was applied";
    } else {
        EXPECT_NE(readFile("patch.log").find("bad checksum"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(PerFileAndRunMemory, InstallActionsTest, ::testing::Bool());

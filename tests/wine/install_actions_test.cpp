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

// kOld and kNew are both 27 bytes long, so size alone cannot tell which version a target holds.
const std::string kOld = "old contents of the example";
const std::string kNew = "the example, new and longer";

// A delta that rebuilds `after` from an old file of before's size, all literal.
std::string deltaFor(const std::string& before, const std::string& after) {
    // New size, old size, copy length 0 with no offset field, one literal run holding all of after
    // at 0, then after's byte sum; no byte of the old file is copied, only its size must match.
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

// A one-byte kind-2 delta, which removes its target.
const std::string kRemoval = std::string(1, '\x02');
// Source version 1.85, target 1.91; the target is DATA\EXAMPLE.BIN, the name after the version
// folder without ".UPD".
const char kDeltaEntry[] = "1.85-1.91\\DATA\\EXAMPLE.BIN.UPD";

// Every case runs twice: asking the file system about each file, and with the
// run's own memory of folders and lists, as the driver sets it up.
class InstallActionsTest : public ::testing::TestWithParam<bool>, protected InstallFixture {
protected:
    void start(std::vector<ResourceItem> entries) {
        // The 1.91 list names DATA\EXAMPLE.BIN with kNew's CRC, so an EXAMPLE.BIN holding kNew
        // counts as the new version.
        entries.push_back(dataEntry("CRC\\1.91\\CRC.CRC", "DATA\\EXAMPLE.BIN " + crcText(kNew) + "\r\n"));
        setUp(entries);
        freshRun();
    }
    void TearDown() override { tearDown(); }

    // What a new run knows: nothing yet.
    void freshRun() {
        // With GetParam() false the context keeps what setUp gave it, so the actions ask the file
        // system for each file.
        if (!GetParam()) return;
        // A new listing and new lists on each call, so nothing learned in an earlier pass carries
        // over.
        folders.reset(new GameFolderListing);
        lists.reset(new ChecksumLists);
        context.gameFolders = folders.get();
        context.checksumLists = lists.get();
    }

    // sameRun keeps the memory an earlier call such as verifyFiles filled in; the result is 1
    // unless an action set context.failed.
    int deltaPass(bool sameRun = false) {
        if (!sameRun) freshRun();
        // Only entries whose names start with "1.85-" are taken.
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
    // Only Example.Bin remains: the leftovers are gone, and the new file was not written under the
    // entry's upper-case name.
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"Example.Bin"});
    EXPECT_EQ(gameFile("DATA\\Example.Bin"), kNew);
    EXPECT_FALSE(isReadOnly(gamePath("DATA\\Example.Bin")));
    EXPECT_TRUE(context.entryFound);
}

// A delta for a 10-byte old file cannot fit the 27-byte target. Pressing 5 (Ignore) leaves failed
// false and sets ignored; pressing 3 (Abort) sets failed with the name as the prompt shows it.
// Either way the target keeps kOld and the prompt offers 4 as its default.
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
        EXPECT_EQ(robotField(output, "text"),
                  robotEscaped("Error found in file DATA\\Example.Bin (00000000!=00000001)"));
        EXPECT_EQ(robotField(output, "default"), "4");
        EXPECT_EQ(context.failed, c.failed);
        EXPECT_EQ(context.ignored, !c.failed);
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

// The wrong-sized target makes the delta fail and the prompt appear. The helper thread polls up to
// 500 × 20 ms, about 10 s, for the box, puts kOld in place, then posts Retry; the pass must then
// succeed from the delta it already has, leaving only the rebuilt file.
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

// Opened with share mode 0, the handle blocks every other open of the target, so the delta cannot
// replace it. The prompt's text is read while the handle is still open; then the handle is closed
// and Retry posted.
TEST_P(InstallActionsTest, HeldTargetPromptsAndRetryAfterReleaseSucceeds) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    putGameFile("DATA\\EXAMPLE.BIN", kOld);
    // Another program has the target open and shares nothing with anyone.
    HANDLE holder =
        CreateFileA(gamePath("DATA\\EXAMPLE.BIN").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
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
    // Desired access 0 with every share mode reads only the file's information, even while others
    // hold it open; if the open fails, info stays zeroed and the identity is 0.
    HANDLE file = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info = {};
    GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    // The high and low file-index words joined into one 64-bit value.
    return uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
}

TEST_P(InstallActionsTest, UnchangedFileStaysInPlaceWhenItsSizeAndSumAreRight) {
    // No list names the file: its size and byte sum decide.
    const char* entry = "1.85-1.91\\DATA\\SAME.BIN.UPD";
    // Copies all 27 bytes from offset 0 with no literal, so the delta would rebuild the file
    // unchanged; its size and sum are those of kOld.
    Bytes unchanged = DeltaBytes()
                          .kind(1)
                          .i32(int32_t(kOld.size()))
                          .i32(int32_t(kOld.size()))
                          .i32(int32_t(kOld.size()))
                          .i32(0)
                          .i32(0)
                          .i32(naiveByteSum(bytesOf(kOld)))
                          .bytes();
    start({dataEntry(entry, std::string(unchanged.begin(), unchanged.end()))});
    putGameFile("DATA\\SAME.BIN", kOld);
    SetFileAttributesA(gamePath("DATA\\SAME.BIN").c_str(), FILE_ATTRIBUTE_READONLY);
    putGameFile("DATA\\SAME.BIN.tmp", "stale");
    // An unchanged identity after the pass shows the file was neither rewritten nor replaced.
    uint64_t before = fileIdentity(gamePath("DATA\\SAME.BIN"));
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(fileIdentity(gamePath("DATA\\SAME.BIN")), before);
    EXPECT_EQ(gameFile("DATA\\SAME.BIN"), kOld);
    // Left in place means left alone, attributes included: under Wine the
    // attributes of a link are those of the file it points to.
    EXPECT_TRUE(isReadOnly(gamePath("DATA\\SAME.BIN")));
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"SAME.BIN"});

    // Same size, other bytes: the delta is applied, and it fails on the sum.
    SetFileAttributesA(gamePath("DATA\\SAME.BIN").c_str(), FILE_ATTRIBUTE_NORMAL);
    putGameFile("DATA\\SAME.BIN", std::string(kOld.size(), 'z'));
    // Ignore (5) at the failure prompt leaves the file as it was and sets ignored.
    RobotSession robot({"box --press 5"});
    deltaPass();
    robot.join();
    EXPECT_EQ(gameFile("DATA\\SAME.BIN"), std::string(kOld.size(), 'z'));
    EXPECT_TRUE(context.ignored);
}

// A delta of copies only: the old file's two halves swapped. Size and byte
// sum are right for any order of the old halves.
std::string swapDelta(const std::string& old) {
    // For 8192 bytes half is 4096: the first copy takes 4096 bytes at 4096, the second 4096 at 0,
    // each with a zero-length literal run.
    int32_t half = int32_t(old.size() / 2);
    Bytes bytes = DeltaBytes()
                      .kind(1)
                      .i32(int32_t(old.size()))
                      .i32(int32_t(old.size()))
                      .i32(half)
                      .i32(half)
                      .i32(0)
                      .i32(half)
                      .i32(0)
                      .i32(0)
                      .i32(naiveByteSum(bytesOf(old)))
                      .bytes();
    return std::string(bytes.begin(), bytes.end());
}

TEST_P(InstallActionsTest, AFileIsPatchedOnce) {
    const std::string first(4096, 'a'), second(4096, 'b');
    // before is 4096 'a' then 4096 'b'; after is the reverse, and the 1.91 list names after's CRC.
    const std::string before = first + second, after = second + first;
    setUp({dataEntry(kDeltaEntry, swapDelta(before)),
           dataEntry("CRC\\1.91\\CRC.CRC", "DATA\\EXAMPLE.BIN " + crcText(after) + "\r\n")});
    putGameFile("DATA\\Example.bin", before);
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(gameFile("DATA\\Example.bin"), after);

    // The run is made again: the swap would turn the new file back into the
    // old one; the file is passed over without a write.
    uint64_t identity = fileIdentity(gamePath("DATA\\Example.bin"));
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(gameFile("DATA\\Example.bin"), after);
    EXPECT_EQ(fileIdentity(gamePath("DATA\\Example.bin")), identity);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"Example.bin"});
    // No patch.log: no apply logged anything on either pass.
    EXPECT_EQ(readFile("patch.log"), "<missing>");
}

TEST_P(InstallActionsTest, RebuiltFileThatTheListRejectsIsAFailedApply) {
    // Right size and byte sum, other bytes than the package version's list wants.
    const std::string wrongToo = "the example, new and longre";
    // Swapping "er" to "re" keeps the 27-byte size and the byte sum, so only the list's CRC can
    // reject the rebuilt file.
    ASSERT_EQ(naiveByteSum(bytesOf(wrongToo)), naiveByteSum(bytesOf(kNew)));
    start({dataEntry(kDeltaEntry, deltaFor(kOld, wrongToo))});
    putGameFile("DATA\\EXAMPLE.BIN", kOld);
    // 3 is Abort: the pass fails with the shown name, and the target keeps kOld.
    RobotSession robot({"box --press 3"});
    EXPECT_EQ(deltaPass(), 0);
    std::string output = robot.join()[0];
    EXPECT_EQ(robotField(output, "text"), robotEscaped("Error found in file DATA\\EXAMPLE.BIN (00000000!=00000001)"));
    EXPECT_STREQ(context.failedName, "DATA\\EXAMPLE.BIN");
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kOld);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"});
    // The log names the temporary file: the CRC is checked there, and the target itself still
    // holds kOld.
    EXPECT_EQ(readFile("patch.log"),
              "File " + gamePath("DATA\\EXAMPLE.BIN.tmp") + ": bad CRC: " + crcText(wrongToo) + "\r\n");
}

// A chain 1.85 -> 1.88 -> 1.91 whose steps each change A.BIN; LATE.BIN goes
// at 1.88 -> 1.91, FRESH.BIN is new at 1.88.
class VersionStepsTest : public InstallActionsTest {
protected:
    // Each version string is one byte longer than the last, 17, 18 and 19 bytes, so each step's
    // delta fits only its own source size.
    const std::string at85 = "A at version 1.85", at88 = "A at version 1.88!", at91 = "A at version 1.91!!";
    void startChain() {
        // FRESH.BIN's first delta has old size 0 and no file to start from; LATE.BIN is removed by
        // the kind-2 entry at 1.88-1.91, and the 1.91 list no longer names it.
        setUp({dataEntry("1.85-1.88\\A.BIN.UPD", deltaFor(at85, at88)),
               dataEntry("1.88-1.91\\A.BIN.UPD", deltaFor(at88, at91)),
               dataEntry("1.85-1.88\\LATE.BIN.UPD", deltaFor("late", "late 1.88")),
               dataEntry("1.88-1.91\\LATE.BIN.UPD", kRemoval),
               dataEntry("1.85-1.88\\DATA\\FRESH.BIN.UPD", deltaFor("", "fresh at 1.88")),
               dataEntry("1.88-1.91\\DATA\\FRESH.BIN.UPD", deltaFor("fresh at 1.88", "fresh at 1.91")),
               dataEntry("CRC\\1.88\\CRC.CRC", "A.BIN " + crcText(at88) + "\r\nLATE.BIN " + crcText("late 1.88") +
                                                   "\r\nDATA\\FRESH.BIN " + crcText("fresh at 1.88") + "\r\n"),
               dataEntry("CRC\\1.91\\CRC.CRC",
                         "A.BIN " + crcText(at91) + "\r\nDATA\\FRESH.BIN " + crcText("fresh at 1.91") + "\r\n")});
    }
    // "1.%02d-" gives, say, "1.85-"; there is no freshRun here, so the steps of a chain share one
    // run's memory.
    int step(int minor) {
        std::snprintf(context.prefix, sizeof context.prefix, "1.%02d-", minor);
        enumerateEntries(nullptr, 10, applyDeltaEntry, &context);
        return context.failed ? 0 : 1;
    }
};

// Each case is a state a cut-short run could leave. The same three steps, 85, 86 and 88, must each
// succeed and reach the 1.91 state; step 86 matches no entry at all, and files already past a
// step's source version must be passed over.
TEST_P(VersionStepsTest, EachStepTakesOnlyTheFilesAtItsSourceVersion) {
    struct Case {
        std::string a;      // A.BIN as a run cut short left it
        bool late;          // LATE.BIN still there
        const char* fresh;  // FRESH.BIN, or null
    } cases[] = {
        {at85, true, nullptr},          {at88, true, "fresh at 1.88"}, {at88, false, "fresh at 1.88"},
        {at91, false, "fresh at 1.91"}, {at91, true, "fresh at 1.91"},  // cut short before the removal
    };
    for (const Case& c : cases) {
        startChain();
        putGameFile("A.BIN", c.a);
        // LATE.BIN holds "late" only alongside A at 1.85, and "late 1.88" otherwise.
        if (c.late) putGameFile("LATE.BIN", c.a == at85 ? "late" : "late 1.88");
        if (c.fresh) putGameFile("DATA\\FRESH.BIN", c.fresh);
        EXPECT_EQ(step(85), 1) << c.a;
        EXPECT_EQ(step(86), 1) << c.a;
        EXPECT_EQ(step(88), 1) << c.a << " " << context.failedName;
        EXPECT_EQ(gameFile("A.BIN"), at91) << c.a;
        EXPECT_EQ(gameFile("DATA\\FRESH.BIN"), "fresh at 1.91") << c.a;
        // Only A.BIN and DATA: LATE.BIN is gone in every case.
        EXPECT_EQ(folderListing(gameDir), (std::vector<std::string>{"A.BIN", "DATA"})) << c.a;
        EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"FRESH.BIN"}) << c.a;
        tearDown();
    }
}

TEST_P(InstallActionsTest, PathPassFindsThePathThatWouldNotFit) {
    // folderLength counts "C:\", the f's and the closing backslash. 239 plus the 20-character
    // "DATA\EXAMPLE.BIN.tmp" gives 259 and passes, while 240 gives 260 and fails; the 15-character
    // name plus ".tmp" passes at 240 and fails at 241. For DATA\E the new folder, without its
    // backslash, is measured: 243 + 4 = 247 passes.
    struct Case {
        const char* entry;
        const char* prefix;
        size_t folderLength;  // of installDir, which does not exist
        const char* tooLong;  // the tail after installDir, or null when all fit
    } cases[] = {
        {"1.85-1.91\\DATA\\EXAMPLE.BIN.UPD", "1.85-", 239, nullptr},  // temp has 259 characters
        {"1.85-1.91\\DATA\\EXAMPLE.BIN.UPD", "1.85-", 240, "DATA\\EXAMPLE.BIN.tmp"},
        {"1.85-1.91\\DATA\\E.UPD", "1.85-", 243, nullptr},
        {"1.85-1.91\\DATA\\E.UPD", "1.85-", 244, "DATA\\E"},  // its new folder would have 248 characters
        {"ALL\\DATA\\X", "All\\", 243, nullptr},
        {"ALL\\DATA\\X", "All\\", 244, "DATA\\X"},
        {"ALL\\"
         "X12345678901234",
         "All\\", 240, nullptr},
        {"ALL\\"
         "X12345678901234",
         "All\\", 241, "X12345678901234.tmp"},
    };
    for (const Case& c : cases) {
        start({dataEntry(c.entry, "x")});
        std::string folder = "C:\\" + std::string(c.folderLength - 4, 'f') + "\\";
        ASSERT_EQ(folder.size(), c.folderLength);
        std::snprintf(context.installDir, sizeof context.installDir, "%s", folder.c_str());
        std::snprintf(context.prefix, sizeof context.prefix, "%s", c.prefix);
        // checkEntryPaths only measures; installDir is never created.
        bool done = enumerateEntries(nullptr, 10, checkEntryPaths, &context);
        EXPECT_EQ(done, c.tooLong == nullptr) << c.entry << " " << c.folderLength;
        if (c.tooLong) {
            EXPECT_EQ(std::string(context.failedName), folder + c.tooLong) << c.entry;
        }
        tearDown();
    }
}

// The target already holds kNew, whose CRC the 1.91 list names; the pass succeeds with no robot to
// answer a prompt and leaves the file untouched.
TEST_P(InstallActionsTest, AlreadyPatchedTargetPassesWithoutAPrompt) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    putGameFile("DATA\\EXAMPLE.BIN", kNew);
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kNew);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"});
}

// No target file: the failure names its full path in the game folder, and nothing appears under
// DATA\.
TEST_P(InstallActionsTest, MissingTargetFailsWithTheFullPath) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    EXPECT_EQ(deltaPass(), 0);
    EXPECT_EQ(std::string(context.failedName), gamePath("DATA\\EXAMPLE.BIN"));
    EXPECT_TRUE(folderListing(gamePath("DATA\\")).empty());
}

// The read-only target is removed despite its flag, and the next entry is still applied.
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

// An entry that climbs out with "..\" or names a drive fails the pass and is reported by its entry
// name; the copy pass refuses "ALL\..\ESCAPE.TXT" the same way, and no ESCAPE.TXT appears in the
// current folder.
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

// The prefix "all\" takes the "ALL\" entries regardless of case. config.bin is overwritten under
// its own spelling, NEW.BIN, new to the folder, takes the entry's upper case, and ADD\X.BIN lies
// outside the prefix.
TEST_P(InstallActionsTest, CopyPassKeepsTheNameOnDiskAndNewFilesTakeTheEntrys) {
    start({dataEntry("ALL\\RES\\BIN\\CONFIG.BIN", "new config"), dataEntry("ALL\\RES\\BIN\\NEW.BIN", "new"),
           dataEntry("ADD\\X.BIN", "x")});
    putGameFile("Res\\Bin\\config.bin", "old config");
    SetFileAttributesA(gamePath("Res\\Bin\\config.bin").c_str(), FILE_ATTRIBUTE_READONLY);
    copyPass("all\\");
    EXPECT_FALSE(context.failed);
    EXPECT_EQ(folderListing(gamePath("Res\\Bin\\")), (std::vector<std::string>{"NEW.BIN", "config.bin"}));
    EXPECT_EQ(gameFile("Res\\Bin\\config.bin"), "new config");
    EXPECT_EQ(gameFile("Res\\Bin\\NEW.BIN"), "new");
    EXPECT_EQ(folderListing(gameDir), std::vector<std::string>{"Res"});  // ADD\ was not this pass's
}

// With ignored set, as an earlier Ignore leaves it, the copy pass keeps the old game executable
// while other files are still copied; without it the executable is replaced.
TEST_P(InstallActionsTest, AfterAnIgnoreTheGameExecutableKeepsItsVersion) {
    for (bool ignored : {false, true}) {
        start({dataEntry("ALL\\ORVANEEMBERLINE.EXE", "new executable"), dataEntry("ALL\\DATA\\X.BIN", "x")});
        putGameFile("OrvaneEmberline.exe", "old executable");
        context.ignored = ignored;
        copyPass("ALL\\");
        EXPECT_FALSE(context.failed);
        EXPECT_EQ(gameFile("OrvaneEmberline.exe"), ignored ? "old executable" : "new executable");
        EXPECT_EQ(gameFile("DATA\\X.BIN"), "x");
        EXPECT_EQ(folderListing(gameDir), (std::vector<std::string>{"DATA", "OrvaneEmberline.exe"}));
        tearDown();
    }
}

// The entry holds kOld while the 1.91 list wants kNew's CRC. The first prompt gets Retry (4),
// which writes the entry again and fails again, and the second gets Abort (3); the second prompt
// gives the list's CRC first, then the written file's.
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

// ALL\DATA would be a file where DATA is a folder, so the write fails. Ignore (5) lets the pass go
// on without failing, the folder's contents stay, and the prompt names the entry.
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

// The target must exist to be measured: missing, the enumeration stops without setting diskFull;
// present, it completes.
TEST_P(InstallActionsTest, SpacePassMeasuresEachTarget) {
    start({dataEntry(kDeltaEntry, deltaFor(kOld, kNew))});
    std::snprintf(context.prefix, sizeof context.prefix, "1.85-");
    EXPECT_FALSE(enumerateEntries(nullptr, 10, checkEntrySpace, &context)) << "target missing: the step stops";
    EXPECT_FALSE(context.diskFull);
    putGameFile("DATA\\EXAMPLE.BIN", kOld);
    freshRun();
    EXPECT_TRUE(enumerateEntries(nullptr, 10, checkEntrySpace, &context));
    EXPECT_FALSE(context.diskFull);

    // 1 byte and 2^60 bytes bracket the real free space; an unknown drive still answers true.
    EXPECT_TRUE(hasFreeSpace(gamePath("DATA\\EXAMPLE.BIN").c_str(), 1));
    EXPECT_FALSE(hasFreeSpace(gamePath("DATA\\EXAMPLE.BIN").c_str(), uint64_t(1) << 60));
    EXPECT_TRUE(hasFreeSpace("Q:\\no such drive\\X.BIN", uint64_t(1) << 60)) << "an unanswered query never blocks";
}

TEST_P(InstallActionsTest, FiltersTakeOnlyTheirEntries) {
    // The 1.84- entry lies outside the prefix and the 1.85-X entry is not applied either, so both
    // files stay, while entryFound is still expected to be set.
    start({dataEntry("1.84-1.85\\A.BIN.UPD", kRemoval), dataEntry("1.85-X\\B.BIN.UPD", kRemoval)});
    putGameFile("A.BIN", "a");
    putGameFile("B.BIN", "b");
    EXPECT_EQ(deltaPass(), 1);
    EXPECT_EQ(folderListing(gameDir), (std::vector<std::string>{"A.BIN", "B.BIN"}));
    EXPECT_TRUE(context.entryFound);
}

class EntryWriteTest : public ::testing::Test, protected InstallFixture {
protected:
    void TearDown() override { tearDown(); }
};

// The file helpers say what became of a write and show nothing themselves:
// the box that goes with a failure is the install action's to show.
TEST_F(EntryWriteTest, WritesReturnWhatHappenedAndShowNoBox) {
    const std::string kBytes = "the whole file's bytes";
    // The helpers are called directly; the robot waits for a box to press with a timeout of 5000,
    // and a missing caption afterwards shows that none appeared.
    setUp({dataEntry("ALL\\NEW.BIN", kBytes)});
    putGameFile("BLOCK", "a file where a folder must go");
    struct Case {
        const char* name;
        const char* entry;
        std::string path;
        bool install;  // installEntryFile, else writeEntryToFile
        EntryWriteOutcome outcome;
        std::string leftAtPath;  // the file's bytes afterwards, or "<none>"
    } cases[] = {
        {"written", "ALL\\NEW.BIN", gamePath("NEW.BIN.UPD"), false, EntryWriteOutcome::written, kBytes},
        {"entry not in the package", "ALL\\MISSING.BIN", gamePath("MISSING.BIN.UPD"), false,
         EntryWriteOutcome::entryNotFound, "<none>"},
        {"a file where its folder must go", "ALL\\NEW.BIN", gamePath("BLOCK\\NEW.BIN.UPD"), false,
         EntryWriteOutcome::failed, "<none>"},
        {"installed", "ALL\\NEW.BIN", gamePath("NEW.BIN"), true, EntryWriteOutcome::written, kBytes},
        {"install of an entry not in the package", "ALL\\MISSING.BIN", gamePath("MISSING.BIN"), true,
         EntryWriteOutcome::entryNotFound, "<none>"},
        {"install under a file", "ALL\\NEW.BIN", gamePath("BLOCK\\NEW.BIN"), true, EntryWriteOutcome::failed, "<none>"},
    };
    RobotSession robot({"box --press 1 --timeout 5000"});  // only a fault would show a box here
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EntryWriteResult result = c.install ? installEntryFile(c.entry, c.path.c_str(), package)
                                            : writeEntryToFile(c.entry, c.path.c_str(), package);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.written(), c.outcome == EntryWriteOutcome::written);
        bool exists = GetFileAttributesA(c.path.c_str()) != INVALID_FILE_ATTRIBUTES;
        EXPECT_EQ(exists ? readFile(c.path.c_str()) : "<none>", c.leftAtPath);
        EXPECT_EQ(GetFileAttributesA((c.path + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES) << "no temporary left";
    }
    std::string output = robot.join()[0];
    EXPECT_EQ(robotField(output, "caption"), "<missing>") << output;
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
// kept without being read again. Without the run's memory it is read once
// more, found to be at the new version already, and kept too; its (here
// deliberately wrong) sum is never asked.
TEST_P(InstallActionsTest, UnchangedTargetVerifiedThisRunIsNotReadAgain) {
    // Copies kNew's 27 bytes unchanged but carries a sum one too high, so any apply of it would
    // fail.
    Bytes unchanged = DeltaBytes()
                          .kind(1)
                          .i32(int32_t(kNew.size()))
                          .i32(int32_t(kNew.size()))
                          .i32(int32_t(kNew.size()))
                          .i32(0)
                          .i32(0)
                          .i32(naiveByteSum(bytesOf(kNew)) + 1)
                          .bytes();
    // The 1.85 list names EXAMPLE.BIN with kNew's CRC, so verifyFiles passes on the target;
    // deltaPass(true) keeps whatever run memory that verification left.
    start({dataEntry(kDeltaEntry, std::string(unchanged.begin(), unchanged.end())),
           dataEntry("CRC\\1.85\\CRC.CRC", "DATA\\EXAMPLE.BIN " + crcText(kNew) + "\r\n")});
    putGameFile("DATA\\EXAMPLE.BIN", kNew);
    putGameFile("DATA\\EXAMPLE.BIN.tmp", "stale");
    ASSERT_EQ(verifyFiles(&context, nullptr, true, false), VerifyPassed);
    uint64_t before = fileIdentity(gamePath("DATA\\EXAMPLE.BIN"));
    EXPECT_EQ(deltaPass(true), 1);
    EXPECT_EQ(gameFile("DATA\\EXAMPLE.BIN"), kNew);
    EXPECT_EQ(folderListing(gamePath("DATA\\")), std::vector<std::string>{"EXAMPLE.BIN"}) << "leftover removed";
    EXPECT_EQ(fileIdentity(gamePath("DATA\\EXAMPLE.BIN")), before);
    EXPECT_EQ(readFile("patch.log"), "<missing>") << "no delta was applied";
}

INSTANTIATE_TEST_SUITE_P(PerFileAndRunMemory, InstallActionsTest, ::testing::Bool());
// A derived parameterized fixture needs its own instantiation for its tests to run under both
// parameter values.
INSTANTIATE_TEST_SUITE_P(PerFileAndRunMemory, VersionStepsTest, ::testing::Bool());

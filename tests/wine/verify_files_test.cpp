// The verification pass against game files, with the progress window's
// running text and the robot answering its prompts.
#include <gtest/gtest.h>

#include "tests/wine/install_fixture.h"
#include "tests/wine/robot_session.h"
#include "ui/progress_window.h"
#include "ui/string_ids.h"
#include "verify/verify_files.h"

namespace {

// The two contents differ in text and length, so their CRCs differ, and a swapped file shows up as
// a mismatch.
const std::string kA = "first file";
const std::string kB = "second file, longer";

class VerifyFilesTest : public ::testing::Test, protected InstallFixture {
protected:
    // The installed list goes in as CRC\1.85 and the package list as CRC\1.91, beside a
    // VERSION.TXT of "1.91". An empty string leaves that list out entirely;
    // MissingListPassesWithANote relies on this.
    void start(const std::string& installedList, const std::string& packageList = "", bool withWindow = true) {
        std::vector<ResourceItem> entries;
        if (!installedList.empty()) entries.push_back(dataEntry("CRC\\1.85\\CRC.CRC", installedList));
        if (!packageList.empty()) entries.push_back(dataEntry("CRC\\1.91\\CRC.CRC", packageList));
        entries.push_back(dataEntry("VERSION\\VERSION.TXT", "1.91\r\n"));
        setUp(entries, withWindow);
    }
    // Tests that loop over cases call tearDown themselves before each new start, so every case
    // begins from a fresh fixture.
    void TearDown() override { tearDown(); }

    // The file name is nullptr, so the whole installed list is checked. acceptPatched lets a file
    // that matches a later list pass.
    VerifyResult verifyInstalled(bool allowRetry = false, bool acceptPatched = false) {
        return verifyFiles(&context, nullptr, true, allowRetry, acceptPatched);
    }
    // The status control of the progress window. An empty result means the pass left no running
    // text behind.
    std::string statusText() const {
        char text[512] = {};
        GetWindowTextA(progress->statusControl, text, sizeof text);
        return text;
    }
};

}  // namespace

// A line may hold more than one CRC, and B.BIN matches its second one. The lowercase path still
// finds DATA\B.BIN. A passing file writes nothing to the log or the status line.
TEST_F(VerifyFilesTest, MatchingFilesPassSilently) {
    start("DATA\\A.BIN " + crcText(kA) + "\r\n" + "data\\b.bin 00000000 " + crcText(kB) + "\r\n");
    putGameFile("DATA\\A.BIN", kA);
    putGameFile("DATA\\B.BIN", kB);
    EXPECT_EQ(verifyInstalled(), VerifyPassed);
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(statusText(), "");
}

// An empty file is reported as missing, the same as an absent one. An absent optional "+" line
// stays silent. Both failures are logged, so the pass goes on after the first one.
TEST_F(VerifyFilesTest, MissingAndEmptyFilesAreReportedAndTheCheckGoesOn) {
    start("MISSING.BIN 00000000\r\nEMPTY.BIN 00000000\r\n+OPTIONAL.BIN 12345678\r\nDATA\\A.BIN " + crcText(kA) +
          "\r\n");
    putGameFile("EMPTY.BIN", "");
    putGameFile("DATA\\A.BIN", kA);
    EXPECT_EQ(verifyInstalled(), VerifyFailed);
    EXPECT_EQ(logText(), "File MISSING.BIN is missing.\r\nFile EMPTY.BIN is missing.\r\n");
}

// A file that is there but cannot be read (held by another without sharing,
// or a folder where a file is listed) is told as an error in that file, not
// as a missing one; an optional line over it stays silent, as for a missing file.
TEST_F(VerifyFilesTest, UnreadableFilesAreNotCalledMissing) {
    // LOCKED.BIN is held with sharing mode 0 for the whole pass, and FOLDER is a directory. Each
    // is logged as "Error found", not as "missing", and the held optional file adds nothing.
    start("LOCKED.BIN " + crcText(kA) + "\r\nFOLDER 00000000\r\n+OPTLOCKED.BIN 00000000\r\nDATA\\A.BIN " + crcText(kA) +
          "\r\n");
    putGameFile("LOCKED.BIN", kA);
    putGameFile("OPTLOCKED.BIN", kA);
    putGameFile("DATA\\A.BIN", kA);
    ASSERT_TRUE(CreateDirectoryA(gamePath("FOLDER").c_str(), nullptr));
    HANDLE held = CreateFileA(gamePath("LOCKED.BIN").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE heldOptional =
        CreateFileA(gamePath("OPTLOCKED.BIN").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    ASSERT_NE(heldOptional, INVALID_HANDLE_VALUE);
    VerifyResult result = verifyInstalled();
    CloseHandle(held);
    CloseHandle(heldOptional);
    EXPECT_EQ(result, VerifyFailed);
    EXPECT_EQ(logText(), "Error found in file LOCKED.BIN\r\nError found in file FOLDER\r\n");

    // Released, the same file verifies.
    tearDown();
    // After tearDown only LOCKED.BIN is listed again, now unheld, so the earlier error came from
    // the handle and not from its content.
    start("LOCKED.BIN " + crcText(kA) + "\r\n");
    putGameFile("LOCKED.BIN", kA);
    EXPECT_EQ(verifyInstalled(), VerifyPassed);
    EXPECT_EQ(logText(), "");
}

// Buttons 3, 4 and 5 are Abort, Retry and Ignore. With allowRetry false, Retry only brings the
// same box back, and the second press decides the result. The log holds the message once, however
// many boxes were shown.
TEST_F(VerifyFilesTest, MismatchPromptsAndTheAnswerSetsTheResult) {
    struct Case {
        bool allowRetry;
        std::vector<std::string> presses;
        VerifyResult expected;
    } cases[] = {
        {false, {"box --press 5"}, VerifyPassed},                   // Ignore
        {false, {"box --press 3"}, VerifyFailed},                   // Abort
        {false, {"box --press 4", "box --press 5"}, VerifyPassed},  // Retry is not an answer here
        {true, {"box --press 4"}, VerifyRetry},
    };
    for (const Case& c : cases) {
        start("DATA\\A.BIN 1a2b3c4d 5e6f7081\r\n");
        putGameFile("DATA\\A.BIN", kA);
        std::vector<std::string> commands = c.presses;
        RobotSession robot(commands);
        VerifyResult result = verifyFiles(&context, nullptr, true, c.allowRetry);
        std::vector<std::string> outputs = robot.join();
        // The first listed value is shown as expected, then the file's actual CRC.
        std::string expectedText = "Error found in file DATA\\A.BIN (1a2b3c4d!=" + crcText(kA) + ")";
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(logText(), expectedText + "\r\n");
        for (const std::string& output : outputs)
            EXPECT_EQ(robotField(output, "text"), robotEscaped(expectedText)) << output;
        tearDown();
    }
}

// Both lines list the CRC 00000001, and only DAMAGED.BIN exists, so Retry is pressed once. When
// the damaged file comes last the result is Retry. When the missing file follows it, the result is
// Failed, so the later event wins.
TEST_F(VerifyFilesTest, LastEventDecidesBetweenMissingAndRetry) {
    const std::string damaged = "DAMAGED.BIN 00000001\r\n";
    const std::string missing = "MISSING.BIN 00000001\r\n";
    struct Case {
        std::string list;
        VerifyResult expected;
    } cases[] = {{missing + damaged, VerifyRetry}, {damaged + missing, VerifyFailed}};
    for (const Case& c : cases) {
        start(c.list);
        putGameFile("DAMAGED.BIN", kA);
        RobotSession robot({"box --press 4"});
        VerifyResult result = verifyFiles(&context, nullptr, true, true);
        robot.join();
        EXPECT_EQ(result, c.expected) << c.list;
        tearDown();
    }
}

// The optional file with a wrong CRC is logged with a "Warning: " prefix. No robot runs, so no box
// can be expected here, and the pass still succeeds.
TEST_F(VerifyFilesTest, OptionalLinesWarnWithoutFailing) {
    start("+OPTIONAL.BIN 0000abcd\r\n+GONE.BIN 00000001\r\n");
    putGameFile("OPTIONAL.BIN", kA);
    EXPECT_EQ(verifyInstalled(), VerifyPassed);
    EXPECT_EQ(logText(), "Warning: Error found in file OPTIONAL.BIN (0000abcd!=" + crcText(kA) + ")\r\n");
}

// Given a file name, only the 1.91 list is read, and the name matches its line regardless of case.
// A name missing from the list passes.
TEST_F(VerifyFilesTest, SingleFileSelectsItsLinesIgnoringCase) {
    start("", "RES\\BIN\\CONFIG.BIN " + crcText(kA) + "\r\nOTHER.BIN 00000001\r\n");
    putGameFile("RES\\BIN\\CONFIG.BIN", kA);
    EXPECT_EQ(verifyFiles(&context, "res\\bin\\config.bin", false, true), VerifyPassed);
    EXPECT_EQ(verifyFiles(&context, "UNLISTED.BIN", false, true), VerifyPassed);
    EXPECT_EQ(logText(), "");  // OTHER.BIN is missing, but was never looked at
    EXPECT_EQ(statusText(), "");
}

// With no 1.85 list the whole pass succeeds after a warning. A single file with no 1.91 list
// succeeds after a note.
TEST_F(VerifyFilesTest, MissingListPassesWithANote) {
    start("");
    EXPECT_EQ(verifyInstalled(), VerifyPassed);
    EXPECT_EQ(verifyFiles(&context, "ALL\\X.BIN", false, true), VerifyPassed);
    EXPECT_EQ(logText(),
              "Warning: No CRC information about version 1.85.\r\n"
              "Note: No CRC information about file ALL\\X.BIN, version 1.91.\r\n");
}

// A.BIN matches only the package list, which acceptPatched accepts silently.
TEST_F(VerifyFilesTest, FileAlreadyAtThePackageVersionCountsAsPatched) {
    const std::string patched = "patched bytes";
    start("A.BIN " + crcText(kA) + "\r\nB.BIN " + crcText(kB) + "\r\n",
          "A.BIN " + crcText(patched) + "\r\nB.BIN " + crcText(kB) + "\r\n");
    putGameFile("A.BIN", patched);
    putGameFile("B.BIN", kB);
    EXPECT_EQ(verifyInstalled(false, true), VerifyPassed);
    EXPECT_EQ(logText(), "");

    // A file matching neither list is still damaged.
    putGameFile("A.BIN", "tampered");
    RobotSession robot({"box --press 3"});
    EXPECT_EQ(verifyInstalled(false, true), VerifyFailed);
    robot.join();
    EXPECT_EQ(logText(), "Error found in file A.BIN (" + crcText(kA) + "!=" + crcText("tampered") + ")\r\n");
}

// The CRC lists form a chain 1.85, 1.88, 1.91, with update entries for GONE.BIN and KEPT.BIN. With
// acceptPatched, A.BIN passes at any of the three contents, and a missing GONE.BIN passes. A
// missing KEPT.BIN still fails.
TEST_F(VerifyFilesTest, FilesAtAnyVersionOfTheChainOrRemovedByItPass) {
    const std::string at88 = "A at 1.88", at91 = "A at 1.91";
    std::vector<ResourceItem> entries = {
        dataEntry("CRC\\1.85\\CRC.CRC", "A.BIN " + crcText(kA) + "\r\nGONE.BIN 00000001\r\nKEPT.BIN 00000002\r\n"),
        dataEntry("CRC\\1.88\\CRC.CRC", "A.BIN " + crcText(at88) + "\r\nKEPT.BIN 00000002\r\n"),
        dataEntry("CRC\\1.91\\CRC.CRC", "A.BIN " + crcText(at91) + "\r\nKEPT.BIN 00000002\r\n"),
        dataEntry("1.88-1.91\\GONE.BIN.UPD", std::string(1, '\x02')),
        dataEntry("1.85-1.88\\KEPT.BIN.UPD", std::string(1, '\x01')),
    };
    for (const std::string& a : {kA, at88, at91}) {
        setUp(entries);
        putGameFile("A.BIN", a);
        EXPECT_EQ(verifyInstalled(false, true), VerifyFailed) << a;  // KEPT.BIN is missing, and no step removes it
        EXPECT_EQ(logText(), "File KEPT.BIN is missing.\r\n") << a;
        tearDown();
    }
    // Without the chain, only the installed version counts.
    setUp(entries);
    // Without acceptPatched, only the 1.85 CRC counts, so the 1.88 content prompts. Ignore is
    // recorded in context.ignored, yet the missing files that follow still make the pass fail.
    putGameFile("A.BIN", at88);
    RobotSession robot({"box --press 5"});
    EXPECT_EQ(verifyInstalled(), VerifyFailed);
    robot.join();
    EXPECT_EQ(logText(), "Error found in file A.BIN (" + crcText(kA) + "!=" + crcText(at88) +
                             ")\r\nFile GONE.BIN is missing.\r\nFile KEPT.BIN is missing.\r\n");
    EXPECT_TRUE(context.ignored);
}

// The queued IDOK is handled while the first file is checked. The window is gone, and only
// MISSING1.BIN was logged before the pass returned Cancelled.
TEST_F(VerifyFilesTest, StopsAfterTheCurrentFileOnceTheUserEndedTheDialog) {
    start("MISSING1.BIN 0\r\nMISSING2.BIN 0\r\n");
    // The user presses OK (enabled here for the test) before the pass runs.
    progress->enableOk(true);
    PostMessageA(progress->window, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(verifyInstalled(), VerifyCancelled) << "the files not looked at neither pass nor fail";
    EXPECT_EQ(progress->window, nullptr);
    EXPECT_EQ(logText(), "File MISSING1.BIN is missing.\r\n");
}

// A cancel confirmed while the first file is checked: the second, damaged,
// is never looked at, and the check does not pass.
TEST_F(VerifyFilesTest, ACancelledRunStopsAfterTheCurrentFileWithoutPassing) {
    start("A.BIN " + crcText(kA) + "\r\nB.BIN " + crcText(kB) + "\r\n");
    putGameFile("A.BIN", kA);
    putGameFile("B.BIN", "tampered");
    // beginRun marks a pass in progress, so the posted WM_CLOSE asks to stop, and button 6 (Yes)
    // confirms it. A.BIN passes silently and tampered B.BIN is never read.
    progress->beginRun();
    PostMessageA(progress->window, WM_CLOSE, 0, 0);
    RobotSession robot({"box --text \"Do you want to stop\" --press 6"});
    EXPECT_EQ(verifyInstalled(), VerifyCancelled);
    robot.join();
    EXPECT_TRUE(progress->cancelRequested());
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(statusText(), "");
}

// With no window to update, the pass still runs to the end and fails on GONE.BIN.
TEST_F(VerifyFilesTest, RunsWithoutAProgressWindow) {
    start("A.BIN " + crcText(kA) + "\r\nGONE.BIN 0\r\n", "", false);
    putGameFile("A.BIN", kA);
    EXPECT_EQ(verifyInstalled(), VerifyFailed);
}

// A.BIN's line, padded past 1100 characters, fails even though its content matches. The
// 1000-character name is reported as an error, not as missing. B.BIN still passes afterwards, so
// checking continues.
TEST_F(VerifyFilesTest, LinesAndPathsTooLongFailTheirFileWithoutOpeningACutName) {
    std::string longName(1000, 'N');
    start("A.BIN" + std::string(1100, ' ') + crcText(kA) + "\r\n" + longName + " 00000000\r\nB.BIN " + crcText(kB) +
          "\r\n");
    putGameFile("A.BIN", kA);
    putGameFile("B.BIN", kB);
    EXPECT_EQ(verifyInstalled(), VerifyFailed);
    EXPECT_EQ(logText(), "Error found in file A.BIN\r\nError found in file " + longName + "\r\n");
}

// The Abort/Retry/Ignore prompt and the error report, answered by the robot.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "tests/wine/robot_session.h"
#include "ui/message_pump.h"
#include "ui/progress_window.h"
#include "ui/prompts.h"
#include "ui/string_ids.h"
#include "ui/write_failure.h"

namespace {

// A progress dialog to own the prompts, as in a run.
class PromptTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The static's initializer calls InitCommonControls once per process, however many times a
        // test is set up.
        static bool commonControlsLoaded = (InitCommonControls(), true);
        (void)commonControlsLoaded;
        progress.createWindow(GetModuleHandleA(nullptr));
        ASSERT_NE(progress.window, nullptr);
        dialog = progress.window;
        // This caption is what the robot prints as a box's owner, so a prompt owned by this dialog
        // shows up as "Orvane: Updating version 1.85 to version 1.91...".
        progress.setTitle(kStrUpdatingTitle, "1.85", "1.91");
        takeWriteFailure();  // a failed write of an earlier test is not this prompt's
    }
    void TearDown() override {
        // The dialog is destroyed by its handle; drainMessages then empties the thread's queue so
        // nothing left for it reaches the next test.
        DestroyWindow(dialog);
        drainMessages();
    }

    ProgressWindow progress;
    HWND dialog = nullptr;
};

// The robot doubles each backslash; the bracketed pair is the prompt's 42u and 7u as eight hex
// digits, since 42 is 0x2a.
const char* const kDamagedText = "Error found in file DATA\\\\MAPS.PAK (0000002a!=00000007)";

}  // namespace

TEST_F(PromptTest, ButtonsDefaultAndAnswers) {
    // All three buttons are always shown; only the default moves: Retry (4) when retry is allowed,
    // Abort (3) when it is not.
    struct Case {
        bool allowRetry;
        int press;
        PromptAnswer expected;
        const char* defaultButton;
    } cases[] = {
        {true, IDABORT, kAnswerAbort, "4"},
        {true, IDRETRY, kAnswerRetry, "4"},
        {true, IDIGNORE, kAnswerIgnore, "4"},
        {false, IDABORT, kAnswerAbort, "3"},
        {false, IDIGNORE, kAnswerIgnore, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("allowRetry " + std::to_string(c.allowRetry) + ", press " + std::to_string(c.press));
        // The robot starts before the prompt because askAbortRetryIgnore blocks in its box until a
        // button is pressed; join then collects what the robot read.
        RobotSession robot({"box --press " + std::to_string(c.press)});
        PromptAnswer answer = askAbortRetryIgnore(GetModuleHandleA(nullptr), progress.window, c.allowRetry,
                                                  kStrFileDamaged, "DATA\\MAPS.PAK", 42u, 7u);
        std::string output = robot.join()[0];
        // Each failed expectation below then carries the robot's whole output.
        SCOPED_TRACE(output);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(robotField(output, "caption"), "Orvane Patch");
        EXPECT_EQ(robotField(output, "text"), kDamagedText);
        EXPECT_EQ(robotField(output, "icon"), "exclamation");
        EXPECT_EQ(robotField(output, "buttons"), "3,4,5");
        EXPECT_EQ(robotField(output, "default"), c.defaultButton);
        EXPECT_EQ(robotField(output, "owner"), "Orvane: Updating version 1.85 to version 1.91...");
    }
}

// A failed write noted before the prompt: its cause follows the prompt's own
// text in the box and stands in the owner's running text; it is told once.
TEST_F(PromptTest, AFailedWriteSaysWhyOnce) {
    struct Case {
        DWORD error;
        const char* cause;
    } cases[] = {
        {ERROR_DISK_FULL, "The disk is full."},
        {ERROR_SHARING_VIOLATION, "The file is in use by another program. Close that program and choose Retry."},
        {ERROR_ACCESS_DENIED, "The file or its folder is read-only."},
        {ERROR_ALREADY_EXISTS, "Another file or a folder is in the way."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        HINSTANCE module = GetModuleHandleA(nullptr);
        // The log is emptied so that afterwards it holds only the cause's line.
        SetWindowTextA(progress.logControl, "");
        // noteWriteFailure is given the error through the last-error value, so it must be set just
        // before; the file named need not exist.
        SetLastError(c.error);
        noteWriteFailure("NOT-THERE.BIN");
        RobotSession robot({"box --press 3"});
        askAbortRetryIgnore(module, progress.window, true, kStrFileDamaged, "DATA\\MAPS.PAK", 42u, 7u);
        // The cause follows the prompt text after an escaped CR LF.
        EXPECT_EQ(robotField(robot.join()[0], "text"), std::string(kDamagedText) + "\\r\\n" + c.cause);
        char log[1024] = {};
        GetWindowTextA(progress.logControl, log, sizeof log);
        EXPECT_EQ(std::string(log), std::string(c.cause) + "\r\n");

        // No failure is noted before this second prompt, so the first one used it up and this box
        // shows the bare text.
        RobotSession again({"box --press 3"});
        askAbortRetryIgnore(module, progress.window, true, kStrFileDamaged, "DATA\\MAPS.PAK", 42u, 7u);
        EXPECT_EQ(robotField(again.join()[0], "text"), kDamagedText) << "told once";
    }
}

TEST_F(PromptTest, RetryWithoutAllowRetryShowsTheSameBoxAgain) {
    struct Case {
        int finalPress;
        PromptAnswer expected;
    } cases[] = {{IDIGNORE, kAnswerIgnore}, {IDABORT, kAnswerAbort}};
    for (const Case& c : cases) {
        // Retry is pressed twice before the final answer, so three boxes appear and the robot
        // returns one output for each.
        RobotSession robot({"box --press 4", "box --press 4", "box --press " + std::to_string(c.finalPress)});
        PromptAnswer answer = askAbortRetryIgnore(GetModuleHandleA(nullptr), progress.window, false, kStrEntryError,
                                                  "ALL\\RES\\BIN\\CONFIG.BIN");
        std::vector<std::string> outputs = robot.join();
        EXPECT_EQ(answer, c.expected);
        // Each repeat must be the same box: same text and same three buttons.
        for (const std::string& output : outputs) {
            EXPECT_EQ(robotField(output, "text"), "Error found in file ALL\\\\RES\\\\BIN\\\\CONFIG.BIN");
            EXPECT_EQ(robotField(output, "buttons"), "3,4,5");
        }
    }
}

TEST_F(PromptTest, ReportErrorEndsTheRunningTextAndWaitsForOk) {
    // OK starts disabled so the robot's --wait-enabled holds until reportError enables it.
    progress.enableOk(false);
    progress.appendLine(kStrVerifying, 1, 85);
    RobotSession robot({"dialog --wait-enabled --press-ok"}, dialog);
    // reportError blocks until the robot presses OK.
    reportError(&progress, 2, "Res\\Bin\\Config.bin");
    std::string output = robot.join()[0];
    EXPECT_EQ(progress.window, nullptr) << "returns only once the dialog has ended";
    EXPECT_EQ(robotField(output, "ok"), "enabled");
    std::string log = robotField(output, "log");
    // The leading escaped CR LF makes the match require the error line to begin a line of its own,
    // right at the end of the log.
    const std::string lastLine = "\\r\\nError in file Res\\\\Bin\\\\Config.bin, phase 2.\\r\\n";
    ASSERT_GE(log.size(), lastLine.size());
    EXPECT_EQ(log.substr(log.size() - lastLine.size()), lastLine);
    // 33 is the length of the verifying line, so the earlier text is kept at the front.
    EXPECT_EQ(log.compare(0, 33, "Verifying Orvane, version 1.85...", 33), 0);
    EXPECT_NE(log.find("Some error occurred during patch installation."), std::string::npos);
}

// Without a window the report appears in a message box with no owner and a stop icon; the robot
// answers with OK (1).
TEST(PromptWithoutWindow, ReportErrorShowsItsTextInABox) {
    RobotSession robot({"box --press 1"});
    reportError(nullptr, 3, "DATA\\MAPS.PAK");
    std::string output = robot.join()[0];
    EXPECT_EQ(robotField(output, "caption"), "Orvane Patch");
    EXPECT_EQ(robotField(output, "owner"), "none");
    EXPECT_EQ(robotField(output, "icon"), "stop");
    std::string text = robotField(output, "text");
    // Unlike the running text, the box's text has no CR LF after its last line.
    const std::string lastLine = "\\r\\nError in file DATA\\\\MAPS.PAK, phase 3.";
    ASSERT_GE(text.size(), lastLine.size());
    EXPECT_EQ(text.substr(text.size() - lastLine.size()), lastLine);
}

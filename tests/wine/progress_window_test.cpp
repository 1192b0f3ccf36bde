// The progress window as the user sees it, read and pressed by the robot.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/wine/robot_session.h"
#include "ui/message_box.h"
#include "ui/message_pump.h"
#include "ui/optional_progress.h"
#include "ui/progress_window.h"
#include "ui/prompts.h"
#include "ui/repaint_pacer.h"
#include "ui/string_ids.h"

namespace {

// A progress window as the driver starts it: created, OK disabled. The dialog
// is destroyed at the end of the test, since deleting the object does not.
class ProgressWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool commonControlsLoaded = (InitCommonControls(), true);
        (void)commonControlsLoaded;
        progress.reset(new ProgressWindow);
        progress->createWindow(GetModuleHandleA(nullptr));
        ASSERT_NE(progress->window, nullptr);
        dialog = progress->window;
        progress->enableOk(false);
    }
    void TearDown() override {
        progress.reset();
        if (dialog) DestroyWindow(dialog);
        drainMessages();
    }

    // The running text as painted once nothing waits for its turn.
    std::string logText() {
        progress->showPendingText();
        std::string text(static_cast<size_t>(GetWindowTextLengthA(progress->logControl)) + 1, '\0');
        text.resize(static_cast<size_t>(GetWindowTextA(progress->logControl, &text[0], static_cast<int>(text.size()))));
        return text;
    }

    std::unique_ptr<ProgressWindow> progress;
    HWND dialog = nullptr;
};

bool postedMessageWaits(UINT message) {
    MSG peeked;
    return PeekMessageA(&peeked, nullptr, message, message, PM_NOREMOVE) != 0;
}

// Counts the texts one control is given: each is a paint of the control.
class SetTextCounter {
public:
    explicit SetTextCounter(HWND control) : control_(control) {
        active() = this;
        original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SetTextCounter::proc)));
    }
    ~SetTextCounter() {
        SetWindowLongPtrA(control_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original_));
        active() = nullptr;
    }
    int count() const { return count_; }

    SetTextCounter(const SetTextCounter&) = delete;
    SetTextCounter& operator=(const SetTextCounter&) = delete;

private:
    static SetTextCounter*& active() {
        static SetTextCounter* counter = nullptr;
        return counter;
    }
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        SetTextCounter* self = active();
        if (message == WM_SETTEXT) ++self->count_;
        return CallWindowProcA(self->original_, window, message, wParam, lParam);
    }
    HWND control_;
    WNDPROC original_ = nullptr;
    int count_ = 0;
};

std::string controlText(HWND control) {
    std::string text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
    text.resize(static_cast<size_t>(GetWindowTextA(control, &text[0], static_cast<int>(text.size()))));
    return text;
}

// Serves the thread's windows, as a run's pumps do, until `shown` holds or
// a few seconds have passed; whether it held.
template <typename Shown>
bool serveUntil(Shown shown) {
    DWORD start = GetTickCount();
    while (!shown()) {
        if (GetTickCount() - start > 5000) return false;
        drainMessages();
        Sleep(2);
    }
    return true;
}

// The most paints a control may get for texts given over `milliseconds`:
// one at once, then one a pace, and the one of what waited at the end.
int paintsAllowed(DWORD milliseconds) {
    return 2 + int(milliseconds / RepaintPacer::kRepaintMilliseconds);
}

}  // namespace

TEST_F(ProgressWindowTest, ShowsCaptionStatusAndRunningTextWithTheCaretAtTheEnd) {
    progress->setTitle(kStrUpdatingTitle, "1.85", "1.91");
    progress->appendLine(kStrVerifying, 1, 85);
    progress->appendLine(kStrFileMissing, "DATA\\MAPS.PAK");
    progress->appendLine(kStrInstallationDamaged);
    progress->setStatus(kStrCheckingFile, "DATA\\SOUND.PAK");
    progress->showPendingText();  // what came too soon after the last paint
    progress->pumpMessages();     // the caret messages are posted

    std::string output = RobotSession({"dialog"}).joinWhilePumping()[0];
    EXPECT_EQ(robotField(output, "caption"), "Orvane: Updating version 1.85 to version 1.91...");
    EXPECT_EQ(robotField(output, "status"), "Checking file DATA\\\\SOUND.PAK");
    // The robot shows CR as \r, LF as \n and a backslash doubled.
    EXPECT_EQ(robotField(output, "log"),
              "Verifying Orvane, version 1.85...\\r\\n"
              "File DATA\\\\MAPS.PAK is missing.\\r\\n"
              "One or more files in game instalation are modified or dammaged.\\r\\n"
              "Reinstall game from original CD disc and try again.\\r\\n\\r\\n");
    EXPECT_EQ(robotField(output, "caret"), std::to_string(logText().size()));
    EXPECT_EQ(robotField(output, "ok"), "disabled");
}

// A long path in the status line is drawn on one line, shortened in its
// middle; the control still holds the whole text.
TEST_F(ProgressWindowTest, StatusLineShortensALongPathInsteadOfWrapping) {
    LONG style = GetWindowLongA(progress->statusControl, GWL_STYLE);
    EXPECT_EQ(style & SS_TYPEMASK, SS_LEFT);
    EXPECT_EQ(style & SS_ELLIPSISMASK, SS_PATHELLIPSIS);
    std::string path = "DATA\\" + std::string(40, 'S') + "\\" + std::string(40, 'T') + "\\MAP.DAT";
    progress->setStatusText("%s", path.c_str());
    progress->showPendingText();
    char text[512];
    GetWindowTextA(progress->statusControl, text, sizeof text);
    EXPECT_EQ(text, path);
}

TEST_F(ProgressWindowTest, CutsCaptionAndStatusLineAt511Characters) {
    std::string name(600, 'n');
    progress->setTitle(kStrAddonTitle, name.c_str());
    progress->setStatusText("%s", name.c_str());
    progress->showPendingText();
    std::string output = RobotSession({"dialog"}).joinWhilePumping()[0];
    EXPECT_EQ(robotField(output, "caption"), ("Orvane: Installing addon " + name).substr(0, 511));
    EXPECT_EQ(robotField(output, "status"), name.substr(0, 511));

    progress->setStatus(kStrCheckingFile, name.c_str());
    progress->showPendingText();
    output = RobotSession({"dialog"}).joinWhilePumping()[0];
    EXPECT_EQ(robotField(output, "status"), ("Checking file " + name).substr(0, 511));
}

TEST_F(ProgressWindowTest, RunningTextDropsOldLinesAndKeepsTheNewestInView) {
    // Long lines keep the number of rewrites of the control small.
    std::string padding(1000, '.');
    for (int i = 0; i < 45; ++i) progress->appendLine(kStrFileMissing, (std::to_string(1000 + i) + padding).c_str());
    progress->showPendingText();
    progress->pumpMessages();
    std::string text = logText();
    std::string line = "File 1044" + padding + " is missing.\r\n";
    ASSERT_GE(text.size(), line.size());
    EXPECT_EQ(text.substr(text.size() - line.size()), line);
    EXPECT_LE(text.size() - line.size(), 30720u);
    EXPECT_EQ(text.compare(0, 5, "File "), 0) << "only whole lines go";
    EXPECT_GT(text.size(), 30720u - 2 * line.size()) << "no more lines go than needed";

    std::string output = RobotSession({"dialog"}).joinWhilePumping()[0];
    EXPECT_EQ(robotField(output, "caret"), std::to_string(text.size()));
}

TEST_F(ProgressWindowTest, WaitForOkEnablesOkAndReturnsWhenItIsPressed) {
    progress->appendLine(kStrPatchApplied, "1.91");
    std::string before = RobotSession({"dialog"}).joinWhilePumping()[0];
    EXPECT_EQ(robotField(before, "ok"), "disabled");

    RobotSession robot({"dialog --wait-enabled --press-ok"}, dialog);
    progress->waitForOk(true);
    std::string pressed = robot.join()[0];
    EXPECT_EQ(robotField(pressed, "ok"), "enabled");
    EXPECT_EQ(robotField(pressed, "log"), "Orvane patch 1.91 has been applied successfully.\\r\\n");

    // Ended: hidden, not destroyed, and the object stays usable.
    EXPECT_EQ(progress->window, nullptr);
    EXPECT_TRUE(IsWindow(dialog));
    EXPECT_FALSE(IsWindowVisible(dialog));
    progress->appendLine(kStrFileMissing, "LATE.BIN");
    EXPECT_EQ(logText(), "Orvane patch 1.91 has been applied successfully.\r\nFile LATE.BIN is missing.\r\n");
    progress->waitForOk(true);  // returns at once once ended
    EXPECT_EQ(promptOwner(progress.get()), nullptr);

    progress.reset();
    EXPECT_TRUE(IsWindow(dialog)) << "deleting the object leaves the dialog";
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);  // no object behind it any more
}

// During a run no way of closing the dialog ends it: each asks whether to
// cancel, and only Yes does. Keys go to the control with the focus, as the
// system delivers them.
TEST_F(ProgressWindowTest, ClosingDuringARunAsksAndOnlyYesCancels) {
    struct Case {
        const char* how;
        const char* answer;  // button id of the question box
        bool cancelled;
    } cases[] = {
        {"close", "7", false},
        {"close", "6", true},
        {"key escape", "6", true},
        {"key alt-f4", "6", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TearDown();
        SetUp();
        progress->beginRun();
        std::vector<std::string> out =
            RobotSession({c.how, std::string("box --text \"Do you want to stop\" --press ") + c.answer}, dialog)
                .joinWhilePumping();
        EXPECT_EQ(robotField(out[1], "buttons"), "6,7");
        EXPECT_EQ(robotField(out[1], "default"), "7") << "No is the default";
        EXPECT_EQ(progress->cancelRequested(), c.cancelled);
        EXPECT_EQ(runCancelled(progress.get()), c.cancelled);
        EXPECT_EQ(progress->window, dialog) << "the dialog is not ended";
        EXPECT_TRUE(IsWindowVisible(dialog));
    }
}

TEST_F(ProgressWindowTest, AForgedOkDuringARunIsIgnored) {
    progress->beginRun();
    SendMessageA(dialog, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(progress->window, dialog);
    EXPECT_FALSE(progress->cancelRequested());
}

// At the final window OK has the focus: Enter and Escape end it, Tab moves on.
TEST_F(ProgressWindowTest, KeysAtTheFinalWindow) {
    for (const char* key : {"return", "escape", "space"}) {
        SCOPED_TRACE(key);
        TearDown();
        SetUp();
        progress->beginRun();
        RobotSession robot({"dialog --wait-enabled", std::string("key ") + key}, dialog);
        progress->waitForOk(true);
        std::vector<std::string> out = robot.join();
        EXPECT_EQ(robotField(out[0], "focus"), "1") << "OK takes the focus when it is enabled";
        EXPECT_EQ(progress->window, nullptr);
    }

    TearDown();
    SetUp();
    progress->enableOk(true);
    std::vector<std::string> out = RobotSession({"key tab", "dialog"}).joinWhilePumping();
    EXPECT_EQ(robotField(out[0], "key"), "tab to 1");
    EXPECT_EQ(robotField(out[1], "focus"), std::to_string(kAnimationControlId)) << "Tab goes round to the first stop";
    EXPECT_EQ(progress->window, dialog);
}

TEST_F(ProgressWindowTest, PumpsLeaveTheQueueAloneOnceTheDialogHasEnded) {
    const UINT marker = WM_APP + 7;
    PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0);
    progress->pumpMessages();
    EXPECT_FALSE(postedMessageWaits(marker)) << "a running dialog's pump empties the queue";

    SendMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(progress->window, nullptr);
    PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0);
    progress->pumpMessages();
    EXPECT_TRUE(postedMessageWaits(marker)) << "an ended dialog's pump returns at once";
    drainMessages();
    EXPECT_FALSE(postedMessageWaits(marker)) << "drainMessages empties the queue whatever the window";
}

TEST_F(ProgressWindowTest, CloseWindowDestroysTheDialog) {
    EXPECT_TRUE(progress->closeWindow());
    EXPECT_EQ(progress->window, nullptr);
    EXPECT_FALSE(IsWindow(dialog));
    progress->setStatusText("ignored");  // writes to destroyed controls do nothing
    progress->pumpMessages();
    dialog = nullptr;
}

TEST_F(ProgressWindowTest, AnimationPlaysUntilStopped) {
    HWND animation = GetDlgItem(dialog, kAnimationControlId);
    ASSERT_NE(animation, nullptr);
    RECT client;
    GetClientRect(animation, &client);
    // Two captures of the control differ once the clip has moved on; the
    // clip changes every 100 ms, so the loop ends long before its bound.
    auto capture = [&]() {
        HDC source = GetDC(animation);
        HDC memory = CreateCompatibleDC(source);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = client.right;
        info.bmiHeader.biHeight = client.bottom;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, client.right, client.bottom, source, 0, 0, SRCCOPY);
        GdiFlush();
        std::string pixels(static_cast<const char*>(bits), static_cast<size_t>(client.right) * client.bottom * 4);
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(animation, source);
        return pixels;
    };
    std::string first = capture();
    bool changed = false;
    for (int i = 0; i < 200 && !changed; ++i) {
        Sleep(50);
        progress->pumpMessages();
        changed = capture() != first;
    }
    EXPECT_TRUE(changed) << "the animation control shows the clip moving";
    EXPECT_TRUE(SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF)))
        << "a clip is open while the run goes on";

    progress->stopAnimation();
    EXPECT_FALSE(SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF)))
        << "after stopAnimation no clip is open";
}

// Whatever the outcome, the animation stops with it and the caption says it.
TEST_F(ProgressWindowTest, ShowOutcomeStopsTheAnimationAndSetsTheCaption) {
    struct Case {
        int titleId;
        const char* argument;
        const char* caption;
    } cases[] = {
        {kStrPatchDoneTitle, "1.91", "Orvane: Version 1.91 has been installed."},
        {kStrAddonDoneTitle, "Ember Pack", "Orvane: Addon Ember Pack has been installed."},
        {kStrStoppedTitle, "", "Orvane: The patch has stopped. See the report below."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        TearDown();
        SetUp();
        HWND animation = GetDlgItem(dialog, kAnimationControlId);
        ASSERT_TRUE(SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF)));
        progress->showOutcome(c.titleId, c.argument);
        EXPECT_FALSE(SendMessageA(animation, ACM_PLAY, static_cast<WPARAM>(-1), MAKELONG(0, 0xFFFF)));
        char caption[512];
        GetWindowTextA(dialog, caption, sizeof caption);
        EXPECT_STREQ(caption, c.caption);
    }
}

// The bar follows the bytes of the plan, file by file: within a file it
// never passes the file's share, it never goes back, and only a success
// fills it. The status line counts the files.
TEST_F(ProgressWindowTest, BarAndFileCountFollowThePlan) {
    HWND bar = GetDlgItem(dialog, kProgressBarId);
    ASSERT_NE(bar, nullptr);
    auto shown = [&] { return int(SendMessageA(bar, PBM_GETPOS, 0, 0)); };
    auto status = [&] {
        progress->showPendingText();
        char text[512];
        GetWindowTextA(progress->statusControl, text, sizeof text);
        return std::string(text);
    };
    progress->planRun(4000, 3);
    EXPECT_EQ(shown(), 0);

    progress->beginItem(1000);
    progress->setStatus(kStrCheckingFile, "A.BIN");
    EXPECT_EQ(status(), "File 1 of 3: Checking file A.BIN");
    progress->workDone(500);
    EXPECT_EQ(shown(), 125);
    progress->workDone(5000);  // more than the file's share
    EXPECT_EQ(shown(), 250);
    progress->endItem();
    EXPECT_EQ(shown(), 250);

    progress->beginItem(3000);
    progress->setStatusText("%s", "B.BIN");
    EXPECT_EQ(status(), "File 2 of 3: B.BIN");
    progress->endItem();
    EXPECT_EQ(shown(), kProgressBarSteps - 1) << "the end is kept for success";

    progress->beginItem(0);  // a file the plan did not see grows nothing
    progress->beginItem(0);
    progress->setStatusText("%s", "C.BIN");
    EXPECT_EQ(status(), "File 3 of 3: C.BIN") << "never more files than the plan holds";
    progress->setStatusText("");
    EXPECT_EQ(status(), "") << "an empty status line stays empty";

    progress->showOutcome(kStrStoppedTitle);
    EXPECT_EQ(shown(), kProgressBarSteps - 1) << "a failure does not fill the bar";
    progress->showSuccess(kStrPatchDoneTitle, "1.91");
    EXPECT_EQ(shown(), kProgressBarSteps);
    EXPECT_EQ(progress->barPosition(), kProgressBarSteps);
    progress->setStatusText("%s", "D.BIN");
    EXPECT_EQ(status(), "D.BIN") << "the count ends with the run";
}

TEST_F(ProgressWindowTest, WithoutAPlanTheBarStaysAndTheStatusLineHasNoCount) {
    HWND bar = GetDlgItem(dialog, kProgressBarId);
    progress->beginItem(100);
    progress->workDone(100);
    progress->endItem();
    progress->setStatusText("%s", "A.BIN");
    progress->showPendingText();
    char text[512];
    GetWindowTextA(progress->statusControl, text, sizeof text);
    EXPECT_STREQ(text, "A.BIN");
    EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 0);
}

// A run over thousands of small files names each in the status line: the
// line is painted at a pace a person can read, and ends on the newest name.
TEST_F(ProgressWindowTest, StatusLineIsPaintedAtAPaceAndEndsOnTheNewestText) {
    SetTextCounter paints(progress->statusControl);
    progress->planRun(4000, 4000);
    DWORD start = GetTickCount();
    for (int i = 1; i <= 4000; ++i) {
        WorkItem item(progress.get(), 1);
        progress->setStatusText("DATA\\FILE%04d.BIN", i);
    }
    DWORD elapsed = GetTickCount() - start;
    const std::string newest = "File 4000 of 4000: DATA\\FILE4000.BIN";
    EXPECT_TRUE(serveUntil([&] { return controlText(progress->statusControl) == newest; }))
        << controlText(progress->statusControl);
    EXPECT_LE(paints.count(), paintsAllowed(elapsed + 5000)) << "in " << elapsed << " ms";
    EXPECT_LT(paints.count(), 4000);

    progress->setStatusText("%s", "DATA\\LAST.BIN");
    progress->setStatusText("");
    EXPECT_EQ(controlText(progress->statusControl), "") << "an empty line, the end of a pass, is painted at once";
    drainMessages();
    EXPECT_EQ(controlText(progress->statusControl), "") << "and no older text comes back after it";
}

// Every line of the running text appears, in order, however fast they come.
TEST_F(ProgressWindowTest, RunningTextShowsEveryLineInOrderAtAPace) {
    SetTextCounter paints(progress->logControl);
    std::string expected;
    DWORD start = GetTickCount();
    for (int i = 0; i < 300; ++i) {
        std::string name = "DATA\\FILE" + std::to_string(i) + ".BIN";
        progress->appendLine(kStrFileMissing, name.c_str());
        expected += "File " + name + " is missing.\r\n";
    }
    DWORD elapsed = GetTickCount() - start;
    EXPECT_TRUE(serveUntil([&] { return controlText(progress->logControl) == expected; }));
    EXPECT_EQ(controlText(progress->logControl), expected);
    EXPECT_LE(paints.count(), paintsAllowed(elapsed + 5000)) << "in " << elapsed << " ms";
    EXPECT_LT(paints.count(), 300);
    std::string output = RobotSession({"dialog"}).joinWhilePumping()[0];
    EXPECT_EQ(robotField(output, "caret"), std::to_string(expected.size())) << "the newest line in view";
}

// Whenever the window waits for the player (OK, a prompt it owns, a box of
// its own) it shows the newest status line and every line, even those that
// came too soon after the last paint.
TEST_F(ProgressWindowTest, WaitsForThePlayerShowTheNewestText) {
    enum class Wait { ok, prompt, box, writeError };
    struct Case {
        Wait wait;
        const char* name;
        std::vector<std::string> robot;
        size_t dialogOutput;  // which of the robot's outputs read the dialog
    } cases[] = {
        {Wait::prompt, "a prompt the window owns", {"box", "dialog", "box --press 3"}, 1},
        {Wait::box, "a box of its own", {"box", "dialog", "box --press 1"}, 1},
        {Wait::writeError, "the box of a failed write", {"box", "dialog", "box --press 1"}, 1},
        {Wait::ok, "the wait for OK", {"dialog --wait-enabled --press-ok"}, 0},
    };
    HINSTANCE module = GetModuleHandleA(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        progress->setStatusText("%s", "DATA\\OLDER.BIN");
        progress->setStatusText("%s", "DATA\\NEWEST.BIN");
        progress->appendLine(kStrFileMissing, c.name);
        RobotSession robot(c.robot, dialog);
        switch (c.wait) {
            case Wait::prompt:
                askAbortRetryIgnore(module, dialog, false, kStrEntryError, "DATA\\NEWEST.BIN");
                break;
            case Wait::box:
                showMessage(module, "A box beside the window.", MB_OK);
                break;
            case Wait::writeError:
                showWriteError(28, "DATA\\NEWEST.BIN.tmp");
                break;
            case Wait::ok:
                progress->waitForOk(true);
                break;
        }
        std::string output = robot.join()[c.dialogOutput];
        EXPECT_EQ(robotField(output, "status"), "DATA\\\\NEWEST.BIN");
        std::string log = robotField(output, "log");
        std::string line = std::string("File ") + c.name + " is missing.\\r\\n";
        EXPECT_EQ(log.substr(log.size() < line.size() ? 0 : log.size() - line.size()), line) << log;
    }
}

TEST(OptionalProgress, AbsentWindowTakesEveryOperationAndWaitsForNothing) {
    setStatus(nullptr, kStrCheckingFile, "A.BIN");
    setStatusText(nullptr, "%s", "A.BIN");
    appendLine(nullptr, kStrFileMissing, "A.BIN");
    const UINT marker = WM_APP + 9;
    PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0);
    pumpMessages(nullptr);
    EXPECT_TRUE(postedMessageWaits(marker));
    drainMessages();
    waitForOk(nullptr, true);
    EXPECT_EQ(promptOwner(nullptr), nullptr);
    EXPECT_FALSE(dialogEnded(nullptr)) << "a run without a window never counts as ended";
}

// A pass that pumps once per file has the window served at a pace, not at
// every call: a round trip to the window system per file would cost more than
// the file's own work.
TEST_F(ProgressWindowTest, APassPumpServesTheWindowAtAPace) {
    const UINT marker = WM_APP + 11;
    Sleep(ProgressWindow::kPumpMilliseconds + 5);
    PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0);
    pumpMessages(progress.get());
    EXPECT_FALSE(postedMessageWaits(marker)) << "served once the pace has passed";

    DWORD served = GetTickCount();
    PostThreadMessageA(GetCurrentThreadId(), marker, 0, 0);
    pumpMessages(progress.get());
    if (GetTickCount() - served < ProgressWindow::kPumpMilliseconds) {
        EXPECT_TRUE(postedMessageWaits(marker)) << "not served again so soon";
    }
    DWORD start = GetTickCount();
    while (postedMessageWaits(marker) && GetTickCount() - start < 5000) {
        Sleep(2);
        pumpMessages(progress.get());
    }
    EXPECT_FALSE(postedMessageWaits(marker)) << "served again once the pace has passed";
}

TEST_F(ProgressWindowTest, NoOwnerWithoutAWindowDiffersFromAnEndedDialog) {
    EXPECT_EQ(promptOwner(progress.get()), dialog);
    EXPECT_FALSE(dialogEnded(progress.get()));
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    drainMessages();
    EXPECT_EQ(promptOwner(progress.get()), nullptr);
    EXPECT_TRUE(dialogEnded(progress.get()));
}

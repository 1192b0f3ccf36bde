// The system-error box, answered by the robot.
#include <gtest/gtest.h>

#include <windows.h>

#include "tests/wine/robot_session.h"
#include "ui/message_box.h"

namespace {

// For each code, the robot presses button 1 on the one box. The text is empty exactly when the
// system has no message for the code.
TEST(MessageBoxes, SystemErrorShowsTheSystemsTextCaptionedError) {
    struct Case { DWORD code; bool hasText; } cases[] = {
        {ERROR_FILE_NOT_FOUND, true},
        {0x2000BEEF, false},  // a code the system has no text for
    };
    for (const Case& c : cases) {
        RobotSession robot({"box --press 1"});
        // The code is set just before the call because the box takes its text from the last error.
        SetLastError(c.code);
        showSystemError();
        std::string box = robot.join()[0];
        EXPECT_EQ("Error", robotField(box, "caption"));
        EXPECT_EQ("information", robotField(box, "icon"));
        EXPECT_EQ("1", robotField(box, "buttons"));
        EXPECT_EQ(c.hasText, !robotField(box, "text").empty()) << robotField(box, "text");
    }
}

TEST(MessageBoxes, WriteErrorShowsErrnoAndTheFile) {
    RobotSession robot({"box --press 1"});
    showWriteError(28, "C:\\GAME\\DATA\\MAPS.PAK.tmp");
    std::string box = robot.join()[0];
    EXPECT_EQ("Error in write", robotField(box, "caption"));
    // The robot escapes backslashes, so each path backslash appears doubled. The errno value is
    // shown in decimal and hex, so 28 also appears as 0x1c.
    EXPECT_EQ("errno = 28 (0x1c), C:\\\\GAME\\\\DATA\\\\MAPS.PAK.tmp", robotField(box, "text"));
    EXPECT_EQ("information", robotField(box, "icon"));
    EXPECT_EQ("1", robotField(box, "buttons"));
    // The box is shown without an owner window.
    EXPECT_EQ("none", robotField(box, "owner"));
}

}  // namespace

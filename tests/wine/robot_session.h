#pragma once
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

// Runs robot.exe (beside the test program) with each argument line in turn,
// on a worker thread, while the test's own thread shows the dialog or box
// that the robot reads and presses. The worker only starts processes and
// waits for them; every window stays on the test's thread.
class RobotSession {
public:
    // When a command reports an error and `rescue` is given, the worker ends
    // that dialog (IDCANCEL) so a test waiting for OK fails instead of hanging.
    explicit RobotSession(std::vector<std::string> commands, HWND rescue = nullptr);
    ~RobotSession();

    // Waits for the worker; the test's thread must not be needed by the robot
    // any more (its windows are gone or the robot has finished with them).
    std::vector<std::string> join();
    // Dispatches this thread's messages until every command has run, so the
    // robot's reads of this thread's windows are answered.
    std::vector<std::string> joinWhilePumping();

    RobotSession(const RobotSession&) = delete;
    RobotSession& operator=(const RobotSession&) = delete;

private:
    void run();
    std::vector<std::string> commands_;
    std::vector<std::string> outputs_;
    HWND rescue_;
    HANDLE done_;
    std::thread worker_;
};

// The value of the line "key: value" in a robot's output, or "<missing>".
std::string robotField(const std::string& output, const std::string& key);

/*
 * Runs robot.exe once per command on a worker thread and keeps each run's combined stdout and
 * stderr as text. The constructor starts the worker. The worker fills outputs_ and then sets the
 * manual-reset event done_. joinWhilePumping waits on that event while keeping the test thread's
 * messages flowing, then joins. robotField extracts one "key: value" line from a collected output.
 */
#include "tests/wine/robot_session.h"

#include <cstdio>

#include "ui/message_pump.h"

namespace {

// Example: "C:\t\test.exe" gives "C:\t\robot.exe"; a path with no slash gives the bare name.
std::string robotPath() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text(path, length);
    size_t slash = text.find_last_of("\\/");
    return (slash == std::string::npos ? std::string() : text.substr(0, slash + 1)) + "robot.exe";
}

// One robot run with its standard output in a temporary file.
std::string runRobot(const std::string& arguments) {
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    GetTempFileNameA(folder, "rbt", 0, file);
    // The handle must be inheritable, since CreateProcessA passes TRUE for inheritance, so the
    // child writes into the temp file.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return "error: no output file";

    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out;
    startup.hStdError = out;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    std::string commandLine = "\"" + robotPath() + "\" " + arguments;
    BOOL started = CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                  nullptr, &startup, &process);
    // Only the parent's copy is closed; the child keeps its inherited handle.
    CloseHandle(out);
    std::string output;
    if (!started) {
        output = "error: robot.exe did not start";
    } else {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (FILE* in = std::fopen(file, "rb")) {
            char buffer[4096];
            size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) output.append(buffer, got);
            std::fclose(in);
        }
    }
    DeleteFileA(file);
    // The robot's stdout is text mode: CR LF line ends.
    std::string clean;
    for (char c : output)
        if (c != '\r') clean += c;
    return clean;
}

}  // namespace

RobotSession::RobotSession(std::vector<std::string> commands, HWND rescue)
    : commands_(std::move(commands)), rescue_(rescue), done_(CreateEventA(nullptr, TRUE, FALSE, nullptr)), worker_([this] { run(); }) {}

RobotSession::~RobotSession() {
    if (worker_.joinable()) worker_.join();
    CloseHandle(done_);
}

void RobotSession::run() {
    for (const std::string& command : commands_) {
        outputs_.push_back(runRobot(command));
        // runRobot's own "error:" strings also trigger the cancel.
        if (rescue_ && outputs_.back().find("error:") != std::string::npos)
            PostMessageA(rescue_, WM_COMMAND, IDCANCEL, 0);
    }
    SetEvent(done_);
}

std::vector<std::string> RobotSession::join() {
    if (worker_.joinable()) worker_.join();
    return outputs_;
}

std::vector<std::string> RobotSession::joinWhilePumping() {
    while (MsgWaitForMultipleObjects(1, &done_, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) drainMessages();
    return join();
}

std::string robotField(const std::string& output, const std::string& key) {
    std::string marker = key + ": ";
    size_t at = 0;
    while (at < output.size()) {
        size_t end = output.find('\n', at);
        if (end == std::string::npos) end = output.size();
        // Matches only at a line start, and the first match wins: key "id" on "id: 7\n" gives "7".
        if (output.compare(at, marker.size(), marker) == 0) return output.substr(at + marker.size(), end - at - marker.size());
        at = end + 1;
    }
    return "<missing>";
}

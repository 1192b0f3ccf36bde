/*
 * Runs a program as a child with stdin from /dev/null and stdout and stderr on separate pipes,
 * collects both, and kills the child once the time limit passes. runOrvpack puts ORVPACK_PROGRAM
 * before its arguments and calls runProgram. ScratchFolder gives each instance its own temporary
 * folder and removes it on destruction. The file helpers create parent folders on write and read
 * whole files as bytes.
 */
#include "tests/native/orvpack_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

// Handed to posix_spawnp so the child inherits the test's environment.
extern char** environ;
namespace fs = std::filesystem;

namespace {

// Reads until end of file or a read error and returns everything read. It returns only once every
// write end of the pipe is closed.
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
    return text;
}

}  // namespace

RunResult runProgram(const std::vector<std::string>& argv, double timeoutSeconds) {
    RunResult result;
    std::vector<char*> args;
    // posix_spawnp takes mutable char pointers, so they point into this copy. It lives until the
    // function returns, and a null pointer ends the list.
    std::vector<std::string> copy = argv;
    for (std::string& a : copy) args.push_back(&a[0]);
    args.push_back(nullptr);
    int out[2], err[2];
    // If a pipe cannot be made, the default result is returned: exit code -1 and no output.
    if (::pipe(out) != 0 || ::pipe(err) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin is /dev/null, so a command that reads input sees end of file instead of
    // waiting.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The child closes the read ends. The parent closes its write ends right after the spawn,
    // otherwise the drains would never see end of file.
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    auto start = std::chrono::steady_clock::now();
    pid_t pid;
    int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // If the spawn fails, the read ends are closed and exit code -1 is reported.
    if (spawned != 0) {
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    std::atomic<bool> done{false};
    // Checks the clock every 20 ms and sends SIGKILL once the limit passes. waitpid then reports a
    // signal, which gives exit code -1.
    std::thread watchdog([&] {
        while (!done) {
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > timeoutSeconds) {
                ::kill(pid, SIGKILL);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    std::string errText;
    // stderr is drained on its own thread while this thread drains stdout. Reading one after the
    // other could block for good once the child fills the pipe not being read.
    std::thread errReader([&] { errText = drain(err[0]); });
    result.out = drain(out[0]);
    errReader.join();
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Set only after the child is reaped, so the watchdog can still kill a child that closed its
    // pipes and kept running.
    done = true;
    watchdog.join();
    ::close(out[0]);
    ::close(err[0]);
    result.err = errText;
    // A child ended by a signal, including the watchdog's kill, reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Counted from before the spawn to after the reap.
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

RunResult runOrvpack(const std::vector<std::string>& args, double timeoutSeconds) {
    // ORVPACK_PROGRAM becomes argv[0]. posix_spawnp searches PATH for it only when it contains no
    // '/'.
    std::vector<std::string> argv = {ORVPACK_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv, timeoutSeconds);
}

ScratchFolder::ScratchFolder() {
    // The counter keeps folders within one process apart, and the process id keeps parallel test
    // processes apart.
    static int count = 0;
    root_ = fs::temp_directory_path() / ("orvpack-test-" + std::to_string(::getpid()) + "-" + std::to_string(count++));
    // Clears whatever is left over from an earlier run that had the same process id.
    fs::remove_all(root_);
    fs::create_directories(root_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ec;
    // The error_code overload, so the destructor never throws.
    fs::remove_all(root_, ec);
}

void writeFile(const std::string& path, const std::string& bytes) {
    // Creates the parent folders first, so tests can write deep paths directly. trunc replaces any
    // earlier content.
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lists only regular files, each keyed by its path relative to `folder` with '/' separators.
// Sorting makes comparisons independent of directory iteration order.
std::vector<std::pair<std::string, std::string>> folderContents(const std::string& folder) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.emplace_back(fs::relative(entry.path(), folder).generic_string(), readFile(entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
}

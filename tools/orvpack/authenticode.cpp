/*
 * Signs a file with a SHA-256 Authenticode signature by running osslsigncode as a child process
 * and capturing its combined stdout and stderr through one pipe, so a failure can be reported in
 * the tool's own words. The arguments are built as strings and then pointed to by a
 * null-terminated argv. The child reads from /dev/null. The pipe is read to end of file before the
 * child is reaped, so output larger than the pipe buffer cannot stall the child.
 */
#include "tools/orvpack/authenticode.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

// posix_spawnp takes the environment explicitly; passing environ lets the child see
// SOURCE_DATE_EPOCH and PATH as this process does.
extern char** environ;

bool signWithAuthenticode(const std::string& input, const std::string& output, const std::string& certificate,
                          const std::string& key, std::string& error) {
    std::vector<std::string> args = {"osslsigncode", "sign", "-certs", certificate, "-key", key, "-h", "sha256"};
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        args.push_back("-time");
        args.push_back(epoch);
    }
    args.insert(args.end(), {"-in", input, "-out", output});
    std::vector<char*> argv;
    // argv points into the strings held by args, so args must stay alive and unchanged until the
    // spawn has happened.
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);

    int pipeFds[2];
    // Close-on-exec keeps both pipe ends out of the child except as the descriptors 1 and 2 that
    // dup2 makes, which do not carry the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        error = std::string("cannot start osslsigncode: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    pid_t pid;
    int spawned = ::posix_spawnp(&pid, "osslsigncode", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        ::close(pipeFds[0]);
        error = std::string("cannot run osslsigncode (tools/setup.sh installs it): ") + std::strerror(spawned);
        return false;
    }
    std::string said;
    char buffer[4096];
    for (;;) {
        // Interrupted reads are retried; end of file or any other error ends the loop with
        // whatever was collected.
        ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n > 0)
            said.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    // A child that could not execute the program exits with 127, the convention shells also use,
    // so this case is reported as a missing tool rather than with its output.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
        error = "cannot run osslsigncode (tools/setup.sh installs it)";
    else
        error = "osslsigncode could not sign: " + said;
    return false;
}

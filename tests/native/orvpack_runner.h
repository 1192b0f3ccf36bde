#pragma once
// Runs the orvpack program as a publisher would and keeps what it said, and
// a scratch folder with small helpers for the files the commands work on.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

struct RunResult {
    int exitCode = -1;  // -1: killed after the time limit
    std::string out;
    std::string err;
    double seconds = 0;
};

// orvpack with `args`; killed after `timeoutSeconds` (a command that blocks
// on a FIFO must not hang the test run).
RunResult runOrvpack(const std::vector<std::string>& args, double timeoutSeconds = 60);

// Any program, for the tools the tests need (openssl, osslsigncode).
RunResult runProgram(const std::vector<std::string>& argv, double timeoutSeconds = 60);

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::filesystem::path& path() const { return root_; }
    std::string operator/(const std::string& relative) const { return (root_ / relative).string(); }

private:
    std::filesystem::path root_;
};

void writeFile(const std::string& path, const std::string& bytes);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
std::string readFile(const std::string& path);
// Every file under a folder, relative path -> bytes.
std::vector<std::pair<std::string, std::string>> folderContents(const std::string& folder);

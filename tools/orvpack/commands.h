#pragma once
// Subcommands of orvpack. Each takes the arguments after its own name and
// returns the process exit code (0 success, 1 failure, 2 bad input or usage).
#include <string>
#include <vector>

struct PatchEntry;

int runBuildCommand(int argc, char** argv);
int runDeltaCommand(int argc, char** argv);
int runDiffCommand(int argc, char** argv);
int runAddonCommand(int argc, char** argv);
int runListCommand(int argc, char** argv);
int runVerifyCommand(int argc, char** argv);

// Usage lines of each command for --help.
const char* buildUsage();
const char* deltaUsage();
const char* diffUsage();
const char* addonUsage();
const char* listUsage();
const char* verifyUsage();

// For list and verify: 1 with a line naming how many of `entries` the
// patcher cannot reach (a damaged patch), else 0.
int damageVerdict(const std::string& path, const std::vector<PatchEntry>& entries);

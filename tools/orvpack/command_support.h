#pragma once
// What every orvpack command does alike: --help, usage errors (exit code 2),
// failures naming the file at fault (exit code 1 or 2).
#include <string>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// True when --help or -h is among the arguments.
bool wantsHelp(int argc, char** argv);

// Prints the usage to stdout; returns 0.
int showUsage(const char* usage);

// "orvpack COMMAND: WHY" and the usage on stderr; returns 2.
int usageError(const char* command, const std::string& why, const char* usage);

// "orvpack COMMAND: ERROR" on stderr; returns `code`.
int reportFailure(const char* command, const std::string& error, int code);

// The value after option argv[i], or null (with a usage error printed) when missing.
const char* optionValue(int argc, char** argv, int& i, const char* command, const char* usage, int& exitCode);

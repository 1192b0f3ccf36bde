#pragma once
// What every orvpack command does alike: --help, usage errors, failures
// naming the file at fault. One exit code per class of failure, the same in
// every command: 0 done; 1 failed while reading, writing or checking (a file
// that cannot be read or written, a game that does not match, a patch whose
// entries are damaged); 2 bad arguments or input (refused before anything
// is written).
#include <string>

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// True when --help or -h is among the arguments.
bool wantsHelp(int argc, char** argv);

// Prints the usage to stdout; returns 0.
int showUsage(const char* usage);

// One line on stderr, "orvpack COMMAND: WHY (see orvpack COMMAND --help)",
// so the reason stands out in a build log; returns 2.
int usageError(const char* command, const std::string& why, const char* usage);

// "orvpack COMMAND: ERROR" on stderr; returns `code`.
int reportFailure(const char* command, const std::string& error, int code);

// The value after option argv[i], or null (with a usage error printed) when missing.
const char* optionValue(int argc, char** argv, int& i, const char* command, const char* usage, int& exitCode);

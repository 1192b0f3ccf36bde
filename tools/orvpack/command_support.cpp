/*
 * Shared helpers that print help, usage errors and failures in one format and return the matching
 * exit code.
 */
#include "tools/orvpack/command_support.h"

#include <cstdio>
#include <cstring>

bool wantsHelp(int argc, char** argv) {
    // A help flag counts anywhere, even where it would be an option's value, as in "-o -h".
    for (int i = 0; i < argc; ++i)
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) return true;
    return false;
}

int showUsage(const char* usage) {
    std::fputs(usage, stdout);
    return kExitOk;
}

// The usage text is not printed; the line only points to --help.
int usageError(const char* command, const std::string& why, const char*) {
    std::fprintf(stderr, "orvpack %s: %s (see orvpack %s --help)\n", command, why.c_str(), command);
    return kExitUsage;
}

int reportFailure(const char* command, const std::string& error, int code) {
    std::fprintf(stderr, "orvpack %s: %s\n", command, error.c_str());
    return code;
}

const char* optionValue(int argc, char** argv, int& i, const char* command, const char* usage, int& exitCode) {
    if (i + 1 >= argc) {
        exitCode = usageError(command, std::string(argv[i]) + " needs a value", usage);
        return nullptr;
    }
    // Advancing i moves past the value, so the caller's loop does not read it again as an
    // argument.
    return argv[++i];
}

// orvpack: the publisher's tool that builds Orvane patch executables.
#include <cstdio>
#include <cstring>

#include "tools/orvpack/commands.h"

namespace {

void printHelp(FILE* out) {
    std::fprintf(out, "usage: orvpack COMMAND ...\n\ncommands:\n%s", buildUsage());
    const char* delta = deltaUsage();
    if (delta) std::fprintf(out, "%s", delta);
    std::fprintf(out, "\nExit codes: 0 done, 1 failed, 2 bad arguments or input.\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        printHelp(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "build")) return runBuildCommand(argc - 2, argv + 2);
    if (!std::strcmp(argv[1], "delta")) return runDeltaCommand(argc - 2, argv + 2);
    std::fprintf(stderr, "orvpack: unknown command '%s'\n", argv[1]);
    printHelp(stderr);
    return 2;
}

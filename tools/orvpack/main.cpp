// orvpack: the publisher's tool that builds Orvane patch executables.
#include <cstdio>
#include <cstring>

#include "tools/orvpack/command_support.h"
#include "tools/orvpack/commands.h"

namespace {

// One subcommand: its name on the command line, its entry point, which gets only the arguments
// after that name, and its usage text.
struct Command {
    const char* name;
    int (*run)(int, char**);
    const char* (*usage)();
};

const Command kCommands[] = {
    {"diff", runDiffCommand, diffUsage},       {"addon", runAddonCommand, addonUsage},
    {"build", runBuildCommand, buildUsage},    {"list", runListCommand, listUsage},
    {"verify", runVerifyCommand, verifyUsage}, {"delta", runDeltaCommand, deltaUsage},
};

// Usage texts are printed in the order of kCommands, so the help lists the commands in that order.
void printHelp(FILE* out) {
    std::fprintf(out, "usage: orvpack COMMAND ...   (orvpack COMMAND --help for one command)\n\ncommands:\n");
    for (const Command& command : kCommands) std::fprintf(out, "%s", command.usage());
    std::fprintf(out,
                 "\nExit codes, the same in every command: 0 done; 1 failed while reading, writing or\n"
                 "checking (a mismatch, a damaged patch); 2 bad arguments or input.\n"
                 "Outputs are written beside their target and renamed into place when complete.\n"
                 "To try a patch as a player meets it, under Wine: tools/try-patch.sh PATCH.exe OLDDIR --expect "
                 "NEWDIR\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "orvpack: needs a command (see orvpack --help)\n");
        return kExitUsage;
    }
    // Help is recognised only as the first argument; after a command name, --help is passed on to
    // that command.
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        printHelp(stdout);
        return kExitOk;
    }
    for (const Command& command : kCommands)
        if (!std::strcmp(argv[1], command.name)) return command.run(argc - 2, argv + 2);
    std::fprintf(stderr, "orvpack: unknown command '%s' (see orvpack --help)\n", argv[1]);
    return kExitUsage;
}

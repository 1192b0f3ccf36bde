// orvpack build: a package folder into a patch executable.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tools/orvpack/command_support.h"
#include "tools/orvpack/commands.h"
#include "tools/orvpack/patch_builder.h"

namespace {

// The stub that `make build` leaves beside the host tools.
std::string defaultStubPath() {
    // Locates the stub beside the running executable: /proc/self/exe gives this tool's absolute
    // path, e.g. /work/build/host/orvpack becomes /work/build/host/../win32/OrvanePatch.exe.
    char self[4096];
    // One byte is held back for the terminator, which readlink does not write.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // When the link cannot be read, the stub is looked for relative to the current directory.
    if (n <= 0) return "build/win32/OrvanePatch.exe";
    self[n] = '\0';
    std::string dir(self);
    // The link target is absolute, so a slash is always found and only the file name is cut off.
    dir = dir.substr(0, dir.find_last_of('/'));
    return dir + "/../win32/OrvanePatch.exe";
}

}  // namespace

const char* buildUsage() {
    return "  orvpack build PKGDIR -o OUT.exe [--stub FILE] [--sign CERT KEY] [--no-check]\n"
           "      Makes a patch executable: every file under PKGDIR becomes a raw-data\n"
           "      resource named by its relative path, upper-cased, with backslashes.\n"
           "      The stub defaults to build/win32/OrvanePatch.exe and must be a patcher\n"
           "      stub (one with the progress dialog and its animation). Symbolic links are\n"
           "      followed. The same input gives the same bytes. --sign signs the result\n"
           "      with Authenticode (osslsigncode; CERT and KEY in PEM or DER). The patch is\n"
           "      read back as the patcher reads it and refused (exit 2) when the patcher\n"
           "      would refuse or fail on it: version texts, deltas, checksum lists and the\n"
           "      files they name; --no-check builds such a package anyway (for tests of the\n"
           "      patcher itself).\n";
}

int runBuildCommand(int argc, char** argv) {
    const char* cmd = "build";
    // Help is checked before any parsing, so --help anywhere wins over arguments that would
    // otherwise be refused.
    if (wantsHelp(argc, argv)) return showUsage(buildUsage());
    BuildRequest request;
    int code = kExitUsage;
    // argv here starts after the command's own name.
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = nullptr;
        if (arg == "-o") {
            if (!(value = optionValue(argc, argv, i, cmd, buildUsage(), code))) return code;
            request.output = value;
        } else if (arg == "--stub") {
            if (!(value = optionValue(argc, argv, i, cmd, buildUsage(), code))) return code;
            request.stub = value;
        } else if (arg == "--sign") {
            // --sign at index i needs indices i+1 and i+2: with argc 3 and i 0, both exist and
            // parsing goes on.
            if (i + 2 >= argc) return usageError(cmd, "--sign needs CERT and KEY", buildUsage());
            request.certificate = argv[++i];
            request.key = argv[++i];
        } else if (arg == "--no-check") {
            request.checkContent = false;
        } else if (!arg.empty() && arg[0] != '-' && request.folder.empty()) {
            request.folder = arg;
        } else {
            return usageError(cmd, "unexpected argument '" + arg + "'", buildUsage());
        }
    }
    if (request.folder.empty() || request.output.empty())
        return usageError(cmd, "needs PKGDIR and -o OUT.exe", buildUsage());
    // The default stub is used only when --stub was not given.
    if (request.stub.empty()) request.stub = defaultStubPath();

    BuildOutcome outcome = buildPatch(request);
    if (outcome.status != BuildStatus::built)
        return reportFailure(cmd, outcome.error, outcome.status == BuildStatus::badInput ? kExitUsage : kExitFailed);
    std::printf("orvpack build: %s: %zu entries, %llu bytes%s\n", request.output.c_str(), outcome.entries,
                static_cast<unsigned long long>(outcome.size), request.certificate.empty() ? "" : ", signed");
    return kExitOk;
}

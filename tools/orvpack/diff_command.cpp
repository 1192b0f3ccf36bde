// orvpack diff: two (or more) game folders into the package folder of a patch.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/gating.h"
#include "tools/orvpack/command_support.h"
#include "tools/orvpack/commands.h"
#include "tools/orvpack/diff_writer.h"
#include "tools/orvpack/folder_diff.h"
#include "tools/orvpack/game_version_check.h"
#include "tools/orvpack/safe_output.h"
#include "tools/orvpack/version_text.h"

// The text returned is passed to optionValue, usageError and showUsage, so every argument error of
// this command prints the whole usage after its message.
const char* diffUsage() {
    return "  orvpack diff OLD NEW --from V --to V [--requires V] -o PKGDIR [--force] [--jobs N]\n"
           "  orvpack diff NEW --to V --from V1 DIR1 [--from V2 DIR2 ...] [--requires V] -o PKGDIR\n"
           "      Writes the package folder of a patch that brings the game from each --from\n"
           "      version to --to: a delta per file of both versions (the 25-byte form for an\n"
           "      unchanged one), a removal per file gone, files new in NEW and the game\n"
           "      executable whole under ALL/ (the executable changes last, so a run cut\n"
           "      short is finished by running it again), the checksum list of every\n"
           "      version and the VERSION texts. With several\n"
           "      --from V DIR pairs each gives one version step to the next version.\n"
           "      Versions are written as the patcher prints them (1.91). Each folder's\n"
           "      OrvaneEmberline.exe must report its version. --requires (default: the\n"
           "      lowest --from) is the oldest game the patch accepts. --force replaces an\n"
           "      existing PKGDIR. Files are encoded in parallel on every core (--jobs N).\n";
}

namespace {

// Holds the arguments as given, before any checking; runDiffCommand works out from them which of
// the two forms was used and turns the version texts into numbers.
struct DiffArguments {
    std::vector<std::string> positional;
    std::vector<std::pair<std::string, std::string>> from;  // version text, folder (may be empty)
    std::string to, requiredText, output;
    bool force = false;
    // Left at 0 when --jobs is absent; writeDiffFiles then uses one thread per core.
    unsigned jobs = 0;
};

// Collects each argument of argv into args and returns at the first one that cannot be used; the
// caller goes on only when the returned code is zero.
int parse(int argc, char** argv, DiffArguments& args) {
    const char* cmd = "diff";
    int code = kExitUsage;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value;
        if (arg == "--from") {
            if (!(value = optionValue(argc, argv, i, cmd, diffUsage(), code))) return code;
            std::string folder;
            // A folder is taken only when the next argument does not begin with '-': "--from 1.85
            // D185" gives a pair, "--from 1.85 --to 1.91" an empty folder, which marks the OLD NEW
            // form; so in that form OLD must not follow --from V directly.
            if (i + 1 < argc && argv[i + 1][0] != '-') folder = argv[++i];
            args.from.emplace_back(value, folder);
        } else if (arg == "--to" || arg == "--requires" || arg == "-o" || arg == "--jobs") {
            if (!(value = optionValue(argc, argv, i, cmd, diffUsage(), code))) return code;
            if (arg == "--to") args.to = value;
            if (arg == "--requires") args.requiredText = value;
            if (arg == "-o") args.output = value;
            if (arg == "--jobs") {
                char* end;
                // Base 10 with the whole text consumed: "8" gives 8, "8x" stops at 'x' and is
                // refused, and an empty value parses as 0 and fails the lower bound.
                long n = std::strtol(value, &end, 10);
                if (*end || n < 1 || n > 1024)
                    return usageError(cmd, "--jobs needs a number from 1 to 1024", diffUsage());
                args.jobs = unsigned(n);
            }
        } else if (arg == "--force") {
            args.force = true;
        } else if (!arg.empty() && arg[0] != '-') {
            args.positional.push_back(arg);
        } else {
            return usageError(cmd, "unexpected argument '" + arg + "'", diffUsage());
        }
    }
    return kExitOk;
}

}  // namespace

// Checks the arguments and the version chain before touching any folder, then reads and checks the
// folders, plans, writes every package file and commits the output folder only when all of them
// were written.
int runDiffCommand(int argc, char** argv) {
    const char* cmd = "diff";
    if (wantsHelp(argc, argv)) return showUsage(diffUsage());
    DiffArguments args;
    if (int code = parse(argc, argv, args)) return code;
    if (args.to.empty() || args.from.empty() || args.output.empty())
        return usageError(cmd, "needs --from, --to and -o PKGDIR", diffUsage());

    // The chain of versions: OLD NEW with one --from, or NEW and --from V DIR pairs.
    bool pairs = !args.from[0].second.empty();
    for (const auto& f : args.from)
        if (f.second.empty() == pairs)
            return usageError(cmd, "give every --from a folder, or none and OLD NEW", diffUsage());
    // The OLD NEW form is a single step: exactly one --from and exactly two folders.
    if (!pairs && (args.from.size() != 1 || args.positional.size() != 2))
        return usageError(cmd, "needs OLD NEW and one --from (or NEW and --from V DIR pairs)", diffUsage());
    if (pairs && args.positional.size() != 1)
        return usageError(cmd, "with --from V DIR pairs, give NEW as the only folder", diffUsage());

    // Becomes the whole chain: the --from folders in rising version order with the --to folder
    // appended last, so entries i and i + 1 form one step.
    std::vector<VersionFolder> folders;
    for (const auto& f : args.from) {
        VersionFolder folder;
        if (!parsePackageVersion(f.first, folder.version))
            return usageError(cmd, "--from " + f.first + ": write versions as the patcher does, e.g. 1.85",
                              diffUsage());
        // In the OLD NEW form the single --from takes OLD; back() below yields NEW in either form,
        // since NEW is the last positional both times.
        folder.path = pairs ? f.second : args.positional[0];
        folders.push_back(folder);
    }
    VersionFolder last;
    if (!parsePackageVersion(args.to, last.version))
        return usageError(cmd, "--to " + args.to + ": write versions as the patcher does, e.g. 1.91", diffUsage());
    last.path = args.positional.back();
    // Sorting lets the --from pairs come in any order and puts equal versions next to each other,
    // which the duplicate check relies on.
    std::sort(folders.begin(), folders.end(),
              [](const VersionFolder& a, const VersionFolder& b) { return a.version < b.version; });
    for (size_t i = 1; i < folders.size(); ++i)
        if (folders[i].version == folders[i - 1].version)
            return usageError(cmd, "--from " + versionText(folders[i].version) + " is given twice", diffUsage());
    VersionNumber required = folders[0].version;
    if (!args.requiredText.empty() && !parsePackageVersion(args.requiredText, required))
        return usageError(cmd, "--requires " + args.requiredText + ": write versions as the patcher does", diffUsage());
    // The --to folder is appended only after the duplicate check; the older-than test below keeps
    // it apart from every --from.
    folders.push_back(last);

    // What the patcher will do with these versions.
    const std::string toText = versionText(last.version);
    // For each start: it must be below --to and pass the patcher's gate, --requires must not
    // exceed it, and the steps the patcher runs from it to --to must list every --from from it up.
    // Example: --from 1.85 and 1.90, --to 1.91: the run from 1.85 must list both.
    for (size_t i = 0; i + 1 < folders.size(); ++i) {
        std::string fromText = versionText(folders[i].version);
        if (folders[i].version >= last.version ||
            gatePatchText(toText.c_str(), 0, fromText.c_str()).verdict != GateVerdict::Accepted)
            return usageError(cmd, "--from " + fromText + " is not older than --to " + toText, diffUsage());
        if (required > folders[i].version)
            return usageError(cmd, "--requires " + versionText(required) + " would refuse games at " + fromText,
                              diffUsage());
        std::vector<VersionNumber> run = versionStepsRun(folders[i].version, last.version);
        for (size_t k = i; k + 1 < folders.size(); ++k)
            if (std::find(run.begin(), run.end(), folders[k].version) == run.end())
                return usageError(cmd,
                                  "a game at " + fromText + " would never run the step from " +
                                      versionText(folders[k].version) + " to " + toText +
                                      ": the patcher runs the steps of the installed major version whose minor "
                                      "number lies below the target's",
                                  diffUsage());
    }
    // A lower --requires is allowed but warned about, since the first step still starts at the
    // lowest --from.
    if (required < folders[0].version)
        std::fprintf(stderr,
                     "orvpack diff: warning: --requires %s accepts games from %s up, but the first step starts "
                     "at %s\n",
                     versionText(required).c_str(), versionText(required).c_str(),
                     versionText(folders[0].version).c_str());

    std::string error;
    std::vector<std::string> inputs;
    // Each folder is listed and its executable's version checked against the version given for it;
    // an error names --to for the last folder and --from for the others.
    for (VersionFolder& folder : folders) {
        if (!walkFolder(folder.path, folder.files, error)) return reportFailure(cmd, error, kExitUsage);
        bool isLast = &folder == &folders.back();
        if (!checkGameVersion(folder.path, folder.files, versionText(folder.version), isLast ? "--to" : "--from",
                              error))
            return reportFailure(cmd, error, kExitUsage);
        inputs.push_back(folder.path);
    }
    DiffPlan plan;
    // planDiff decides what each step does with each file; its warnings are printed and do not
    // stop the command.
    if (!planDiff(folders, plan, error)) return reportFailure(cmd, error, kExitUsage);
    for (const std::string& warning : plan.warnings)
        std::fprintf(stderr, "orvpack diff: warning: %s\n", warning.c_str());

    OutputFolder out;
    // A folder that could not be written is a failure; any other refusal to open is a usage error.
    if (!out.open(args.output, args.force, inputs, error))
        return reportFailure(cmd, error, out.writeFailed() ? kExitFailed : kExitUsage);
    DiffWriteResult result;
    // A file beyond the format's sizes is reported as a usage error, any other failure as a failed
    // write.
    if (!writeDiffFiles(folders, plan, out.path(), args.jobs, result, error))
        return reportFailure(cmd, error, result.beyondFormat ? kExitUsage : kExitFailed);
    const std::string root = out.path() + "/";
    // The texts end in CRLF; && stops at the first failed write, so error keeps that message.
    bool ok = writeSmallFile(root + "VERSION/VERSION.TXT", toText + "\r\n", error) &&
              writeSmallFile(root + "VERSION/ISPATCH.TXT", "1\r\n", error) &&
              writeSmallFile(root + "VERSION/REQUIRED_FOR_PATCH.TXT", versionText(required) + "\r\n", error);
    // One checksum list per version, --to included; result.crc[i] follows the file order of
    // folders[i].files, as writeDiffFiles sets it up.
    for (size_t i = 0; ok && i < folders.size(); ++i)
        ok = writeSmallFile(root + "CRC/" + versionText(folders[i].version) + "/CRC.CRC",
                            checksumListText(folders[i].files, result.crc[i]), error);
    if (!ok || !out.commit(error)) return reportFailure(cmd, error, kExitFailed);

    const DiffCounts& c = result.counts;
    std::printf(
        "orvpack diff: %s: patch to %s for games from %s; %zu unchanged, %zu changed, %zu removed, "
        "%zu whole under ALL; %llu delta bytes, %llu whole-file bytes\n",
        args.output.c_str(), toText.c_str(), versionText(required).c_str(), c.unchanged, c.changed, c.removed, c.whole,
        static_cast<unsigned long long>(c.deltaBytes), static_cast<unsigned long long>(c.wholeBytes));
    // Unchanged files of 2 GiB or more get no delta and are not in the unchanged count, so they
    // are reported on their own.
    if (c.keptInPlace)
        std::printf("orvpack diff: %zu unchanged file(s) of 2 GiB or more stay in place: listed, no delta\n",
                    c.keptInPlace);
    return kExitOk;
}

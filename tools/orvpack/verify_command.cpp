// orvpack verify: a game folder against a checksum list of a patch executable.
#include <cstdio>
#include <string>
#include <vector>

#include "package/resource_directory.h"
#include "tools/orvpack/case_folder.h"
#include "tools/orvpack/command_support.h"
#include "tools/orvpack/commands.h"
#include "tools/orvpack/file_checks.h"
#include "tools/orvpack/host_mapped_file.h"
#include "tools/orvpack/patch_file.h"
#include "tools/orvpack/progress_line.h"
#include "tools/orvpack/version_text.h"
#include "verify/checksum_list.h"
#include "verify/crc32.h"

const char* verifyUsage() {
    return "  orvpack verify PATCH.exe GAMEDIR [--version V]\n"
           "      Checks a game folder against the package's checksum list of version V\n"
           "      (default: the package's version) the way the patcher does, changing\n"
           "      nothing: exit 0 when every file matches, 1 with a line per file that does\n"
           "      not. Names match ignoring case, as on Windows; an empty file counts as\n"
           "      missing, as the patcher cannot map it.\n";
}

namespace {

// Runs the reader once just to count entries, overlong ones included, so the progress line and the
// summary know the total.
size_t countListLines(const char* text, uint32_t size) {
    ChecksumListReader reader(text, size);
    ChecksumEntry entry;
    size_t lines = 0;
    while (reader.next(entry)) ++lines;
    return lines;
}

}  // namespace

int runVerifyCommand(int argc, char** argv) {
    const char* cmd = "verify";
    if (wantsHelp(argc, argv)) return showUsage(verifyUsage());
    std::vector<std::string> positional;
    std::string version;
    // optionValue sets this when it returns null.
    int code = kExitUsage;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value;
        if (arg == "--version") {
            if (!(value = optionValue(argc, argv, i, cmd, verifyUsage(), code))) return code;
            version = value;
        } else if (!arg.empty() && arg[0] != '-') {
            positional.push_back(arg);
        } else {
            return usageError(cmd, "unexpected argument '" + arg + "'", verifyUsage());
        }
    }
    if (positional.size() != 2) return usageError(cmd, "needs PATCH.exe and GAMEDIR", verifyUsage());
    const std::string& patchPath = positional[0];
    const std::string& gameDir = positional[1];
    VersionNumber number;
    if (!version.empty() && !parsePackageVersion(version, number))
        return usageError(cmd, "--version " + version + ": write versions as the patcher does, e.g. 1.91",
                          verifyUsage());

    std::string error;
    PatchFile patch;
    if (!patch.open(patchPath, error)) return reportFailure(cmd, error, kExitUsage);
    PathInfo info;
    if (!checkInputFolder(gameDir, info, error)) return reportFailure(cmd, error, kExitUsage);
    // A damaged patch fails the check whatever else is found.
    int damage = damageVerdict(patchPath, patch.entries());
    // Once the patch is found damaged, every later refusal is a failed check rather than a usage
    // error.
    const int refused = damage ? kExitFailed : kExitUsage;
    if (version.empty()) {
        // Without --version the package's own version text chooses the list.
        version = patch.text("VERSION\\VERSION.TXT");
        if (!parsePackageVersion(version, number))
            return reportFailure(cmd,
                                 patchPath + ": its VERSION\\VERSION.TXT (\"" + version +
                                     "\") is no version to check against; give --version V, e.g. 1.91",
                                 refused);
    }
    char listName[64];
    checksumListName(listName, sizeof listName, versionMajor(number), versionMinor(number));
    uint32_t listSize = 0;
    const char* list = reinterpret_cast<const char*>(entryData(listSize, patch.package(), listName));
    // An empty list counts as no list.
    if (!list || listSize == 0)
        return reportFailure(cmd, patchPath + ": holds no checksum list for version " + versionText(number), refused);

    const size_t lineCount = countListLines(list, listSize);
    CaseFolder folder(gameDir);
    ProgressLine progress("verify", lineCount, 0);
    size_t bad = 0;
    ChecksumListReader reader(list, listSize);
    ChecksumEntry line;
    while (reader.next(line)) {
        std::string path, problem;
        uint32_t crc = 0;
        bool missing = true;
        // Counted as bad even when the line is optional, as the patcher fails that file.
        if (line.overlong) {
            // The patcher reads such a line cut and fails its file without opening anything.
            progress.add(1, 0);
            std::printf("%s: its list line is longer than the patcher reads\n", line.name);
            ++bad;
            continue;
        }
        if (folder.find(line.name, path)) {
            HostMappedFile file(path.c_str());
            // A file that opens but is empty takes the missing path, as the patcher treats it.
            if (file.ok() && file.size() > 0) {
                ByteRange bytes = file.range();
                // The CRC of the whole file from a zero start value, the value entryAccepts
                // compares.
                crc = crc32Update(0, bytes.bytes, bytes.size);
                missing = false;
                progress.add(0, bytes.size);
            } else if (file.ok()) {
                problem = "empty (the patcher counts an empty file as missing)";
            } else {
                problem = "cannot be read: " + file.error();
            }
        } else {
            problem = "missing";
        }
        progress.add(1, 0);
        if (missing) {
            // A missing optional file is not reported.
            if (line.optional) continue;
            std::printf("%s: %s\n", line.name, problem.c_str());
            ++bad;
            continue;
        }
        if (entryAccepts(line, crc)) continue;
        // A mismatch on an optional line is printed as a warning but not counted.
        std::printf("%s%s: differs (expected %08x, found %08x)\n", line.optional ? "warning: " : "", line.name,
                    line.values.data[0], crc);
        if (!line.optional) ++bad;
    }
    progress.finish();
    // Any mismatch exits failed, whatever the damage verdict.
    if (bad) {
        std::fprintf(stderr, "orvpack verify: %s: %zu of %zu files do not match version %s\n", gameDir.c_str(), bad,
                     lineCount, versionText(number).c_str());
        return kExitFailed;
    }
    std::printf("orvpack verify: %s matches version %s (%zu files)\n", gameDir.c_str(), versionText(number).c_str(),
                lineCount);
    // Zero only when the patch is also undamaged, so a damaged patch fails even when every file
    // matches.
    return damage;
}

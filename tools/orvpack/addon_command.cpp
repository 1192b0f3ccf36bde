// orvpack addon: a folder of files into the package folder of an add-on.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/orvpack/command_support.h"
#include "tools/orvpack/commands.h"
#include "tools/orvpack/diff_writer.h"
#include "tools/orvpack/folder_walk.h"
#include "tools/orvpack/host_mapped_file.h"
#include "tools/orvpack/package_folder.h"
#include "tools/orvpack/progress_line.h"
#include "tools/orvpack/safe_output.h"
#include "tools/orvpack/version_text.h"
#include "tools/orvpack/windows_name.h"
#include "verify/crc32.h"

// The help text, shown for a help request and after each usage error of the command.
const char* addonUsage() {
    return "  orvpack addon DIR --name NAME --requires V -o PKGDIR [--version V] [--force]\n"
           "      Writes the package folder of an add-on: every file under DIR whole under\n"
           "      ADD/, the VERSION texts (NAME, REQUIRED_FOR_ADDONS, ISPATCH 0, VERSION) and\n"
           "      a checksum list of the add-on's files for --version (default: --requires),\n"
           "      against which the patcher checks each file it writes.\n";
}

namespace {

// Maps the source file, takes the CRC-32 of its whole contents from a start value of 0 and writes
// the same mapped bytes to target, so the listed checksum is of exactly the bytes placed; a read
// failure sets error from the mapping.
bool copyAddonFile(const FolderFile& file, const std::string& target, uint32_t& crc, std::string& error) {
    HostMappedFile source(file.path.c_str());
    if (!source.ok()) {
        error = "cannot read " + file.path + ": " + source.error();
        return false;
    }
    ByteRange bytes = source.range();
    crc = crc32Update(0, bytes.bytes, bytes.size);
    return writeFileBytes(target, bytes.bytes, bytes.size, error);
}

}  // namespace

// Every argument and file is checked before the output folder is opened, so bad input writes
// nothing; input faults return kExitUsage and faults while writing return kExitFailed.
int runAddonCommand(int argc, char** argv) {
    const char* cmd = "addon";
    if (wantsHelp(argc, argv)) return showUsage(addonUsage());
    std::string folder, name, requiredText, versionArg, output;
    bool force = false;
    int code = kExitUsage;
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value;
        if (arg == "--name" || arg == "--requires" || arg == "--version" || arg == "-o") {
            // With no value after the option, the command ends with the code optionValue leaves.
            if (!(value = optionValue(argc, argv, i, cmd, addonUsage(), code))) return code;
            (arg == "--name"       ? name
             : arg == "--requires" ? requiredText
             : arg == "--version"  ? versionArg
                                   : output) = value;
        } else if (arg == "--force") {
            force = true;
        } else if (!arg.empty() && arg[0] != '-' && folder.empty()) {
            folder = arg;
        } else {
            return usageError(cmd, "unexpected argument '" + arg + "'", addonUsage());
        }
    }
    if (folder.empty() || name.empty() || requiredText.empty() || output.empty())
        return usageError(cmd, "needs DIR, --name, --requires and -o PKGDIR", addonUsage());
    VersionNumber required, version;
    if (!parsePackageVersion(requiredText, required))
        return usageError(cmd, "--requires " + requiredText + ": write versions as the patcher does, e.g. 1.20",
                          addonUsage());
    // Without --version the add-on's own version is the required one, which also names the CRC
    // folder.
    if (versionArg.empty()) versionArg = requiredText;
    if (!parsePackageVersion(versionArg, version))
        return usageError(cmd, "--version " + versionArg + ": write versions as the patcher does", addonUsage());
    // The patcher keeps the name's first line, in a 256-byte buffer, as ANSI text.
    if (name.size() > 255) return usageError(cmd, "--name is longer than 255 characters", addonUsage());
    // Only bytes from 0x20 to 0x7E pass, which keeps out line breaks, tabs and any non-ASCII byte.
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F)
            return usageError(cmd, "--name must be printable ASCII on one line", addonUsage());

    std::string error;
    std::vector<FolderFile> files;
    if (!walkFolder(folder, files, error)) return reportFailure(cmd, error, kExitUsage);
    if (files.empty()) return reportFailure(cmd, folder + ": holds no files; an add-on needs some", kExitUsage);
    // Each file must pass the game's naming rules, map to an entry under ADD/ and stay below
    // kMaxEntrySize, and all are checked before any copy.
    for (const FolderFile& file : files) {
        std::string entry, why;
        if (!checkGameFileName(file.relative, why))
            return reportFailure(cmd, file.path + ": the name " + why, kExitUsage);
        if (!entryNameForPath("ADD/" + file.relative, entry, error))
            return reportFailure(cmd, file.path + ": " + error, kExitUsage);
        if (file.size > kMaxEntrySize)
            return reportFailure(cmd, file.path + ": is " + sizeText(file.size) + "; an entry must be below 2 GiB",
                                 kExitUsage);
    }
    // Names that are one file on Windows, wherever the byte order puts them.
    std::map<std::string, const FolderFile*> byEntry;
    for (const FolderFile& file : files) {
        std::string entry, why;
        // The result is not checked, because the loop above already accepted each name with the
        // ADD/ prefix. The map keeps the first file of a clashing pair, so its path is named
        // beside the second one's.
        entryNameForPath(file.relative, entry, why);
        auto [it, added] = byEntry.emplace(entry, &file);
        if (!added)
            return reportFailure(cmd, it->second->path + " and " + file.path + " differ only in letter case",
                                 kExitUsage);
    }

    OutputFolder out;
    // writeFailed tells a failed write apart from a refused target, choosing kExitFailed or
    // kExitUsage.
    if (!out.open(output, force, {folder}, error))
        return reportFailure(cmd, error, out.writeFailed() ? kExitFailed : kExitUsage);
    const std::string root = out.path() + "/";
    // One checksum per file, at the same index as in files, filled during the copy and later
    // turned into the CRC list.
    std::vector<uint32_t> crc(files.size());
    uint64_t bytes = 0;
    for (const FolderFile& file : files) bytes += file.size;
    ProgressLine progress("addon", files.size(), bytes);
    // Files are copied in walk order; the first failure ends the command without a commit.
    for (size_t i = 0; i < files.size(); ++i) {
        if (!copyAddonFile(files[i], root + "ADD/" + files[i].relative, crc[i], error))
            return reportFailure(cmd, error, kExitFailed);
        progress.add(1, files[i].size);
    }
    progress.finish();
    // The chain stops at the first failed write, leaving its message in error; the VERSION texts
    // end in CR LF.
    bool ok = writeSmallFile(root + "VERSION/NAME.TXT", name + "\r\n", error) &&
              writeSmallFile(root + "VERSION/ISPATCH.TXT", "0\r\n", error) &&
              writeSmallFile(root + "VERSION/REQUIRED_FOR_ADDONS.TXT", versionText(required) + "\r\n", error) &&
              writeSmallFile(root + "VERSION/VERSION.TXT", versionText(version) + "\r\n", error) &&
              writeSmallFile(root + "CRC/" + versionText(version) + "/CRC.CRC", checksumListText(files, crc), error);
    // commit runs only once every file and text has been written.
    if (!ok || !out.commit(error)) return reportFailure(cmd, error, kExitFailed);
    std::printf("orvpack addon: %s: add-on \"%s\" for games from %s; %zu files, %llu bytes\n", output.c_str(),
                name.c_str(), versionText(required).c_str(), files.size(), static_cast<unsigned long long>(bytes));
    return kExitOk;
}

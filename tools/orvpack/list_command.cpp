// orvpack list: the package inside a patch executable, one entry a line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/orvpack/command_support.h"
#include "tools/orvpack/commands.h"
#include "tools/orvpack/entry_kind.h"
#include "tools/orvpack/patch_file.h"

const char* listUsage() {
    return "  orvpack list PATCH.exe [--json]\n"
           "      The package inside a patch executable: each entry's size, what it is and\n"
           "      its name, in the order the patcher visits them. --json for scripts.\n";
}

namespace {

std::string json(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u >= 0x7F) {
            char escaped[8];
            // u never exceeds 0xFF, so the escape is six characters plus the terminator and fits
            // in 8.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

struct Summary {
    std::string version, isPatch, requiredForPatch, requiredForAddons, name;
};

// ISPATCH is read with atoi, so any text starting with a nonzero number counts as a patch. For
// example, version 1.91, ISPATCH 1, name X and REQUIRED_FOR_PATCH 1.85 give: patch to 1.91 "X" for
// games from 1.85. An add-on takes its from-version from REQUIRED_FOR_ADDONS instead.
std::string describePackage(const Summary& s) {
    bool patch = !s.isPatch.empty() && std::atoi(s.isPatch.c_str()) != 0;
    std::string text = patch ? "patch to " + (s.version.empty() ? std::string("(no version)") : s.version) : "add-on";
    if (!s.name.empty()) text += " \"" + s.name + "\"";
    const std::string& from = patch ? s.requiredForPatch : s.requiredForAddons;
    if (!from.empty()) text += " for games from " + from;
    return text;
}

}  // namespace

// Called after the listing is printed, so a damaged patch is still listed in full, but the command
// exits with kExitFailed and names on stderr how many entries the patcher cannot reach.
int damageVerdict(const std::string& path, const std::vector<PatchEntry>& entries) {
    size_t damaged = countDamagedEntries(entries);
    if (damaged == 0) return kExitOk;
    std::fprintf(stderr, "orvpack: %s: %zu of %zu entries are damaged: the patcher cannot reach their bytes\n",
                 path.c_str(), damaged, entries.size());
    return kExitFailed;
}

int runListCommand(int argc, char** argv) {
    const char* cmd = "list";
    if (wantsHelp(argc, argv)) return showUsage(listUsage());
    std::string path;
    bool asJson = false;
    // argv begins after the command name, so index 0 is the first real argument. Only one path is
    // taken; any other dash argument or a second path is a usage error.
    for (int i = 0; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--json")
            asJson = true;
        else if (!arg.empty() && arg[0] != '-' && path.empty())
            path = arg;
        else
            return usageError(cmd, "unexpected argument '" + arg + "'", listUsage());
    }
    if (path.empty()) return usageError(cmd, "needs PATCH.exe", listUsage());

    PatchFile patch;
    std::string error;
    // A patch that cannot be opened is reported with the bad-input exit code rather than as a read
    // failure.
    if (!patch.open(path, error)) return reportFailure(cmd, error, kExitUsage);
    Summary s{patch.text("VERSION\\VERSION.TXT"), patch.text("VERSION\\ISPATCH.TXT"),
              patch.text("VERSION\\REQUIRED_FOR_PATCH.TXT"), patch.text("VERSION\\REQUIRED_FOR_ADDONS.TXT"),
              patch.text("VERSION\\NAME.TXT")};
    std::vector<PatchEntry> entries = patch.entries();
    // Summed in 64 bits so that many entry sizes added together cannot wrap.
    uint64_t total = 0;
    for (const PatchEntry& e : entries) total += e.size;

    if (asJson) {
        std::printf(
            "{\"file\": %s, \"size\": %llu, \"package\": {\"version\": %s, \"isPatch\": %s, "
            "\"requiredForPatch\": %s, \"requiredForAddons\": %s, \"name\": %s},\n \"entries\": [",
            json(path).c_str(), static_cast<unsigned long long>(patch.fileSize()), json(s.version).c_str(),
            json(s.isPatch).c_str(), json(s.requiredForPatch).c_str(), json(s.requiredForAddons).c_str(),
            json(s.name).c_str());
        for (size_t i = 0; i < entries.size(); ++i) {
            EntryKind k = describeEntry(entries[i].name, entries[i].data, entries[i].size);
            // The comma goes before every entry but the first, so the array never ends in a
            // trailing comma.
            std::printf("%s\n  {\"name\": %s, \"size\": %u, \"kind\": %s, \"detail\": %s}", i ? "," : "",
                        json(entries[i].name).c_str(), entries[i].size, json(k.kind).c_str(), json(k.detail).c_str());
        }
        std::printf("],\n \"entryBytes\": %llu, \"damagedEntries\": %zu}\n", static_cast<unsigned long long>(total),
                    countDamagedEntries(entries));
        return damageVerdict(path, entries);
    }
    std::printf("%s: %s\n", path.c_str(), describePackage(s).c_str());
    std::printf("%12s  %-14s %-40s %s\n", "Size", "Kind", "What", "Name");
    std::printf("%12s  %-14s %-40s %s\n", "----------", "----", "----", "----");
    for (const PatchEntry& e : entries) {
        EntryKind k = describeEntry(e.name, e.data, e.size);
        std::printf("%12u  %-14s %-40s %s\n", e.size, k.kind.c_str(), k.detail.c_str(), e.name.c_str());
    }
    std::printf("%12s  %-14s %-40s %s\n", "----------", "", "", "----");
    std::printf("%12llu  %-14s %-40s %zu entries\n", static_cast<unsigned long long>(total), "", "", entries.size());
    return damageVerdict(path, entries);
}

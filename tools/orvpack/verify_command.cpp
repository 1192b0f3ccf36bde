// orvpack verify: a game folder against a checksum list of a patch executable.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/orvpack/case_folder.h"
#include "tools/orvpack/command_support.h"
#include "tools/orvpack/commands.h"
#include "tools/orvpack/file_checks.h"
#include "tools/orvpack/host_mapped_file.h"
#include "tools/orvpack/patch_file.h"
#include "tools/orvpack/progress_line.h"
#include "tools/orvpack/version_text.h"
#include "package/resource_directory.h"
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

struct ListLine {
    bool optional = false;
    std::string name;
    std::vector<uint32_t> values;
};

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One value as the patcher reads it: white space, a sign, "0x", hex digits;
// too large reads as FFFFFFFF.
uint32_t readValue(const std::string& s, size_t& p) {
    while (p < s.size() && isSpace(s[p])) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    if (p + 1 < s.size() && s[p] == '0' && (s[p + 1] == 'x' || s[p + 1] == 'X') && p + 2 < s.size() &&
        hexDigit(s[p + 2]) >= 0)
        p += 2;
    uint64_t v = 0;
    bool over = false;
    for (; p < s.size() && hexDigit(s[p]) >= 0; ++p) {
        v = v * 16 + uint64_t(hexDigit(s[p]));
        if (v > 0xFFFFFFFFu) over = true, v = 0xFFFFFFFFu;
    }
    if (over) return 0xFFFFFFFFu;
    return negative ? uint32_t(0u - uint32_t(v)) : uint32_t(v);
}

// The lines of a checksum list the patcher checks: each ending in LF, one CR
// dropped, "+" for optional, the name up to the first space, then the values.
std::vector<ListLine> readList(const uint8_t* text, uint32_t size) {
    std::vector<ListLine> lines;
    std::string all(reinterpret_cast<const char*>(text), size);
    size_t start = 0;
    for (size_t lf; (lf = all.find('\n', start)) != std::string::npos; start = lf + 1) {
        std::string line = all.substr(start, lf - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ListLine l;
        size_t from = 0;
        if (!line.empty() && line[0] == '+') l.optional = true, from = 1;
        size_t space = line.find(' ', from);
        if (space == std::string::npos) continue;
        l.name = line.substr(from, space - from);
        size_t p = space + 1;
        l.values.push_back(readValue(line, p));
        for (;;) {
            size_t q = p;
            while (q < line.size() && isSpace(line[q])) ++q;
            if (q == p || q >= line.size() || hexDigit(line[q]) < 0) break;
            p = q;
            l.values.push_back(readValue(line, p));
        }
        lines.push_back(l);
    }
    return lines;
}

}  // namespace

int runVerifyCommand(int argc, char** argv) {
    const char* cmd = "verify";
    if (wantsHelp(argc, argv)) return showUsage(verifyUsage());
    std::vector<std::string> positional;
    std::string version;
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

    std::string error;
    PatchFile patch;
    if (!patch.open(patchPath, error)) return reportFailure(cmd, error, kExitUsage);
    PathInfo info;
    if (!checkInputFolder(gameDir, info, error)) return reportFailure(cmd, error, kExitUsage);
    if (version.empty()) version = patch.text("VERSION\\VERSION.TXT");
    VersionNumber number;
    if (!parsePackageVersion(version, number))
        return reportFailure(cmd, "no version to check against (give --version V, e.g. 1.91)", kExitUsage);
    // The list name as the patcher forms it from the version number.
    std::string listName = "CRC\\" + versionText(number) + "\\CRC.CRC";
    uint32_t listSize = 0;
    const uint8_t* list = entryData(listSize, patch.package(), listName.c_str());
    if (!list || listSize == 0)
        return reportFailure(cmd, patchPath + ": holds no checksum list for version " + versionText(number),
                             kExitUsage);

    std::vector<ListLine> lines = readList(list, listSize);
    CaseFolder folder(gameDir);
    ProgressLine progress("verify", lines.size(), 0);
    size_t bad = 0;
    for (const ListLine& line : lines) {
        std::string path, problem;
        uint32_t crc = 0;
        bool missing = true;
        if (folder.find(line.name, path)) {
            HostMappedFile file(path.c_str());
            if (file.ok() && file.size() > 0) {
                ByteRange bytes = file.range();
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
            if (line.optional) continue;
            std::printf("%s: %s\n", line.name.c_str(), problem.c_str());
            ++bad;
            continue;
        }
        bool matches = false;
        for (uint32_t v : line.values) matches = matches || v == crc;
        if (matches) continue;
        std::printf("%s%s: differs (expected %08x, found %08x)\n", line.optional ? "warning: " : "", line.name.c_str(),
                    line.values[0], crc);
        if (!line.optional) ++bad;
    }
    progress.finish();
    if (bad) {
        std::fprintf(stderr, "orvpack verify: %s: %zu of %zu files do not match version %s\n", gameDir.c_str(), bad,
                     lines.size(), versionText(number).c_str());
        return kExitFailed;
    }
    std::printf("orvpack verify: %s matches version %s (%zu files)\n", gameDir.c_str(), versionText(number).c_str(),
                lines.size());
    return kExitOk;
}

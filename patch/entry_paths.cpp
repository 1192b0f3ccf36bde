/*
 * Reads install entry names as plain text: splits off a version step and reads its minor number,
 * refuses paths that could leave the game folder, and builds an entry's target, temporary and
 * delta-copy paths, which buildDeltaPaths does only after isSafeRelativePath passes.
 */
#include "patch/entry_paths.h"

#include <cstdio>
#include <cstring>

namespace {

// An optional decimal number as a C reader takes it: blanks, one sign,
// then digits, possibly none.
const char* skipOptionalNumber(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\v' || *p == '\f' || *p == '\r') ++p;
    if (*p == '+' || *p == '-') ++p;
    while (*p >= '0' && *p <= '9') ++p;
    return p;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

// With prefix length 5, "1.85-1.91\DATA\X.BIN.UPD" skips the '1', reads no number up to '.', then
// reads "91", and returns "DATA\X.BIN.UPD".
const char* afterVersionStep(const char* name, size_t prefixLength) {
    const char* p = name + prefixLength;
    if (*p == '\0') return nullptr;
    p = skipOptionalNumber(p + 1);  // the first character after the prefix is passed over
    if (*p != '.') return nullptr;
    p = skipOptionalNumber(p + 1);
    if (*p != '\\') return nullptr;
    return p + 1;
}

bool readStepMinor(const char* prefix, int& minor) {
    const char* p = prefix;
    if (*p < '0' || *p > '9') return false;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p++ != '.' || *p < '0' || *p > '9') return false;
    int value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // Checked before the multiply, so value stays at most 99999 and a sixth digit fails rather
        // than overflowing int.
        if (value > 9999) return false;
        value = value * 10 + (*p - '0');
    }
    if (p[0] != '-' || p[1] != '\0') return false;
    minor = value;
    return true;
}

bool isSafeRelativePath(const char* path) {
    if (!path || !*path || isSeparator(path[0])) return false;
    if (std::strchr(path, ':')) return false;
    const char* component = path;
    for (const char* p = path;; ++p) {
        if (*p && !isSeparator(*p)) continue;
        size_t length = size_t(p - component);
        // A leading, doubled or trailing separator gives an empty component, so "a//b" and "a\"
        // are refused.
        if (length == 0) return false;
        if (length == 1 && component[0] == '.') return false;
        if (length == 2 && component[0] == '.' && component[1] == '.') return false;
        if (!*p) return true;
        component = p + 1;
    }
}

bool buildDeltaPaths(const char* installDir, const char* rest, DeltaPaths& paths) {
    if (!isSafeRelativePath(rest)) return false;
    const char* dot = std::strrchr(rest, '.');
    const char* lastSeparator = std::strrchr(rest, '\\');
    // The dot must fall after the last backslash, so "D.X\BIN" is refused.
    if (!dot || (lastSeparator && dot < lastSeparator)) return false;
    size_t baseLength = size_t(dot - rest);
    if (baseLength == 0 || isSeparator(rest[baseLength - 1])) return false;

    paths.installDirLength = std::strlen(installDir);
    int n = std::snprintf(paths.deltaCopy, sizeof paths.deltaCopy, "%s%s", installDir, rest);
    if (n < 0 || size_t(n) >= sizeof paths.deltaCopy) return false;
    // For rest "DATA\X.BIN.UPD" the target is installDir + "DATA\X.BIN"; a truncated snprintf
    // result fails the build.
    n = std::snprintf(paths.target, sizeof paths.target, "%s%.*s", installDir, int(baseLength), rest);
    if (n < 0 || size_t(n) >= sizeof paths.target) return false;
    n = std::snprintf(paths.temp, sizeof paths.temp, "%s.tmp", paths.target);
    return n >= 0 && size_t(n) < sizeof paths.temp;
}

bool replaceLastComponent(char* path, size_t capacity, const char* diskName) {
    char* last = std::strrchr(path, '\\');
    size_t keep;
    if (last)
        keep = size_t(last - path) + 1;
    else if (path[0] && path[1] == ':')
        keep = 2;
    else
        keep = 0;
    size_t nameLength = std::strlen(diskName);
    // The +1 is for the terminator that memmove copies with the name; for "C:x.bin" keep is 2.
    if (keep + nameLength + 1 > capacity) return false;
    std::memmove(path + keep, diskName, nameLength + 1);
    return true;
}

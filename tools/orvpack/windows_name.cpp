/*
 * Checks a '/'-separated relative path one component at a time against Windows naming rules, then
 * against the patcher's length limit. Each check stops at the first failure, writes a phrase about
 * it into `why` and returns false. `why` is left untouched on success.
 */
#include "tools/orvpack/windows_name.h"

#include <strings.h>

namespace {

// Example: "con.txt  " gives base "con" and matches CON in any case, so it is reserved. "COM0"
// fails the digit test and "COM10" fails the four-character length, so neither is reserved.
bool isReservedDeviceName(const std::string& component) {
    // Windows takes the part before the first dot, trailing spaces dropped.
    std::string base = component.substr(0, component.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();
    for (const char* device : {"CON", "PRN", "AUX", "NUL"})
        if (!::strcasecmp(base.c_str(), device)) return true;
    return base.size() == 4 && (!::strncasecmp(base.c_str(), "COM", 3) || !::strncasecmp(base.c_str(), "LPT", 3)) &&
           base[3] >= '1' && base[3] <= '9';
}

// The character loop runs before the device check, so any device name placed in `why` is printable
// ASCII. The trailing-character check uses back(), which the empty check above makes valid.
bool checkComponent(const std::string& component, std::string& why) {
    if (component.empty() || component == "." || component == "..") {
        why = "has an empty, \".\" or \"..\" component";
        return false;
    }
    for (char c : component) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F) {
            why = "holds a character that is not printable ASCII";
            return false;
        }
        if (c == '\\') {
            why = "holds a backslash, which Windows reads as a folder separator";
            return false;
        }
        if (std::string("<>:\"|?*").find(c) != std::string::npos) {
            why = std::string("holds '") + c + "', which Windows cannot store in a file name";
            return false;
        }
    }
    if (component.back() == '.' || component.back() == ' ') {
        why = "has a component ending in a dot or a space, which Windows drops";
        return false;
    }
    if (isReservedDeviceName(component)) {
        why = "uses the Windows device name " + component.substr(0, component.find('.'));
        return false;
    }
    return true;
}

}  // namespace

// Empty pieces are passed through too, so a leading, trailing or doubled slash produces an empty
// component and fails. For example, "a//b" checks "a" and then fails on "".
bool checkWindowsPath(const std::string& relative, std::string& why) {
    size_t start = 0;
    for (;;) {
        size_t end = relative.find('/', start);
        if (!checkComponent(relative.substr(start, end == std::string::npos ? std::string::npos : end - start), why))
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool checkGameFileName(const std::string& relative, std::string& why) {
    if (!checkWindowsPath(relative, why)) return false;
    if (relative.size() > kMaxGamePathLength) {
        why = "is " + std::to_string(relative.size()) + " characters long; the patcher reaches game files of at most " +
              std::to_string(kMaxGamePathLength) + " characters (in a game folder of up to " +
              std::to_string(kAssumedGameFolderLength) + ")";
        return false;
    }
    return true;
}

/*
 * Turns version text such as "1.91" into one number: readDecimalInteger reads each integer the way
 * strtoul does, splitVersionText takes the major and, after a dot, the minor, and parseVersionText
 * folds them into major * 100 + minor.
 */
#include "verify/version_number.h"

namespace {

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int32_t readDecimalInteger(const char* text, const char** end) {
    const char* p = text;
    while (isSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') {
        if (end) *end = text;
        return 0;
    }
    uint32_t value = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        uint32_t digit = static_cast<uint32_t>(*p - '0');
        // This is true exactly when value * 10 + digit would pass UINT32_MAX. For example,
        // 429496729 followed by 6 overflows, but followed by 5 it gives 4294967295.
        if (value > (UINT32_MAX - digit) / 10) overflow = true;
        value = value * 10u + digit;
    }
    if (end) *end = p;
    if (overflow) return -1;
    if (negative) value = 0u - value;
    return static_cast<int32_t>(value);
}

void splitVersionText(const char* text, int32_t& major, int32_t& minor) {
    major = 0;
    minor = 0;
    const char* end = text;
    major = readDecimalInteger(text, &end);
    // Without a dot, as in "2", the minor stays 0, so the version is 200.
    if (*end == '.') minor = readDecimalInteger(end + 1, nullptr);
}

VersionNumber parseVersionText(const char* text) {
    int32_t major, minor;
    splitVersionText(text, major, minor);
    // Wraps like the 32-bit arithmetic it stands for instead of overflowing.
    return static_cast<int32_t>(static_cast<uint32_t>(major) * 100u + static_cast<uint32_t>(minor));
}

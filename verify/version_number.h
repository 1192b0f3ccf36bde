#pragma once
#include <cstdint>

// A version as major * 100 + minor, e.g. "1.91" -> 191. Printed back with "%d.%02d".
using VersionNumber = int32_t;

// Reads a base-10 integer the way the C library's strtoul does: leading white
// space, one optional sign, digits. The value wraps like an unsigned 32-bit
// number taken as signed; past the unsigned range it is -1. `end` receives
// where the integer ended (the very start of the text when there are no digits).
int32_t readDecimalInteger(const char* text, const char** end);

// major and minor of a text such as "1.91"; both 0 for a text without digits.
void splitVersionText(const char* text, int32_t& major, int32_t& minor);

VersionNumber parseVersionText(const char* text);

inline int32_t versionMajor(VersionNumber version) { return version / 100; }
inline int32_t versionMinor(VersionNumber version) { return version % 100; }

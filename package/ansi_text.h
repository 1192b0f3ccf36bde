#pragma once
#include <cstdint>

// Converts `units` UTF-16LE code units (unaligned bytes) to the ANSI code page,
// writing at most `capacity` bytes and no terminator. Returns the bytes written.
// The Windows build uses the system's ANSI code page; the host build maps
// ASCII through and anything else to '?'.
int utf16ToAnsi(const uint8_t* utf16le, int units, char* buffer, int capacity);

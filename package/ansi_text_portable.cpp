/*
 * Host build: keeps each UTF-16LE unit below 0x80 as its ASCII byte and writes '?' for any other
 * unit, so a surrogate pair gives two.
 */
#include "package/ansi_text.h"

int utf16ToAnsi(const uint8_t* utf16le, int units, char* buffer, int capacity) {
    int written = 0;
    for (int i = 0; i < units && written < capacity; ++i) {
        unsigned unit = utf16le[2 * i] | (utf16le[2 * i + 1] << 8);
        buffer[written++] = unit < 0x80 ? static_cast<char>(unit) : '?';
    }
    return written;
}

/*
 * Keeps the progress window's running text within its limit and builds its CR LF lines, in buffers
 * the caller owns and with explicit lengths.
 */
#include "ui/running_text.h"

#include <cstdio>
#include <cstring>

size_t trimRunningText(char* text, size_t length) {
    size_t start = 0;
    // A 31000-character text loses lines from the front until at most 30720 remain; a text with no
    // LF left is emptied.
    while (length - start > kRunningTextLimit) {
        const void* lf = std::memchr(text + start, '\n', length - start);
        if (!lf) {
            start = length;
            break;
        }
        start = static_cast<size_t>(static_cast<const char*>(lf) - text) + 1;
    }
    if (start) std::memmove(text, text + start, length - start + 1);
    return length - start;
}

size_t appendRunningTextLine(char* text, size_t length, const char* line, size_t lineLength) {
    length = trimRunningText(text, length);
    std::memcpy(text + length, line, lineLength);
    text[length + lineLength] = '\0';
    return length + lineLength;
}

size_t formatRunningTextLine(char* line, size_t capacity, const char* format, va_list args) {
    if (capacity < 3) {
        if (capacity) line[0] = '\0';
        return 0;
    }
    // Formatting into capacity - 2 bytes keeps at most capacity - 3 characters, leaving room for
    // CR, LF and NUL: capacity 10 keeps 7 characters.
    int written = std::vsnprintf(line, capacity - 2, format, args);
    size_t length = written < 0 ? 0 : static_cast<size_t>(written);
    if (length > capacity - 3) length = capacity - 3;
    line[length] = '\r';
    line[length + 1] = '\n';
    line[length + 2] = '\0';
    return length + 2;
}

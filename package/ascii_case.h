#pragma once
// Entry names, prefixes and checksum-list names are compared ignoring the
// case of the ASCII letters only, whatever the code page.
#include <cstddef>

inline char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The same fold for the UTF-16 units of resource keys.
inline char16_t asciiLower(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

inline bool equalsIgnoringAsciiCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        if (asciiLower(*a) != asciiLower(*b)) return false;
        if (*a == '\0') return true;
    }
}

// True when `text` begins with all of `prefix`.
inline bool startsWithIgnoringAsciiCase(const char* text, const char* prefix) {
    for (; *prefix; ++text, ++prefix)
        if (asciiLower(*text) != asciiLower(*prefix)) return false;
    return true;
}

#pragma once
#include <windows.h>

#include <cstdarg>
#include <cstddef>

// The language id of the table version the user reads (string_language.h).
WORD userStringLanguage();

// String `id` in the user's language, or the neutral text when the user's
// version lacks it, converted to the ANSI code page and cut to `size`.
// Returns its length; 0 (and an empty text) when no version has it.
int loadString(HINSTANCE instance, int id, char* buffer, size_t size);

// Loads string `id` of the string table (in the user's language) and formats
// it printf-style with the arguments into `buffer`, cut to fit. An id the
// table lacks gives an empty text.
void formatString(HINSTANCE instance, int id, char* buffer, size_t size, ...);
void formatStringV(HINSTANCE instance, int id, char* buffer, size_t size, va_list arguments);

// String 1, the caption of every box and prompt.
void loadCaption(HINSTANCE instance, char* buffer, size_t size);

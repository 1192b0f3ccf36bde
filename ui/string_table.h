#pragma once
#include <windows.h>

#include <cstdarg>
#include <cstddef>

// Loads string `id` of the string table (in the user's language) and formats
// it printf-style with the arguments into `buffer`, cut to fit. An id the
// table lacks gives an empty text.
void formatString(HINSTANCE instance, int id, char* buffer, size_t size, ...);
void formatStringV(HINSTANCE instance, int id, char* buffer, size_t size, va_list arguments);

// String 1, the caption of every box and prompt.
void loadCaption(HINSTANCE instance, char* buffer, size_t size);

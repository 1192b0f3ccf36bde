#include "ui/string_table.h"

#include <cstdio>

#include "ui/string_ids.h"

void formatStringV(HINSTANCE instance, int id, char* buffer, size_t size, va_list arguments) {
    if (size == 0) return;
    char format[1024];
    if (LoadStringA(instance, static_cast<UINT>(id), format, sizeof format) <= 0) format[0] = '\0';
    if (std::vsnprintf(buffer, size, format, arguments) < 0) buffer[0] = '\0';
}

void formatString(HINSTANCE instance, int id, char* buffer, size_t size, ...) {
    va_list arguments;
    va_start(arguments, size);
    formatStringV(instance, id, buffer, size, arguments);
    va_end(arguments);
}

void loadCaption(HINSTANCE instance, char* buffer, size_t size) {
    if (size == 0) return;
    if (LoadStringA(instance, kStrCaption, buffer, static_cast<int>(size)) <= 0) buffer[0] = '\0';
}

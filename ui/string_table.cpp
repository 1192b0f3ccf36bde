/*
 * Loads strings from a module's RT_STRING resources. findString locates the 16-string block for an
 * id in one language version and picks the string out of it. loadString tries the user's version,
 * then the neutral one, and converts the text to the ANSI code page. The format functions run the
 * loaded text through vsnprintf. The user's version is computed once and kept in a function-local
 * static.
 */
#include "ui/string_table.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "ui/string_ids.h"
#include "ui/string_language.h"

namespace {

// String `id` of the table version `language`, or null when that version
// lacks it (or has it empty).
const uint16_t* findString(HINSTANCE instance, int id, WORD language, size_t& length) {
    // Block numbers start at 1: id 37 sits in block 3 (37 / 16 + 1) at position 5 (37 % 16).
    HRSRC found = FindResourceExA(instance, RT_STRING, MAKEINTRESOURCEA(id / 16 + 1), language);
    if (!found) return nullptr;
    HGLOBAL loaded = LoadResource(instance, found);
    const void* block = loaded ? LockResource(loaded) : nullptr;
    if (!block) return nullptr;
    const uint16_t* text = nullptr;
    size_t units = SizeofResource(instance, found) / sizeof(uint16_t);
    // An empty string counts as absent, so the caller goes on to the neutral text.
    if (!findInStringBlock(static_cast<const uint16_t*>(block), units, unsigned(id % 16), text, length) || !length)
        return nullptr;
    return text;
}

}  // namespace

WORD userStringLanguage() {
    // The loader would take the neutral table before a translation; the
    // version is chosen here instead, once.
    static const WORD language = stringTableLanguage(GetUserDefaultUILanguage());
    return language;
}

int loadString(HINSTANCE instance, int id, char* buffer, size_t size) {
    if (size == 0) return 0;
    // With this, the buffer reads as empty on every failing path below.
    buffer[0] = '\0';
    if (id < 0 || id > 0xFFFF) return 0;
    size_t length = 0;
    const uint16_t* text = findString(instance, id, userStringLanguage(), length);
    if (!text) text = findString(instance, id, 0, length);
    if (!text) return 0;
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text);
    // The first call passes no buffer and only asks for the byte count; the explicit length means
    // the resource text needs no terminator.
    int needed = WideCharToMultiByte(CP_ACP, 0, wide, int(length), nullptr, 0, nullptr, nullptr);
    if (needed <= 0) return 0;
    std::unique_ptr<char[]> converted(new (std::nothrow) char[size_t(needed)]);
    if (!converted) return 0;
    WideCharToMultiByte(CP_ACP, 0, wide, int(length), converted.get(), needed, nullptr, nullptr);
    // At most size - 1 bytes are kept so the terminator fits: a 10-byte conversion into an 8-byte
    // buffer keeps 7.
    size_t kept = size_t(needed) < size - 1 ? size_t(needed) : size - 1;  // cut as the loader cuts
    std::memcpy(buffer, converted.get(), kept);
    buffer[kept] = '\0';
    return int(kept);
}

void formatStringV(HINSTANCE instance, int id, char* buffer, size_t size, va_list arguments) {
    if (size == 0) return;
    // An absent string leaves `format` empty, so the output is empty too.
    char format[1024];
    loadString(instance, id, format, sizeof format);
    // A negative return means formatting failed; the buffer is then cleared rather than left
    // partly written.
    if (std::vsnprintf(buffer, size, format, arguments) < 0) buffer[0] = '\0';
}

void formatString(HINSTANCE instance, int id, char* buffer, size_t size, ...) {
    va_list arguments;
    va_start(arguments, size);
    formatStringV(instance, id, buffer, size, arguments);
    va_end(arguments);
}

void loadCaption(HINSTANCE instance, char* buffer, size_t size) {
    loadString(instance, kStrCaption, buffer, size);
}

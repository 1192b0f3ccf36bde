/*
 * Copies a package entry's bytes into a new NUL-terminated buffer, or returns null.
 */
#include "verify/entry_text.h"

#include <cstring>
#include <new>

#include "package/resource_directory.h"

char* copyEntryText(const char* name, const PackageDirectory& package, uint32_t* length) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, package, name);
    if (!bytes || size == 0) return nullptr;
    // Widened before adding one, so a size of UINT32_MAX cannot wrap to zero.
    char* text = new (std::nothrow) char[size_t(size) + 1];
    if (!text) return nullptr;
    std::memcpy(text, bytes, size);
    text[size] = '\0';
    if (length) *length = size;
    return text;
}

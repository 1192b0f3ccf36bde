// Reads arbitrary bytes as a checksum list. Aborts when a line breaks the
// reader's promises: a name inside the line buffer that holds no space
// (plain) or no double quote (quoted), at least
// one value, no more lines than line feeds, and the first line naming a file
// accepting its own first value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "verify/checksum_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    size_t lineFeeds = 0;
    for (size_t i = 0; i < size; ++i) lineFeeds += data[i] == '\n';

    ChecksumListReader reader(text, size);
    ChecksumEntry entry;
    size_t lines = 0;
    std::string firstName;
    uint32_t firstValue = 0;
    while (reader.next(entry)) {
        ++lines;
        size_t nameLength = std::strlen(entry.name);
        if (entry.values.count < 1 || entry.values.count > entry.values.capacity) std::abort();
        if (nameLength >= kChecksumLineSize || (std::strchr(entry.name, ' ') && std::strchr(entry.name, '"')))
            std::abort();
        if (lines == 1) {
            firstName = entry.name;
            firstValue = entry.values.data[0];
        }
    }
    if (lines > lineFeeds) std::abort();
    if (lines > 0 && !checksumListAccepts(text, size, firstName.c_str(), firstValue)) std::abort();

    // The value reader alone, over the input as one NUL-terminated text.
    std::string values(text, size);
    ValueArray array;
    if (!readChecksumValues(values.c_str(), array) || array.count < 1) std::abort();
    return 0;
}

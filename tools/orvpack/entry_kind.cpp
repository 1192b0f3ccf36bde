#include "tools/orvpack/entry_kind.h"

#include <strings.h>

#include "patch/delta_apply.h"

namespace {

// strncasecmp stops at the name's terminating NUL, so a name shorter than the prefix compares
// unequal.
bool startsWith(const std::string& name, const char* prefix) {
    return ::strncasecmp(name.c_str(), prefix, std::char_traits<char>::length(prefix)) == 0;
}

bool endsWith(const std::string& name, const char* suffix) {
    size_t n = std::char_traits<char>::length(suffix);
    // The length test keeps the pointer arithmetic from reaching before the start of a name
    // shorter than the suffix.
    return name.size() >= n && ::strcasecmp(name.c_str() + name.size() - n, suffix) == 0;
}

// Digits, a full stop, digits, from `at`; the position after them or npos.
size_t versionAt(const std::string& s, size_t at) {
    size_t p = at;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
    // At least one digit must come before the full stop. For "1.85-1.91\X" from 0, p stops at 1 on
    // the '.', and the second run below ends at 4, on the '-'.
    if (p == at || p >= s.size() || s[p] != '.') return std::string::npos;
    size_t q = ++p;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') ++p;
    // At least one digit must follow the full stop, so "1." or "1.-" yields npos.
    return p == q ? std::string::npos : p;
}

// Walks the pairs until the bytes they produce reach the header's new size. Each pair is a copy
// count, then an offset only when the copy is positive, then an add count. A positive add is
// followed by one more field and then that many literal bytes.
std::string deltaForm(const uint8_t* data, uint32_t size) {
    ByteRange delta{data, size};
    DeltaHeader header = readDeltaHeader(delta);
    if (!header.hasKind) return "empty (rejected)";
    if (header.kind == DeltaKindRemove) return "removal";
    if (header.kind > DeltaKindRemove) return "unknown kind (rejected)";
    size_t pos = header.pairsOffset;
    int64_t produced = 0;
    size_t pairs = 0;
    int32_t firstCopy = 0, firstOffset = -1, firstAdd = 0;
    while (produced < header.newSize) {
        // Fewer than four bytes left, while output is still owed, means the delta ends mid-pair.
        if (size - pos < 4) return "cut off (rejected)";
        int32_t copy = readDeltaField(delta, pos);
        int32_t offset = copy > 0 ? readDeltaField(delta, pos) : 0;
        int32_t add = readDeltaField(delta, pos);
        if (add > 0) {
            // This field is read only to step past it to the literal bytes.
            readDeltaField(delta, pos);
            // The comparison is done in 64 bits, so a literal run longer than what remains is
            // caught before pos moves past the end.
            if (uint64_t(add) > size - pos) return "cut off (rejected)";
            pos += size_t(add);
        }
        // The first pair is kept for the shape tests after the loop.
        if (pairs == 0) {
            firstCopy = copy;
            firstOffset = offset;
            firstAdd = add;
        }
        // Zero or negative counts add nothing to the produced total.
        produced += (copy > 0 ? copy : 0) + (add > 0 ? add : 0);
        ++pairs;
    }
    std::string kind0 = header.kind == DeltaKindBuild ? ", no old file" : "";
    // With a new size of 0 the loop never ran and pairs is 0.
    if (header.newSize == 0) return "makes an empty file" + kind0;
    // For example, old and new sizes are both 1000 and there is a single pair of copy 1000 at
    // offset 0 with no literal: every byte comes from the old file.
    if (pairs == 1 && firstAdd <= 0 && firstOffset == 0 && firstCopy == header.newSize &&
        header.oldSize == header.newSize)
        return "unchanged";
    // Two pairs, equal sizes, and a first pair at offset 0 that carries a positive literal. Its
    // byte count is what gets reported.
    if (pairs == 2 && header.oldSize == header.newSize && firstOffset == 0 && firstAdd > 0)
        return "in place, " + std::to_string(firstAdd) + " bytes" + kind0;
    return std::to_string(pairs) + (pairs == 1 ? " pair" : " pairs") + kind0;
}

}  // namespace

EntryKind describeEntry(const std::string& name, const uint8_t* data, uint32_t size) {
    EntryKind k;
    // A null pointer means the entry's recorded range lies outside the package file.
    if (!data) return {"missing", "its bytes lie outside the file"};
    if (startsWith(name, "VERSION\\")) {
        static const char* read[] = {"VERSION\\VERSION.TXT", "VERSION\\ISPATCH.TXT", "VERSION\\REQUIRED_FOR_PATCH.TXT",
                                     "VERSION\\REQUIRED_FOR_ADDONS.TXT", "VERSION\\NAME.TXT"};
        for (const char* r : read)
            if (!::strcasecmp(name.c_str(), r)) {
                std::string text(reinterpret_cast<const char*>(data), size);
                // Only the first line is shown. When there is no CR or LF, find_first_of gives
                // npos and substr keeps the whole text.
                text = text.substr(0, text.find_first_of("\r\n"));
                return {"version text", "\"" + text + "\""};
            }
        return {"not read", "no pass selects it"};
    }
    if (startsWith(name, "CRC\\") && endsWith(name, "\\CRC.CRC")) {
        size_t lines = 0;
        for (uint32_t i = 0; i < size; ++i) lines += data[i] == '\n';
        // Dropping the 4 bytes of "CRC\" and the 8 of "\CRC.CRC" leaves the folder between them,
        // so "CRC\1.85\CRC.CRC" gives "1.85". Lines are counted as LF bytes.
        return {"checksum list", name.substr(4, name.size() - 12) + ", " + std::to_string(lines) + " lines"};
    }
    if (startsWith(name, "ALL\\")) return {"whole file", "ALL: written by every patch run"};
    if (startsWith(name, "ADD\\")) return {"whole file", "ADD: written by every run"};
    // A delta name is a version, '-', a version and then a backslash, as in "1.85-1.91\...".
    size_t afterFrom = versionAt(name, 0);
    if (afterFrom != std::string::npos && afterFrom < name.size() && name[afterFrom] == '-') {
        size_t afterTo = versionAt(name, afterFrom + 1);
        if (afterTo != std::string::npos && afterTo < name.size() && name[afterTo] == '\\')
            return {"delta", name.substr(0, afterTo) + " " + deltaForm(data, size)};
    }
    // A single version followed by a backslash names a whole file for games at that version.
    if (afterFrom != std::string::npos && afterFrom < name.size() && name[afterFrom] == '\\')
        return {"whole file", name.substr(0, afterFrom) + ": written for games at that version"};
    return {"not read", "no pass selects it"};
}

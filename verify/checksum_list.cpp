/*
 * Parses the checksum-list text. ChecksumListReader walks LF-terminated lines and copies each one
 * into its fixed line buffer. It splits off the optional mark, the name (which may be quoted) and
 * the values, and returns an entry whose name points into that buffer. readHexValue and
 * readChecksumValues read the values. checksumListVerdict scans entries in order and stops at the
 * first one whose name matches, ignoring ASCII case.
 */
#include "verify/checksum_list.h"

#include <cstdio>
#include <cstring>

#include "package/ascii_case.h"

namespace {

// White space as the lists' readers know it: ASCII only.
bool isListSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

void checksumListName(char* buffer, size_t capacity, int major, int minor) {
    // %02d pads the minor to two digits: 1 and 5 give 1.05, while 1 and 12 give 1.12.
    if (capacity) std::snprintf(buffer, capacity, "crc\\%d.%02d\\crc.crc", major, minor);
}

uint32_t readHexValue(const char*& cursor) {
    const char* p = cursor;
    while (isListSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // The prefix is skipped only when a digit follows it, so "0x" alone reads as 0 and leaves the
    // cursor after the 0.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hexDigitValue(p[2]) >= 0) p += 2;
    if (hexDigitValue(*p) < 0) return 0;  // no number: the cursor stays put

    uint64_t value = 0;
    bool overflow = false;
    for (int digit; (digit = hexDigitValue(*p)) >= 0; ++p) {
        value = value * 16 + uint64_t(digit);
        // Masking keeps the running value below 2^33 so it cannot wrap; once the flag is set, only
        // the flag matters.
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            value &= 0xFFFFFFFFu;
        }
    }
    cursor = p;
    // Overflow reads as FFFFFFFF whatever the sign.
    if (overflow) return 0xFFFFFFFFu;
    // Minus negates modulo 2^32, so "-1" reads as FFFFFFFF.
    return negative ? uint32_t(0u - uint32_t(value)) : uint32_t(value);
}

bool readChecksumValues(const char* text, ValueArray& values) {
    const char* cursor = text;
    if (!values.append(readHexValue(cursor))) return false;
    for (;;) {
        // Any character other than white space right after a number ends the values.
        if (!isListSpace(*cursor)) return true;
        while (isListSpace(*cursor)) ++cursor;
        // White space followed by a non-digit also ends them: "1a2b 3c4d x" gives two values.
        if (hexDigitValue(*cursor) < 0) return true;
        if (!values.append(readHexValue(cursor))) return false;
    }
}

bool ChecksumListReader::next(ChecksumEntry& entry) {
    for (;;) {
        if (position_ >= length_) return false;
        const char* start = text_ + position_;
        const char* lineFeed = static_cast<const char*>(std::memchr(start, '\n', length_ - position_));
        if (!lineFeed) return false;  // an unterminated last line is never read
        size_t length = size_t(lineFeed - start);
        size_t lineStart = position_;
        // The position moves past the LF before parsing, so a skipped line is never seen again.
        position_ += length + 1;

        // One CR before the LF is dropped, so CRLF lists read the same as LF lists.
        if (length > 0 && start[length - 1] == '\r') --length;
        bool overlong = length > kChecksumLineSize - 1;
        // An overlong line is cut to 1023 characters, and the rest of it is never parsed.
        if (overlong) length = kChecksumLineSize - 1;
        std::memcpy(line_, start, length);
        line_[length] = '\0';

        char* name = line_;
        bool optional = name[0] == '+';
        if (optional) ++name;
        // A name between double quotes may hold spaces: no file name holds a
        // quote, so a quote first is never the start of an unquoted name.
        char* closing = name[0] == '"' ? std::strchr(name + 1, '"') : nullptr;
        char* separator;
        if (closing) {
            ++name;
            *closing = '\0';
            // After a closing quote only a space separates: "a"b 1 has no separator, and its line
            // is skipped unless overlong.
            separator = closing[1] == ' ' ? closing + 1 : nullptr;
        } else {
            separator = std::strchr(name, ' ');
        }
        // Overlong lines come back even without a separator, so that their file fails.
        if (!separator && !overlong) continue;
        if (separator) *separator = '\0';

        entry.values.clear();
        // `separator` can be null only for an overlong line, and that case skips this read.
        if (!overlong && !readChecksumValues(separator + 1, entry.values)) return false;
        entry.optional = optional;
        entry.overlong = overlong;
        entry.name = name;
        lineStart_ = lineStart;
        return true;
    }
}

bool entryAccepts(const ChecksumEntry& entry, uint32_t crc) {
    // An overlong entry had no values read, so it accepts no CRC.
    if (entry.overlong) return false;
    for (int32_t i = 0; i < entry.values.count; ++i)
        if (entry.values.data[i] == crc) return true;
    return false;
}

ListVerdict checksumListVerdict(const char* text, size_t length, const char* name, uint32_t crc) {
    ChecksumListReader reader(text, length);
    ChecksumEntry entry;
    while (reader.next(entry)) {
        if (!equalsIgnoringAsciiCase(entry.name, name)) continue;
        // The first matching line decides, even when a later line names the same file.
        return entryAccepts(entry, crc) ? ListVerdict::accepts : ListVerdict::rejects;
    }
    return ListVerdict::notNamed;
}

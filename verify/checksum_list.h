#pragma once
// The checksum-list text: one line per game file, "NAME VALUE [VALUE...]",
// each line ended by LF (one CR before it is dropped). A leading "+" marks
// the file optional. The name ends at the first space, or, when it starts
// with a double quote, at the next double quote, which a space must follow
// ("Sound Effects\Door 1.wav" 1a2b3c4d); a quote without its pair starts an
// unquoted name as before. Lines without a separating space are skipped;
// text after the last LF is never read.
#include <cstddef>
#include <cstdint>

#include "verify/value_array.h"

// The package entry that holds the list of a version: "crc\1.05\crc.crc"
// (entry names are looked up ignoring case), cut to `capacity`.
void checksumListName(char* buffer, size_t capacity, int major, int minor);

constexpr size_t kChecksumLineSize = 1024;  // lines hold at most 1023 characters

struct ChecksumEntry {
    bool optional = false;
    // The line did not fit the line buffer: its name (up to the first space
    // of the part that fits, or that part whole) may be cut and its values
    // are not read. Such a line is a failure of its file, never a file to open.
    bool overlong = false;
    const char* name = nullptr;  // inside the reader's line buffer; valid until the next line
    ValueArray values;           // never empty after a successful read of a line that fits
};

// Reads a hexadecimal number as the lists write it: leading white space,
// an optional sign (minus negates modulo 2^32), an optional "0x"/"0X",
// digits in either case; too large reads as FFFFFFFF. `cursor` ends after
// the last digit, or stays where it was when no digit was found.
uint32_t readHexValue(const char*& cursor);

// The values after a line's separator: the first is always read (0 when no
// digit follows); further ones only while white space and then a
// hexadecimal digit follow. False only when memory runs out.
bool readChecksumValues(const char* text, ValueArray& values);

// Walks the lines of one list text.
class ChecksumListReader {
public:
    ChecksumListReader(const char* text, size_t length) : text_(text), length_(text ? length : 0) {}

    // The next line that has a separator, or is overlong. False when no line
    // ending in LF is left.
    bool next(ChecksumEntry& entry);

    // Where the line that `next` returned last begins in the text.
    size_t lineStart() const { return lineStart_; }
    // Reads on from `position` (a lineStart), as if the lines before it were read.
    void seek(size_t position) { position_ = position; }

private:
    const char* text_;
    size_t length_;
    size_t position_ = 0;
    size_t lineStart_ = 0;
    char line_[kChecksumLineSize];
};

// True when `crc` is one of the line's values.
bool entryAccepts(const ChecksumEntry& entry, uint32_t crc);

// What a list says of a file: no line names it, or its line accepts or
// rejects the file's CRC.
enum class ListVerdict { notNamed, accepts, rejects };

// The verdict of `name`'s line in the list text on `crc`. Names are compared
// ignoring ASCII case; the first line that names the file decides.
ListVerdict checksumListVerdict(const char* text, size_t length, const char* name, uint32_t crc);

// True when `name`'s line in the list text accepts `crc`.
inline bool checksumListAccepts(const char* text, size_t length, const char* name, uint32_t crc) {
    return checksumListVerdict(text, length, name, crc) == ListVerdict::accepts;
}

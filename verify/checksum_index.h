#pragma once
// A checksum list read once and indexed by name, so that finding the lines of
// one file costs a binary search instead of a pass over the whole list: the
// copy pass asks for one file at a time, and a list may hold 100,000 lines.
// Lines are the ones ChecksumListReader returns, names compared ignoring
// ASCII case, line order kept among lines naming the same file.
#include <cstddef>
#include <cstdint>
#include <memory>

struct PackageDirectory;

class ChecksumIndex {
public:
    // Takes the list text (NUL-terminated, `length` bytes before the NUL).
    // False when memory ran out.
    bool build(std::unique_ptr<char[]> text, size_t length);

    const char* text() const { return text_.get(); }
    size_t length() const { return length_; }

    // The starts of the lines naming `name`, in list order (for
    // ChecksumListReader::seek); `count` of them.
    const uint32_t* linesNaming(const char* name, size_t& count) const;

    // True when the first line naming `name` accepts `crc`.
    bool accepts(const char* name, uint32_t crc) const;

    // The CRC-32 the run computed for the file the first line naming `name`
    // lists, kept so that a later pass need not read the file again.
    void noteFileCrc(const char* name, uint32_t crc);
    bool fileCrc(const char* name, uint32_t& crc) const;

private:
    struct Line {
        uint32_t nameOffset;  // into names_: the line's name in lower case
        uint32_t start;       // of the line in the text
    };
    std::unique_ptr<char[]> text_;
    size_t length_ = 0;
    std::unique_ptr<char[]> names_;
    std::unique_ptr<Line[]> lines_;
    std::unique_ptr<uint32_t[]> starts_;    // line starts in the order of lines_
    std::unique_ptr<uint32_t[]> fileCrcs_;  // in the order of lines_; valid where fileCrcKnown_
    std::unique_ptr<bool[]> fileCrcKnown_;
    size_t count_ = 0;
};

// The checksum lists of one run, each copied from the package and indexed the
// first time it is asked for.
class ChecksumLists {
public:
    // The list of version major.minor, or null when the package has none (or
    // an empty one) or memory ran out.
    ChecksumIndex* find(const PackageDirectory& package, int major, int minor);

private:
    struct Slot {
        int major = -1;
        int minor = -1;
        bool tried = false;
        bool found = false;
        ChecksumIndex index;
    };
    Slot slots_[2];  // a run reads the installed and the package version's list
    int nextSlot_ = 0;
};

#pragma once
// The named entries of the package's type-10 directory, sorted by name
// ignoring ASCII case and built once per run, so that finding an entry costs
// a binary search instead of a scan that converts every name. It answers
// exactly what the scan answers: the first entry in directory order whose
// whole name matches, and no entry whose name is too long or unreadable.
#include <cstdint>
#include <memory>

struct PackageDirectory;

class EntryIndex {
public:
    // Indexes the named entries of `package.typeDirectory`. False when memory
    // ran out; the index is then empty and lookups go back to the scan.
    bool build(const PackageDirectory& package);

    bool empty() const { return count_ == 0; }

    // The directory entry whose name equals `name` ignoring ASCII case, or
    // null. Only meaningful over the package it was built for.
    const uint8_t* find(const char* name) const;

private:
    struct Slot {
        uint32_t nameOffset;   // into names_: the name in lower case, NUL-terminated
        uint32_t entryOffset;  // file offset of the directory entry; also its directory order
    };
    const uint8_t* imageBase_ = nullptr;
    std::unique_ptr<char[]> names_;
    std::unique_ptr<Slot[]> slots_;
    uint32_t count_ = 0;
};

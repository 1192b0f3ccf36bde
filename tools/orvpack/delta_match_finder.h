#pragma once
// Finds, for every position of the new file, the longest match in the old
// file that the delta parse may choose from. Candidates, cheapest first: the
// match found at the previous position, continued; the old offsets at the few
// most recent displacements (bytes replaced in place, such as relocated
// addresses in a program); the old offset right after the last match (bytes
// inserted); and a hash index of the old file (moved or new matches). Portable
// and deterministic.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "package/delta_format.h"

// Old file blocks at a fixed stride, keyed by a hash of their first
// kIndexWindow bytes: finds every match of kIndexWindow + stride - 1 bytes or
// more. Memory: 4 bytes a slot, about 0.4 bytes per old byte.
class OldFileIndex {
public:
    static constexpr size_t kIndexWindow = 16;

    explicit OldFileIndex(ByteRange old);

    bool empty() const { return slots_.empty(); }
    void prefetchFor(const uint8_t* p) const;

    // Calls f(oldOffset) for every indexed block whose window equals p's
    // (p must have kIndexWindow bytes).
    template <typename F>
    void forEachMatch(const uint8_t* p, F f) const;

private:
    void insert(size_t block);
    size_t slotOf(uint64_t hash) const { return size_t(hash >> shift_) & mask_; }

    ByteRange old_;
    std::vector<uint32_t> slots_;  // (block number + 1) << 8 | 8 bits of the hash; 0 is empty
    size_t stride_ = kIndexWindow;
    size_t mask_ = 0;
    unsigned shift_ = 64;
};

class MatchFinder {
public:
    // Positions whose match is at least this long skip the index and the
    // recent displacements: a better match starting inside is found later by
    // reaching back from where it is seen.
    static constexpr size_t kGoodEnough = 64;
    // A match this long ends a run of positions and is copied without a look
    // at its bytes, but for its last kGoodEnough ones.
    static constexpr size_t kLong = 1024;

    MatchFinder(ByteRange old, ByteRange newFile, const OldFileIndex& index)
        : old_(old), new_(newFile), index_(index) {}

    // Fills length[i] (0: none) and offset[i] for positions start + i,
    // from <= i < count; entries before `from` are the ones filled last for
    // the same positions, and a match found later may reach back into them.
    // Match ends never go backwards: a match at one position continues at the
    // next unless a longer one is found there. Stops early at a position whose
    // match is kLong bytes or more (see longLength); returns the entries filled.
    size_t find(size_t start, size_t from, size_t count, uint32_t* length, uint32_t* offset);

    // The match of kLong bytes or more at the position after the last one
    // filled, or 0.
    size_t longLength() const { return longLength_; }
    size_t longOffset() const { return longOffset_; }

    // Moves past the first `count` bytes of that match (fewer than its
    // length) without looking at them.
    void skipLong(size_t count);

private:
    static constexpr size_t kRecent = 4;       // displacements remembered
    static constexpr size_t kMaxReach = 4096;  // positions a match found in the index reaches back

    void consider(size_t pos, size_t oldOffset, size_t& bestLength, size_t& bestOffset) const;
    void remember(int64_t displacement);

    ByteRange old_;
    ByteRange new_;
    const OldFileIndex& index_;
    size_t carryLength_ = 0;  // the match at the previous position
    size_t carryOffset_ = 0;
    size_t resumeOld_ = SIZE_MAX;  // old offset after the last match that ended
    size_t longLength_ = 0;
    size_t longOffset_ = 0;
    int64_t recent_[kRecent] = {0, 0, 0, 0};
};

// Length of the common run of a and b, at most `limit` bytes.
size_t matchLength(const uint8_t* a, const uint8_t* b, size_t limit);

// ---------------------------------------------------------------------------

uint64_t hashIndexWindow(const uint8_t* p);

template <typename F>
void OldFileIndex::forEachMatch(const uint8_t* p, F f) const {
    constexpr size_t kProbe = 4;
    uint64_t h = hashIndexWindow(p);
    size_t slot = slotOf(h);
    uint32_t tag = uint32_t(h >> 8) & 0xFF;
    for (size_t i = 0; i < kProbe; ++i) {
        uint32_t entry = slots_[(slot + i) & mask_];
        if (entry == 0) return;
        if ((entry & 0xFF) != tag) continue;
        size_t offset = size_t((entry >> 8) - 1) * stride_;
        if (std::memcmp(old_.bytes + offset, p, kIndexWindow) == 0) f(offset);
    }
}

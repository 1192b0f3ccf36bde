/*
 * Builds a sparse hash index of the old file, then for each new-file position picks the longest
 * match among a carried-on match, recent displacements, the offset after the last match and index
 * hits. The index keeps one entry for every stride-th old block in an open-addressed table probed
 * over four slots. Each entry packs a block number and an 8-bit hash tag, so most mismatches are
 * rejected without reading old bytes. MatchFinder keeps its carry, resume offset and displacements
 * between calls, so find must walk the new file in order, with skipLong between runs whenever
 * longLength is set.
 */
#include "tools/orvpack/delta_match_finder.h"

#include <algorithm>

namespace {

// A slot holds (block + 1) << 8 | tag in 32 bits, leaving 24 bits for the block number.
constexpr size_t kMaxBlocks = (1u << 24) - 1;  // block number + 1 fits 24 bits of a slot
constexpr size_t kProbe = 4;                   // slots looked at per hash
constexpr size_t kPrefetchAhead = 8;           // positions between a prefetch and its lookup

inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline void prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

}  // namespace

size_t matchLength(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
    // Whole 8-byte words are compared first; the byte loop handles a difference and the tail
    // shorter than a word.
    while (limit - n >= 8) {
        uint64_t diff = load64(a + n) ^ load64(b + n);
        if (diff) {
#if defined(__GNUC__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
            // The lowest set bit marks the first differing byte.
            return n + size_t(__builtin_ctzll(diff)) / 8;
#endif
            while (a[n] == b[n]) ++n;
            return n;
        }
        n += 8;
    }
    while (n < limit && a[n] == b[n]) ++n;
    return n;
}

// Mixes both 64-bit words of the 16-byte window; slotOf takes the top bits and the tag takes bits
// 8 to 15.
uint64_t hashIndexWindow(const uint8_t* p) {
    uint64_t h = load64(p) * 0x9E3779B97F4A7C15ull ^ load64(p + 8) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 32;
    return h * 0xD6E8FEB86659FD93ull;
}

OldFileIndex::OldFileIndex(ByteRange old) : old_(old) {
    // An old file shorter than the window gets no slots, so empty() is true and the index is never
    // probed.
    if (old.size < kIndexWindow) return;
    // A 1,000,016-byte file at stride 16 has 1,000,000 / 16 + 1 = 62,501 blocks; beyond kMaxBlocks
    // the stride grows until the count fits 24 bits.
    size_t blocks = (old.size - kIndexWindow) / stride_ + 1;
    if (blocks > kMaxBlocks) {
        stride_ = (old.size - kIndexWindow) / (kMaxBlocks - 1) + 1;
        blocks = (old.size - kIndexWindow) / stride_ + 1;
    }
    size_t slots = 1024;
    while (slots < blocks + blocks / 2) slots *= 2;
    slots_.assign(slots, 0);
    mask_ = slots - 1;
    shift_ = 64;
    // shift_ becomes 64 minus log2 of the slot count, so slotOf uses the hash's top bits: 131,072
    // = 2^17 slots gives 47.
    for (size_t s = slots; s > 1; s /= 2) --shift_;

    for (size_t b = 0; b < blocks; ++b) {
        // Each slot is prefetched eight blocks ahead so the random table writes overlap their
        // cache misses.
        if (b + kPrefetchAhead < blocks)
            prefetch(&slots_[slotOf(hashIndexWindow(old.bytes + (b + kPrefetchAhead) * stride_))]);
        insert(b);
    }
}

void OldFileIndex::prefetchFor(const uint8_t* p) const {
    prefetch(&slots_[slotOf(hashIndexWindow(p))]);
}

// Probes four slots from the block's home slot; a block that finds all of them taken by other
// windows is not indexed.
void OldFileIndex::insert(size_t block) {
    const uint8_t* p = old_.bytes + block * stride_;
    uint64_t h = hashIndexWindow(p);
    size_t slot = slotOf(h);
    uint32_t tag = uint32_t(h >> 8) & 0xFF;
    for (size_t i = 0; i < kProbe; ++i) {
        uint32_t& entry = slots_[(slot + i) & mask_];
        if (entry == 0) {
            // The block number is stored plus one so that 0 can mark an empty slot.
            entry = uint32_t(block + 1) << 8 | tag;
            return;
        }
        // Keep the first of identical blocks (long runs of one byte, say).
        if ((entry & 0xFF) == tag && std::memcmp(old_.bytes + size_t((entry >> 8) - 1) * stride_, p, kIndexWindow) == 0)
            return;
    }
}

void MatchFinder::consider(size_t pos, size_t oldOffset, size_t& bestLength, size_t& bestOffset) const {
    // Skips offsets past the old end, such as an unset resumeOld_ of SIZE_MAX, and the offset
    // already holding the best match.
    if (oldOffset >= old_.size || oldOffset == bestOffset) return;
    size_t length =
        matchLength(new_.bytes + pos, old_.bytes + oldOffset, std::min(new_.size - pos, old_.size - oldOffset));
    if (length > bestLength) {
        bestLength = length;
        bestOffset = oldOffset;
    }
}

size_t MatchFinder::find(size_t start, size_t from, size_t count, uint32_t* length, uint32_t* offset) {
    for (size_t i = from; i < count; ++i) {
        const size_t pos = start + i;
        size_t bestLength = 0, bestOffset = SIZE_MAX;
        // A match of length L at offset O at the previous position continues here as L-1 at O+1
        // without comparing bytes; a match that has run out leaves its next old offset as the
        // resume candidate.
        if (carryLength_ > 1) {
            bestLength = carryLength_ - 1;
            bestOffset = carryOffset_ + 1;
        } else if (carryLength_ == 1) {
            resumeOld_ = carryOffset_ + 1;
        }
        if (bestLength < kGoodEnough) {
            // The carried offset is noted so that a continued match is not pushed onto the recent
            // displacements again.
            const size_t carried = bestOffset;
            for (int64_t displacement : recent_) {
                int64_t o = int64_t(pos) + displacement;
                if (o >= 0) consider(pos, size_t(o), bestLength, bestOffset);
            }
            consider(pos, resumeOld_, bestLength, bestOffset);
            const size_t left = new_.size - pos;
            // The index is probed only when at least a full 16-byte window is left.
            if (!index_.empty() && left >= OldFileIndex::kIndexWindow) {
                if (left >= OldFileIndex::kIndexWindow + kPrefetchAhead)
                    index_.prefetchFor(new_.bytes + pos + kPrefetchAhead);
                index_.forEachMatch(new_.bytes + pos, [&](size_t o) {
                    if (o == bestOffset) return;
                    size_t forward = matchLength(new_.bytes + pos, old_.bytes + o, std::min(left, old_.size - o));
                    if (forward <= bestLength) return;
                    bestLength = forward;
                    bestOffset = o;
                    // The match may begin before this position: earlier entries
                    // of this run whose matches end sooner take it instead.
                    // Ends stay in order: those entries form a prefix of the reach.
                    size_t reach = std::min({i, o, kMaxReach});
                    for (size_t b = 1; b <= reach && new_.bytes[pos - b] == old_.bytes[o - b]; ++b) {
                        // E.g. a 100-byte match at old 500 found at entry 10, with the previous
                        // bytes equal, gives entry 9 101 bytes at 499 unless entry 9 already had
                        // at least that.
                        if (length[i - b] < forward + b) {
                            length[i - b] = uint32_t(forward + b);
                            offset[i - b] = uint32_t(o - b);
                        }
                    }
                });
            }
            // Only a match that did not come from the carry updates the recent displacements.
            if (bestLength > 0 && bestOffset != carried) remember(int64_t(bestOffset) - int64_t(pos));
        }
        if (bestLength >= kLong) {
            longLength_ = bestLength;
            longOffset_ = bestOffset;
            // Entry i is left unfilled; the long match is handed over through longLength and
            // longOffset.
            return i;
        }
        length[i] = uint32_t(bestLength);
        offset[i] = uint32_t(bestLength > 0 ? bestOffset : 0);
        carryLength_ = bestLength;
        carryOffset_ = bestOffset;
    }
    // Reset so that a run that ends without a long match reports none.
    longLength_ = 0;
    return count;
}

// The carry is set so the next position continues the match: with L 2000 and count 1936, the carry
// is 65 at O+1935, so the next position gets 64 bytes at O+1936.
void MatchFinder::skipLong(size_t count) {
    carryLength_ = longLength_ - count + 1;
    carryOffset_ = longOffset_ + count - 1;
    longLength_ = 0;
}

// Move to front: a displacement already present moves to the head; a new one pushes out the
// oldest. E.g. {a,b,c,d} remembering c gives {c,a,b,d}, and remembering e gives {e,a,b,c}.
void MatchFinder::remember(int64_t displacement) {
    size_t r = 0;
    while (r + 1 < kRecent && recent_[r] != displacement) ++r;
    for (; r > 0; --r) recent_[r] = recent_[r - 1];
    recent_[0] = displacement;
}

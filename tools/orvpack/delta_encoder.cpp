#include "tools/orvpack/delta_encoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "patch/byte_sum.h"

namespace {

constexpr size_t kWindow = 16;                 // bytes hashed per block
constexpr size_t kMaxBlocks = (1u << 24) - 1;  // block number + 1 fits 24 bits of a slot
constexpr size_t kProbe = 4;                   // slots looked at per hash
constexpr size_t kPrefetchAhead = 8;           // positions between a prefetch and its lookup
// A match that continues the previous copy's displacement this far is taken at once.
constexpr size_t kTakeDisplacementAt = 256;

inline uint64_t load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

inline uint64_t hashWindow(const uint8_t* p) {
    uint64_t h = load64(p) * 0x9E3779B97F4A7C15ull ^ load64(p + 8) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 32;
    return h * 0xD6E8FEB86659FD93ull;
}

inline void prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Length of the common run of a and b, at most `limit` bytes.
size_t matchForward(const uint8_t* a, const uint8_t* b, size_t limit) {
    size_t n = 0;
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

// Old file blocks at a fixed stride, keyed by a hash of their first kWindow
// bytes. A slot holds (block number + 1) << 8 | 8 bits of the hash; 0 is empty.
class BlockIndex {
public:
    explicit BlockIndex(ByteRange old) : old_(old) {
        if (old.size < kWindow) return;
        stride_ = kWindow;
        size_t blocks = (old.size - kWindow) / stride_ + 1;
        if (blocks > kMaxBlocks) {
            stride_ = (old.size - kWindow) / (kMaxBlocks - 1) + 1;
            blocks = (old.size - kWindow) / stride_ + 1;
        }
        size_t slots = 1024;
        while (slots < blocks + blocks / 2) slots *= 2;
        slots_.assign(slots, 0);
        mask_ = slots - 1;
        shift_ = 64;
        for (size_t s = slots; s > 1; s /= 2) --shift_;

        for (size_t b = 0; b < blocks; ++b) {
            if (b + kPrefetchAhead < blocks)
                prefetch(&slots_[slotOf(hashWindow(old.bytes + (b + kPrefetchAhead) * stride_))]);
            insert(b);
        }
    }

    bool empty() const { return slots_.empty(); }
    size_t slotOf(uint64_t h) const { return size_t(h >> shift_) & mask_; }
    void prefetchFor(const uint8_t* p) const { prefetch(&slots_[slotOf(hashWindow(p))]); }

    // Calls f(oldOffset) for every indexed block whose window equals p's.
    template <typename F>
    void forEachMatch(const uint8_t* p, F f) const {
        uint64_t h = hashWindow(p);
        size_t slot = slotOf(h);
        uint32_t tag = tagOf(h);
        for (size_t i = 0; i < kProbe; ++i) {
            uint32_t entry = slots_[(slot + i) & mask_];
            if (entry == 0) return;
            if ((entry & 0xFF) != tag) continue;
            size_t offset = size_t((entry >> 8) - 1) * stride_;
            if (std::memcmp(old_.bytes + offset, p, kWindow) == 0) f(offset);
        }
    }

private:
    static uint32_t tagOf(uint64_t h) { return uint32_t(h >> 8) & 0xFF; }

    void insert(size_t block) {
        const uint8_t* p = old_.bytes + block * stride_;
        uint64_t h = hashWindow(p);
        size_t slot = slotOf(h);
        uint32_t tag = tagOf(h);
        for (size_t i = 0; i < kProbe; ++i) {
            uint32_t& entry = slots_[(slot + i) & mask_];
            if (entry == 0) {
                entry = uint32_t(block + 1) << 8 | tag;
                return;
            }
            // Keep the first of identical blocks (long runs of one byte, say).
            if ((entry & 0xFF) == tag && std::memcmp(old_.bytes + size_t((entry >> 8) - 1) * stride_, p, kWindow) == 0)
                return;
        }
    }

    ByteRange old_;
    std::vector<uint32_t> slots_;
    size_t stride_ = kWindow;
    size_t mask_ = 0;
    unsigned shift_ = 64;
};

// Turns a sequence of copies and literal runs into pairs, buffering the output.
class PairWriter {
public:
    PairWriter(ByteOutput& out, ByteRange newFile) : out_(out), new_(newFile) { buffer_.reserve(kBufferSize); }

    void header(uint8_t kind, int32_t newSize, int32_t oldSize) {
        buffer_.push_back(kind);
        field(newSize);
        field(oldSize);
    }

    void copy(size_t oldOffset, size_t count) {
        if (hasCopy_ && copyOffset_ + copyCount_ == oldOffset) {
            copyCount_ += count;  // contiguous in the old file too
            return;
        }
        if (hasCopy_) pair(0, 0);
        hasCopy_ = true;
        copyOffset_ = oldOffset;
        copyCount_ = count;
    }

    void literal(size_t newOffset, size_t count) {
        if (count > 0) pair(newOffset, count);
    }

    bool finish(int32_t checksum) {
        if (hasCopy_) pair(0, 0);
        field(checksum);
        flush();
        return ok_;
    }

    size_t pairs() const { return pairs_; }
    size_t written() const { return written_; }

private:
    static constexpr size_t kBufferSize = 1 << 20;

    void pair(size_t literalOffset, size_t literalCount) {
        field(hasCopy_ ? int32_t(copyCount_) : 0);
        if (hasCopy_) field(int32_t(copyOffset_));
        hasCopy_ = false;
        field(int32_t(literalCount));
        if (literalCount > 0) {
            field(int32_t(literalOffset));  // addPosition: bytes produced before the run
            bytes(new_.bytes + literalOffset, literalCount);
        }
        ++pairs_;
    }

    void field(int32_t value) {
        uint8_t b[4];
        storeDeltaField(b, value);
        bytes(b, 4);
    }

    void bytes(const uint8_t* p, size_t n) {
        if (buffer_.size() + n > kBufferSize) flush();
        if (n >= kBufferSize)
            send(p, n);
        else
            buffer_.insert(buffer_.end(), p, p + n);
    }

    void flush() {
        if (!buffer_.empty()) send(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    void send(const uint8_t* p, size_t n) {
        if (ok_ && !out_.write(p, n)) ok_ = false;
        written_ += n;
    }

    ByteOutput& out_;
    ByteRange new_;
    std::vector<uint8_t> buffer_;
    bool ok_ = true;
    bool hasCopy_ = false;
    size_t copyOffset_ = 0;
    size_t copyCount_ = 0;
    size_t pairs_ = 0;
    size_t written_ = 0;
};

struct Match {
    size_t newStart = 0;
    size_t oldStart = 0;
    size_t length = 0;
};

// Whether copying the match makes a smaller delta than adding its bytes as
// literals. Accepting it costs a copy half (8 bytes); the literal before it
// keeps its own pair, and the bytes after it (taken to be literals unless the
// match reaches the end) need a new add half with its addPosition.
bool copyPays(const Match& m, size_t literalStart, bool copyPending, size_t newSize) {
    int64_t before = m.newStart > literalStart ? 8 : copyPending ? 4 : -4;
    int64_t after = m.newStart + m.length == newSize ? 4 : 8;
    return int64_t(m.length) > before + after;
}

class Matcher {
public:
    Matcher(ByteRange old, ByteRange newFile, const BlockIndex& index) : old_(old), new_(newFile), index_(index) {}

    // The longest match at `pos` reaching back no further than `floor`; length 0
    // when none. Two guesses come before the index: the old offset that keeps
    // the last copy's displacement (bytes replaced in place) and the old offset
    // right after the last copy (bytes inserted).
    Match at(size_t pos, size_t floor, int64_t displaced, int64_t resumed) const {
        Match best;
        if (displaced >= 0 && uint64_t(displaced) < old_.size) {
            consider(best, pos, size_t(displaced), floor);
            if (best.length >= kTakeDisplacementAt) return best;
        }
        if (resumed >= 0 && resumed != displaced && uint64_t(resumed) < old_.size)
            consider(best, pos, size_t(resumed), floor);
        if (!index_.empty() && new_.size - pos >= kWindow)
            index_.forEachMatch(new_.bytes + pos, [&](size_t oldOffset) { consider(best, pos, oldOffset, floor); });
        return best;
    }

private:
    void consider(Match& best, size_t pos, size_t oldPos, size_t floor) const {
        size_t forward =
            matchForward(new_.bytes + pos, old_.bytes + oldPos, std::min(new_.size - pos, old_.size - oldPos));
        if (forward == 0) return;
        size_t back = 0;
        size_t backLimit = std::min(pos - floor, oldPos);
        while (back < backLimit && new_.bytes[pos - back - 1] == old_.bytes[oldPos - back - 1]) ++back;
        if (forward + back > best.length) {
            best.newStart = pos - back;
            best.oldStart = oldPos - back;
            best.length = forward + back;
        }
    }

    ByteRange old_;
    ByteRange new_;
    const BlockIndex& index_;
};

}  // namespace

EncodeResult encodeDelta(ByteRange oldFile, bool oldExists, ByteRange newFile, ByteOutput& out, EncodeStats* stats) {
    if (oldFile.size > size_t(kDeltaMaxFileSize) || newFile.size > size_t(kDeltaMaxFileSize))
        return EncodeResult::tooLarge;

    PairWriter writer(out, newFile);
    writer.header(oldExists ? DeltaKindBuildFromOld : DeltaKindBuild, int32_t(newFile.size),
                  oldExists ? int32_t(oldFile.size) : 0);

    // Without an old file every byte is literal: kind 0 says no old file is read.
    ByteRange old = oldExists ? oldFile : ByteRange{nullptr, 0};
    BlockIndex index(old);
    Matcher matcher(old, newFile, index);

    size_t literalStart = 0;
    size_t pos = 0;
    size_t copyBytes = 0;
    // Old offset minus new offset of the last copy, and the old offset after it.
    int64_t displacement = 0;
    int64_t resumeOld = -1;
    const size_t n = newFile.size;
    while (pos < n) {
        if (!index.empty() && n - pos >= kWindow + kPrefetchAhead)
            index.prefetchFor(newFile.bytes + pos + kPrefetchAhead);
        Match m = matcher.at(pos, literalStart, int64_t(pos) + displacement, resumeOld);
        if (m.length == 0 || !copyPays(m, literalStart, copyBytes > 0, n)) {
            ++pos;
            continue;
        }
        writer.literal(literalStart, m.newStart - literalStart);
        writer.copy(m.oldStart, m.length);
        copyBytes += m.length;
        pos = m.newStart + m.length;
        literalStart = pos;
        displacement = int64_t(m.oldStart) - int64_t(m.newStart);
        resumeOld = int64_t(m.oldStart + m.length);
    }
    writer.literal(literalStart, n - literalStart);

    bool written = writer.finish(byteSum(newFile.bytes, newFile.size));
    if (stats) {
        stats->pairs = writer.pairs();
        stats->copyBytes = copyBytes;
        stats->literalBytes = n - copyBytes;
        stats->deltaBytes = writer.written();
    }
    return written ? EncodeResult::ok : EncodeResult::writeFailed;
}

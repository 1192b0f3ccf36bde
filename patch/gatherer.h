#pragma once
// The gathering of a new file's runs into whole blocks, shared by the mapped
// and the streamed apply so that both hand the sink the same blocks.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "patch/byte_sum.h"
#include "patch/delta_apply.h"

namespace delta_gather {

constexpr size_t kChunk = 16;
constexpr size_t kShortRun = 128;  // runs up to this long are copied in one fixed-size move

// Copies exactly N bytes, which the compiler turns into a few vector moves: for
// runs of a few dozen bytes, a call and branches on the length would cost more
// than moving the bytes.
template <size_t N>
inline void copyFixed(uint8_t* to, const uint8_t* from) {
    std::memcpy(to, from, N);
}

// Collects the runs of the new file in the gather buffer and hands the sink
// whole buffers. A long run first tops the buffer up; then, while at least a
// buffer's length of it is left, it goes to the sink straight from its source
// one buffer's length at a time, and only its tail is gathered. So every block
// but the last is a full buffer, and the file is written at multiples of the
// buffer's size. The byte sum is taken over whole blocks, which gives the same
// total as any other grouping.
class Gatherer {
public:
    Gatherer(DeltaSink& sink, GatherBuffer buffer) : sink_(sink), buffer_(buffer) {}

    // Appends the run [bytes, bytes + size) of a source that ends at
    // `sourceEnd`. False when the sink refused a block.
    bool append(const uint8_t* bytes, size_t size, const uint8_t* sourceEnd) {
        handed_ += int64_t(size);
        // A short run is moved as 16, 64 or 128 bytes, whichever holds it. The
        // bytes after the run are read only when its source has them, and land
        // in buffer space that the next run overwrites or that is never written out.
        if (size <= kShortRun && buffer_.size - used_ >= kShortRun && size_t(sourceEnd - bytes) >= kShortRun) {
            uint8_t* to = buffer_.bytes + used_;
            if (size <= kChunk)
                copyFixed<kChunk>(to, bytes);
            else if (size <= 4 * kChunk)
                copyFixed<4 * kChunk>(to, bytes);
            else
                copyFixed<kShortRun>(to, bytes);
            used_ += size;
            return true;
        }
        return appendOther(bytes, size);
    }

    // Hands over what is gathered; false when the sink refused it.
    bool flush() {
        if (used_ == 0) return true;
        size_t size = used_;
        used_ = 0;
        return writeBlock(buffer_.bytes, size);
    }

    int64_t handed() const { return handed_; }    // bytes appended, gathered or not
    int64_t written() const { return written_; }  // bytes the sink accepted
    int32_t sum() const { return byteSumToSigned(sum_); }

private:
    // Kept out of line so that the short-run path above stays small enough to inline.
    [[gnu::noinline]] bool appendOther(const uint8_t* bytes, size_t size) {
        if (size <= buffer_.size - used_) {
            std::memcpy(buffer_.bytes + used_, bytes, size);
            used_ += size;
            return true;
        }
        while (size > 0) {
            if (used_ == 0 && size >= buffer_.size) {
                if (!writeBlock(bytes, buffer_.size)) return false;
                bytes += buffer_.size;
                size -= buffer_.size;
                continue;
            }
            size_t part = size < buffer_.size - used_ ? size : buffer_.size - used_;
            std::memcpy(buffer_.bytes + used_, bytes, part);
            used_ += part;
            bytes += part;
            size -= part;
            if (used_ == buffer_.size && !flush()) return false;
        }
        return true;
    }

    // The block is summed before it is written, so a piece of a mapped file
    // is in memory when the operating system copies it: a write from pages it
    // must fault in itself can cost it far more (Linux retries such a copy
    // after clearing what it had prepared). Its sum counts only once the sink
    // took it.
    bool writeBlock(const uint8_t* bytes, size_t size) {
        uint32_t blockSum = addByteSum(0, bytes, size);
        if (!sink_.write(bytes, size)) return false;
        sum_ += blockSum;
        written_ += int64_t(size);
        return true;
    }

    DeltaSink& sink_;
    GatherBuffer buffer_;
    size_t used_ = 0;
    int64_t handed_ = 0;  // one pair past newSize can exceed 32 bits' signed range
    int64_t written_ = 0;
    uint32_t sum_ = 0;
};

}  // namespace delta_gather

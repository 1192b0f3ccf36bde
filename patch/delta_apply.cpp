#include "patch/delta_apply.h"

#include <climits>
#include <cstring>

#include "patch/byte_sum.h"

DeltaHeader readDeltaHeader(ByteRange delta) {
    DeltaHeader header{};
    if (delta.size == 0) return header;
    header.hasKind = true;
    header.kind = delta.bytes[0];
    size_t pos = 1;
    header.newSize = readDeltaField(delta, pos);
    header.oldSize = readDeltaField(delta, pos);
    header.pairsOffset = pos;
    return header;
}

namespace {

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

// Reads the pairs a few ahead of the apply and asks the processor to load the
// start of each copy range, so that a copy from elsewhere in the old file does
// not stall the apply on memory. Only a hint: it never reads the old file, and
// a damaged delta merely stops it.
class CopyPrefetcher {
public:
    CopyPrefetcher(ByteRange old, ByteRange delta, size_t pos) : old_(old), delta_(delta), pos_(pos) {
        for (int i = 0; i < kDistance; ++i) step();
    }

    void step() {
        int32_t copyCount = readDeltaField(delta_, pos_);
        if (copyCount > 0) {
            int32_t copyOffset = readDeltaField(delta_, pos_);
            if (copyOffset >= 0 && size_t(copyOffset) < old_.size) __builtin_prefetch(old_.bytes + copyOffset);
        }
        int32_t addCount = readDeltaField(delta_, pos_);
        if (addCount > 0) {
            readDeltaField(delta_, pos_);
            pos_ = size_t(addCount) <= delta_.size - pos_ ? pos_ + size_t(addCount) : delta_.size;
        }
    }

private:
    static constexpr int kDistance = 32;
    ByteRange old_;
    ByteRange delta_;
    size_t pos_;
};

int32_t saturate32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

}  // namespace

DeltaOutcome applyDeltaPairs(const DeltaHeader& header, ByteRange old, ByteRange delta, DeltaSink& sink,
                             GatherBuffer buffer) {
    DeltaOutcome out{};
    out.header = header;
    Gatherer output(sink, buffer);
    size_t pos = header.pairsOffset;

    // What was produced before a wrong pair still reaches the sink, as it
    // would have without gathering; a refusal then counts as the failure.
    auto finishWith = [&](DeltaResult result) {
        if (result != DeltaResult::writeFailed && !output.flush()) result = DeltaResult::writeFailed;
        out.result = result;
        out.produced = saturate32(output.written());
        out.sum = output.sum();
        return out;
    };

    CopyPrefetcher prefetcher(old, delta, pos);
    while (output.handed() < header.newSize) {
        prefetcher.step();
        if (pos > delta.size || delta.size - pos < kDeltaFieldSize) return finishWith(DeltaResult::outOfPairs);

        int32_t copyCount = readDeltaField(delta, pos);
        if (copyCount > 0) {
            int32_t copyOffset = readDeltaField(delta, pos);
            if (copyOffset < 0 || size_t(copyOffset) > old.size || size_t(copyCount) > old.size - size_t(copyOffset)) {
                out.rangeOffset = copyOffset;
                out.rangeCount = copyCount;
                return finishWith(DeltaResult::copyOutsideOld);
            }
            if (!output.append(old.bytes + copyOffset, size_t(copyCount), old.bytes + old.size))
                return finishWith(DeltaResult::writeFailed);
        }

        int32_t addCount = readDeltaField(delta, pos);
        if (addCount > 0) {
            readDeltaField(delta, pos);  // addPosition: stored for writers, skipped here
            if (size_t(addCount) > delta.size - pos) {
                out.rangeOffset = int32_t(pos);
                out.rangeCount = addCount;
                return finishWith(DeltaResult::literalOutsideDelta);
            }
            if (!output.append(delta.bytes + pos, size_t(addCount), delta.bytes + delta.size))
                return finishWith(DeltaResult::writeFailed);
            pos += size_t(addCount);
        }
    }

    if (!output.flush() || !sink.finish()) return finishWith(DeltaResult::writeFailed);

    out.checksum = readDeltaField(delta, pos);
    if (output.sum() != out.checksum) return finishWith(DeltaResult::badChecksum);
    if (output.written() != header.newSize) return finishWith(DeltaResult::badSize);
    return finishWith(DeltaResult::built);
}

DeltaOutcome applyDeltaPairs(const DeltaHeader& header, ByteRange old, ByteRange delta, DeltaSink& sink) {
    uint8_t buffer[kDeltaPieceSize];
    return applyDeltaPairs(header, old, delta, sink, GatherBuffer{buffer, sizeof buffer});
}

DeltaResult deltaKindResult(const DeltaHeader& header) {
    if (!header.hasKind) return DeltaResult::emptyDelta;
    switch (header.kind) {
        case DeltaKindBuild:
        case DeltaKindBuildFromOld:
            return DeltaResult::built;
        case DeltaKindRemove:
            return DeltaResult::removeNew;
        default:
            return DeltaResult::unknownKind;
    }
}

DeltaOutcome applyDelta(ByteRange old, ByteRange delta, DeltaSink& sink, GatherBuffer buffer) {
    DeltaOutcome out{};
    out.header = readDeltaHeader(delta);
    out.result = deltaKindResult(out.header);
    if (out.result != DeltaResult::built) return out;
    if (int64_t(out.header.oldSize) != int64_t(old.size)) {
        out.result = DeltaResult::oldSizeMismatch;
        return out;
    }
    return applyDeltaPairs(out.header, old, delta, sink, buffer);
}

DeltaOutcome applyDelta(ByteRange old, ByteRange delta, DeltaSink& sink) {
    uint8_t buffer[kDeltaPieceSize];
    return applyDelta(old, delta, sink, GatherBuffer{buffer, sizeof buffer});
}

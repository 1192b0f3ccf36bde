/*
 * Applies a delta the way applyDelta does, but reads both inputs by position through InputWindow
 * buffers instead of needing them mapped. MemoryInput lets a range already mapped take part
 * through the same interface. The header comes from the delta's first kDeltaHeaderSize bytes. The
 * pairs are then read one field at a time by the field lambda, and appendRange splits copy and
 * literal runs into window-sized pieces for the Gatherer. A failed read only sets readError. That
 * flag is tested before any value read since the failure is used, and the apply then ends with
 * readFailed.
 */
#include "patch/delta_apply_streamed.h"

#include <climits>
#include <cstring>

#include "patch/byte_sum.h"
#include "patch/gatherer.h"

bool MemoryInput::readAt(uint64_t offset, uint8_t* bytes, size_t count) {
    // offset is tested first so that range_.size - offset cannot wrap. A zero count at offset ==
    // size succeeds without copying.
    if (offset > range_.size || count > range_.size - offset) return false;
    if (count) std::memcpy(bytes, range_.bytes + offset, count);
    return true;
}

namespace {

// A window of one input: a range is served from memory when the window holds
// it, otherwise the window is read again from the range's start.
class InputWindow {
public:
    InputWindow(PositionedInput& input, uint8_t* bytes, size_t capacity)
        : input_(input), size_(input.size()), bytes_(bytes), capacity_(capacity) {}

    uint64_t size() const { return size_; }
    size_t capacity() const { return capacity_; }

    // [offset, offset + count) with count <= capacity and the range inside the
    // input; null when the read failed.
    const uint8_t* at(uint64_t offset, size_t count) {
        // This is a hit when the range lies inside what was last read. For example, with start_
        // 1000 and held_ 4096, a request for 4 bytes at 5000 is served from bytes_ + 4000.
        if (held_ && offset >= start_ && offset - start_ <= held_ && count <= held_ - (offset - start_))
            return bytes_ + (offset - start_);
        // Callers keep offset within the input, so left cannot wrap. Near the end the read is
        // shorter: a 1,500,000-byte input read at 1,000,000 with a 1 MiB window fetches 500,000
        // bytes.
        uint64_t left = size_ - offset;
        size_t want = left < capacity_ ? size_t(left) : capacity_;
        // held_ is cleared before the read, so a failed read, which may have overwritten part of
        // bytes_, is never served as a hit later.
        held_ = 0;
        if (!input_.readAt(offset, bytes_, want)) return nullptr;
        start_ = offset;
        held_ = want;
        return bytes_;
    }

private:
    PositionedInput& input_;
    uint64_t size_;
    uint8_t* bytes_;
    size_t capacity_;
    uint64_t start_ = 0;
    size_t held_ = 0;
};

enum class Step { ok, readFailed, writeFailed };

// Appends [offset, offset + count) of the window's input, in window-sized pieces.
Step appendRange(InputWindow& from, uint64_t offset, uint64_t count, delta_gather::Gatherer& output) {
    while (count > 0) {
        // Each piece is at most one window. A miss refills the window from the piece's own start,
        // so the piece always fits in one read.
        size_t piece = count < from.capacity() ? size_t(count) : from.capacity();
        const uint8_t* bytes = from.at(offset, piece);
        if (!bytes) return Step::readFailed;
        if (!output.append(bytes, piece, bytes + piece)) return Step::writeFailed;
        offset += piece;
        count -= piece;
    }
    return Step::ok;
}

int32_t saturate32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

}  // namespace

DeltaOutcome applyDeltaStreamed(PositionedInput& old, PositionedInput& delta, DeltaSink& sink,
                                const StreamBuffers& buffers) {
    DeltaOutcome out{};
    InputWindow deltaBytes(delta, buffers.deltaWindow, buffers.deltaWindowSize);
    InputWindow oldBytes(old, buffers.oldWindow, buffers.oldWindowSize);
    const uint64_t deltaSize = deltaBytes.size();

    // The header as applyDelta reads it, from the delta's first bytes.
    size_t headLength = deltaSize < kDeltaHeaderSize ? size_t(deltaSize) : kDeltaHeaderSize;
    const uint8_t* head = headLength ? deltaBytes.at(0, headLength) : nullptr;
    if (headLength && !head) {
        out.result = DeltaResult::readFailed;
        return out;
    }
    out.header = readDeltaHeader(ByteRange{head, headLength});
    out.result = deltaKindResult(out.header);
    if (out.result != DeltaResult::built) return out;
    const uint64_t oldSize = oldBytes.size();
    // A negative oldSize is rejected before the cast, which would otherwise turn it into a huge
    // unsigned value.
    if (out.header.oldSize < 0 || uint64_t(out.header.oldSize) != oldSize) {
        out.result = DeltaResult::oldSizeMismatch;
        return out;
    }

    delta_gather::Gatherer output(sink, buffers.gather);
    // pos is 64-bit because a delta read by position may exceed what size_t addresses in a 32-bit
    // process.
    uint64_t pos = out.header.pairsOffset;
    bool readError = false;
    // A field read as readDeltaField reads it: 0, and nothing consumed, when it does not fit.
    auto field = [&]() -> int32_t {
        // When fewer than four bytes remain, this returns 0 and pos is left unchanged. The
        // checksum read at the end relies on that to give 0 when it is missing.
        if (pos > deltaSize || deltaSize - pos < kDeltaFieldSize) return 0;
        const uint8_t* p = deltaBytes.at(pos, kDeltaFieldSize);
        if (!p) {
            readError = true;
            return 0;
        }
        pos += kDeltaFieldSize;
        // The four bytes are assembled little-endian, least significant first.
        return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
    };
    auto finishWith = [&](DeltaResult result) {
        if (result != DeltaResult::writeFailed && !output.flush()) result = DeltaResult::writeFailed;
        out.result = result;
        out.produced = saturate32(output.written());
        out.sum = output.sum();
        return out;
    };
    auto fromStep = [](Step step) {
        return step == Step::readFailed ? DeltaResult::readFailed : DeltaResult::writeFailed;
    };

    while (output.handed() < out.header.newSize) {
        if (pos > deltaSize || deltaSize - pos < kDeltaFieldSize) return finishWith(DeltaResult::outOfPairs);

        int32_t copyCount = field();
        if (copyCount > 0) {
            int32_t copyOffset = field();
            // This covers a failed read of either copyCount or copyOffset. A failed copyCount
            // reads as 0, so no copy is made, and the next field is read again at the same pos.
            if (readError) return finishWith(DeltaResult::readFailed);
            if (copyOffset < 0 || uint64_t(copyOffset) > oldSize ||
                uint64_t(copyCount) > oldSize - uint64_t(copyOffset)) {
                out.rangeOffset = copyOffset;
                out.rangeCount = copyCount;
                return finishWith(DeltaResult::copyOutsideOld);
            }
            Step step = appendRange(oldBytes, uint64_t(copyOffset), uint64_t(copyCount), output);
            if (step != Step::ok) return finishWith(fromStep(step));
        }

        int32_t addCount = field();
        if (addCount > 0) {
            field();  // addPosition: stored for writers, skipped here
            if (readError) return finishWith(DeltaResult::readFailed);
            // pos never exceeds deltaSize here, because field() advances only when a whole field
            // fits.
            if (uint64_t(addCount) > deltaSize - pos) {
                out.rangeOffset = int32_t(pos);
                out.rangeCount = addCount;
                return finishWith(DeltaResult::literalOutsideDelta);
            }
            // The literal is read through the delta's own window, which then starts at the
            // literal. Fields after a literal shorter than the window are usually served from that
            // same read.
            Step step = appendRange(deltaBytes, pos, uint64_t(addCount), output);
            if (step != Step::ok) return finishWith(fromStep(step));
            pos += uint64_t(addCount);
        }
        // This catches a failed addCount read that came back as 0, so no addPosition or literal
        // followed it.
        if (readError) return finishWith(DeltaResult::readFailed);
    }

    if (!output.flush() || !sink.finish()) return finishWith(DeltaResult::writeFailed);

    // The checksum is read after the sink has finished; a failed read of it still ends as
    // readFailed rather than as a checksum mismatch.
    out.checksum = field();
    if (readError) return finishWith(DeltaResult::readFailed);
    if (output.sum() != out.checksum) return finishWith(DeltaResult::badChecksum);
    if (output.written() != out.header.newSize) return finishWith(DeltaResult::badSize);
    return finishWith(DeltaResult::built);
}

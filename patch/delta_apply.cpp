#include "patch/delta_apply.h"

#include <climits>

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

class PairRunner {
public:
    explicit PairRunner(DeltaSink& sink) : sink_(sink) {}

    // Hands bytes to the sink in pieces, summing each piece right after it is written.
    bool emit(const uint8_t* bytes, size_t size) {
        while (size > 0) {
            size_t piece = size < kDeltaPieceSize ? size : kDeltaPieceSize;
            if (!sink_.write(bytes, piece)) return false;
            sum_ = addByteSum(sum_, bytes, piece);
            produced_ += int64_t(piece);
            bytes += piece;
            size -= piece;
        }
        return true;
    }

    int64_t produced() const { return produced_; }
    int32_t sum() const { return byteSumToSigned(sum_); }

private:
    DeltaSink& sink_;
    uint32_t sum_ = 0;
    int64_t produced_ = 0;  // one pair past newSize can exceed 32 bits' signed range
};

int32_t saturate32(int64_t value) {
    return value > INT32_MAX ? INT32_MAX : int32_t(value);
}

}  // namespace

DeltaOutcome applyDeltaPairs(const DeltaHeader& header, ByteRange old, ByteRange delta, DeltaSink& sink) {
    DeltaOutcome out{};
    out.header = header;
    PairRunner runner(sink);
    size_t pos = header.pairsOffset;

    auto finishWith = [&](DeltaResult result) {
        out.result = result;
        out.produced = saturate32(runner.produced());
        out.sum = runner.sum();
        return out;
    };

    while (runner.produced() < header.newSize) {
        if (pos > delta.size || delta.size - pos < kDeltaFieldSize) return finishWith(DeltaResult::outOfPairs);

        int32_t copyCount = readDeltaField(delta, pos);
        if (copyCount > 0) {
            int32_t copyOffset = readDeltaField(delta, pos);
            if (copyOffset < 0 || size_t(copyOffset) > old.size || size_t(copyCount) > old.size - size_t(copyOffset)) {
                out.rangeOffset = copyOffset;
                out.rangeCount = copyCount;
                return finishWith(DeltaResult::copyOutsideOld);
            }
            if (!runner.emit(old.bytes + copyOffset, size_t(copyCount))) return finishWith(DeltaResult::writeFailed);
        }

        int32_t addCount = readDeltaField(delta, pos);
        if (addCount > 0) {
            readDeltaField(delta, pos);  // addPosition: stored for writers, skipped here
            if (size_t(addCount) > delta.size - pos) {
                out.rangeOffset = int32_t(pos);
                out.rangeCount = addCount;
                return finishWith(DeltaResult::literalOutsideDelta);
            }
            if (!runner.emit(delta.bytes + pos, size_t(addCount))) return finishWith(DeltaResult::writeFailed);
            pos += size_t(addCount);
        }
    }

    if (!sink.finish()) return finishWith(DeltaResult::writeFailed);

    out.checksum = readDeltaField(delta, pos);
    if (runner.sum() != out.checksum) return finishWith(DeltaResult::badChecksum);
    if (runner.produced() != header.newSize) return finishWith(DeltaResult::badSize);
    return finishWith(DeltaResult::built);
}

DeltaOutcome applyDelta(ByteRange old, ByteRange delta, DeltaSink& sink) {
    DeltaOutcome out{};
    out.header = readDeltaHeader(delta);
    if (!out.header.hasKind) {
        out.result = DeltaResult::emptyDelta;
        return out;
    }
    switch (out.header.kind) {
        case DeltaKindBuild:
        case DeltaKindBuildFromOld:
            break;
        case DeltaKindRemove:
            out.result = DeltaResult::removeNew;
            return out;
        default:
            out.result = DeltaResult::unknownKind;
            return out;
    }
    if (int64_t(out.header.oldSize) != int64_t(old.size)) {
        out.result = DeltaResult::oldSizeMismatch;
        return out;
    }
    return applyDeltaPairs(out.header, old, delta, sink);
}

/*
 * Reads a delta's header, decides from its kind byte whether pairs are to be run, and runs them.
 * Each pair copies a range of the old file and then adds a literal run from the delta itself,
 * until newSize bytes have been handed on. A Gatherer batches the output into the caller's buffer
 * before it reaches the sink. The run ends with the stored checksum, which is compared after the
 * sink is finished. applyDelta adds the kind and old-size checks in front of applyDeltaPairs.
 * CopyPrefetcher keeps its own cursor some pairs ahead of the apply.
 */
#include "patch/delta_apply.h"

#include <climits>
#include <cstring>

#include "patch/byte_sum.h"
#include "patch/gatherer.h"

DeltaHeader readDeltaHeader(ByteRange delta) {
    DeltaHeader header{};
    // An empty delta leaves every field zero with hasKind false, which deltaKindResult turns into
    // emptyDelta.
    if (delta.size == 0) return header;
    header.hasKind = true;
    header.kind = delta.bytes[0];
    size_t pos = 1;
    // Fields follow the kind byte in this order: newSize, then oldSize; the first pair starts
    // right after them.
    header.newSize = readDeltaField(delta, pos);
    header.oldSize = readDeltaField(delta, pos);
    header.pairsOffset = pos;
    return header;
}

namespace {

using delta_gather::Gatherer;

// Reads the pairs a few ahead of the apply and asks the processor to load the
// start of each copy range, so that a copy from elsewhere in the old file does
// not stall the apply on memory. Only a hint: it never reads the old file, and
// a damaged delta merely stops it.
class CopyPrefetcher {
public:
    CopyPrefetcher(ByteRange old, ByteRange delta, size_t pos) : old_(old), delta_(delta), pos_(pos) {
        // Starting kDistance pairs ahead means each step() in the apply loop hints the copy of the
        // pair 32 places later than the one being applied.
        for (int i = 0; i < kDistance; ++i) step();
    }

    void step() {
        int32_t copyCount = readDeltaField(delta_, pos_);
        if (copyCount > 0) {
            int32_t copyOffset = readDeltaField(delta_, pos_);
            // Only offsets inside the old range are hinted, so a damaged offset is ignored rather
            // than turned into an address.
            if (copyOffset >= 0 && size_t(copyOffset) < old_.size) __builtin_prefetch(old_.bytes + copyOffset);
        }
        int32_t addCount = readDeltaField(delta_, pos_);
        if (addCount > 0) {
            readDeltaField(delta_, pos_);
            // The cursor is clamped to the delta's end, so a literal that claims more than remains
            // cannot carry pos_ past delta.size.
            pos_ = size_t(addCount) <= delta_.size - pos_ ? pos_ + size_t(addCount) : delta_.size;
        }
    }

private:
    static constexpr int kDistance = 32;
    ByteRange old_;
    ByteRange delta_;
    size_t pos_;
};

// Output counts are never negative, so only the upper bound needs clamping; for example, 3 GiB
// written reports INT32_MAX.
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
        // No flush is tried after the sink has already refused a block. A failed flush turns any
        // other result into writeFailed.
        if (result != DeltaResult::writeFailed && !output.flush()) result = DeltaResult::writeFailed;
        out.result = result;
        out.produced = saturate32(output.written());
        out.sum = output.sum();
        return out;
    };

    CopyPrefetcher prefetcher(old, delta, pos);
    // The loop tests bytes handed to the gatherer, not bytes written. A pair that overshoots
    // newSize still ends the loop, and the size test below catches it.
    while (output.handed() < header.newSize) {
        prefetcher.step();
        // Testing pos > delta.size first keeps the unsigned subtraction from wrapping.
        if (pos > delta.size || delta.size - pos < kDeltaFieldSize) return finishWith(DeltaResult::outOfPairs);

        int32_t copyCount = readDeltaField(delta, pos);
        if (copyCount > 0) {
            int32_t copyOffset = readDeltaField(delta, pos);
            // The offset is checked before the subtraction so that it cannot wrap. With an old
            // size of 100, offset 90 and count 20, only 10 bytes remain, so the result is
            // copyOutsideOld.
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
            // This tests against what remains after the addPosition field, because the literal
            // bytes start there.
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

    // The sink is finished before the checksum is read, so a wrong checksum or size is reported
    // over a completed output.
    if (!output.flush() || !sink.finish()) return finishWith(DeltaResult::writeFailed);

    out.checksum = readDeltaField(delta, pos);
    // The checksum is tested before the size, so a delta wrong in both reports badChecksum.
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
    // Both values are widened to 64 bits, so a negative oldSize never equals the range size.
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

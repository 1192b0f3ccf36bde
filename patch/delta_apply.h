#pragma once
// Applying one delta: portable, over two byte ranges, into an output sink.
// Never reads outside either range.
#include <cstddef>
#include <cstdint>

#include "package/delta_format.h"

// Receives the new file in blocks, never empty and never larger than the
// apply's gather buffer: either runs gathered in that buffer, or a piece of one
// long run handed over straight from the old file or the delta.
class DeltaSink {
public:
    virtual ~DeltaSink() = default;
    // False when the bytes could not be written in full.
    virtual bool write(const uint8_t* bytes, size_t size) = 0;
    // Called once after the last block; false when the output could not be completed.
    virtual bool finish() = 0;
};

// Memory of the caller's where short runs are gathered, so that the sink sees
// few large blocks however many pairs the delta has. `size` is at least 1.
struct GatherBuffer {
    uint8_t* bytes;
    size_t size;
};

// The patcher's gather buffer: one write call per MiB of output.
constexpr size_t kDeltaWriteBufferSize = size_t(1) << 20;

struct DeltaHeader {
    bool hasKind;  // false for an empty delta
    uint8_t kind;
    int32_t newSize;
    int32_t oldSize;
    size_t pairsOffset;  // where the first pair (or the checksum) starts
};

enum class DeltaResult {
    built,                // new file complete, size and byte sum right
    removeNew,            // kind 2: the caller removes the new file
    emptyDelta,           // not even a kind byte
    unknownKind,          // kind other than 0, 1, 2; nothing written
    oldSizeMismatch,      // oldSize differs from the old range's size; nothing written
    outOfPairs,           // another pair was due but fewer than 4 bytes remained
    copyOutsideOld,       // a copy range reaches outside the old range
    literalOutsideDelta,  // a literal run reaches past the end of the delta
    writeFailed,          // the sink refused a block or could not finish
    badChecksum,          // byte sum differs from the stored checksum
    badSize,              // bytes produced differ from newSize
    readFailed,           // an input read by position failed (streamed apply only)
};

struct DeltaOutcome {
    DeltaResult result;
    DeltaHeader header;
    int32_t produced;  // bytes the sink accepted; saturates at INT32_MAX
    int32_t sum;       // byte sum of those bytes
    int32_t checksum;  // stored checksum (0 when missing); valid from badChecksum on
    // The offending range for copyOutsideOld (copyOffset, copyCount) and
    // literalOutsideDelta (addCount, and its start offset in the delta).
    int32_t rangeOffset;
    int32_t rangeCount;
};

DeltaHeader readDeltaHeader(ByteRange delta);

// What the header alone decides, before any pair is read: emptyDelta,
// removeNew or unknownKind; built when the pairs are to be run.
DeltaResult deltaKindResult(const DeltaHeader& header);

// Runs the pairs after the header, hands every byte produced to the sink
// (also when a later pair turns out wrong), finishes the sink, then tests the
// byte sum and then the size. `old` is the old file as mapped (empty when
// unreadable). Without a buffer of the caller's, runs are gathered in
// kDeltaPieceSize bytes of the stack.
DeltaOutcome applyDeltaPairs(const DeltaHeader& header, ByteRange old, ByteRange delta, DeltaSink& sink,
                             GatherBuffer buffer);
DeltaOutcome applyDeltaPairs(const DeltaHeader& header, ByteRange old, ByteRange delta, DeltaSink& sink);

// The whole delta: kind, old size, pairs, checksum, size. Nothing reaches the
// sink unless the kind and old size are right.
DeltaOutcome applyDelta(ByteRange old, ByteRange delta, DeltaSink& sink, GatherBuffer buffer);
DeltaOutcome applyDelta(ByteRange old, ByteRange delta, DeltaSink& sink);

#pragma once
// Applying one delta: portable, over two byte ranges, into an output sink.
// Never reads outside either range.
#include <cstddef>
#include <cstdint>

#include "patch/delta_format.h"

// Receives the new file. Pieces are at most kDeltaPieceSize bytes.
class DeltaSink {
public:
    virtual ~DeltaSink() = default;
    // False when the bytes could not be written in full.
    virtual bool write(const uint8_t* bytes, size_t size) = 0;
    // Called once after the last piece; false when the output could not be completed.
    virtual bool finish() = 0;
};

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
    writeFailed,          // the sink refused a piece or could not finish
    badChecksum,          // byte sum differs from the stored checksum
    badSize,              // bytes produced differ from newSize
};

struct DeltaOutcome {
    DeltaResult result;
    DeltaHeader header;
    int32_t produced;  // bytes handed to the sink; saturates at INT32_MAX
    int32_t sum;       // byte sum of those bytes
    int32_t checksum;  // stored checksum (0 when missing); valid from badChecksum on
    // The offending range for copyOutsideOld (copyOffset, copyCount) and
    // literalOutsideDelta (addCount, and its start offset in the delta).
    int32_t rangeOffset;
    int32_t rangeCount;
};

DeltaHeader readDeltaHeader(ByteRange delta);

// Runs the pairs after the header, finishes the sink, then tests the byte sum
// and then the size. `old` is the old file as mapped (empty when unreadable).
DeltaOutcome applyDeltaPairs(const DeltaHeader& header, ByteRange old, ByteRange delta, DeltaSink& sink);

// The whole delta: kind, old size, pairs, checksum, size. Nothing reaches the
// sink unless the kind and old size are right.
DeltaOutcome applyDelta(ByteRange old, ByteRange delta, DeltaSink& sink);

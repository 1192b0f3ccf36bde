#pragma once
// Applying one delta whose old file or delta is read by position rather than
// mapped whole: files too large for the address space left to a 32-bit
// process. Portable; gives the same outcome, and hands the sink the same
// blocks, as applyDelta over the same bytes.
#include <cstddef>
#include <cstdint>

#include "patch/delta_apply.h"

// A file read by position.
class PositionedInput {
public:
    virtual ~PositionedInput() = default;
    virtual uint64_t size() const = 0;
    // Reads exactly `count` bytes at `offset` (inside the file); false on a read error.
    virtual bool readAt(uint64_t offset, uint8_t* bytes, size_t count) = 0;
};

// Bytes already in memory, read by position.
class MemoryInput : public PositionedInput {
public:
    explicit MemoryInput(ByteRange range) : range_(range) {}
    uint64_t size() const override { return range_.size; }
    bool readAt(uint64_t offset, uint8_t* bytes, size_t count) override;

private:
    ByteRange range_;
};

// Memory of the caller's for the streamed apply: the gather buffer of the
// new file, and two read windows, one sliding along the delta and one over
// the old file. Each at least 16 bytes.
struct StreamBuffers {
    GatherBuffer gather;
    uint8_t* deltaWindow;
    size_t deltaWindowSize;
    uint8_t* oldWindow;
    size_t oldWindowSize;
};

// The whole delta over `old` (empty when unreadable) as applyDelta does it.
// A failed read of either input ends it with DeltaResult::readFailed, after
// what was produced so far reached the sink.
DeltaOutcome applyDeltaStreamed(PositionedInput& old, PositionedInput& delta, DeltaSink& sink,
                                const StreamBuffers& buffers);

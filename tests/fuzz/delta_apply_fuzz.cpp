// Applies arbitrary deltas to arbitrary old files. Input: two bytes of old
// length (little-endian, cut to what is there), one control byte, the old
// bytes, then the delta. Aborts when an outcome disagrees with the bytes seen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <vector>

#include "patch/delta_apply.h"
#include "patch/delta_apply_streamed.h"

namespace {

class CheckingSink : public DeltaSink {
public:
    explicit CheckingSink(int failWriteAt, bool failFinish) : failWriteAt_(failWriteAt), failFinish_(failFinish) {}

    bool write(const uint8_t* bytes, size_t size) override {
        if (size == 0 || size > kDeltaPieceSize || finished_) std::abort();
        if (pieces_++ == failWriteAt_) return false;
        for (size_t i = 0; i < size; ++i) sum += uint32_t(int32_t(int8_t(bytes[i])));
        total += size;
        return true;
    }
    bool finish() override {
        if (finished_) std::abort();
        finished_ = true;
        return !failFinish_;
    }

    uint32_t sum = 0;
    uint64_t total = 0;

private:
    int failWriteAt_;
    bool failFinish_;
    int pieces_ = 0;
    bool finished_ = false;
};

// Every block the sink was handed, refusing the one numbered `failWriteAt`.
class RecordingSink : public DeltaSink {
public:
    RecordingSink(int failWriteAt, bool failFinish) : failWriteAt_(failWriteAt), failFinish_(failFinish) {}
    bool write(const uint8_t* bytes, size_t size) override {
        if (int(blocks.size()) == failWriteAt_) return false;
        blocks.emplace_back(bytes, bytes + size);
        return true;
    }
    bool finish() override { return !failFinish_; }
    std::vector<std::vector<uint8_t>> blocks;

private:
    int failWriteAt_;
    bool failFinish_;
};

bool sameOutcome(const DeltaOutcome& a, const DeltaOutcome& b) {
    return a.result == b.result && a.produced == b.produced && a.sum == b.sum && a.checksum == b.checksum &&
           a.rangeOffset == b.rangeOffset && a.rangeCount == b.rangeCount && a.header.hasKind == b.header.hasKind &&
           a.header.kind == b.header.kind && a.header.newSize == b.header.newSize &&
           a.header.oldSize == b.header.oldSize && a.header.pairsOffset == b.header.pairsOffset;
}

// The streamed apply, through windows far smaller than the runs, must agree
// with the mapped one block for block.
void compareStreamed(ByteRange old, ByteRange delta, uint8_t control, int failWriteAt, bool failFinish) {
    size_t gatherSize = 1 + (control & 0x3F) * 7;
    size_t window = 16 + ((control >> 3) & 0x07) * 5;
    std::vector<uint8_t> gather(gatherSize), mappedGather(gatherSize), deltaWindow(window), oldWindow(window + 3);
    RecordingSink mappedSink(failWriteAt, failFinish), streamedSink(failWriteAt, failFinish);
    DeltaOutcome mapped = applyDelta(old, delta, mappedSink, GatherBuffer{mappedGather.data(), gatherSize});
    MemoryInput oldInput(old), deltaInput(delta);
    StreamBuffers buffers{GatherBuffer{gather.data(), gatherSize}, deltaWindow.data(), deltaWindow.size(),
                          oldWindow.data(), oldWindow.size()};
    DeltaOutcome streamed = applyDeltaStreamed(oldInput, deltaInput, streamedSink, buffers);
    if (!sameOutcome(mapped, streamed) || mappedSink.blocks != streamedSink.blocks) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    size_t oldLength = size_t(data[0]) | size_t(data[1]) << 8;
    uint8_t control = data[2];
    data += 3;
    size -= 3;
    if (oldLength > size) oldLength = size;
    ByteRange old{oldLength ? data : nullptr, oldLength};
    ByteRange delta{size > oldLength ? data + oldLength : nullptr, size - oldLength};

    // The top bit of the control byte makes the sink refuse a write or its finish.
    int failWriteAt = (control & 0x80) ? (control & 0x07) : -1;
    bool failFinish = (control & 0xC0) == 0xC0;
    CheckingSink sink(failWriteAt, failFinish);
    DeltaOutcome out = applyDelta(old, delta, sink);

    if (int32_t(sink.sum) != out.sum) std::abort();
    if (sink.total < uint64_t(INT32_MAX) && int64_t(sink.total) != out.produced) std::abort();
    // Every byte comes from the inputs: literals from the delta once each, and
    // copies from the old file, each pair (at least 8 bytes of delta) copying
    // at most all of it. The same old range may be copied any number of times.
    uint64_t pairs = delta.size / 8 + 1;
    if (sink.total > pairs * old.size + delta.size) std::abort();
    if (out.result == DeltaResult::built && (out.produced != out.header.newSize || out.sum != out.checksum))
        std::abort();
    // Outputs past a few MiB are left to the mapped checks alone.
    if (sink.total < (uint64_t(1) << 22)) compareStreamed(old, delta, control, failWriteAt, failFinish);
    return 0;
}

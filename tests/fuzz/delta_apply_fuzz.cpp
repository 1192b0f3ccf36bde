// Applies arbitrary deltas to arbitrary old files. Input: two bytes of old
// length (little-endian, cut to what is there), one control byte, the old
// bytes, then the delta. Aborts when an outcome disagrees with the bytes seen.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "patch/delta_apply.h"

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
    return 0;
}

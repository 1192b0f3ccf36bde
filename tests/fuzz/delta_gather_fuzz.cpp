// Applies arbitrary deltas through gather buffers of every small size and
// compares each outcome with a plain byte-by-byte reading of the same delta.
// Input: one byte of buffer size (1 to 256), one control byte, two bytes of
// old length (little-endian, cut to what is there), the old bytes, the delta.
// Old file, delta and buffer each sit in memory of exactly their own size, so
// the sanitizer sees any access past one of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "patch/byte_sum.h"
#include "patch/delta_apply.h"

namespace {

using Bytes = std::vector<uint8_t>;

// What the delta asks for, read one field at a time with nothing gathered.
struct Reference {
    DeltaResult result;
    Bytes bytes;
};

Reference readPlainly(ByteRange old, ByteRange delta) {
    Reference ref{DeltaResult::built, {}};
    DeltaHeader header = readDeltaHeader(delta);
    if (!header.hasKind) return {DeltaResult::emptyDelta, {}};
    if (header.kind == DeltaKindRemove) return {DeltaResult::removeNew, {}};
    if (header.kind > DeltaKindRemove) return {DeltaResult::unknownKind, {}};
    if (int64_t(header.oldSize) != int64_t(old.size)) return {DeltaResult::oldSizeMismatch, {}};
    size_t pos = header.pairsOffset;
    while (int64_t(ref.bytes.size()) < header.newSize) {
        if (pos > delta.size || delta.size - pos < kDeltaFieldSize) return {DeltaResult::outOfPairs, ref.bytes};
        int32_t copyCount = readDeltaField(delta, pos);
        if (copyCount > 0) {
            int64_t from = readDeltaField(delta, pos);
            if (from < 0 || from + copyCount > int64_t(old.size)) return {DeltaResult::copyOutsideOld, ref.bytes};
            for (int32_t i = 0; i < copyCount; ++i) ref.bytes.push_back(old.bytes[from + i]);
        }
        int32_t addCount = readDeltaField(delta, pos);
        if (addCount > 0) {
            readDeltaField(delta, pos);
            if (int64_t(addCount) > int64_t(delta.size - pos)) return {DeltaResult::literalOutsideDelta, ref.bytes};
            for (int32_t i = 0; i < addCount; ++i) ref.bytes.push_back(delta.bytes[pos++]);
        }
    }
    int32_t checksum = readDeltaField(delta, pos);
    if (byteSum(ref.bytes.data(), ref.bytes.size()) != checksum)
        ref.result = DeltaResult::badChecksum;
    else if (int64_t(ref.bytes.size()) != header.newSize)
        ref.result = DeltaResult::badSize;
    return ref;
}

class KeepingSink : public DeltaSink {
public:
    KeepingSink(size_t limit, int failAt) : limit_(limit), failAt_(failAt) {}
    bool write(const uint8_t* bytes, size_t size) override {
        if (size == 0 || size > limit_ || finished_) std::abort();
        if (blocks_++ == failAt_) return false;
        kept.insert(kept.end(), bytes, bytes + size);
        return true;
    }
    bool finish() override {
        if (finished_) std::abort();
        finished_ = true;
        return true;
    }
    Bytes kept;

private:
    size_t limit_;
    int failAt_;
    int blocks_ = 0;
    bool finished_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    size_t bufferSize = size_t(data[0]) + 1;
    uint8_t control = data[1];
    size_t oldLength = size_t(data[2]) | size_t(data[3]) << 8;
    data += 4;
    size -= 4;
    if (oldLength > size) oldLength = size;
    Bytes oldFile(data, data + oldLength);
    Bytes deltaFile(data + oldLength, data + size);
    ByteRange old{oldFile.empty() ? nullptr : oldFile.data(), oldFile.size()};
    ByteRange delta{deltaFile.empty() ? nullptr : deltaFile.data(), deltaFile.size()};

    Reference ref = readPlainly(old, delta);
    int failAt = (control & 0x80) ? (control & 0x0F) : -1;
    Bytes buffer(bufferSize);
    KeepingSink sink(bufferSize, failAt);
    DeltaOutcome out = applyDelta(old, delta, sink, GatherBuffer{buffer.data(), buffer.size()});

    // What the sink kept always starts the reference bytes, and is what the outcome reports.
    if (sink.kept.size() > ref.bytes.size() || !std::equal(sink.kept.begin(), sink.kept.end(), ref.bytes.begin()))
        std::abort();
    if (out.produced != int32_t(sink.kept.size()) || out.sum != byteSum(sink.kept.data(), sink.kept.size()))
        std::abort();
    if (out.result == DeltaResult::writeFailed) {
        if (failAt < 0) std::abort();
    } else if (out.result != ref.result || sink.kept.size() != ref.bytes.size()) {
        std::abort();
    }
    return 0;
}

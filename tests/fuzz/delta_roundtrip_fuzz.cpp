// Encodes a delta between two arbitrary files and applies it: the result must
// be the new file, byte for byte. Input: two bytes of old length, the old
// file, then the new file; the new file is also built from pieces of the old
// one so that copies are found and not only literal runs.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "patch/delta_apply.h"
#include "tools/orvpack/delta_encoder.h"

namespace {

class VectorOutput : public ByteOutput {
public:
    bool write(const uint8_t* b, size_t n) override {
        bytes.insert(bytes.end(), b, b + n);
        return true;
    }
    std::vector<uint8_t> bytes;
};

class VectorSink : public DeltaSink {
public:
    bool write(const uint8_t* b, size_t n) override {
        bytes.insert(bytes.end(), b, b + n);
        return true;
    }
    bool finish() override { return true; }
    std::vector<uint8_t> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    size_t oldLength = size_t(data[0]) | size_t(data[1]) << 8;
    data += 2;
    size -= 2;
    if (oldLength > size) oldLength = size;
    std::vector<uint8_t> oldFile(data, data + oldLength);

    // Each byte of the rest either stands for itself or, when it is 0xFF and
    // followed by two bytes, copies a stretch of the old file.
    std::vector<uint8_t> newFile;
    for (size_t i = oldLength; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size && !oldFile.empty()) {
            size_t from = data[i + 1] * 131u % oldFile.size();
            size_t count = std::min<size_t>(oldFile.size() - from, size_t(data[i + 2]) * 4 + 1);
            newFile.insert(newFile.end(), oldFile.begin() + from, oldFile.begin() + from + count);
            i += 2;
        } else {
            newFile.push_back(data[i]);
        }
    }

    bool oldExists = !(oldLength & 1) || !oldFile.empty();
    VectorOutput delta;
    if (encodeDelta(ByteRange{oldFile.data(), oldFile.size()}, oldExists, ByteRange{newFile.data(), newFile.size()},
                    delta) != EncodeResult::ok)
        std::abort();
    VectorSink rebuilt;
    ByteRange old = oldExists ? ByteRange{oldFile.data(), oldFile.size()} : ByteRange{nullptr, 0};
    DeltaOutcome out = applyDelta(old, ByteRange{delta.bytes.data(), delta.bytes.size()}, rebuilt);
    if (out.result != DeltaResult::built || rebuilt.bytes != newFile) std::abort();
    // A delta never needs more than the literal form: header, one pair, checksum.
    if (delta.bytes.size() > newFile.size() + 25) std::abort();
    return 0;
}

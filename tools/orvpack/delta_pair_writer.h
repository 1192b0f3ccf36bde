#pragma once
// Buffers the pieces a parse chose and writes them as the pairs of a delta.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/delta_format.h"
#include "tools/orvpack/delta_parser.h"

class ByteOutput {
public:
    virtual ~ByteOutput() = default;
    virtual bool write(const uint8_t* bytes, size_t size) = 0;
};

// A literal run followed by a copy is lengthened to a multiple of this many
// bytes, taken from the start of that copy, so that the fields of every pair
// sit at the same offsets modulo 4: compressors that model 4-byte structure
// (xz) then see pairs of a steady shape, and the padding costs less than it
// saves. The run before the copy that ends the file keeps its length. A copy
// that would be left shorter than what a copy must save to pay is padded from
// only while the delta so far is well below the literal form (by kSlack bytes
// after the padding); otherwise the run takes that whole copy in. So the delta
// never grows past the literal form (the rest of a cheapest parse never costs
// more than a literal run to the end, which is less than kSlack).
constexpr size_t kRunAlignment = 4;
constexpr size_t kShortestPaddedCopy = size_t(kCopyCost + kRunAfterCopyCost);
constexpr size_t kSlack = 64;
constexpr size_t kLiteralFormPair = 3 * kDeltaFieldSize;  // copyCount 0, addCount, addPosition

// Buffers pairs and writes them out. A copy that continues the previous one in
// the old file extends it, and literal runs that touch merge, so the pairs
// written never split what one pair can carry. A pair whose literal run is to
// be padded is held back until the copy after it is known not to end the file.
class PairWriter {
public:
    PairWriter(ByteOutput& out, ByteRange newFile) : out_(out), new_(newFile) { buffer_.reserve(kBufferSize); }

    void header(uint8_t kind, int32_t newSize, int32_t oldSize) {
        buffer_.push_back(kind);
        field(newSize);
        field(oldSize);
    }

    void copy(size_t oldOffset, size_t count) {
        if (open_.literalCount == 0 && open_.hasCopy && open_.copyOffset + open_.copyCount == oldOffset) {
            open_.copyCount += count;
            return;
        }
        if (open_.hasCopy || open_.literalCount > 0) close(true);
        open_ = Pair{true, oldOffset, count, 0, 0};
    }

    void literal(size_t newOffset, size_t count) {
        if (count == 0) return;
        if (open_.literalCount == 0) open_.literalStart = newOffset;
        open_.literalCount += count;
    }

    bool finish(int32_t checksum) {
        if (open_.hasCopy || open_.literalCount > 0) close(false);
        if (held_) write(heldPair_);
        held_ = false;
        field(checksum);
        flush();
        return ok_;
    }

    size_t pairs() const { return pairs_; }
    size_t copyBytes() const { return copyBytes_; }
    size_t written() const { return written_; }

private:
    static constexpr size_t kBufferSize = 1 << 20;

    struct Pair {
        bool hasCopy;
        size_t copyOffset;
        size_t copyCount;
        size_t literalStart;  // new offset of the run, which is its addPosition
        size_t literalCount;
    };

    // The open pair is complete; `followed` says whether more pieces come.
    void close(bool followed) {
        if (held_) {
            // The held run pads from the open pair's copy, unless that copy
            // ends the file.
            if (followed || open_.literalCount > 0) pad();
            if (held_) write(heldPair_);
            held_ = false;
        }
        if (followed && open_.literalCount % kRunAlignment != 0) {
            heldPair_ = open_;
            held_ = true;
        } else {
            write(open_);
        }
        open_ = Pair{false, 0, 0, 0, 0};
    }

    void pad() {
        Pair& run = heldPair_;
        const size_t padding = kRunAlignment - run.literalCount % kRunAlignment;
        // What the delta up to the end of the held run saves against the
        // literal form of the same bytes.
        const size_t literalForm = kDeltaHeaderSize + kLiteralFormPair + produced_ + run.copyCount + run.literalCount;
        const size_t cost = written_ + sizeOf(run);
        const bool roomToPad = literalForm >= cost + padding + kSlack;
        if (open_.copyCount >= padding + kShortestPaddedCopy || (roomToPad && open_.copyCount > padding)) {
            run.literalCount += padding;
            open_.copyOffset += padding;
            open_.copyCount -= padding;
            return;
        }
        // The copy would no longer pay: the run takes it and the open pair's
        // run, and is the open pair now.
        run.literalCount += open_.copyCount + open_.literalCount;
        open_ = run;
        held_ = false;
    }

    static size_t sizeOf(const Pair& p) {
        size_t fields = p.hasCopy ? 3 : 2;
        if (p.literalCount > 0) ++fields;
        return fields * kDeltaFieldSize + p.literalCount;
    }

    void write(const Pair& p) {
        field(p.hasCopy ? int32_t(p.copyCount) : 0);
        if (p.hasCopy) field(int32_t(p.copyOffset));
        field(int32_t(p.literalCount));
        if (p.literalCount > 0) {
            field(int32_t(p.literalStart));  // addPosition: bytes produced before the run
            bytes(new_.bytes + p.literalStart, p.literalCount);
        }
        if (p.hasCopy) copyBytes_ += p.copyCount;
        produced_ += (p.hasCopy ? p.copyCount : 0) + p.literalCount;
        ++pairs_;
    }

    void field(int32_t value) {
        uint8_t b[4];
        storeDeltaField(b, value);
        bytes(b, 4);
    }

    void bytes(const uint8_t* p, size_t n) {
        written_ += n;
        if (buffer_.size() + n > kBufferSize) flush();
        if (n >= kBufferSize)
            send(p, n);
        else
            buffer_.insert(buffer_.end(), p, p + n);
    }

    void flush() {
        if (!buffer_.empty()) send(buffer_.data(), buffer_.size());
        buffer_.clear();
    }

    void send(const uint8_t* p, size_t n) {
        if (ok_ && !out_.write(p, n)) ok_ = false;
    }

    ByteOutput& out_;
    ByteRange new_;
    std::vector<uint8_t> buffer_;
    bool ok_ = true;
    Pair open_{false, 0, 0, 0, 0};
    Pair heldPair_{false, 0, 0, 0, 0};
    bool held_ = false;
    size_t pairs_ = 0;
    size_t copyBytes_ = 0;
    size_t produced_ = 0;  // bytes of the new file the written pairs make
    size_t written_ = 0;   // bytes of the delta so far, buffered or sent
};

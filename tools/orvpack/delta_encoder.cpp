#include "tools/orvpack/delta_encoder.h"

#include <algorithm>
#include <vector>

#include "patch/byte_sum.h"
#include "tools/orvpack/delta_match_finder.h"
#include "tools/orvpack/delta_parser.h"

namespace {

// Positions matched and parsed at once: bounds the encoder's own memory
// (about 30 bytes a position) whatever the size of the files.
constexpr size_t kRun = 1 << 20;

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
    size_t written_ = 0;  // bytes of the delta so far, buffered or sent
};

}  // namespace

EncodeResult encodeDelta(ByteRange oldFile, bool oldExists, ByteRange newFile, ByteOutput& out, EncodeStats* stats) {
    if (oldFile.size > size_t(kDeltaMaxFileSize) || newFile.size > size_t(kDeltaMaxFileSize))
        return EncodeResult::tooLarge;

    PairWriter writer(out, newFile);
    writer.header(oldExists ? DeltaKindBuildFromOld : DeltaKindBuild, int32_t(newFile.size),
                  oldExists ? int32_t(oldFile.size) : 0);

    // Without an old file every byte is literal: kind 0 says no old file is read.
    ByteRange old = oldExists ? oldFile : ByteRange{nullptr, 0};
    OldFileIndex index(old);
    MatchFinder finder(old, newFile, index);
    DeltaParser parser;

    const size_t n = newFile.size;
    std::vector<uint32_t> length(std::min(n, kRun));
    std::vector<uint32_t> offset(std::min(n, kRun));
    std::vector<DeltaPiece> pieces;
    DeltaParser::Ending ending = DeltaParser::Ending::nothing;
    size_t continuing = 0;
    size_t start = 0;  // new offset of entry 0
    size_t kept = 0;   // entries parsed again from the last run
    while (start < n) {
        const size_t limit = std::min(kRun, n - start);
        const size_t count = finder.find(start, kept, limit, length.data(), offset.data());
        pieces.clear();
        parser.parse(start, count, length.data(), offset.data(), ending, continuing, pieces);
        // The last piece of a run cut short may be the beginning of a longer
        // one: it is parsed again with what follows.
        size_t emit = pieces.size();
        kept = 0;
        if (count == limit && start + count < n && pieces.size() >= 2 && pieces.back().count <= count / 2) {
            emit = pieces.size() - 1;
            kept = pieces.back().count;
            const DeltaPiece& before = pieces[emit - 1];
            ending = before.copy ? DeltaParser::Ending::copy : DeltaParser::Ending::literal;
            std::copy(length.begin() + ptrdiff_t(count - kept), length.begin() + ptrdiff_t(count), length.begin());
            std::copy(offset.begin() + ptrdiff_t(count - kept), offset.begin() + ptrdiff_t(count), offset.begin());
        }
        for (size_t i = 0; i < emit; ++i) {
            const DeltaPiece& p = pieces[i];
            if (p.copy) {
                writer.copy(p.start, p.count);
                continuing = size_t(p.start) + p.count;
            } else {
                writer.literal(p.start, p.count);
            }
        }
        start += count - kept;
        // A long match is copied without a look at its bytes, but for its
        // last ones: a longer match may begin there. Whatever ended the run,
        // the copy costs the same, so the run's parse stays the cheapest.
        if (finder.longLength() > 0) {
            size_t skip = finder.longLength() - MatchFinder::kGoodEnough;
            size_t from = finder.longOffset();
            finder.skipLong(skip);
            writer.copy(from, skip);
            continuing = from + skip;
            ending = DeltaParser::Ending::copy;
            start += skip;
        }
    }

    bool written = writer.finish(byteSum(newFile.bytes, newFile.size));
    if (stats) {
        stats->pairs = writer.pairs();
        stats->copyBytes = writer.copyBytes();
        stats->literalBytes = n - writer.copyBytes();
        stats->deltaBytes = writer.written();
    }
    return written ? EncodeResult::ok : EncodeResult::writeFailed;
}

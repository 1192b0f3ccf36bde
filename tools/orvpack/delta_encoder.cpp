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

// Buffers pairs and writes them out. A copy that continues the previous one in
// the old file extends it, and literal runs that touch merge, so the pairs
// written never split what one pair can carry.
class PairWriter {
public:
    PairWriter(ByteOutput& out, ByteRange newFile) : out_(out), new_(newFile) { buffer_.reserve(kBufferSize); }

    void header(uint8_t kind, int32_t newSize, int32_t oldSize) {
        buffer_.push_back(kind);
        field(newSize);
        field(oldSize);
    }

    void copy(size_t oldOffset, size_t count) {
        if (literalCount_ == 0 && hasCopy_ && copyOffset_ + copyCount_ == oldOffset) {
            copyCount_ += count;
            return;
        }
        if (hasCopy_ || literalCount_ > 0) pair();
        hasCopy_ = true;
        copyOffset_ = oldOffset;
        copyCount_ = count;
    }

    void literal(size_t newOffset, size_t count) {
        if (count == 0) return;
        if (literalCount_ == 0) literalStart_ = newOffset;
        literalCount_ += count;
    }

    bool finish(int32_t checksum) {
        if (hasCopy_ || literalCount_ > 0) pair();
        field(checksum);
        flush();
        return ok_;
    }

    size_t pairs() const { return pairs_; }
    size_t written() const { return written_; }

private:
    static constexpr size_t kBufferSize = 1 << 20;

    void pair() {
        field(hasCopy_ ? int32_t(copyCount_) : 0);
        if (hasCopy_) field(int32_t(copyOffset_));
        field(int32_t(literalCount_));
        if (literalCount_ > 0) {
            field(int32_t(literalStart_));  // addPosition: bytes produced before the run
            bytes(new_.bytes + literalStart_, literalCount_);
        }
        hasCopy_ = false;
        literalCount_ = 0;
        ++pairs_;
    }

    void field(int32_t value) {
        uint8_t b[4];
        storeDeltaField(b, value);
        bytes(b, 4);
    }

    void bytes(const uint8_t* p, size_t n) {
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
        written_ += n;
    }

    ByteOutput& out_;
    ByteRange new_;
    std::vector<uint8_t> buffer_;
    bool ok_ = true;
    bool hasCopy_ = false;
    size_t copyOffset_ = 0;
    size_t copyCount_ = 0;
    size_t literalStart_ = 0;
    size_t literalCount_ = 0;
    size_t pairs_ = 0;
    size_t written_ = 0;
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
    size_t copyBytes = 0;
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
                copyBytes += p.count;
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
            copyBytes += skip;
            continuing = from + skip;
            ending = DeltaParser::Ending::copy;
            start += skip;
        }
    }

    bool written = writer.finish(byteSum(newFile.bytes, newFile.size));
    if (stats) {
        stats->pairs = writer.pairs();
        stats->copyBytes = copyBytes;
        stats->literalBytes = n - copyBytes;
        stats->deltaBytes = writer.written();
    }
    return written ? EncodeResult::ok : EncodeResult::writeFailed;
}

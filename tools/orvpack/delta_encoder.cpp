#include "tools/orvpack/delta_encoder.h"

#include <algorithm>
#include <vector>

#include "patch/byte_sum.h"
#include "tools/orvpack/delta_match_finder.h"
#include "tools/orvpack/delta_pair_writer.h"
#include "tools/orvpack/delta_parser.h"

namespace {

// Positions matched and parsed at once: bounds the encoder's own memory
// (about 30 bytes a position) whatever the size of the files.
constexpr size_t kRun = 1 << 20;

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

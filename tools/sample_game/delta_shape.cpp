/*
 * Walks a delta's header (kind byte, new size, old size) and then its copy/add pairs until they
 * produce newSize bytes. It returns a DeltaShape whose form stays malformed at the first
 * inconsistency. Only a delta whose counts, ranges and trailing checksum all agree gets a form,
 * chosen by exact total size and pair pattern.
 */
#include "tools/sample_game/delta_shape.h"

#include <vector>

namespace {

struct Pair {
    int32_t copyCount;
    int32_t copyOffset;
    int32_t addCount;
    int32_t addPosition;
};

// Returns false without moving `pos` when fewer than kDeltaFieldSize bytes remain, so a truncated
// delta ends the walk.
bool readField(ByteRange delta, size_t& pos, int32_t& value) {
    if (delta.size - pos < kDeltaFieldSize) return false;
    value = readDeltaField(delta, pos);
    return true;
}

bool isUnchanged(const DeltaShape& s, const std::vector<Pair>& pairs, size_t size) {
    return size == 25 && s.kind == DeltaKindBuildFromOld && s.newSize == s.oldSize && pairs.size() == 1 &&
           pairs[0].copyCount == s.newSize && pairs[0].copyOffset == 0 && pairs[0].addCount == 0;
}

// Example: newSize 1000 with a 300-byte copy from 0, 3 literal bytes at position 300, then 697
// bytes copied from offset 303. The exact total of 44 bytes rules out any extra pair or field.
bool isInPlace(const DeltaShape& s, const std::vector<Pair>& pairs, size_t size) {
    if (size != 44 || s.kind != DeltaKindBuildFromOld || s.newSize != s.oldSize || pairs.size() != 2) return false;
    const Pair& a = pairs[0];
    const Pair& b = pairs[1];
    return a.copyCount > 0 && a.copyOffset == 0 && a.addCount == 3 && a.addPosition == a.copyCount &&
           b.copyCount == s.newSize - a.copyCount - 3 && b.copyOffset == a.copyCount + 3 && b.addCount == 0;
}

}  // namespace

DeltaShape describeDelta(ByteRange delta) {
    DeltaShape shape;
    if (delta.size < kDeltaHeaderSize) return shape;
    size_t pos = 1;
    shape.kind = delta.bytes[0];
    readField(delta, pos, shape.newSize);
    readField(delta, pos, shape.oldSize);
    if (shape.kind > DeltaKindBuildFromOld || shape.newSize < 0 || shape.oldSize < 0) return shape;

    std::vector<Pair> pairs;
    int64_t produced = 0;
    int64_t lastOffset = -1;
    // A zero copy count has no offset field and a zero add count has no position field, so pairs
    // differ in length. `produced` is 64-bit so that summed 32-bit counts cannot wrap.
    while (produced < shape.newSize) {
        Pair p{0, 0, 0, 0};
        if (!readField(delta, pos, p.copyCount)) return shape;
        if (p.copyCount > 0) {
            if (!readField(delta, pos, p.copyOffset)) return shape;
            if (p.copyOffset < 0 || int64_t(p.copyOffset) + p.copyCount > shape.oldSize) return shape;
            // Only the previous copy is compared. Starting lastOffset at -1 means the first copy
            // can never count as going back.
            if (p.copyOffset < lastOffset) shape.copiesGoBack = true;
            lastOffset = p.copyOffset;
            produced += p.copyCount;
        }
        if (!readField(delta, pos, p.addCount)) return shape;
        if (p.addCount > 0) {
            if (!readField(delta, pos, p.addPosition) || p.addPosition != produced) return shape;
            if (delta.size - pos < size_t(p.addCount)) return shape;
            pos += size_t(p.addCount);
            produced += p.addCount;
            shape.literalBytes += size_t(p.addCount);
        }
        pairs.push_back(p);
    }
    // Exactly one field, the checksum, must be left after the last pair; any more or fewer bytes
    // leave the shape malformed.
    if (produced != shape.newSize || delta.size - pos != kDeltaFieldSize) return shape;

    shape.pairs = pairs.size();
    if (isUnchanged(shape, pairs, delta.size))
        shape.form = DeltaForm::unchanged;
    else if (isInPlace(shape, pairs, delta.size))
        shape.form = DeltaForm::inPlace;
    else
        shape.form = DeltaForm::general;
    return shape;
}

/*
 * Recognises the delta of a file that does not change. It must be a build delta of exactly 25
 * bytes whose one copy takes the whole old file from offset 0 and adds nothing, and it then yields
 * the file's size and byte sum.
 */
#include "patch/unchanged_delta.h"

namespace {
constexpr size_t kUnchangedDeltaSize = kDeltaHeaderSize + 4 * kDeltaFieldSize;  // 25
}

bool readUnchangedFileDelta(ByteRange delta, int32_t& size, int32_t& checksum) {
    if (delta.size != kUnchangedDeltaSize) return false;
    uint8_t kind = delta.bytes[0];
    if (kind != DeltaKindBuild && kind != DeltaKindBuildFromOld) return false;
    size_t pos = 1;
    int32_t newSize = readDeltaField(delta, pos);
    int32_t oldSize = readDeltaField(delta, pos);
    int32_t copyCount = readDeltaField(delta, pos);
    int32_t copyOffset = readDeltaField(delta, pos);
    int32_t addCount = readDeltaField(delta, pos);
    // An empty file or any offset, addition or size mismatch is a real change.
    if (newSize <= 0 || oldSize != newSize || copyCount != newSize || copyOffset != 0 || addCount != 0) return false;
    size = newSize;
    checksum = readDeltaField(delta, pos);
    return true;
}

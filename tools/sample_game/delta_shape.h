#pragma once
// What a delta looks like from the outside: which of the package's three
// forms it takes, how many pairs it has, whether a copy reads the old file
// behind the one before. Used to hold the generated deltas to their forms.
#include <cstddef>
#include <cstdint>

#include "package/delta_format.h"

enum class DeltaForm {
    malformed,  // does not parse as a whole number of pairs and a checksum
    unchanged,  // 25 bytes: one copy of the whole old file
    inPlace,    // 44 bytes: a copy, three literal bytes, a copy of the rest
    general,
};

struct DeltaShape {
    DeltaForm form = DeltaForm::malformed;
    uint8_t kind = 0;
    int32_t newSize = 0;
    int32_t oldSize = 0;
    size_t pairs = 0;
    size_t literalBytes = 0;
    bool copiesGoBack = false;  // some copy offset lies below the one before
};

// Walks the pairs strictly: every field present, counts that add up to
// newSize, copy ranges inside oldSize, the checksum as the last four bytes.
DeltaShape describeDelta(ByteRange delta);

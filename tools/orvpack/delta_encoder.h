#pragma once
// Writes a delta that turns one file into another: copy ranges found anywhere
// in the old file and literal runs, chosen so that the delta has the fewest
// bytes the format allows for the matches found (delta_parser.h). Portable and
// deterministic; memory stays bounded (an index of about 0.4 bytes per old
// byte, and a fixed amount for the parse).
#include <cstddef>
#include <cstdint>

#include "package/delta_format.h"
#include "tools/orvpack/delta_pair_writer.h"

enum class EncodeResult {
    ok,
    tooLarge,  // a file of 2 GiB or more: the format counts in signed 32 bits
    writeFailed,
};

struct EncodeStats {
    size_t pairs;
    size_t copyBytes;
    size_t literalBytes;
    size_t deltaBytes;
};

// `oldExists` false writes kind 0 with oldSize 0; otherwise kind 1. The old
// range may be empty either way.
EncodeResult encodeDelta(ByteRange oldFile, bool oldExists, ByteRange newFile, ByteOutput& out,
                         EncodeStats* stats = nullptr);

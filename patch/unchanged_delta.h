#pragma once
// The 25-byte delta of a file that does not change: one copy of the whole
// old file, nothing added. Applied to a file of the right size whose byte sum
// is right, it rebuilds the very same bytes.
#include <cstdint>

#include "package/delta_format.h"

// True when `delta` is exactly that form; `size` and `checksum` then hold the
// file's size and byte sum.
bool readUnchangedFileDelta(ByteRange delta, int32_t& size, int32_t& checksum);

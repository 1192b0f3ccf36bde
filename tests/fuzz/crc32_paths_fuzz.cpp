// Compares the CRC paths on arbitrary bytes. Input: four bytes of running CRC
// (little-endian), one byte whose low four bits shift the data off its
// alignment, two bytes placing a split point (little-endian, taken modulo the
// data length plus one), then the data. Aborts when any path, the dispatch or
// the split CRC differs from the table path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "verify/crc32.h"
#include "verify/crc32_paths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 7) return 0;
    uint32_t running = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24;
    size_t shift = data[4] & 15;
    size_t splitSeed = size_t(data[5]) | size_t(data[6]) << 8;
    data += 7;
    size -= 7;

    std::vector<uint8_t> buffer(16 + size);
    if (size) std::memcpy(buffer.data() + shift, data, size);
    const uint8_t* bytes = buffer.data() + shift;
    size_t split = splitSeed % (size + 1);

    static const bool folding = crc32FoldingAvailable();
    static const bool wideFolding = crc32WideFoldingAvailable();
    const uint32_t expected = crc32UpdateByTable(running, bytes, size);
    if (crc32UpdateSliced(running, bytes, size) != expected) std::abort();
    if (folding && crc32UpdateFolded(running, bytes, size) != expected) std::abort();
    if (wideFolding && crc32UpdateFoldedWide(running, bytes, size) != expected) std::abort();
    if (crc32Update(running, bytes, size) != expected) std::abort();

    // Split in two, each piece on every path.
    if (crc32UpdateSliced(crc32UpdateSliced(running, bytes, split), bytes + split, size - split) != expected)
        std::abort();
    if (folding && crc32UpdateFolded(crc32UpdateFolded(running, bytes, split), bytes + split, size - split) != expected)
        std::abort();
    if (wideFolding &&
        crc32UpdateFoldedWide(crc32UpdateFoldedWide(running, bytes, split), bytes + split, size - split) != expected)
        std::abort();
    if (crc32Update(crc32Update(running, bytes, split), bytes + split, size - split) != expected) std::abort();

    static const Crc32 crc;
    if (crc.compute(bytes, int32_t(size)) != (size ? crc32UpdateByTable(0, bytes, size) : 0)) std::abort();
    return 0;
}

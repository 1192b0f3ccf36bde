/*
 * Picks one CRC-32 update routine per process and dispatches to it. crc32ActivePath probes the
 * processor once and prefers wide folding, then folding, then slicing. crc32Update caches the
 * matching function pointer on its first call. The byte-table routine is the reference rule and
 * the function used for the table path.
 */
#include "verify/crc32.h"

#include "verify/crc32_paths.h"

namespace {

using UpdateFunction = uint32_t (*)(uint32_t, const uint8_t*, size_t);

UpdateFunction updateFunctionFor(Crc32Path path) {
    switch (path) {
        case Crc32Path::foldedWide:
            return crc32UpdateFoldedWide;
        case Crc32Path::folded:
            return crc32UpdateFolded;
        case Crc32Path::sliced:
            return crc32UpdateSliced;
        case Crc32Path::table:
            break;
    }
    return crc32UpdateByTable;
}

}  // namespace

uint32_t Crc32::tableEntry(int index) const {
    // The index is masked to 0..255, so any int picks a valid entry.
    return crc32ByteTable()[index & 0xFF];
}

uint32_t Crc32::compute(const uint8_t* bytes, int32_t length) const {
    // A zero or negative length returns 0, the same as the CRC of no bytes.
    if (length <= 0) return 0;
    return crc32Update(0, bytes, size_t(length));
}

uint32_t crc32UpdateByTable(uint32_t crc, const uint8_t* bytes, size_t size) {
    const uint32_t* table = crc32ByteTable();
    // Inverting on entry and on exit lets a finished CRC be continued: a starting crc of 0 becomes
    // the FFFFFFFF preset.
    uint32_t reg = ~crc;
    // Most significant bit first: the register's top byte, XORed with the next data byte, picks
    // the table entry.
    for (size_t i = 0; i < size; ++i) reg = (reg << 8) ^ table[(reg >> 24) ^ bytes[i]];
    return ~reg;
}

Crc32Path crc32ActivePath() {
    // The table path is never chosen here; it appears only in updateFunctionFor and crc32PathName.
    static const Crc32Path path = crc32WideFoldingAvailable() ? Crc32Path::foldedWide
                                  : crc32FoldingAvailable()   ? Crc32Path::folded
                                                              : Crc32Path::sliced;
    return path;
}

const char* crc32PathName(Crc32Path path) {
    switch (path) {
        case Crc32Path::foldedWide:
            return "carry-less multiply folding, 256-bit";
        case Crc32Path::folded:
            return "carry-less multiply folding, 128-bit";
        case Crc32Path::sliced:
            return "slicing-by-16";
        case Crc32Path::table:
            break;
    }
    return "table, one byte per step";
}

// The processor is asked once; every later call goes straight to the chosen path.
uint32_t crc32Update(uint32_t crc, const uint8_t* bytes, size_t size) {
    static const UpdateFunction update = updateFunctionFor(crc32ActivePath());
    return update(crc, bytes, size);
}

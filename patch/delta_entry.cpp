/*
 * Reads a package entry's delta header to report how many bytes the delta rebuilds.
 */
#include "patch/delta_entry.h"

#include "package/resource_directory.h"
#include "patch/delta_apply.h"

uint64_t deltaEntryBytes(const PackageDirectory& package, const char* name) {
    uint32_t size = 0;
    const uint8_t* bytes = entryData(size, package, name);
    if (!bytes) return 0;
    DeltaHeader header = readDeltaHeader(ByteRange{bytes, size});
    // An empty entry, a removal, or a negative newSize all count as 0 bytes.
    if (!header.hasKind || header.kind == DeltaKindRemove || header.newSize < 0) return 0;
    return uint64_t(header.newSize);
}

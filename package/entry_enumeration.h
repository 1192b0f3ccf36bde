#pragma once
// The walk over a package's entry names that every pass of a run is made of.
#include <cstdint>

struct PackageDirectory;

// Called with each entry name; false stops the walk. `name` points into the
// walker's buffer and is valid only for the call.
using EntryNameVisitor = bool (*)(const char* name, void* data);

// Hands every named entry of the package's type-10 directory, in directory
// order, to `visit`. Numeric-id entries are skipped, and so is a name that
// cannot be read whole. Returns true when every entry was visited, false when
// `visit` returned false.
bool visitNamedEntries(const PackageDirectory& package, EntryNameVisitor visit, void* data);

// visitNamedEntries with a callable taking the name and returning bool.
template <typename Visit>
bool forEachNamedEntry(const PackageDirectory& package, Visit visit) {
    return visitNamedEntries(
        package, [](const char* name, void* data) { return (*static_cast<Visit*>(data))(name); }, &visit);
}

#pragma once
// The patcher stub and the patch executable made from it. The package goes
// into the stub's resource section, which is rebuilt whole with the stub's
// own resources and the package entries; everything before that section is
// kept and the headers that describe it are updated (size of image, resource
// data directory, section sizes, header checksum).
#include <cstdint>
#include <string>
#include <vector>

#include "tools/orvpack/resource_tree.h"

// A stub larger than this is not a patcher stub (and is never read whole).
constexpr uint64_t kMaxStubSize = 64u << 20;
// The patcher maps its own file and counts its size in signed 32 bits.
constexpr uint64_t kMaxPatchSize = 0x7FFFFFFFu;

struct StubLayout {
    uint32_t optionalHeader = 0;  // file offset of the PE32 optional header
    uint32_t resourceHeader = 0;  // file offset of the resource section's header
    uint32_t rawData = 0;         // file offset of the resource section: the rewrite starts here
    uint32_t rawSize = 0;
    uint32_t virtualAddress = 0;
    uint32_t fileAlignment = 0;
    uint32_t sectionAlignment = 0;
    std::vector<ResourceRef> resources;  // the stub's own; data offsets from `rawData`
};

// Checks the stub as the patcher will read its own file and as the rewrite
// needs it: a PE32 image with the 224-byte optional header, exactly one
// section named ".rsrc" (compared as the patcher does), last in the file and
// in memory and overlapping no other, sane alignments, no overlay or
// signature behind it, no data directory inside it, a well-formed resource
// tree and no package entries yet. False with the fault in `error`.
bool readStubImage(const uint8_t* image, size_t size, StubLayout& stub, std::string& error);

// A patcher stub, not any PE: it carries the progress dialog (dialog 123) and
// its animation (resource 125 of the named type "AVI"), which the patcher
// shows during every run. False with the reason otherwise.
bool isPatcherStub(const StubLayout& stub, std::string& error);

struct PatchImagePlan {
    std::vector<uint8_t> headers;      // the stub's bytes before its resource section, headers updated
    ResourceLayout section;            // shapes: the stub's own resources, then the added ones
    size_t stubResources = 0;          // how many of the shapes are the stub's own
    std::vector<uint64_t> dataSize;    // per shape
    std::vector<uint64_t> stubDataAt;  // file offsets in the stub of the stub's own resources
    uint64_t sectionAt = 0;            // file offset of the new resource section
    uint64_t fileSize = 0;
    uint32_t checksumAt = 0;  // file offset of the header checksum, written last
};

// Plans the patch executable: `added` are the package entries (type 10,
// named, unique), `image` the stub read by readStubImage. False when the
// result would be too large for the patcher.
bool planPatchImage(const uint8_t* image, const StubLayout& stub, const std::vector<ResourceShape>& added,
                    PatchImagePlan& plan, std::string& error);

// Where the bytes of the planned image go, in order, and where the added
// entries' bytes come from.
class ImageSink {
public:
    virtual ~ImageSink() = default;
    virtual bool write(const uint8_t* bytes, size_t size) = 0;
};
class EntrySource {
public:
    virtual ~EntrySource() = default;
    // Writes exactly the `index`-th added entry's bytes (its planned size).
    virtual bool copyEntry(size_t index, ImageSink& out, std::string& error) = 0;
};

// Writes the planned image front to back and returns its header checksum,
// which the caller stores at plan.checksumAt (the image is written with 0 there).
bool writePatchImage(const PatchImagePlan& plan, const uint8_t* stub, EntrySource& entries, ImageSink& out,
                     uint32_t& checksum, std::string& error);

// The whole rewrite in memory (tests and fuzzing): `image` becomes the patch
// executable holding `added` (type-10 named entries).
bool addResources(std::vector<uint8_t>& image, const std::vector<ResourceItem>& added, std::string& error);

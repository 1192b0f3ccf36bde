/*
 * Turns a patcher stub into a patch executable in three steps. readStubImage checks the stub and
 * records where its resource section lies and which resources it holds. planPatchImage lays out a
 * new resource section holding those resources plus the package entries, and copies the bytes in
 * front of the section with their size fields updated. writePatchImage then streams the headers,
 * the section head and every resource's data in file order, padding with zeros and summing the PE
 * checksum, which the caller stores at plan.checksumAt last. addResources runs all three in
 * memory.
 */
#include "tools/orvpack/stub_image.h"

#include <cstring>

#include "package/ascii_case.h"
#include "package/image_bytes.h"
#include "package/little_endian.h"
#include "package/pe_image.h"
#include "tools/orvpack/pe_checksum.h"

namespace {

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint32_t kPe32OptionalHeaderSize = 224;
constexpr uint32_t kDataDirectories = 96;  // offset of the data directory in the optional header
constexpr uint32_t kResourceDirectory = 2;
constexpr uint32_t kCertificateDirectory = 4;
// Bounds the fixed array of sections in readStubImage, so a longer table is refused rather than
// overrunning it.
constexpr uint32_t kMaxSections = 96;

// Rounds up to a multiple of a nonzero `a`: alignUp(1000, 512) gives 1024, and an already aligned
// value stays as it is.
uint64_t alignUp(uint64_t v, uint64_t a) {
    return (v + a - 1) / a * a;
}
bool powerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}

// The patcher's own name test: ASCII case ignored, at most 8 bytes, ending
// at the first NUL of either side.
bool isResourceSectionName(const uint8_t* name) {
    // `want` holds its terminating NUL, so the loop always ends by k = 5: there the name byte is
    // either NUL and matches, or differs and fails.
    static const char want[] = ".rsrc";
    for (int k = 0; k < 8; ++k) {
        char have = asciiLower(static_cast<char>(name[k]));
        if (have != want[k]) return false;
        if (have == '\0') return true;
    }
    return false;
}

struct Section : PeSection {
    // Counted in 64 bits from the larger of the two sizes: address 0x1000, virtual size 0x200, raw
    // size 0x400 ends at 0x1400.
    uint64_t virtualEnd() const { return uint64_t(virtualAddress) + (virtualSize > rawSize ? virtualSize : rawSize); }
    uint64_t rawEnd() const { return uint64_t(rawData) + rawSize; }
};

bool fail(std::string& error, const std::string& what) {
    error = what;
    return false;
}

}  // namespace

bool readStubImage(const uint8_t* image, size_t size, StubLayout& stub, std::string& error) {
    // Reset first, so every early failure leaves an empty layout behind.
    stub = StubLayout();
    // Checked before the size is narrowed to 32 bits for ImageBytes.
    if (size > kMaxStubSize) return fail(error, "too large for a patcher stub");
    ImageBytes bytes(image, static_cast<uint32_t>(size));
    PeHeaders headers;
    PeHeadersResult read = readPeHeaders(bytes, headers);
    if (read == PeHeadersResult::NoMzHeader) return fail(error, "not an executable (no MZ header)");
    if (read != PeHeadersResult::Read || !bytes.holds(headers.ntHeaders, kNtHeadersSize))
        return fail(error, "not a PE executable (no PE header where the MZ header points)");
    const uint16_t sections = headers.sectionCount, optionalSize = headers.optionalHeaderSize;
    if (headers.optionalMagic != kPe32Magic)
        return fail(error, "not a PE32 executable (the patcher is a 32-bit program)");
    if (optionalSize != kPe32OptionalHeaderSize)
        return fail(error, "its optional header is " + std::to_string(optionalSize) +
                               " bytes; the patcher reads its section table after a 224-byte PE32 optional header");
    const uint32_t optional = headers.optionalHeader();
    // The section table is taken to start right after the 224-byte optional header, as the patcher
    // reads it, so any other size was refused above.
    const uint32_t table = optional + kPe32OptionalHeaderSize;
    // The upper bound keeps `s` in range and keeps the product well inside 32 bits.
    if (sections == 0 || sections > kMaxSections || !bytes.holds(table, sections * kSectionHeaderSize))
        return fail(error, "its section table is empty, too long or cut off");

    uint32_t sectionAlignment = 0, fileAlignment = 0, sizeOfHeaders = 0, directories = 0;
    // In a PE32 optional header these offsets hold SectionAlignment, FileAlignment, SizeOfHeaders
    // and NumberOfRvaAndSizes.
    bytes.u32(optional + 32, sectionAlignment);
    bytes.u32(optional + 36, fileAlignment);
    bytes.u32(optional + 60, sizeOfHeaders);
    bytes.u32(optional + 92, directories);
    if (!powerOfTwo(fileAlignment) || fileAlignment < 512 || fileAlignment > 65536)
        return fail(error,
                    "FileAlignment " + std::to_string(fileAlignment) + " is not a power of two from 512 to 65536");
    if (!powerOfTwo(sectionAlignment) || sectionAlignment < fileAlignment)
        return fail(error, "SectionAlignment " + std::to_string(sectionAlignment) +
                               " is not a power of two at least as large as FileAlignment");
    if (sizeOfHeaders < table + sections * kSectionHeaderSize)
        return fail(error, "SizeOfHeaders does not cover the section table");
    // At most 16 entries keeps every directory read below inside the optional header: 96 + 16 * 8
    // = 224.
    if (directories < kResourceDirectory + 1 || directories > 16)
        return fail(error, "the optional header has no resource data directory");

    int resource = -1;
    Section s[kMaxSections];
    for (uint32_t i = 0; i < sections; ++i) {
        uint32_t header = table + i * kSectionHeaderSize;
        readPeSection(bytes, header, s[i]);  // the table was checked to lie inside the image
        if (!isResourceSectionName(bytes.at(header))) continue;
        if (resource >= 0) return fail(error, "it has two sections named .rsrc; the patcher would read only the first");
        resource = int(i);
    }
    if (resource < 0) return fail(error, "it has no .rsrc section, where the patcher looks for its package");
    const Section& r = s[resource];
    // Only a last section can be enlarged without moving any other section.
    if (uint32_t(resource) != sections - 1u)
        return fail(error, "its .rsrc section is not the last section, so it cannot grow");
    if (r.rawData == 0 || r.rawData % fileAlignment || r.rawData < sizeOfHeaders)
        return fail(error, "its .rsrc section has no proper place in the file (raw-data pointer " +
                               std::to_string(r.rawData) + ")");
    if (r.virtualAddress % sectionAlignment || r.virtualAddress < sizeOfHeaders)
        return fail(error, "its .rsrc section's address is not aligned to SectionAlignment");
    // Every earlier section must end, in memory and in the file, where .rsrc begins; sections with
    // no raw data are left out of the file test.
    for (uint32_t i = 0; i + 1 < sections; ++i) {
        if (s[i].virtualEnd() > r.virtualAddress)
            return fail(error, "the virtual range of its .rsrc section overlaps or precedes another section");
        if (s[i].rawSize && s[i].rawEnd() > r.rawData)
            return fail(error, "the file range of its .rsrc section overlaps or precedes another section");
    }
    // Example: raw data at 0x6000 and raw size 0x1234 end at 0x7234, aligned to 0x200 that is
    // 0x7400; a file of 0x7600 bytes is refused with 512 trailing bytes.
    if (r.rawEnd() > size) return fail(error, "its .rsrc section is cut off (the file ends inside it)");
    uint64_t end = alignUp(r.rawEnd(), fileAlignment);
    if (size > end)
        return fail(error, std::to_string(size - end) +
                               " bytes follow its last section (an overlay or a signature), which the rewrite "
                               "would lose; build from the plain unsigned stub and sign the patch afterwards");
    for (uint32_t d = 0; d < directories; ++d) {
        uint32_t rva = 0, length = 0;
        bytes.u32(optional + kDataDirectories + 8 * d, rva);
        bytes.u32(optional + kDataDirectories + 8 * d + 4, length);
        // The resource directory itself is rewritten, and empty entries point nowhere.
        if (d == kResourceDirectory || (rva == 0 && length == 0)) continue;
        if (d == kCertificateDirectory)
            return fail(error, "it is signed; build from the unsigned stub and sign the patch afterwards (--sign)");
        // Half-open ranges: the directory overlaps when it starts before the section's end and
        // ends after its start.
        if (uint64_t(rva) + length > r.virtualAddress && rva < r.virtualEnd())
            return fail(error, "data directory " + std::to_string(d) +
                                   " lies inside the .rsrc section that the rewrite replaces");
    }

    stub.optionalHeader = optional;
    stub.resourceHeader = table + uint32_t(resource) * kSectionHeaderSize;
    stub.rawData = r.rawData;
    stub.rawSize = r.rawSize;
    stub.virtualAddress = r.virtualAddress;
    stub.fileAlignment = fileAlignment;
    stub.sectionAlignment = sectionAlignment;
    std::string why;
    // The tree is read from the section's raw bytes, with its addresses relative to the section's
    // virtual address.
    if (!readResourceTree(image + r.rawData, r.rawSize, r.virtualAddress, stub.resources, why))
        return fail(error, "its resources cannot be read: " + why);
    // Type-10 resources are what the package adds, so finding any means the file is already a
    // built patch.
    for (const ResourceRef& ref : stub.resources)
        if (!ref.shape.type.isName && ref.shape.type.id == kRawDataResourceType)
            return fail(error,
                        "it already holds package entries (raw-data resources); use the plain patcher stub, "
                        "not a built patch");
    return true;
}

bool planPatchImage(const uint8_t* image, const StubLayout& stub, const std::vector<ResourceShape>& added,
                    PatchImagePlan& plan, std::string& error) {
    plan = PatchImagePlan();
    std::vector<ResourceShape> shapes;
    // Only the data and a few bytes per entry are counted here, so an oversized package fails
    // before any layout is built.
    uint64_t total = stub.rawData;
    for (const ResourceRef& ref : stub.resources) {
        shapes.push_back(ref.shape);
        // Data offsets are relative to the section's raw data, so adding rawData gives the stub
        // file offset writePatchImage copies from.
        plan.stubDataAt.push_back(uint64_t(stub.rawData) + ref.dataOffset);
        total += ref.shape.size + 8;
    }
    for (const ResourceShape& shape : added) {
        shapes.push_back(shape);
        total += shape.size + 8 + 40 + 2 * shape.name.name.size();
    }
    // A first bound from the sizes alone, before anything is laid out.
    if (total > kMaxPatchSize || uint64_t(stub.virtualAddress) + total > 0xFFFFFFFFu)
        return fail(error, "the package makes a patch of at least " + std::to_string(total) +
                               " bytes; a patch executable must be smaller than 2 GiB");
    plan.stubResources = stub.resources.size();
    for (const ResourceShape& shape : shapes) plan.dataSize.push_back(shape.size);
    // The shapes are in stub-then-added order, so indexes into dataSize and stubDataAt match the
    // layout's indexes.
    plan.section = layoutResourceSection(shapes, stub.virtualAddress);
    const uint64_t rawSize = alignUp(plan.section.size, stub.fileAlignment);
    // As .rsrc is last in memory, its aligned end is the image size: address 0x8000 plus 0x1100
    // bytes with 0x1000 alignment gives 0xA000.
    const uint64_t imageSize = alignUp(uint64_t(stub.virtualAddress) + plan.section.size, stub.sectionAlignment);
    // The section stays at the stub's file offset, so the section header's raw-data pointer needs
    // no change.
    plan.sectionAt = stub.rawData;
    plan.fileSize = stub.rawData + rawSize;
    if (plan.fileSize > kMaxPatchSize || imageSize > 0xFFFFFFFFu)
        return fail(error, "the package makes a patch of " + std::to_string(plan.fileSize) +
                               " bytes; a patch executable must be smaller than 2 GiB");

    // Everything before the resource section, earlier sections included, is copied unchanged
    // except the fields patched below.
    plan.headers.assign(image, image + stub.rawData);
    std::vector<uint8_t>& h = plan.headers;
    const uint32_t optional = stub.optionalHeader;
    uint32_t initialized;
    // SizeOfInitializedData at offset 8 swaps the old aligned raw size for the new one: 0x3000
    // with old 0x1400 and new 0x2200 becomes 0x3E00; a value below the old size becomes just the
    // new size.
    std::memcpy(&initialized, &h[optional + 8], 4);
    uint64_t oldRaw = alignUp(stub.rawSize, stub.fileAlignment);
    initialized = initialized >= oldRaw ? uint32_t(initialized - oldRaw + rawSize) : uint32_t(rawSize);
    storeLe32(h, optional + 8, initialized);
    storeLe32(h, optional + 56, uint32_t(imageSize));
    // The checksum field must read zero while the checksum is summed; the real value is stored
    // after writing.
    storeLe32(h, optional + kPeChecksumField, 0);
    storeLe32(h, optional + kDataDirectories + 8 * kResourceDirectory, stub.virtualAddress);
    storeLe32(h, optional + kDataDirectories + 8 * kResourceDirectory + 4, uint32_t(plan.section.size));
    // In the section header, offset 8 is the virtual size and offset 16 the raw size.
    storeLe32(h, stub.resourceHeader + 8, uint32_t(plan.section.size));
    storeLe32(h, stub.resourceHeader + 16, uint32_t(rawSize));
    plan.checksumAt = optional + kPeChecksumField;
    return true;
}

namespace {

// Passes everything on and keeps the checksum and the count.
class CountingSink : public ImageSink {
public:
    explicit CountingSink(ImageSink& out) : out_(out) {}
    // Each byte written passes here, so `written` is always the current file offset and the
    // checksum covers the whole file.
    bool write(const uint8_t* bytes, size_t size) override {
        checksum.add(bytes, size);
        written += size;
        return out_.write(bytes, size);
    }
    // Sends zeros from a static 4096-byte block: 10000 zeros go out as 4096, 4096 and 1808.
    bool zeros(uint64_t count) {
        static const uint8_t none[4096] = {};
        while (count > 0) {
            size_t piece = count < sizeof none ? size_t(count) : sizeof none;
            if (!write(none, piece)) return false;
            count -= piece;
        }
        return true;
    }
    PeChecksum checksum;
    uint64_t written = 0;

private:
    ImageSink& out_;
};

class MemorySink : public ImageSink {
public:
    explicit MemorySink(std::vector<uint8_t>& out) : out_(out) {}
    // Appends and never fails.
    bool write(const uint8_t* bytes, size_t size) override {
        out_.insert(out_.end(), bytes, bytes + size);
        return true;
    }

private:
    std::vector<uint8_t>& out_;
};

class MemoryEntries : public EntrySource {
public:
    explicit MemoryEntries(const std::vector<ResourceItem>& items) : items_(items) {}
    // `index` counts within the added items alone, the stub's own resources already taken off by
    // writePatchImage.
    bool copyEntry(size_t index, ImageSink& out, std::string&) override {
        const std::vector<uint8_t>& data = items_[index].data;
        return out.write(data.data(), data.size());
    }

private:
    const std::vector<ResourceItem>& items_;
};

}  // namespace

bool writePatchImage(const PatchImagePlan& plan, const uint8_t* stub, EntrySource& entries, ImageSink& out,
                     uint32_t& checksum, std::string& error) {
    CountingSink sink(out);
    const ResourceLayout& section = plan.section;
    bool ok =
        sink.write(plan.headers.data(), plan.headers.size()) && sink.write(section.head.data(), section.head.size());
    for (size_t i = 0; ok && i < section.dataOrder.size(); ++i) {
        size_t index = section.dataOrder[i];
        // Pads from the current offset up to the entry's planned offset; the subtraction is
        // unsigned, so each entry in dataOrder must lie at or after what has already been written.
        ok = sink.zeros(plan.sectionAt + section.dataOffset[index] - sink.written);
        if (!ok) break;
        uint64_t before = sink.written;
        // Shape indexes below stubResources are the stub's own resources, copied from the stub
        // bytes; the rest come from the entry source.
        if (index < plan.stubResources) {
            ok = sink.write(stub + plan.stubDataAt[index], size_t(plan.dataSize[index]));
        } else if (!entries.copyEntry(index - plan.stubResources, sink, error)) {
            // The source's own error is returned as it stands.
            return false;
        }
        // Compares the bytes actually written with the planned size, so a source that grows or
        // shrinks cannot shift the later offsets.
        if (ok && sink.written - before != plan.dataSize[index]) {
            error = "an entry's size changed while it was being written";
            return false;
        }
    }
    // Pads the last entry out to the aligned end of the section, which is the file size.
    ok = ok && sink.zeros(plan.fileSize - sink.written);
    if (!ok) {
        // A sink failure leaves no message of its own, so a general one is given.
        if (error.empty()) error = "write failed";
        return false;
    }
    checksum = sink.checksum.finish(plan.fileSize);
    return true;
}

bool addResources(std::vector<uint8_t>& image, const std::vector<ResourceItem>& added, std::string& error) {
    StubLayout stub;
    if (!readStubImage(image.data(), image.size(), stub, error)) return false;
    std::vector<ResourceShape> shapes;
    for (const ResourceItem& item : added) shapes.push_back(shapeOf(item));
    PatchImagePlan plan;
    if (!planPatchImage(image.data(), stub, shapes, plan, error)) return false;
    std::vector<uint8_t> out;
    // The output is built apart from `image` and swapped in only on success, so a failed rewrite
    // leaves `image` as it was.
    out.reserve(size_t(plan.fileSize));
    MemorySink sink(out);
    MemoryEntries entries(added);
    uint32_t checksum;
    if (!writePatchImage(plan, image.data(), entries, sink, checksum, error)) return false;
    storeLe32(out, plan.checksumAt, checksum);
    image.swap(out);
    return true;
}

bool isPatcherStub(const StubLayout& stub, std::string& error) {
    bool dialog = false, animation = false;
    for (const ResourceRef& r : stub.resources) {
        const ResourceShape& shape = r.shape;
        // Both resources are required; their order and any other resources do not matter.
        dialog = dialog || (!shape.type.isName && shape.type.id == 5 && !shape.name.isName && shape.name.id == 123);
        animation =
            animation || (shape.type.isName && shape.type.name == u"AVI" && !shape.name.isName && shape.name.id == 125);
    }
    if (dialog && animation) return true;
    error =
        "not a patcher stub: it lacks the progress dialog (dialog 123) or its animation (AVI 125); give "
        "build/win32/OrvanePatch.exe";
    return false;
}

/*
 * Locates a package inside a mapped PE image by file offsets, with each read checked by
 * ImageBytes. locatePackage reads the MZ and PE headers, finds the .rsrc section through the
 * section table and then the type-10 entry of the resource root. It records each pointer in the
 * PackageDirectory as soon as it is found. The section-table helper caps the header count at what
 * fits in the image, so later loops read whole headers without further size checks. RVAs become
 * file pointers only inside a section's raw data.
 */
#include "package/pe_image.h"

#include "package/ascii_case.h"
#include "package/image_bytes.h"
#include "package/resource_directory.h"

namespace {

// Section-table geometry: offset of the first header and how many headers
// lie wholly inside the image. The table follows the optional header, as
// long as the file header says it is, as the loader finds it.
bool sectionTable(const PackageDirectory& package, uint32_t& first, uint32_t& count) {
    ImageBytes bytes(package.imageBase, package.imageSize);
    uint32_t nt;
    uint16_t sections, optionalHeaderSize;
    if (!bytes.offsetOf(package.ntHeaders, nt) || !bytes.u16(nt + 6, sections) ||
        !bytes.u16(nt + 20, optionalHeaderSize))
        return false;
    // The full 248-byte NT headers must lie in the image before the optional header size is
    // trusted.
    if (!bytes.holds(nt, kNtHeadersSize)) return false;
    // Computed in 64 bits because nt plus 24 plus a 16-bit size can pass 32 bits when nt is near
    // the top.
    uint64_t table = uint64_t(nt) + kFileHeaderEnd + optionalHeaderSize;
    if (table > bytes.size()) return false;
    first = uint32_t(table);
    // Example: 1000 bytes after the table start hold 25 whole 40-byte headers, so a file header
    // that claims 30 sections gives a count of 25.
    uint32_t fitting = (bytes.size() - first) / kSectionHeaderSize;
    count = sections < fitting ? sections : fitting;
    return true;
}

}  // namespace

PeHeadersResult readPeHeaders(const ImageBytes& bytes, PeHeaders& headers) {
    headers = PeHeaders();
    uint16_t magic;
    if (!bytes.u16(0, magic) || magic != 0x5A4D) return PeHeadersResult::NoMzHeader;
    uint32_t nt, signature;
    // Offset 60 holds e_lfanew, the file offset of the PE signature.
    if (!bytes.u32(60, nt) || !bytes.u32(nt, signature) || signature != 0x00004550 ||
        !bytes.u16(nt + 6, headers.sectionCount) || !bytes.u16(nt + 20, headers.optionalHeaderSize) ||
        !bytes.u16(nt + 24, headers.optionalMagic))
        return PeHeadersResult::NoPeHeader;
    headers.ntHeaders = nt;
    return PeHeadersResult::Read;
}

bool readPeSection(const ImageBytes& bytes, uint32_t header, PeSection& section) {
    return bytes.u32(header + 8, section.virtualSize) && bytes.u32(header + 12, section.virtualAddress) &&
           bytes.u32(header + 16, section.rawSize) && bytes.u32(header + 20, section.rawData);
}

const char* packageOpenMessage(PackageOpenResult result) {
    switch (result) {
        case PackageOpenResult::Opened: return "";
        case PackageOpenResult::UnrecognizedFormat: return "Unrecognized file format";
        case PackageOpenResult::InvalidExe: return "Unhandled EXE type, or invalid .EXE";
        case PackageOpenResult::NoResourceSection: return "Resources not found.";
        case PackageOpenResult::NoDataResources: return "DATA Resources not found.";
    }
    return "";
}

const uint8_t* findSectionByName(const char* name, const PackageDirectory& package) {
    uint32_t first, count;
    if (!sectionTable(package, first, count)) return nullptr;
    ImageBytes bytes(package.imageBase, package.imageSize);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t header = first + i * kSectionHeaderSize;
        const char* sectionName = reinterpret_cast<const char*>(bytes.at(header));
        bool same = true;
        // Compares at most 8 bytes, the size of a section Name; a requested name longer than 8
        // characters never matches.
        for (int k = 0; k < 8; ++k) {
            char want = name[k], have = sectionName[k];
            if (asciiLower(want) != asciiLower(have)) { same = false; break; }
            if (want == '\0') break;
            if (k == 7 && name[8] != '\0') same = false;  // a Name of 8 bytes has no NUL
        }
        if (!same) continue;
        uint32_t rawData;
        if (!bytes.u32(header + 20, rawData)) return nullptr;
        // Only the section's start is checked here; the caller handles how much data follows it.
        return bytes.holds(rawData, 0) ? bytes.at(rawData) : nullptr;
    }
    return nullptr;
}

bool findSectionByRva(uint32_t rva, const PackageDirectory& package, uint32_t& sectionHeaderOffset) {
    uint32_t first, count;
    if (!sectionTable(package, first, count)) return false;
    ImageBytes bytes(package.imageBase, package.imageSize);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t header = first + i * kSectionHeaderSize;
        PeSection section;
        if (!readPeSection(bytes, header, section)) return false;
        // The subtraction keeps the test free of overflow, since virtualAddress plus virtualSize
        // could pass 32 bits.
        if (rva >= section.virtualAddress && rva - section.virtualAddress < section.virtualSize) {
            sectionHeaderOffset = header;
            return true;
        }
    }
    return false;
}

const uint8_t* rvaToPointer(uint32_t rva, const PackageDirectory& package) {
    // Asks for one byte, so the RVA must address at least one byte of raw data in the file.
    return rvaRangeToPointer(rva, 1, package);
}

const uint8_t* rvaRangeToPointer(uint32_t rva, uint32_t length, const PackageDirectory& package) {
    uint32_t header;
    if (!findSectionByRva(rva, package, header)) return nullptr;
    ImageBytes bytes(package.imageBase, package.imageSize);
    PeSection section;
    if (!readPeSection(bytes, header, section)) return nullptr;
    // Past the raw data the section is zero-filled memory, not file bytes.
    uint32_t inSection = rva - section.virtualAddress;
    // Example: with rawSize 0x200, inSection 0x1F0 and length 0x20 this fails, since only 0x10
    // bytes of raw data remain.
    if (inSection > section.rawSize || section.rawSize - inSection < length) return nullptr;
    uint64_t offset = static_cast<uint64_t>(section.rawData) + inSection;
    if (offset > bytes.size() || bytes.size() - offset < length || offset == bytes.size()) return nullptr;
    return bytes.at(static_cast<uint32_t>(offset));
}

PackageOpenResult locatePackage(const uint8_t* image, uint32_t imageSize, PackageDirectory& package) {
    package.imageBase = image;
    package.imageSize = image ? imageSize : 0;
    package.names = nullptr;  // an index belongs to the view it was built over
    // imageSize is zeroed for a null image, so every read below fails and the result is
    // UnrecognizedFormat.
    ImageBytes bytes(image, package.imageSize);

    PeHeaders headers;
    PeHeadersResult read = readPeHeaders(bytes, headers);
    if (read == PeHeadersResult::NoMzHeader) return PackageOpenResult::UnrecognizedFormat;
    // A PE header that cannot be read and NT headers that do not fit in the image both count as an
    // invalid EXE.
    if (read != PeHeadersResult::Read || !bytes.holds(headers.ntHeaders, kNtHeadersSize))
        return PackageOpenResult::InvalidExe;
    package.ntHeaders = bytes.at(headers.ntHeaders);

    const uint8_t* section = findSectionByName(".rsrc", package);
    if (!section) return PackageOpenResult::NoResourceSection;
    package.resourceSection = section;

    const uint8_t* entry = findIdEntry(section, kRawDataResourceType, package);
    uint32_t entryOffset, sectionOffset, offsetToData;
    if (!entry || !bytes.offsetOf(entry, entryOffset) || !bytes.u32(entryOffset + 4, offsetToData) ||
        !bytes.offsetOf(section, sectionOffset))
        return PackageOpenResult::NoDataResources;
    // The high bit of OffsetToData marks a subdirectory; once it is masked off, the rest is
    // relative to the start of the resource section.
    uint64_t directory = static_cast<uint64_t>(sectionOffset) + (offsetToData & 0x7FFFFFFF);
    // The 16 bytes are the directory header that namedEntryCount and findIdEntry read.
    if (directory + 16 > bytes.size()) return PackageOpenResult::NoDataResources;
    package.typeDirectory = bytes.at(static_cast<uint32_t>(directory));
    return PackageOpenResult::Opened;
}

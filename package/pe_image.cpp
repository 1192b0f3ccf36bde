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
    if (!bytes.holds(nt, kNtHeadersSize)) return false;
    uint64_t table = uint64_t(nt) + kFileHeaderEnd + optionalHeaderSize;
    if (table > bytes.size()) return false;
    first = uint32_t(table);
    uint32_t fitting = (bytes.size() - first) / kSectionHeaderSize;
    count = sections < fitting ? sections : fitting;
    return true;
}

}  // namespace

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
        for (int k = 0; k < 8; ++k) {
            char want = name[k], have = sectionName[k];
            if (asciiLower(want) != asciiLower(have)) { same = false; break; }
            if (want == '\0') break;
            if (k == 7 && name[8] != '\0') same = false;  // a Name of 8 bytes has no NUL
        }
        if (!same) continue;
        uint32_t rawData;
        if (!bytes.u32(header + 20, rawData)) return nullptr;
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
        uint32_t virtualSize, virtualAddress;
        if (!bytes.u32(header + 8, virtualSize) || !bytes.u32(header + 12, virtualAddress)) return false;
        if (rva >= virtualAddress && rva - virtualAddress < virtualSize) {
            sectionHeaderOffset = header;
            return true;
        }
    }
    return false;
}

const uint8_t* rvaToPointer(uint32_t rva, const PackageDirectory& package) {
    return rvaRangeToPointer(rva, 1, package);
}

const uint8_t* rvaRangeToPointer(uint32_t rva, uint32_t length, const PackageDirectory& package) {
    uint32_t header;
    if (!findSectionByRva(rva, package, header)) return nullptr;
    ImageBytes bytes(package.imageBase, package.imageSize);
    uint32_t virtualAddress, rawSize, rawData;
    if (!bytes.u32(header + 12, virtualAddress) || !bytes.u32(header + 16, rawSize) ||
        !bytes.u32(header + 20, rawData))
        return nullptr;
    // Past the raw data the section is zero-filled memory, not file bytes.
    uint32_t inSection = rva - virtualAddress;
    if (inSection > rawSize || rawSize - inSection < length) return nullptr;
    uint64_t offset = static_cast<uint64_t>(rawData) + inSection;
    if (offset > bytes.size() || bytes.size() - offset < length || offset == bytes.size()) return nullptr;
    return bytes.at(static_cast<uint32_t>(offset));
}

PackageOpenResult locatePackage(const uint8_t* image, uint32_t imageSize, PackageDirectory& package) {
    package.imageBase = image;
    package.imageSize = image ? imageSize : 0;
    ImageBytes bytes(image, package.imageSize);

    uint16_t magic;
    if (!bytes.u16(0, magic) || magic != 0x5A4D) return PackageOpenResult::UnrecognizedFormat;

    uint32_t lfanew, signature;
    if (!bytes.u32(60, lfanew) || !bytes.holds(lfanew, kNtHeadersSize) || !bytes.u32(lfanew, signature) ||
        signature != 0x00004550)
        return PackageOpenResult::InvalidExe;
    package.ntHeaders = bytes.at(lfanew);

    const uint8_t* section = findSectionByName(".rsrc", package);
    if (!section) return PackageOpenResult::NoResourceSection;
    package.resourceSection = section;

    const uint8_t* entry = findIdEntry(section, kRawDataResourceType, package);
    uint32_t entryOffset, sectionOffset, offsetToData;
    if (!entry || !bytes.offsetOf(entry, entryOffset) || !bytes.u32(entryOffset + 4, offsetToData) ||
        !bytes.offsetOf(section, sectionOffset))
        return PackageOpenResult::NoDataResources;
    uint64_t directory = static_cast<uint64_t>(sectionOffset) + (offsetToData & 0x7FFFFFFF);
    if (directory + 16 > bytes.size()) return PackageOpenResult::NoDataResources;
    package.typeDirectory = bytes.at(static_cast<uint32_t>(directory));
    return PackageOpenResult::Opened;
}

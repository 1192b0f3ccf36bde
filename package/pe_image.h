#pragma once
#include <cstdint>

#include "package/image_bytes.h"
#include "package/package_directory.h"

// Reading the PE32 headers of a mapped image file, by file offsets.
constexpr uint32_t kNtHeadersSize = 248;  // signature, file header, PE32 optional header
constexpr uint32_t kFileHeaderEnd = 24;   // signature and file header; the optional header follows
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kRawDataResourceType = 10;

// The first steps of every walk over a PE file: the MZ header, the PE
// signature where it points and the file header's counts.
struct PeHeaders {
    uint32_t ntHeaders = 0;  // file offset of "PE\0\0"
    uint16_t sectionCount = 0;
    uint16_t optionalHeaderSize = 0;
    uint16_t optionalMagic = 0;  // 0x10B for PE32, 0x20B for PE32+
    uint32_t optionalHeader() const { return ntHeaders + kFileHeaderEnd; }
};

enum class PeHeadersResult { Read, NoMzHeader, NoPeHeader };

// Reads the headers as far as the optional header's magic. Callers that go on
// to read the whole NT headers check that they lie inside the image.
PeHeadersResult readPeHeaders(const ImageBytes& bytes, PeHeaders& headers);

// The placement fields of one section header (at file offset `header`).
struct PeSection {
    uint32_t virtualSize = 0, virtualAddress = 0, rawSize = 0, rawData = 0;
};
bool readPeSection(const ImageBytes& bytes, uint32_t header, PeSection& section);

enum class PackageOpenResult {
    Opened,
    UnrecognizedFormat,  // no "MZ"
    InvalidExe,          // NT headers out of the image or no "PE\0\0"
    NoResourceSection,   // no section named ".rsrc"
    NoDataResources,     // no type-10 entry in the root directory
};

// The fixed English text shown for each failure (empty for Opened).
const char* packageOpenMessage(PackageOpenResult result);

// Walks the headers of `image` and fills `package` as far as it gets:
// imageBase and imageSize always, ntHeaders once the PE signature is found,
// resourceSection once ".rsrc" is found, typeDirectory on success.
PackageOpenResult locatePackage(const uint8_t* image, uint32_t imageSize, PackageDirectory& package);

// imageBase + PointerToRawData of the first section named `name` (ASCII case
// ignored, at most 8 bytes), or null. Null also when the section's start lies
// outside the image.
const uint8_t* findSectionByName(const char* name, const PackageDirectory& package);

// File offset of the section header whose virtual range holds `rva`, or false.
bool findSectionByRva(uint32_t rva, const PackageDirectory& package, uint32_t& sectionHeaderOffset);

// Pointer into the image for `rva`, or null when no section holds it, or it
// lies past the section's raw data or outside the image.
const uint8_t* rvaToPointer(uint32_t rva, const PackageDirectory& package);

// The same for `length` bytes from `rva`, all of them inside one section's
// raw data and the image; null otherwise.
const uint8_t* rvaRangeToPointer(uint32_t rva, uint32_t length, const PackageDirectory& package);

#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "package/package_directory.h"
#include "tools/orvpack/resource_tree.h"

// Small PE32 images built in memory for the reader tests: a code section that
// occupies more memory than file space, then the resource section, so the
// resource section's file offset differs from its RVA.
struct TestImageOptions {
    std::string resourceSectionName = ".rsrc";
    uint32_t resourceRva = 0x3000;
    uint32_t fileAlignment = 0x200;
    uint32_t resourceFileOffset = 0;  // 0: two file alignments in (after the headers and the code)
};

std::vector<uint8_t> buildTestImage(const std::vector<ResourceItem>& items, const TestImageOptions& options = {});

// A type-10 entry named `name` holding `text`.
ResourceItem dataEntry(const std::string& name, const std::string& text, uint16_t language = 0);

// A version resource (type 16, id 1) whose block 040904b0 says FileVersion `fileVersion`.
ResourceItem versionResource(const std::string& fileVersion, const std::string& block = "040904b0");

// What makes an image a patcher stub for orvpack build: the progress dialog
// (dialog 123) and its animation (AVI 125), here with stand-in bytes.
std::vector<ResourceItem> patcherStubResources();

// Offsets inside images made by buildTestImage.
constexpr uint32_t kTestNtHeaders = 0x80;
constexpr uint32_t kTestOptionalHeader = kTestNtHeaders + 24;
constexpr uint32_t kTestSectionTable = kTestNtHeaders + 248;

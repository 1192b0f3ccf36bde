/*
 * Checks deltaEntryBytes on packages that each hold one data entry built from a crafted delta. A
 * delta is a kind byte followed by little-endian 32-bit fields. Kinds 0 and 1 count their first
 * field, while kind 2, a negative size, a cut-short field or an empty entry count 0.
 */
#include "patch/delta_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/pe_image.h"
#include "tests/native/delta_test_support.h"
#include "tests/native/pe_image_builder.h"

// The progress bar counts a delta by the size of the file it rebuilds; what
// builds nothing, or cannot be read as a delta, counts nothing.
TEST(DeltaEntryBytes, CountsTheFileADeltaRebuilds) {
    // Each case pairs a delta with the byte count the progress bar should give it.
    struct Case {
        const char* what;
        Bytes delta;
        uint64_t bytes;
    } cases[] = {
        {"build", DeltaBytes().kind(0).i32(1234).i32(0).i32(0).i32(0).i32(0).bytes(), 1234},
        {"build from old", DeltaBytes().kind(1).i32(0x7FFFFFFF).i32(10).bytes(), 0x7FFFFFFF},
        {"empty new file", DeltaBytes().kind(1).i32(0).i32(10).bytes(), 0},
        {"removal", DeltaBytes().kind(2).i32(500).bytes(), 0},
        {"negative size", DeltaBytes().kind(1).i32(-5).i32(10).bytes(), 0},
        {"size cut short", DeltaBytes().kind(1).raw({0x10, 0x27}).bytes(), 0},
        {"empty entry", Bytes(), 0},
    };
    for (const Case& c : cases) {
        // A fresh image per case, with the entry stored under an upper-case name.
        std::vector<uint8_t> image =
            buildTestImage({dataEntry("1.85-1.91\\A.BIN.UPD", std::string(c.delta.begin(), c.delta.end()))});
        PackageDirectory package{};
        // ASSERT ends the test here if the image does not open, so the count checks below run only
        // on an opened package.
        ASSERT_EQ(locatePackage(image.data(), uint32_t(image.size()), package), PackageOpenResult::Opened) << c.what;
        // The lower-case query must still find the upper-case entry.
        EXPECT_EQ(deltaEntryBytes(package, "1.85-1.91\\a.bin.upd"), c.bytes) << c.what;
        EXPECT_EQ(deltaEntryBytes(package, "1.85-1.91\\B.BIN.UPD"), 0u) << "no such entry";
    }
}

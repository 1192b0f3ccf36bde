/*
 * Checks that readUnchangedFileDelta accepts only a delta stating that the whole old file is
 * copied unchanged, and that it then reports that delta's size and checksum.
 */
#include "patch/unchanged_delta.h"

#include <gtest/gtest.h>

#include "tests/native/delta_test_support.h"

TEST(UnchangedFileDelta, OnlyTheExactFormIsRecognised) {
    // Lays out a kind byte, new size, old size, copy count, copy offset and literal count, then -7
    // as the trailing checksum every case shares.
    auto form = [](uint8_t kind, int32_t newSize, int32_t oldSize, int32_t copyCount, int32_t copyOffset,
                   int32_t addCount) {
        return DeltaBytes().kind(kind).i32(newSize).i32(oldSize).i32(copyCount).i32(copyOffset).i32(addCount).i32(-7);
    };
    struct Case {
        const char* what;
        Bytes delta;
        bool recognised;
    } cases[] = {
        {"kind 1", form(1, 100, 100, 100, 0, 0).bytes(), true},
        {"kind 0", form(0, 100, 100, 100, 0, 0).bytes(), true},
        {"removal", form(2, 100, 100, 100, 0, 0).bytes(), false},
        {"copy from elsewhere", form(1, 100, 100, 100, 1, 0).bytes(), false},
        {"part of the file", form(1, 100, 100, 99, 0, 0).bytes(), false},
        {"sizes differ", form(1, 100, 101, 100, 0, 0).bytes(), false},
        {"empty file", form(1, 0, 0, 0, 0, 0).bytes(), false},
        {"a literal follows", form(1, 100, 100, 100, 0, 1).bytes(), false},
        {"one byte longer", form(1, 100, 100, 100, 0, 0).raw({0}).bytes(), false},
        {"cut short", DeltaBytes().kind(1).i32(100).i32(100).i32(100).i32(0).i32(0).bytes(), false},
    };
    for (const Case& c : cases) {
        int32_t size = 0, checksum = 0;
        // Only kind 0 or 1, equal nonzero sizes, one copy of every byte from offset 0, no literal
        // and no byte past the checksum pass; a missing checksum fails as well.
        EXPECT_EQ(readUnchangedFileDelta(rangeOf(c.delta), size, checksum), c.recognised) << c.what;
        if (c.recognised) {
            EXPECT_EQ(size, 100) << c.what;
            EXPECT_EQ(checksum, -7) << c.what;
        }
    }
}

/*
 * Checks two parts of string-resource lookup: which language's table a user language ID reads, and
 * how one 16-string block of length-prefixed UTF-16 strings is searched. The block tests cover
 * found, empty and out-of-range indexes, blocks cut short at each kind of boundary, and a count
 * longer than the block.
 */
#include "ui/string_language.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StringTableLanguage, EachRegionReadsItsLanguageAndOthersTheNeutralTable) {
    struct Case {
        uint16_t user;
        uint16_t table;
    } cases[] = {
        {0x0407, 0x0407}, {0x0C07, 0x0407}, {0x0807, 0x0407},  // German: Germany, Austria, Switzerland
        {0x040C, 0x040C}, {0x0C0C, 0x040C},                    // French: France, Canada
        {0x0410, 0x0410}, {0x0810, 0x0410},                    // Italian: Italy, Switzerland
        {0x0C0A, 0x0C0A}, {0x040A, 0x0C0A}, {0x080A, 0x0C0A},  // Spanish: modern, traditional, Mexico
        {0x0409, 0}, {0x0809, 0}, {0x0411, 0}, {0x0415, 0}, {0, 0},  // English, Japanese, Polish, neutral
    };
    for (const Case& c : cases) EXPECT_EQ(stringTableLanguage(c.user), c.table) << std::hex << c.user;
}

TEST(StringBlock, FindsEachStringAndRefusesABlockCutShort) {
    // Strings 0 and 2 absent, 1 = "ab", 3 = "c", 4..15 absent.
    std::vector<uint16_t> block = {0, 2, 'a', 'b', 0, 1, 'c', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const uint16_t* text = nullptr;
    // Seeded with 99 so the zero length reported for string 15 shows that the call wrote it.
    size_t length = 99;
    ASSERT_TRUE(findInStringBlock(block.data(), block.size(), 1, text, length));
    EXPECT_EQ(length, 2u);
    EXPECT_EQ(text[0], 'a');
    ASSERT_TRUE(findInStringBlock(block.data(), block.size(), 3, text, length));
    EXPECT_EQ(length, 1u);
    EXPECT_EQ(text[0], 'c');
    ASSERT_TRUE(findInStringBlock(block.data(), block.size(), 15, text, length));
    EXPECT_EQ(length, 0u);
    // A block holds strings 0 to 15, so index 16 fails even on a whole block.
    EXPECT_FALSE(findInStringBlock(block.data(), block.size(), 16, text, length));

    struct Cut {
        size_t units;
        unsigned index;
    } cuts[] = {{0, 0}, {2, 1}, {3, 1}, {5, 3}, {6, 3}, {18, 15}};
    // Each cut stops just before what its index needs: {2, 1} keeps string 1's count but none of
    // its text, {6, 3} keeps the count of "c" but not "c", and {18, 15} drops the count of the
    // last string.
    for (const Cut& c : cuts) EXPECT_FALSE(findInStringBlock(block.data(), c.units, c.index, text, length)) << c.units;
    // A count that claims more units than the block has.
    std::vector<uint16_t> lying = {0xFFFF, 'x'};
    EXPECT_FALSE(findInStringBlock(lying.data(), lying.size(), 0, text, length));
}

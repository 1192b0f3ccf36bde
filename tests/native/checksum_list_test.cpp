#include "verify/checksum_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "verify/value_array.h"

namespace {

std::vector<uint32_t> valuesOf(const char* text) {
    ValueArray values;
    EXPECT_TRUE(readChecksumValues(text, values));
    return std::vector<uint32_t>(values.data, values.data + values.count);
}

struct Line {
    bool optional;
    std::string name;
    std::vector<uint32_t> values;
};

std::vector<Line> linesOf(const std::string& text) {
    ChecksumListReader reader(text.data(), text.size());
    ChecksumEntry entry;
    std::vector<Line> lines;
    while (reader.next(entry))
        lines.push_back({entry.optional, entry.name,
                         std::vector<uint32_t>(entry.values.data, entry.values.data + entry.values.count)});
    return lines;
}

}  // namespace

TEST(ChecksumValues, ReadByTheHexadecimalRules) {
    struct Case {
        const char* text;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"d30b35b9", {0xD30B35B9}},  // above 7FFFFFFF: kept whole
        {"D30B35B9", {0xD30B35B9}},
        {"0x1A", {0x1A}},
        {"0X1a", {0x1A}},
        {"+10", {0x10}},
        {"-1", {0xFFFFFFFF}},
        {"-10", {0xFFFFFFF0}},
        {"123456789", {0xFFFFFFFF}},  // too large for 32 bits
        {"-123456789", {0xFFFFFFFF}},
        {"  \t7", {7}},
        {"", {0}},  // the first value is always read
        {"zz 5", {0}},
        {"0xg", {0}},
        {"1a2b3c4d 5e6f7081", {0x1A2B3C4D, 0x5E6F7081}},
        {"1a2b3c4d 5e6f7081   \r", {0x1A2B3C4D, 0x5E6F7081}},
        {"1 2\t3", {1, 2, 3}},
        {"1 2;3 4", {1, 2}},  // values stop at a non-hexadecimal character
        {"1 -2", {1}},        // a further value must start with a digit
        {"1 0x2", {1, 2}},
        {"12zz 5", {0x12}},
        {"1 \xC3\xA9", {1}},  // bytes above 127 are neither space nor digit
    };
    for (const Case& c : cases) EXPECT_EQ(valuesOf(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ChecksumListReader, LinesOptionalMarksAndSkips) {
    std::string text =
        "Res\\Bin\\Config.bin 1a2b3c4d 5e6f7081\r\n"
        "\r\n"
        "\n"
        "no-space-here\r\n"
        "+Optional.dat 00000001\r\n"
        "Name \r\n"
        "Maps\\A.map d30b35b9\n"
        "Last.dat 12345678";  // no final LF: never read
    std::vector<Line> lines = linesOf(text);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].name, "Res\\Bin\\Config.bin");
    EXPECT_EQ(lines[0].values, (std::vector<uint32_t>{0x1A2B3C4D, 0x5E6F7081}));
    EXPECT_FALSE(lines[0].optional);
    EXPECT_TRUE(lines[1].optional);
    EXPECT_EQ(lines[1].name, "Optional.dat");
    EXPECT_EQ(lines[2].name, "Name");
    EXPECT_EQ(lines[2].values, std::vector<uint32_t>{0});
    EXPECT_EQ(lines[3].name, "Maps\\A.map");
    EXPECT_EQ(lines[3].values, std::vector<uint32_t>{0xD30B35B9});
}

// Names between double quotes may hold spaces; a quote without its pair, or
// one not followed by a space, leaves the line as a plain one would read.
TEST(ChecksumListReader, QuotedNamesHoldSpaces) {
    struct Case {
        const char* line;
        bool read;
        bool optional;
        const char* name;
        std::vector<uint32_t> values;
    } cases[] = {
        {"\"Sound Effects\\Door 1.wav\" 1a2b3c4d", true, false, "Sound Effects\\Door 1.wav", {0x1A2B3C4D}},
        {"+\"Music\\Theme  Two.ogg\" 0 5", true, true, "Music\\Theme  Two.ogg", {0, 5}},
        {"+\"+plus.bin\" 3", true, true, "+plus.bin", {3}},
        {"\"plain\" 4", true, false, "plain", {4}},
        {"\"unclosed name 7", true, false, "\"unclosed", {0}},  // read as a plain name
        {"\"no space\"8", false, false, "", {}},                // no separator after the name: skipped
        {"\"tab\"\t8", false, false, "", {}},
        {"\" leading\" 9", true, false, " leading", {9}},
        {"a\"b 6", true, false, "a\"b", {6}},  // a quote inside a plain name stays
    };
    for (const Case& c : cases) {
        std::vector<Line> lines = linesOf(std::string(c.line) + "\r\n");
        ASSERT_EQ(c.read ? 1u : 0u, lines.size()) << c.line;
        if (!c.read) continue;
        EXPECT_EQ(c.optional, lines[0].optional) << c.line;
        EXPECT_EQ(c.name, lines[0].name) << c.line;
        EXPECT_EQ(c.values, lines[0].values) << c.line;
    }
    std::string text = "\"Sound Effects\\Door 1.wav\" 1a2b3c4d\r\nSound 2\r\n";
    EXPECT_TRUE(checksumListAccepts(text.data(), text.size(), "SOUND EFFECTS\\DOOR 1.WAV", 0x1A2B3C4D));
    EXPECT_TRUE(checksumListAccepts(text.data(), text.size(), "Sound", 2));
    EXPECT_FALSE(checksumListAccepts(text.data(), text.size(), "\"Sound", 0x1A2B3C4D));
}

TEST(ChecksumListReader, OnlyOneCarriageReturnIsDropped) {
    std::vector<Line> lines = linesOf("A 1\r\r\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].values, std::vector<uint32_t>{1});  // the CR left ends the values
}

TEST(ChecksumListReader, LinesTooLongForTheBufferAreFlaggedNotCut) {
    struct Case {
        std::string line;
        std::string name;  // as far as it fits
    } cases[] = {
        {std::string(1100, 'x') + " 1", std::string(1023, 'x')},  // no separator in the part that fits
        {"C" + std::string(1100, ' ') + "1", "C"},                // the name fits, the values do not
        {"D" + std::string(1022, ' ') + "1", "D"},                // 1024 characters: one too many
    };
    for (const Case& c : cases) {
        std::string text = c.line + "\r\nNEXT 2\r\n";
        ChecksumListReader overlong(text.data(), text.size());
        ChecksumEntry entry;
        ASSERT_TRUE(overlong.next(entry));
        EXPECT_TRUE(entry.overlong);
        EXPECT_EQ(std::string(entry.name), c.name);
        EXPECT_EQ(entry.values.count, 0);
        ASSERT_TRUE(overlong.next(entry));
        EXPECT_FALSE(entry.overlong);
        EXPECT_STREQ(entry.name, "NEXT");
    }
    std::string fits = "E" + std::string(1020, ' ') + "1\n";  // 1022 characters
    std::vector<Line> lines = linesOf(fits);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].values, std::vector<uint32_t>{1});
    std::string text = "F" + std::string(1100, ' ') + "1\n";
    EXPECT_FALSE(checksumListAccepts(text.data(), text.size(), "F", 1));
}

TEST(ChecksumListReader, EmptyAndNullTexts) {
    EXPECT_TRUE(linesOf("").empty());
    ChecksumListReader reader(nullptr, 10);
    ChecksumEntry entry;
    EXPECT_FALSE(reader.next(entry));
}

TEST(ChecksumListVerdict, FirstLineNamingTheFileDecidesIgnoringCase) {
    std::string text = "DATA\\A.BIN 00000001 00000002\r\ndata\\a.bin 00000003\r\nB 4\r\n";
    struct Case {
        const char* name;
        uint32_t crc;
        ListVerdict verdict;
    } cases[] = {
        {"data\\A.bin", 2, ListVerdict::accepts},
        {"DATA\\A.BIN", 3, ListVerdict::rejects},  // the second line is never read
        {"b", 4, ListVerdict::accepts},
        {"B", 5, ListVerdict::rejects},
        {"C", 0, ListVerdict::notNamed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checksumListVerdict(text.data(), text.size(), c.name, c.crc), c.verdict) << c.name << " " << c.crc;
        EXPECT_EQ(checksumListAccepts(text.data(), text.size(), c.name, c.crc), c.verdict == ListVerdict::accepts);
    }
}

TEST(ValueArray, GrowthDoublesFromThirtyTwo) {
    ValueArray values;
    for (uint32_t i = 0; i < 32; ++i) ASSERT_TRUE(values.append(i));
    EXPECT_EQ(values.capacity, 32);
    values.append(32);
    EXPECT_EQ(values.capacity, 64);
    for (uint32_t i = 33; i < 65; ++i) values.append(i);
    EXPECT_EQ(values.capacity, 128);
    for (int32_t i = 0; i < values.count; ++i) ASSERT_EQ(values.data[i], uint32_t(i));
    EXPECT_TRUE(values.resize(3));
    EXPECT_EQ(values.count, 3);
    EXPECT_EQ(values.capacity, 128);
    values.clear();
    EXPECT_EQ(values.data, nullptr);
    EXPECT_EQ(values.capacity, 0);
    EXPECT_EQ(values.count, 0);
    EXPECT_FALSE(values.resize(-1));
}

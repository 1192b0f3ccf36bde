/*
 * Checks the checksum-list text format and its two readers. readChecksumValues turns value text
 * into a ValueArray. ChecksumListReader walks the list one line at a time, filling a reused
 * ChecksumEntry with the optional mark, name, values and overlong flag. checksumListAccepts
 * answers for one name and CRC with a single pass. ChecksumIndex, built over its own
 * NUL-terminated copy of the text, finds a file's line starts and must agree with that pass for
 * every name and value tried. The helpers copy entries into plain vectors and strings so whole
 * cases compare with EXPECT_EQ.
 */
#include "verify/checksum_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "package/ascii_case.h"
#include "verify/checksum_index.h"
#include "verify/value_array.h"

namespace {

// The values are copied into a vector so a case compares whole. Every text, the empty one
// included, is expected to read successfully.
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

// The reader refills the same entry on each next(), so its name and values are copied out before
// the following call.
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
    // Quoting the text in the message tells the empty and whitespace-only cases apart.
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
    // Of the eight lines, the two blank ones, the line without a space and the unterminated last
    // line give no entry.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].name, "Res\\Bin\\Config.bin");
    EXPECT_EQ(lines[0].values, (std::vector<uint32_t>{0x1A2B3C4D, 0x5E6F7081}));
    EXPECT_FALSE(lines[0].optional);
    EXPECT_TRUE(lines[1].optional);
    EXPECT_EQ(lines[1].name, "Optional.dat");
    EXPECT_EQ(lines[2].name, "Name");
    // A name followed only by a space still gets one value, 0, because the first value is always
    // read.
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
        // Each case line is terminated with CRLF. A case marked unread must give no entry at all.
        std::vector<Line> lines = linesOf(std::string(c.line) + "\r\n");
        ASSERT_EQ(c.read ? 1u : 0u, lines.size()) << c.line;
        if (!c.read) continue;
        EXPECT_EQ(c.optional, lines[0].optional) << c.line;
        EXPECT_EQ(c.name, lines[0].name) << c.line;
        EXPECT_EQ(c.values, lines[0].values) << c.line;
    }
    std::string text = "\"Sound Effects\\Door 1.wav\" 1a2b3c4d\r\nSound 2\r\n";
    // Quoted names match ignoring case like plain ones. The stored name has no quotes, so a name
    // starting with a quote matches nothing (721).
    EXPECT_TRUE(checksumListAccepts(text.data(), text.size(), "SOUND EFFECTS\\DOOR 1.WAV", 0x1A2B3C4D));
    EXPECT_TRUE(checksumListAccepts(text.data(), text.size(), "Sound", 2));
    EXPECT_FALSE(checksumListAccepts(text.data(), text.size(), "\"Sound", 0x1A2B3C4D));
}

TEST(ChecksumListReader, OnlyOneCarriageReturnIsDropped) {
    // Only the CR just before the LF is dropped. The remaining CR still lets the value 1 be read,
    // since values stop at it.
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
    // In every case an overlong entry keeps the name as far as it fits (1023 characters in the
    // first case) and no values. The following line then reads normally.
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
    // At 1022 characters the line fits, where the 1024-character line above did not.
    std::string fits = "E" + std::string(1020, ' ') + "1\n";  // 1022 characters
    std::vector<Line> lines = linesOf(fits);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].values, std::vector<uint32_t>{1});
    std::string text = "F" + std::string(1100, ' ') + "1\n";
    // An overlong line carries no values, so even its own name and value are not accepted.
    EXPECT_FALSE(checksumListAccepts(text.data(), text.size(), "F", 1));
}

TEST(ChecksumListReader, EmptyAndNullTexts) {
    EXPECT_TRUE(linesOf("").empty());
    // A null text with a nonzero length gives no entries.
    ChecksumListReader reader(nullptr, 10);
    ChecksumEntry entry;
    EXPECT_FALSE(reader.next(entry));
}

TEST(ChecksumListAccepts, FirstLineNamingTheFileDecidesIgnoringCase) {
    // The first line naming the file decides. Value 2 from line one is accepted, while 3, on a
    // later line for the same name, is not. A name absent from the list is refused.
    std::string text = "DATA\\A.BIN 00000001 00000002\r\ndata\\a.bin 00000003\r\nB 4\r\n";
    EXPECT_TRUE(checksumListAccepts(text.data(), text.size(), "data\\A.bin", 2));
    EXPECT_FALSE(checksumListAccepts(text.data(), text.size(), "DATA\\A.BIN", 3));
    EXPECT_FALSE(checksumListAccepts(text.data(), text.size(), "C", 0));
}

TEST(ValueArray, GrowthDoublesFromThirtyTwo) {
    ValueArray values;
    // Capacity goes to 32 when the first value arrives, to 64 at the 33rd and to 128 at the 65th.
    // resize lowers count but keeps capacity. clear frees everything, and a negative size is
    // refused.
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

namespace {

// What a whole pass over the list reads for `name`: each line's optional
// mark, name and values.
std::vector<std::string> scannedLines(const std::string& text, const char* name) {
    // Each matching line becomes "+"-prefixed when optional, then name, an "overlong" flag and the
    // values in decimal. indexedLines uses the same format, so the two vectors compare directly.
    std::vector<std::string> lines;
    ChecksumListReader reader(text.data(), text.size());
    ChecksumEntry entry;
    while (reader.next(entry)) {
        if (!equalsIgnoringAsciiCase(entry.name, name)) continue;
        std::string line = std::string(entry.optional ? "+" : "") + entry.name + (entry.overlong ? " overlong" : "");
        for (int32_t i = 0; i < entry.values.count; ++i) line += " " + std::to_string(entry.values.data[i]);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> indexedLines(const ChecksumIndex& index, const char* name) {
    std::vector<std::string> lines;
    size_t count = 0;
    // linesNaming gives the start offsets of the lines naming `name` and their count. The reader
    // then seeks to each start within the index's own text.
    const uint32_t* starts = index.linesNaming(name, count);
    ChecksumListReader reader(index.text(), index.length());
    ChecksumEntry entry;
    for (size_t i = 0; i < count; ++i) {
        reader.seek(starts[i]);
        if (!reader.next(entry)) break;
        std::string line = std::string(entry.optional ? "+" : "") + entry.name + (entry.overlong ? " overlong" : "");
        for (int32_t v = 0; v < entry.values.count; ++v) line += " " + std::to_string(entry.values.data[v]);
        lines.push_back(line);
    }
    return lines;
}

ChecksumIndex indexOf(const std::string& text) {
    ChecksumIndex index;
    // The index takes ownership of a copy that keeps the NUL terminator. The length passed
    // excludes it.
    std::unique_ptr<char[]> copy(new char[text.size() + 1]);
    std::memcpy(copy.get(), text.c_str(), text.size() + 1);
    EXPECT_TRUE(index.build(std::move(copy), text.size()));
    return index;
}

}  // namespace

// The index gives one file's lines exactly as a pass over the whole list
// does: every line naming it, in list order, whatever the case.
TEST(ChecksumIndex, FindsTheLinesAPassWouldFind) {
    const std::string overlong = "LONG" + std::string(1100, 'x') + " 1\n";
    // The text mixes case variants of one name, an optional line, a line without a space, a blank
    // CRLF line, overlong lines, a tab separator and an unterminated last line.
    const std::string text = "Data\\A.bin 1\r\n+data\\a.BIN 2 3\nB 4\nnospace\n\r\n" + overlong +
                             "DATA\\A.BIN ff\nC\t5\nc 6\n" + std::string(1023, 'n') + " 7\nlast 8";
    ChecksumIndex index = indexOf(text);
    for (const std::string& name : {std::string("data\\a.bin"), std::string("DATA\\A.BIN"), std::string("b"),
                                    std::string("nospace"), std::string(""), std::string("c"), std::string("C\t5"),
                                    std::string("last"), std::string("LONG") + std::string(1019, 'x'),
                                    std::string(1023, 'N'), std::string(1024, 'n'), std::string("Data\\A")}) {
        EXPECT_EQ(scannedLines(text, name.c_str()), indexedLines(index, name.c_str())) << name.substr(0, 40);
        // Each value in the text is tried, 0xFF standing for "ff", so accepts must agree on both
        // matching and non-matching values.
        for (uint32_t crc : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 0xFFu})
            EXPECT_EQ(checksumListAccepts(text.data(), text.size(), name.c_str(), crc), index.accepts(name.c_str(), crc))
                << name.substr(0, 40) << " " << crc;
    }
    // Three lines name data\a.bin: the first line, the optional one and the "ff" line.
    EXPECT_EQ(3u, indexedLines(index, "data\\a.bin").size());
}

// A list of 100,000 lines: every file is found by its own line.
TEST(ChecksumIndex, LargeListFindsEveryFile) {
    std::string text;
    // Each value is written in decimal but read as hexadecimal. Line i = 10 holds "10", which
    // reads as 0x10.
    for (int i = 0; i < 100000; ++i) text += "Data\\F" + std::to_string(i) + ".bin " + std::to_string(i) + "\r\n";
    ChecksumIndex index = indexOf(text);
    for (int i = 0; i < 100000; i += 7) {
        std::string name = "DATA\\f" + std::to_string(i) + ".BIN";
        // Re-parsing the decimal text as hexadecimal gives the value the line holds.
        ASSERT_TRUE(index.accepts(name.c_str(), uint32_t(std::stoul(std::to_string(i), nullptr, 16))))
            << name;
    }
    // Names stop at F99999, so F100000 is not in the list.
    EXPECT_FALSE(index.accepts("Data\\F100000.bin", 0x100000));
}

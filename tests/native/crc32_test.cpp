// The CRC-32 of the checksum lists: published values, the edge lengths, and
// the table, sliced and both folded paths agreeing with each other and with a
// bit-at-a-time CRC at every short length, alignment and split.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/native/crc32_test_support.h"
#include "verify/crc32.h"

namespace {

// Views the string's characters as bytes; the length always comes from size(), so embedded zero
// bytes such as std::string(32, '\0') are hashed in full.
const uint8_t* bytesOf(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Each published value is checked several ways from a zero running CRC: the bit-at-a-time
// definition, Crc32::compute, crc32Update and every path this processor can run. A mismatch is
// reported with the path's name. The empty string giving 0 shows that a zero running CRC is the
// finished CRC of no bytes.
TEST(Crc32, KnownValuesOnEveryPath) {
    struct Case {
        std::string input;
        uint32_t crc;
    };
    const Case cases[] = {
        {"123456789", 0xFC891918},  // the check value of CRC-32/BZIP2
        {"", 0x00000000},
        {"a", 0x19939B6B},
        {"abc", 0x648CBB73},
        {"The quick brown fox jumps over the lazy dog", 0x459DEE61},
        {std::string(32, '\0'), 0xB5AA5098},
        {std::string(1000, '\xFF'), 0x0C4CCA07},
    };
    const Crc32 crc;
    for (const Case& c : cases) {
        const uint8_t* p = bytesOf(c.input);
        size_t n = c.input.size();
        SCOPED_TRACE(testing::Message() << n << " bytes");
        EXPECT_EQ(bitwiseCrc32(0, p, n), c.crc);
        // compute takes an int32_t length; the cast is exact here since no case exceeds 1000
        // bytes.
        EXPECT_EQ(crc.compute(p, int32_t(n)), c.crc);
        EXPECT_EQ(crc32Update(0, p, n), c.crc);
        for (const CrcPath& path : crcPathsHere()) EXPECT_EQ(path.update(0, p, n), c.crc) << path.name;
    }
}

TEST(Crc32, TableIsTheMostSignificantBitFirstTable) {
    const Crc32 crc;
    EXPECT_EQ(crc.tableEntry(0), 0x00000000u);
    EXPECT_EQ(crc.tableEntry(1), 0x04C11DB7u);
    EXPECT_EQ(crc.tableEntry(128), 0x690CE0EEu);
    EXPECT_EQ(crc.tableEntry(255), 0xB1F740B4u);
    // Passing 0xFFFFFFFF makes bitwiseCrc32 start from register 0, and inverting its result gives
    // the register back. Worked case: for i = 1 the only set bit enters last, so the zero register
    // shifts seven times unchanged and the eighth step XORs in the polynomial, giving 0x04C11DB7,
    // the entry checked above.
    for (int i = 0; i < 256; ++i) {
        // Entry i is the register after byte i from a zero register.
        uint8_t byte = uint8_t(i);
        ASSERT_EQ(crc.tableEntry(i), ~bitwiseCrc32(0xFFFFFFFFu, &byte, 1)) << i;
    }
}

// A length of zero or below gives 0, whether the pointer is valid, null with length 0, or paired
// with INT32_MIN.
TEST(Crc32, EmptyAndNonPositiveLengths) {
    const Crc32 crc;
    const uint8_t bytes[] = {'x', 'y', 'z'};
    EXPECT_EQ(crc.compute(bytes, 0), 0u);
    EXPECT_EQ(crc.compute(bytes, -1), 0u);
    EXPECT_EQ(crc.compute(bytes, INT32_MIN), 0u);
    EXPECT_EQ(crc.compute(nullptr, 0), 0u);
    // No bytes leave a running CRC as it was.
    for (uint32_t running : {0u, 0xFC891918u, 0xFFFFFFFFu}) {
        EXPECT_EQ(crc32Update(running, bytes, 0), running);
        for (const CrcPath& path : crcPathsHere()) EXPECT_EQ(path.update(running, bytes, 0), running) << path.name;
    }
}

TEST(Crc32Paths, AgreeOnEveryShortLengthAndAlignment) {
    const std::vector<uint8_t> data = randomCrcBytes(16 + 520, 1);
    std::mt19937 generator(2);
    // Sixteen starting offsets times every length from 0 to 520 put each short length at each
    // alignment; data holds 16 + 520 bytes, so start + length never passes its end.
    for (size_t start = 0; start < 16; ++start) {
        for (size_t length = 0; length <= 520; ++length) {
            const uint8_t* p = data.data() + start;
            // A running CRC from earlier bytes, as the callers continue one.
            uint32_t running = (length % 3 == 0) ? 0 : uint32_t(generator());
            uint32_t expected = bitwiseCrc32(running, p, length);
            for (const CrcPath& path : crcPathsHere())
                ASSERT_EQ(path.update(running, p, length), expected)
                    << path.name << " at offset " << start << ", " << length << " bytes";
            ASSERT_EQ(crc32Update(running, p, length), expected) << start << "+" << length;
        }
    }
}

TEST(Crc32Paths, AgreeOnLargeInputs) {
    const std::vector<uint8_t> data = randomCrcBytes((1 << 20) + 8192, 3);
    for (size_t length : {size_t(4096), size_t(65536 + 13), size_t(1 << 20) + 4095}) {
        for (size_t start : {0, 5}) {
            // The table path is the reference here because the bitwise one would be slow over a
            // megabyte; the check after the loop ties the table path itself to the definition.
            uint32_t expected = crc32UpdateByTable(0x12345678, data.data() + start, length);
            for (const CrcPath& path : crcPathsHere())
                EXPECT_EQ(path.update(0x12345678, data.data() + start, length), expected)
                    << path.name << " at offset " << start << ", " << length << " bytes";
        }
    }
    // The table path itself against the definition, on one large input.
    EXPECT_EQ(crc32UpdateByTable(0, data.data(), 70000), bitwiseCrc32(0, data.data(), 70000));
}

TEST(Crc32Paths, PiecesGiveTheCrcOfTheWhole) {
    const std::vector<uint8_t> data = randomCrcBytes(5000, 4);
    const uint32_t whole = bitwiseCrc32(0, data.data(), data.size());
    std::mt19937 generator(5);
    for (int trial = 0; trial < 200; ++trial) {
        // The modulus is size + 1, so either cut may fall at 0 or at the very end, and a equal to
        // b gives an empty middle piece.
        size_t a = generator() % (data.size() + 1);
        size_t b = generator() % (data.size() + 1);
        if (a > b) std::swap(a, b);
        for (const CrcPath& path : crcPathsHere()) {
            uint32_t crc = path.update(0, data.data(), a);
            crc = path.update(crc, data.data() + a, b - a);
            ASSERT_EQ(path.update(crc, data.data() + b, data.size() - b), whole) << path.name << " " << a << " " << b;
        }
        // crc32Update is checked on two pieces, cut at a alone.
        uint32_t crc = crc32Update(crc32Update(0, data.data(), a), data.data() + a, data.size() - a);
        ASSERT_EQ(crc, whole) << a;
    }
}

TEST(Crc32Paths, DispatchPicksTheWidestPathTheProcessorHas) {
    // This check runs before either skip, so the dispatch is checked on every processor; the skips
    // only mark which folded paths the other tests could not reach here.
    EXPECT_EQ(crc32ActivePath(), expectedCrcPath());
    if (!crc32FoldingAvailable()) GTEST_SKIP() << "no carry-less multiply on this processor: folding untested here";
    if (!crc32WideFoldingAvailable()) GTEST_SKIP() << "no 256-bit carry-less multiply here: wide folding untested";
}

}  // namespace

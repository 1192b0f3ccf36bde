// Reading deltas: the worked example, each reading rule, each failure, pieces.
#include <gtest/gtest.h>

#include "patch/byte_sum.h"
#include "patch/delta_apply.h"
#include "tests/native/delta_test_support.h"

namespace {

TEST(ByteSum, SignedBytesWrapping) {
    struct Case {
        Bytes bytes;
        int32_t sum;
    };
    const Case cases[] = {
        {{}, 0},
        {bytesOf("abc"), 294},
        {{0xFF, 0xFF}, -2},
        {{0x80}, -128},
        {{0x7F, 0x80}, -1},
        {Bytes(1031, 0x80), -128 * 1031},  // crosses the eight-byte and lane-flush boundaries
        {Bytes(5000, 0x7F), 127 * 5000},
    };
    for (const Case& c : cases) EXPECT_EQ(byteSum(c.bytes.data(), c.bytes.size()), c.sum) << c.bytes.size() << " bytes";
}

TEST(ByteSum, AgreesWithByteByByteSumAtEveryAlignmentAndLength) {
    Bytes data = randomBytes(3000, 7);
    for (size_t start : {0, 1, 3, 7}) {
        for (size_t len : {0, 1, 7, 8, 9, 1023, 1024, 1025, 2047, 2990}) {
            Bytes part(data.begin() + start, data.begin() + start + len);
            ASSERT_EQ(byteSum(data.data() + start, len), naiveByteSum(part)) << start << "+" << len;
        }
    }
    // A running sum continues across pieces.
    uint32_t running = addByteSum(0, data.data(), 1001);
    running = addByteSum(running, data.data() + 1001, 1999);
    EXPECT_EQ(byteSumToSigned(running), naiveByteSum(Bytes(data.begin(), data.end())));
}

// The unchanged-file form of a 330,407-byte file with byte sum 2,422,488.
TEST(DeltaApply, WorkedExampleRebuildsTheFileFromItself) {
    Bytes file(330407, 7);
    std::fill(file.begin(), file.begin() + 109639, 8);  // 109639*8 + 220768*7 = 2,422,488
    ASSERT_EQ(byteSum(file.data(), file.size()), 2422488);
    const Bytes delta = {0x01, 0xA7, 0x0A, 0x05, 0x00, 0xA7, 0x0A, 0x05, 0x00, 0xA7, 0x0A, 0x05, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0xF6, 0x24, 0x00};

    RecordingSink sink;
    DeltaOutcome out = applyDelta(rangeOf(file), rangeOf(delta), sink);
    EXPECT_EQ(out.result, DeltaResult::built);
    EXPECT_EQ(out.header.kind, 1);
    EXPECT_EQ(out.header.newSize, 330407);
    EXPECT_EQ(out.header.oldSize, 330407);
    EXPECT_EQ(out.checksum, 2422488);
    EXPECT_EQ(out.sum, 2422488);
    EXPECT_EQ(out.produced, 330407);
    EXPECT_EQ(sink.out, file);
    EXPECT_EQ(sink.pieces, (std::vector<size_t>{65536, 65536, 65536, 65536, 65536, 2727}));
    EXPECT_EQ(sink.finishCalls, 1);
}

TEST(DeltaApply, LongCopyReachesTheSinkInPiecesOf65536) {
    Bytes old = randomBytes(250000, 3);
    Bytes expected(old.begin() + 10000, old.begin() + 210000);
    Bytes delta =
        DeltaBytes().kind(1).i32(200000).i32(250000).i32(200000).i32(10000).i32(0).i32(naiveByteSum(expected)).bytes();
    RecordingSink sink;
    DeltaOutcome out = applyDelta(rangeOf(old), rangeOf(delta), sink);
    EXPECT_EQ(out.result, DeltaResult::built);
    EXPECT_EQ(sink.pieces, (std::vector<size_t>{65536, 65536, 65536, 3392}));
    EXPECT_EQ(sink.out, expected);
}

TEST(DeltaApply, LongLiteralRunIsCutTheSameWay) {
    Bytes literal = randomBytes(65537, 4);
    Bytes delta =
        DeltaBytes().kind(0).i32(65537).i32(0).i32(0).i32(65537).i32(0).raw(literal).i32(naiveByteSum(literal)).bytes();
    RecordingSink sink;
    EXPECT_EQ(applyDelta(ByteRange{nullptr, 0}, rangeOf(delta), sink).result, DeltaResult::built);
    EXPECT_EQ(sink.pieces, (std::vector<size_t>{65536, 1}));
    EXPECT_EQ(sink.out, literal);
}

struct ReadingCase {
    const char* name;
    Bytes old;
    Bytes delta;
    DeltaResult result;
    Bytes written;  // everything the sink received
    int32_t produced;
    int32_t checksum;  // stored checksum as read; checked from the checksum step on
};

// "abc" sums to 294; {0x05, 0xFB} sums to 0.
const Bytes kAbc = bytesOf("abc");

std::vector<ReadingCase> readingCases() {
    return {
        {"empty new file: 13 bytes",
         kAbc,
         DeltaBytes().kind(1).i32(0).i32(3).i32(0).bytes(),
         DeltaResult::built,
         {},
         0,
         0},
        {"negative copyCount consumes only itself", kAbc,
         DeltaBytes().kind(1).i32(2).i32(3).i32(-5).i32(2).i32(0).text("xy").i32(241).bytes(), DeltaResult::built,
         bytesOf("xy"), 2, 241},
        {"negative addCount consumes only itself", kAbc,
         DeltaBytes().kind(1).i32(2).i32(3).i32(2).i32(1).i32(-1).i32(197).bytes(), DeltaResult::built, bytesOf("bc"),
         2, 197},
        {"copy ranges may go backwards", kAbc,
         DeltaBytes().kind(1).i32(4).i32(3).i32(2).i32(1).i32(0).i32(2).i32(0).i32(0).i32(392).bytes(),
         DeltaResult::built, bytesOf("bcab"), 4, 392},
        {"kind 0 with oldSize 0 builds from literals alone",
         {},
         DeltaBytes().kind(0).i32(3).i32(0).i32(0).i32(3).i32(0).text("abc").i32(294).bytes(),
         DeltaResult::built,
         kAbc,
         3,
         294},
        {"kind 2 of any length asks for removal",
         kAbc,
         DeltaBytes().kind(2).text("junk").bytes(),
         DeltaResult::removeNew,
         {},
         0,
         0},
        {"kind 2 alone", kAbc, DeltaBytes().kind(2).bytes(), DeltaResult::removeNew, {}, 0, 0},
        {"kind 3 is rejected before anything is written",
         kAbc,
         DeltaBytes().kind(3).i32(3).i32(3).i32(3).i32(0).i32(0).i32(294).bytes(),
         DeltaResult::unknownKind,
         {},
         0,
         0},
        {"empty delta", kAbc, {}, DeltaResult::emptyDelta, {}, 0, 0},
        {"oldSize differs from the old file",
         kAbc,
         DeltaBytes().kind(1).i32(3).i32(4).i32(3).i32(0).i32(0).i32(294).bytes(),
         DeltaResult::oldSizeMismatch,
         {},
         0,
         0},
        {"missing old file counts as size 0",
         {},
         DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(294).bytes(),
         DeltaResult::oldSizeMismatch,
         {},
         0,
         0},
        {"missing newSize and oldSize read as 0",
         {},
         DeltaBytes().kind(0).raw({1, 2, 3}).bytes(),
         DeltaResult::built,
         {},
         0,
         0},
        {"missing oldSize reads as 0 and pairs start after newSize",
         {},
         DeltaBytes().kind(0).i32(0).raw({9, 9}).bytes(),
         DeltaResult::built,
         {},
         0,
         0},
        {"missing copyOffset reads as 0",
         {0x05, 0xFB, 0x00},
         DeltaBytes().kind(1).i32(3).i32(3).i32(3).bytes(),
         DeltaResult::built,
         {0x05, 0xFB, 0x00},
         3,
         0},
        {"missing addPosition is not skipped",
         {},
         DeltaBytes().kind(0).i32(2).i32(0).i32(0).i32(2).raw({0x05, 0xFB, 0x00}).bytes(),
         DeltaResult::built,
         {0x05, 0xFB},
         2,
         0},
        {"cut after the last pair: checksum 0 fits a zero sum",
         {},
         DeltaBytes().kind(0).i32(2).i32(0).i32(0).i32(2).i32(0).raw({0x05, 0xFB}).bytes(),
         DeltaResult::built,
         {0x05, 0xFB},
         2,
         0},
        {"cut after the last pair: checksum 0 fails any other sum", kAbc,
         DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).bytes(), DeltaResult::badChecksum, kAbc, 3, 0},
        {"wrong checksum", kAbc, DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(295).bytes(),
         DeltaResult::badChecksum, kAbc, 3, 295},
        {"last pair past newSize fails even with a matching checksum", kAbc,
         DeltaBytes().kind(1).i32(2).i32(3).i32(3).i32(0).i32(0).i32(294).bytes(), DeltaResult::badSize, kAbc, 3, 294},
        {"checksum is reported before size", kAbc,
         DeltaBytes().kind(1).i32(2).i32(3).i32(3).i32(0).i32(0).i32(1).bytes(), DeltaResult::badChecksum, kAbc, 3, 1},
        {"out of pairs before newSize", kAbc,
         DeltaBytes().kind(1).i32(5).i32(3).i32(3).i32(0).i32(0).raw({1, 2, 3}).bytes(), DeltaResult::outOfPairs, kAbc,
         3, 0},
        {"no pair at all", kAbc, DeltaBytes().kind(1).i32(1).i32(3).bytes(), DeltaResult::outOfPairs, {}, 0, 0},
        {"copy past the end of the old file",
         kAbc,
         DeltaBytes().kind(1).i32(3).i32(3).i32(2).i32(2).i32(0).i32(0).bytes(),
         DeltaResult::copyOutsideOld,
         {},
         0,
         0},
        {"copy at a negative offset",
         kAbc,
         DeltaBytes().kind(1).i32(1).i32(3).i32(1).i32(-1).i32(0).i32(0).bytes(),
         DeltaResult::copyOutsideOld,
         {},
         0,
         0},
        {"copy beyond the end of the old file",
         kAbc,
         DeltaBytes().kind(1).i32(1).i32(3).i32(1).i32(4).i32(0).i32(0).bytes(),
         DeltaResult::copyOutsideOld,
         {},
         0,
         0},
        {"copy whose end overflows 32 bits",
         kAbc,
         DeltaBytes().kind(1).i32(10).i32(3).i32(0x7FFFFFFF).i32(2).i32(0).i32(0).bytes(),
         DeltaResult::copyOutsideOld,
         {},
         0,
         0},
        {"copy from an absent old file",
         {},
         DeltaBytes().kind(0).i32(1).i32(0).i32(1).i32(0).i32(0).i32(0).bytes(),
         DeltaResult::copyOutsideOld,
         {},
         0,
         0},
        {"copy after good bytes stops there", kAbc,
         DeltaBytes().kind(1).i32(4).i32(3).i32(1).i32(0).i32(0).i32(1).i32(3).i32(0).i32(0).bytes(),
         DeltaResult::copyOutsideOld, bytesOf("a"), 1, 0},
        {"literal run past the end of the delta",
         kAbc,
         DeltaBytes().kind(1).i32(5).i32(3).i32(0).i32(5).i32(0).text("xy").bytes(),
         DeltaResult::literalOutsideDelta,
         {},
         0,
         0},
        {"huge literal count",
         kAbc,
         DeltaBytes().kind(1).i32(5).i32(3).i32(0).i32(0x7FFFFFFF).i32(0).text("xy").bytes(),
         DeltaResult::literalOutsideDelta,
         {},
         0,
         0},
    };
}

TEST(DeltaApply, ReadingRulesAndFailures) {
    for (const ReadingCase& c : readingCases()) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        DeltaOutcome out = applyDelta(rangeOf(c.old), rangeOf(c.delta), sink);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(sink.out, c.written);
        EXPECT_EQ(out.produced, c.produced);
        EXPECT_EQ(out.sum, naiveByteSum(c.written));
        if (c.result == DeltaResult::built || c.result == DeltaResult::badChecksum ||
            c.result == DeltaResult::badSize) {
            EXPECT_EQ(out.checksum, c.checksum);
            EXPECT_EQ(sink.finishCalls, 1);
        } else {
            EXPECT_EQ(sink.finishCalls, 0);
        }
    }
}

TEST(DeltaApply, ReportsTheOffendingRange) {
    RecordingSink sink;
    Bytes copy = DeltaBytes().kind(1).i32(9).i32(3).i32(9).i32(1).i32(0).i32(0).bytes();
    DeltaOutcome out = applyDelta(rangeOf(kAbc), rangeOf(copy), sink);
    ASSERT_EQ(out.result, DeltaResult::copyOutsideOld);
    EXPECT_EQ(out.rangeOffset, 1);
    EXPECT_EQ(out.rangeCount, 9);

    Bytes literal = DeltaBytes().kind(1).i32(5).i32(3).i32(0).i32(5).i32(0).text("xy").bytes();
    out = applyDelta(rangeOf(kAbc), rangeOf(literal), sink);
    ASSERT_EQ(out.result, DeltaResult::literalOutsideDelta);
    EXPECT_EQ(out.rangeOffset, 21);  // literal bytes start after header, copyCount, addCount, addPosition
    EXPECT_EQ(out.rangeCount, 5);
}

TEST(DeltaApply, SinkFailuresStopTheApply) {
    Bytes old = randomBytes(200000, 9);
    Bytes delta = DeltaBytes().kind(1).i32(200000).i32(200000).i32(200000).i32(0).i32(0).i32(naiveByteSum(old)).bytes();
    struct Case {
        const char* name;
        int failWriteAt;
        bool failFinish;
        size_t piecesWritten;
    };
    const Case cases[] = {
        {"first piece refused", 0, false, 0},
        {"third piece refused", 2, false, 2},
        {"finish refused", -1, true, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        sink.failWriteAt = c.failWriteAt;
        sink.failFinish = c.failFinish;
        DeltaOutcome out = applyDelta(rangeOf(old), rangeOf(delta), sink);
        EXPECT_EQ(out.result, DeltaResult::writeFailed);
        EXPECT_EQ(sink.pieces.size(), c.piecesWritten);
    }
}

TEST(DeltaApply, HeaderPhaseAloneMatchesTheWholeApply) {
    // The patcher checks kind and old size itself, then runs only the pairs.
    Bytes delta = DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(294).bytes();
    DeltaHeader header = readDeltaHeader(rangeOf(delta));
    EXPECT_TRUE(header.hasKind);
    EXPECT_EQ(header.pairsOffset, kDeltaHeaderSize);
    RecordingSink sink;
    DeltaOutcome out = applyDeltaPairs(header, rangeOf(kAbc), rangeOf(delta), sink);
    EXPECT_EQ(out.result, DeltaResult::built);
    EXPECT_EQ(sink.out, kAbc);
}

}  // namespace

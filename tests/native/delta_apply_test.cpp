// Reading deltas: the worked example, each reading rule, each failure, pieces;
// gathering runs into the caller's buffer and writing long copies straight.
#include <gtest/gtest.h>

#include "patch/byte_sum.h"
#include "patch/delta_apply.h"
#include "tests/native/delta_test_support.h"

namespace {

// byteSum adds each byte as a signed char into a 32-bit total: 0xFF counts as -1 and 0x80 as -128,
// so {0x7F, 0x80} gives 127 - 128 = -1 and "abc" gives 97 + 98 + 99 = 294.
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

// Starts 0, 1, 3 and 7, with lengths just below, at and above 8, 1024 and 2048, put each of the
// boundaries named above at several alignments. The largest, 7 + 2990, stays inside the 3000
// bytes.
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
    // The delta holds, as the checks below read back, kind 1, both sizes 330,407, one copy of the
    // whole old file from offset 0, an empty literal count and the checksum: one kind byte and six
    // 4-byte fields make 25 bytes.
    const Bytes delta = {0x01, 0xA7, 0x0A, 0x05, 0x00, 0xA7, 0x0A, 0x05, 0x00, 0xA7, 0x0A, 0x05, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0xF6, 0x24, 0x00};

    RecordingSink sink;
    DeltaOutcome out = applyDelta(rangeOf(file), rangeOf(delta), sink);
    EXPECT_EQ(out.result, DeltaResult::built);
    EXPECT_EQ(out.header.kind, 1);
    EXPECT_EQ(out.header.newSize, 330407);
    EXPECT_EQ(out.header.oldSize, 330407);
    // checksum is the stored field and sum is the byte sum of what was written; built needs the
    // two equal.
    EXPECT_EQ(out.checksum, 2422488);
    EXPECT_EQ(out.sum, 2422488);
    EXPECT_EQ(out.produced, 330407);
    EXPECT_EQ(sink.out, file);
    // With no gather buffer a long copy reaches the sink in pieces of at most 65,536 bytes:
    // 330,407 = 5 × 65,536 + 2,727.
    EXPECT_EQ(sink.pieces, (std::vector<size_t>{65536, 65536, 65536, 65536, 65536, 2727}));
    EXPECT_EQ(sink.finishCalls, 1);
}

// 200,000 bytes copied from offset 10,000 arrive as 3 × 65,536 + 3,392.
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

// Kind 0 with old size 0 and a null old range: the 65,537 literal bytes are cut into 65,536 and 1.
TEST(DeltaApply, LongLiteralRunIsCutTheSameWay) {
    Bytes literal = randomBytes(65537, 4);
    Bytes delta =
        DeltaBytes().kind(0).i32(65537).i32(0).i32(0).i32(65537).i32(0).raw(literal).i32(naiveByteSum(literal)).bytes();
    RecordingSink sink;
    EXPECT_EQ(applyDelta(ByteRange{nullptr, 0}, rangeOf(delta), sink).result, DeltaResult::built);
    EXPECT_EQ(sink.pieces, (std::vector<size_t>{65536, 1}));
    EXPECT_EQ(sink.out, literal);
}

// One delta and what a reader must make of it; produced counts the bytes the sink took, and the
// test compares the sum of written with the outcome's sum.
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

// The deltas follow the layout these cases read: a kind byte, newSize and oldSize, then pairs of
// copyCount, a copyOffset only when copyCount is positive, addCount, and an addPosition with
// literal bytes only when addCount is positive, until newSize bytes exist, then a checksum. A
// field cut short reads as 0, and a cut addPosition is not skipped, so the literal starts right
// there. Worked case: "copy ranges may go backwards" copies "bc" from offset 1 and then "ab" from
// offset 0, and 98 + 99 + 97 + 98 = 392 matches its checksum.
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

// Results that reach the checksum step (built, badChecksum and badSize) finish the sink once, even
// when the checksum or size then fails. Every earlier failure returns without finishing, and only
// those three results have their stored checksum compared.
TEST(DeltaApply, ReadingRulesAndFailures) {
    for (const ReadingCase& c : readingCases()) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        DeltaOutcome out = applyDelta(rangeOf(c.old), rangeOf(c.delta), sink);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(sink.out, c.written);
        EXPECT_EQ(out.produced, c.produced);
        // out.sum is the byte sum of exactly what the sink received. On a failure it covers the
        // bytes written before the stop, as in "copy after good bytes stops there", where only "a"
        // counts.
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
    // A 9-byte copy from offset 1 of the 3-byte "abc": the reported range is the copy's own offset
    // and count in the old file.
    Bytes copy = DeltaBytes().kind(1).i32(9).i32(3).i32(9).i32(1).i32(0).i32(0).bytes();
    DeltaOutcome out = applyDelta(rangeOf(kAbc), rangeOf(copy), sink);
    ASSERT_EQ(out.result, DeltaResult::copyOutsideOld);
    EXPECT_EQ(out.rangeOffset, 1);
    EXPECT_EQ(out.rangeCount, 9);

    // For a literal run the offset is counted in the delta rather than the old file: 9 + 4 + 4 + 4
    // = 21, with no copyOffset field because copyCount is 0.
    Bytes literal = DeltaBytes().kind(1).i32(5).i32(3).i32(0).i32(5).i32(0).text("xy").bytes();
    out = applyDelta(rangeOf(kAbc), rangeOf(literal), sink);
    ASSERT_EQ(out.result, DeltaResult::literalOutsideDelta);
    EXPECT_EQ(out.rangeOffset, 21);  // literal bytes start after header, copyCount, addCount, addPosition
    EXPECT_EQ(out.rangeCount, 5);
}

// The whole 200,000-byte file is one copy, written as 3 × 65,536 + 3,392, which is four pieces.
// failWriteAt counts writes from 0, and -1 refuses none. A refused write is not recorded, so
// refusing the third leaves two pieces, and a refused finish comes after all four.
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
    // readDeltaHeader stops after the 9-byte header; applyDeltaPairs picks up at pairsOffset with
    // that header already read.
    DeltaHeader header = readDeltaHeader(rangeOf(delta));
    EXPECT_TRUE(header.hasKind);
    EXPECT_EQ(header.pairsOffset, kDeltaHeaderSize);
    RecordingSink sink;
    DeltaOutcome out = applyDeltaPairs(header, rangeOf(kAbc), rangeOf(delta), sink);
    EXPECT_EQ(out.result, DeltaResult::built);
    EXPECT_EQ(sink.out, kAbc);
}

// Remembers where each block came from as well as its bytes.
class SourceRecordingSink : public RecordingSink {
public:
    // The base class records the bytes first, and only an accepted write adds its start, so starts
    // and pieces stay the same length.
    bool write(const uint8_t* b, size_t n) override {
        if (!RecordingSink::write(b, n)) return false;
        starts.push_back(b);
        return true;
    }
    std::vector<const uint8_t*> starts;
};

TEST(DeltaGather, ShortRunsFillTheBufferAndALongCopyGoesStraightFromTheOldFile) {
    Bytes old = randomBytes(300, 11);
    Bytes literal1 = bytesOf("0123456789");
    // 10 literal bytes, a 200-byte copy (longer than the 64-byte buffer), 3 literal bytes, a 30-byte copy.
    Bytes expected = literal1;
    expected.insert(expected.end(), old.begin() + 5, old.begin() + 205);
    expected.insert(expected.end(), {'x', 'y', 'z'});
    expected.insert(expected.end(), old.begin() + 250, old.begin() + 280);
    // Pairs: an empty copy with 10 literal bytes at position 0; 200 bytes copied from offset 5
    // with "xyz" at position 210; 30 bytes from offset 250 with no literal run; then the checksum.
    Bytes delta = DeltaBytes()
                      .kind(1)
                      .i32(int32_t(expected.size()))
                      .i32(300)
                      .i32(0)
                      .i32(10)
                      .i32(0)
                      .raw(literal1)
                      .i32(200)
                      .i32(5)
                      .i32(3)
                      .i32(210)
                      .text("xyz")
                      .i32(30)
                      .i32(250)
                      .i32(0)
                      .i32(naiveByteSum(expected))
                      .bytes();
    uint8_t buffer[64];
    SourceRecordingSink sink;
    DeltaOutcome out = applyDelta(rangeOf(old), rangeOf(delta), sink, GatherBuffer{buffer, sizeof buffer});
    ASSERT_EQ(out.result, DeltaResult::built);
    EXPECT_EQ(sink.out, expected);
    EXPECT_EQ(out.sum, naiveByteSum(expected));
    EXPECT_EQ(out.produced, int32_t(expected.size()));
    // The literal run and the copy's head fill the buffer; two buffer lengths of
    // the copy come from the old file itself; its tail and the rest are gathered.
    EXPECT_EQ(sink.pieces, (std::vector<size_t>{64, 64, 64, 51}));
    // Traced: 10 + 54 = 64 fills the buffer; 54 + 64 + 64 = 182 of the copy's 200 bytes leaves 18,
    // and 18 + 3 + 30 = 51 ends the file in the buffer.
    ASSERT_EQ(sink.starts.size(), 4u);
    EXPECT_EQ(sink.starts[0], buffer);
    EXPECT_EQ(sink.starts[1], old.data() + 5 + 54);
    EXPECT_EQ(sink.starts[2], old.data() + 5 + 118);
    EXPECT_EQ(sink.starts[3], buffer);
}

// Short runs are moved in whole 16, 64 or 128-byte pieces, reading past the run
// only where its source goes on: a run at the very end of the old file or of
// the delta, and a buffer with less room than that, take the exact path.
TEST(DeltaGather, ShortRunsAtTheEndsOfTheirSourcesAndOfTheBuffer) {
    // Old sizes sit on either side of 16, 64 and 128, and buffers run from 1 byte to 4096. Short
    // runs therefore meet the ends of their sources, and also buffers smaller than a whole piece.
    for (size_t oldSize : {1, 15, 16, 17, 63, 64, 65, 127, 128, 129, 300}) {
        for (size_t bufferSize : {1, 7, 16, 100, 128, 129, 4096}) {
            Bytes old = randomBytes(oldSize, oldSize);
            Bytes literal = randomBytes(oldSize % 20 + 1, 3);
            // The old file's last byte, the whole old file, then a literal run that ends the delta.
            Bytes expected(old.end() - 1, old.end());
            expected.insert(expected.end(), old.begin(), old.end());
            expected.insert(expected.end(), literal.begin(), literal.end());
            DeltaBytes builder;
            builder.kind(1).i32(int32_t(expected.size())).i32(int32_t(oldSize));
            builder.i32(1).i32(int32_t(oldSize - 1)).i32(0);
            // The literal's addPosition is oldSize + 1, the bytes produced by then: 1 from the
            // first copy and oldSize from the second.
            builder.i32(int32_t(oldSize)).i32(0).i32(int32_t(literal.size())).i32(int32_t(oldSize + 1)).raw(literal);
            Bytes delta = builder.bytes();  // cut after the last pair: the checksum reads as 0
            std::vector<uint8_t> buffer(bufferSize);
            RecordingSink sink;
            DeltaOutcome out = applyDelta(rangeOf(old), rangeOf(delta), sink, GatherBuffer{buffer.data(), bufferSize});
            SCOPED_TRACE(testing::Message() << "old " << oldSize << ", buffer " << bufferSize);
            EXPECT_EQ(sink.out, expected);
            EXPECT_EQ(out.sum, naiveByteSum(expected));
            // With no stored checksum the outcome is built only when the random bytes happen to
            // sum to 0; either way every byte has reached the sink before the check.
            EXPECT_EQ(out.result, naiveByteSum(expected) == 0 ? DeltaResult::built : DeltaResult::badChecksum);
            // No write may exceed the gather buffer, even when a copy in the delta is longer than
            // it.
            for (size_t piece : sink.pieces) EXPECT_LE(piece, bufferSize);
        }
    }
}

TEST(DeltaGather, MillionOneBytePairsReachTheSinkInWholeBuffers) {
    const int32_t kPairs = 1000000;
    Bytes old = randomBytes(65537, 5);
    DeltaBytes builder;
    builder.kind(1).i32(2 * kPairs).i32(int32_t(old.size()));
    Bytes expected;
    expected.reserve(2 * kPairs);
    for (int32_t i = 0; i < kPairs; ++i) {
        // Offsets step by 7919 modulo the 65,537-byte old file, so the copies are scattered. Each
        // literal's position, 2i + 1, is the count of bytes produced before it.
        int32_t from = int32_t((uint64_t(i) * 7919) % old.size());
        uint8_t literal = uint8_t(i * 31);
        builder.i32(1).i32(from).i32(1).i32(2 * i + 1).raw({literal});
        expected.push_back(old[size_t(from)]);
        expected.push_back(literal);
    }
    builder.i32(naiveByteSum(expected));
    Bytes delta = builder.bytes();
    std::vector<uint8_t> buffer(kDeltaWriteBufferSize);
    RecordingSink sink;
    DeltaOutcome out = applyDelta(rangeOf(old), rangeOf(delta), sink, GatherBuffer{buffer.data(), buffer.size()});
    EXPECT_EQ(out.result, DeltaResult::built);
    EXPECT_EQ(out.produced, 2 * kPairs);
    // EXPECT_TRUE on the comparison keeps a failure from printing two million bytes.
    EXPECT_TRUE(sink.out == expected);
    // Two million one-byte runs reach the sink as one full buffer and a single write of the rest.
    EXPECT_EQ(sink.pieces, (std::vector<size_t>{kDeltaWriteBufferSize, 2 * kPairs - kDeltaWriteBufferSize}));
    EXPECT_EQ(sink.finishCalls, 1);
}

// A refused block anywhere fails the apply: what the sink took before it is
// what the outcome reports, and nothing more is handed over.
TEST(DeltaGather, RefusedBlocksFailTheApply) {
    // 400 bytes in 100 pairs of a 3-byte copy and a 1-byte literal, gathered
    // in a 128-byte buffer: blocks of 128, 128, 128 and 16 bytes.
    Bytes old = randomBytes(1000, 8);
    DeltaBytes builder;
    builder.kind(1).i32(400).i32(1000);
    Bytes expected;
    for (int32_t i = 0; i < 100; ++i) {
        // Pair i copies 3 bytes from offset 9i and adds byte i at position 4i + 3, so each pair
        // builds 4 bytes with no gaps.
        builder.i32(3).i32(i * 9).i32(1).i32(4 * i + 3).raw({uint8_t(i)});
        expected.insert(expected.end(), old.begin() + i * 9, old.begin() + i * 9 + 3);
        expected.push_back(uint8_t(i));
    }
    Bytes good = builder.bytes();
    // good ends after the last pair; checked appends the checksum of the 400 bytes.
    Bytes checked = DeltaBytes().raw(good).i32(naiveByteSum(expected)).bytes();
    // The same pairs followed by a copy outside the old file: the gathered bytes are handed over first.
    Bytes broken = DeltaBytes().raw(good).i32(1).i32(2000).i32(0).bytes();
    // newSize, one byte past the kind, becomes 401. The reader then goes past the 400 good bytes
    // into the pair copying 1 byte from offset 2000 of the 1000-byte old file.
    storeDeltaField(broken.data() + 1, 401);

    struct Case {
        const char* name;
        const Bytes& delta;
        int failWriteAt;
        DeltaResult result;
        size_t written;
        int finishCalls;
    };
    // Gathered blocks are 128, 128, 128 and 16 bytes, so refusing write 1 leaves 128 and refusing
    // write 3 leaves 384. With the broken delta the 400 gathered bytes are handed over before
    // copyOutsideOld is returned; if that last block is refused, writeFailed is reported instead.
    // finish is called only when the result is built.
    const Case cases[] = {
        {"first block refused", checked, 0, DeltaResult::writeFailed, 0, 0},
        {"block in the middle refused", checked, 1, DeltaResult::writeFailed, 128, 0},
        {"last block refused", checked, 3, DeltaResult::writeFailed, 384, 0},
        {"all taken", checked, -1, DeltaResult::built, 400, 1},
        {"gathered bytes before a wrong pair", broken, -1, DeltaResult::copyOutsideOld, 400, 0},
        {"gathered bytes before a wrong pair refused", broken, 3, DeltaResult::writeFailed, 384, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t buffer[128];
        RecordingSink sink;
        sink.failWriteAt = c.failWriteAt;
        DeltaOutcome out = applyDelta(rangeOf(old), rangeOf(c.delta), sink, GatherBuffer{buffer, sizeof buffer});
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(sink.out, Bytes(expected.begin(), expected.begin() + c.written));
        EXPECT_EQ(out.produced, int32_t(c.written));
        EXPECT_EQ(out.sum, naiveByteSum(sink.out));
        EXPECT_EQ(sink.finishCalls, c.finishCalls);
    }
}

}  // namespace

// The delta encoder and its pair writer: exact small forms, well-formed pairs, round trips.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "patch/byte_sum.h"
#include "patch/delta_apply.h"
#include "tests/native/delta_test_support.h"
#include "tools/orvpack/delta_encoder.h"
#include "tools/orvpack/delta_pair_writer.h"

namespace {

// Collects every write in memory and never refuses, so the tests can compare a delta byte for
// byte.
class BytesOutput : public ByteOutput {
public:
    bool write(const uint8_t* b, size_t n) override {
        bytes.insert(bytes.end(), b, b + n);
        return true;
    }
    Bytes bytes;
};

// A non-ok result is reported by EXPECT_EQ while the bytes written are still returned, so the
// caller's own checks also run.
Bytes encode(const Bytes& oldFile, bool oldExists, const Bytes& newFile) {
    BytesOutput out;
    EXPECT_EQ(encodeDelta(rangeOf(oldFile), oldExists, rangeOf(newFile), out), EncodeResult::ok);
    return out.bytes;
}

// Walks a delta as a strict reader would and checks what the reader itself
// skips or tolerates: exact addPosition, copy ranges inside the old file,
// positive counts adding up to newSize, nothing after the checksum.
void expectWellFormed(const Bytes& delta, size_t oldSize) {
    ByteRange d = rangeOf(delta);
    // pos 1 skips the kind byte; readDeltaField reads the field at pos and moves pos past it,
    // which the walk below depends on.
    size_t pos = 1;
    int32_t newSize = readDeltaField(d, pos);
    // oldSize is skipped: the caller passes the size the copies must fit.
    readDeltaField(d, pos);
    // Kept in int64_t, so the sum of counts of up to 2^31 - 1 each cannot overflow.
    int64_t produced = 0;
    while (produced < newSize) {
        // Every pair has at least copyCount and addCount, 8 bytes in all.
        ASSERT_GE(delta.size() - pos, 8u);
        int32_t copyCount = readDeltaField(d, pos);
        ASSERT_GE(copyCount, 0);
        if (copyCount > 0) {
            int32_t copyOffset = readDeltaField(d, pos);
            ASSERT_GE(copyOffset, 0);
            // The sum is taken in size_t, so a large offset plus count cannot wrap below the old
            // size.
            ASSERT_LE(size_t(copyOffset) + size_t(copyCount), oldSize);
            produced += copyCount;
        }
        int32_t addCount = readDeltaField(d, pos);
        ASSERT_GE(addCount, 0);
        if (addCount > 0) {
            // The reader tolerates other addPosition values; the encoder must write the count of
            // bytes produced so far.
            ASSERT_EQ(readDeltaField(d, pos), produced) << "addPosition";
            pos += size_t(addCount);
            produced += addCount;
        }
        ASSERT_FALSE(copyCount == 0 && addCount == 0) << "empty pair";
    }
    EXPECT_EQ(produced, newSize);
    EXPECT_EQ(delta.size(), pos + 4) << "checksum ends the delta";
}

void expectRoundTrip(const Bytes& oldFile, bool oldExists, const Bytes& newFile, size_t maxDelta) {
    Bytes delta = encode(oldFile, oldExists, newFile);
    // Kind 1 builds from the old file, and kind 0 from literals alone when there is no old file.
    EXPECT_EQ(delta[0], oldExists ? 1 : 0);
    expectWellFormed(delta, oldExists ? oldFile.size() : 0);
    EXPECT_LE(delta.size(), maxDelta);
    RecordingSink sink;
    // An absent old file is handed to the reader as a null empty range, whatever bytes oldFile
    // holds.
    ByteRange old = oldExists ? rangeOf(oldFile) : ByteRange{nullptr, 0};
    DeltaOutcome out = applyDelta(old, rangeOf(delta), sink);
    EXPECT_EQ(out.result, DeltaResult::built);
    EXPECT_TRUE(sink.out == newFile) << "rebuilt file differs";
    // Encoding the same input a second time must give the same bytes.
    EXPECT_EQ(encode(oldFile, oldExists, newFile), delta) << "not deterministic";
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// There is no bounds check; every caller keeps from + count within b.
Bytes slice(const Bytes& b, size_t from, size_t count) {
    return Bytes(b.begin() + from, b.begin() + from + count);
}

// The 25-byte form is the 9-byte header, one pair copying the whole file from offset 0 with
// addCount 0 (12 bytes), and the 4-byte checksum. Size 1 still copies, since the pair costs 12
// against 13 for a one-byte literal run at the start.
TEST(DeltaEncoder, UnchangedFileGivesThe25ByteForm) {
    for (size_t size : {1, 16, 330407}) {
        Bytes file = randomBytes(size, size);
        Bytes delta = encode(file, true, file);
        Bytes expected = DeltaBytes()
                             .kind(1)
                             .i32(int32_t(size))
                             .i32(int32_t(size))
                             .i32(int32_t(size))
                             .i32(0)
                             .i32(0)
                             .i32(naiveByteSum(file))
                             .bytes();
        EXPECT_EQ(delta, expected) << size << " bytes";
    }
}

TEST(DeltaEncoder, WorkedExampleByteForByte) {
    Bytes file(330407, 7);
    std::fill(file.begin(), file.begin() + 109639, 8);
    const Bytes expected = {0x01, 0xA7, 0x0A, 0x05, 0x00, 0xA7, 0x0A, 0x05, 0x00, 0xA7, 0x0A, 0x05, 0x00,
                            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD8, 0xF6, 0x24, 0x00};
    EXPECT_EQ(encode(file, true, file), expected);
}

TEST(DeltaEncoder, SmallInPlaceChangeGivesThe44ByteForm) {
    const size_t n = 33889;
    for (size_t a : {size_t(0), size_t(1000), n - 3}) {
        Bytes oldFile = randomBytes(n, 11);
        Bytes newFile = oldFile;
        // XOR with 0x5A changes every one of the 3 bytes, so no copy can span them.
        for (size_t i = a; i < a + 3; ++i) newFile[i] = uint8_t(oldFile[i] ^ 0x5A);
        Bytes literal = slice(newFile, a, 3);
        DeltaBytes expected;
        expected.kind(1).i32(int32_t(n)).i32(int32_t(n));
        // A change at offset 0 has no leading copy: copyCount 0 alone, with no copyOffset.
        if (a > 0)
            expected.i32(int32_t(a)).i32(0);
        else
            expected.i32(0);
        expected.i32(3).i32(int32_t(a)).raw(literal);
        // A change in the last 3 bytes has no trailing copy. The 3-byte run is not padded, because
        // the copy after it ends the file.
        if (a + 3 < n) expected.i32(int32_t(n - a - 3)).i32(int32_t(a + 3)).i32(0);
        expected.i32(naiveByteSum(newFile));
        Bytes delta = encode(oldFile, true, newFile);
        EXPECT_EQ(delta, expected.bytes()) << "change at " << a;
        // 44 = 9 header + 19 for the first pair (copyCount, copyOffset, addCount, addPosition, 3
        // bytes) + 12 for the trailing copy + 4 checksum.
        if (a > 0 && a + 3 < n) {
            EXPECT_EQ(delta.size(), 44u);
        }
    }
}

TEST(DeltaEncoder, EmptyNewFileGivesThe13ByteForm) {
    Bytes oldFile = bytesOf("abc");
    // 13 bytes: the header and the checksum, with no pairs, since newSize 0 needs none.
    EXPECT_EQ(encode(oldFile, true, {}), DeltaBytes().kind(1).i32(0).i32(3).i32(0).bytes());
    EXPECT_EQ(encode({}, false, {}), DeltaBytes().kind(0).i32(0).i32(0).i32(0).bytes());
}

TEST(DeltaEncoder, RoundTrips) {
    const Bytes base = randomBytes(300000, 21);
    Bytes text;  // compressible data with many repeats, like game text files
    for (int i = 0; text.size() < 200000; ++i) {
        std::string line = "item " + std::to_string(i % 977) + " = value " + std::to_string(i * 7 % 13) + "\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    Bytes zeros(100000, 0);

    struct Case {
        const char* name;
        std::function<Bytes()> oldFile;
        bool oldExists;
        std::function<Bytes()> newFile;
        size_t maxDelta;
    };
    // maxDelta bounds each delta's size. n + 25 is the new file as one literal run: 9 header
    // bytes, then copyCount 0, addCount, addPosition and the checksum at 4 bytes each, plus its n
    // bytes. For example, 100 + 25 = 125 for the absent-old-file case.
    const Case cases[] = {
        {"identical", [&] { return base; }, true, [&] { return base; }, 25},
        {"small change in place", [&] { return base; }, true,
         [&] {
             Bytes b = base;
             b[5000] ^= 1;
             b[5001] ^= 1;
             b[200000] ^= 0x80;
             return b;
         },
         100},
        {"insertion", [&] { return base; }, true,
         [&] {
             return concat({slice(base, 0, 1234), randomBytes(500, 1), slice(base, 1234, base.size() - 1234)});
         },
         600},
        {"deletion", [&] { return base; }, true,
         [&] {
             return concat({slice(base, 0, 77777), slice(base, 90000, base.size() - 90000)});
         },
         60},
        {"moved blocks, offsets going backwards", [&] { return base; }, true,
         [&] {
             return concat({slice(base, 200000, 100000), slice(base, 0, 100000), slice(base, 100000, 100000)});
         },
         80},
        {"repeated blocks", [&] { return base; }, true,
         [&] {
             return concat({slice(base, 1000, 5000), slice(base, 1000, 5000), slice(base, 1000, 5000), base});
         },
         120},
        {"unaligned copies of short pieces", [&] { return base; }, true,
         [&] {
             Bytes b;
             // Each piece is 40 to 89 bytes from a scattered offset below 290,000, so the copies
             // start at unaligned places.
             for (size_t i = 0; i < 200; ++i) b = concat({b, slice(base, (i * 7919 + 13) % 290000, 40 + i % 50)});
             return b;
         },
         200 * 40},
        {"repetitive text with an edit", [&] { return text; }, true,
         [&] {
             Bytes b = text;
             b.insert(b.begin() + 100000, {'X', 'Y', 'Z'});
             return b;
         },
         200},
        {"long runs of zeros",
         [&] {
             // Zeros at both ends of the old file and twice at the end of the new one make copies
             // out of long runs of one byte value.
             return concat({zeros, base, zeros});
         },
         true,
         [&] {
             return concat({base, zeros, zeros});
         },
         80},
        {"empty old file", [&] { return Bytes(); }, true, [&] { return slice(base, 0, 1000); }, 1000 + 25},
        {"absent old file", [&] { return Bytes(); }, false, [&] { return slice(base, 0, 1000); }, 1000 + 25},
        {"absent old file ignores its bytes", [&] { return base; }, false, [&] { return slice(base, 0, 100); }, 125},
        {"empty new file", [&] { return base; }, true, [&] { return Bytes(); }, 13},
        {"unrelated random files", [&] { return base; }, true, [&] { return randomBytes(50000, 99); }, 50000 + 25},
        {"tiny files", [&] { return bytesOf("ab"); }, true, [&] { return bytesOf("abc"); }, 30},
        {"new file shorter than a hash window", [&] { return base; }, true, [&] { return slice(base, 7, 9); }, 34},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRoundTrip(c.oldFile(), c.oldExists, c.newFile(), c.maxDelta);
    }
}

// The pieces of a delta, one word each: "C<old offset>+<count>" for a copy,
// "L<count>" for a literal run.
std::string piecesOf(const Bytes& delta) {
    // Walks like the reader but skips addPosition and the literal bytes, and stops if the delta
    // runs out, so it can describe deltas that expectWellFormed would reject.
    ByteRange d = rangeOf(delta);
    size_t pos = 1;
    int32_t newSize = readDeltaField(d, pos);
    readDeltaField(d, pos);
    int64_t produced = 0;
    std::string words;
    while (produced < newSize && pos < delta.size()) {
        int32_t copyCount = readDeltaField(d, pos);
        if (copyCount > 0) {
            int32_t copyOffset = readDeltaField(d, pos);
            words += " C" + std::to_string(copyOffset) + "+" + std::to_string(copyCount);
            produced += copyCount;
        }
        int32_t addCount = readDeltaField(d, pos);
        if (addCount > 0) {
            readDeltaField(d, pos);
            pos += size_t(addCount);
            words += " L" + std::to_string(addCount);
            produced += addCount;
        }
    }
    // Drops the space before the first word.
    return words.empty() ? words : words.substr(1);
}

// Bytes that differ from the old file's at the same offsets, so that no copy
// at displacement 0 runs into them.
Bytes flipped(const Bytes& b, size_t from, size_t count) {
    // Inverting each byte makes every one differ from its counterpart at the same offset.
    Bytes out = slice(b, from, count);
    for (uint8_t& x : out) x = uint8_t(~x);
    return out;
}

// Each choice of the parse on a file made for it: what the format spends on a
// copy (12 bytes) against a literal run (4 bytes after a copy, 12 at the very
// start, plus its bytes), with ties going to the literal run.
TEST(DeltaEncoder, ParseDecisions) {
    const Bytes old = randomBytes(20000, 7);
    // s takes old bytes and f takes inverted ones, both by offset in the old file.
    auto s = [&](size_t from, size_t count) { return slice(old, from, count); };
    auto f = [&](size_t from, size_t count) { return flipped(old, from, count); };
    struct Case {
        const char* name;
        Bytes newFile;
        const char* pieces;
    };
    // Worked costs: 16 bytes kept in the run add 16, while copying them costs 12 plus 4 to start
    // the run after, also 16, so the tie keeps the run and 17 pays. At the very start, C0+5 L50
    // costs 12 + 4 + 50 = 66 against 12 + 55 = 67 for L55; with 4 bytes both cost 66 and the
    // literal run wins. An 8-byte match between copies costs 12 either way, as a copy or as 4 + 8
    // in a run.
    const Case cases[] = {
        {"a copy shorter than its fields becomes part of the literal run around it",
         concat({s(0, 100), f(100, 5), s(105, 10), f(115, 5), s(120, 100)}), "C0+100 L20 C120+100"},
        {"16 bytes between runs cost as much copied as added: the run goes on",
         concat({s(0, 100), f(100, 5), s(105, 16), f(121, 5), s(126, 100)}), "C0+100 L26 C126+100"},
        {"17 bytes between runs pay as a copy", concat({s(0, 100), f(100, 4), s(104, 17), f(121, 5), s(126, 100)}),
         "C0+100 L4 C104+17 L5 C126+100"},
        {"a 9-byte match at a recent displacement fills the gap between two copies",
         concat({s(5000, 100), s(0, 100), s(5200, 9), s(1000, 100)}), "C5000+100 C0+100 C5200+9 C1000+100"},
        {"an 8-byte one does not pay", concat({s(5000, 100), s(0, 100), s(5200, 8), s(1000, 100)}),
         "C5000+100 C0+100 L8 C1000+100"},
        {"after inserted bytes, a 13-byte match at the old offset after the last copy pays",
         concat({s(0, 100), f(300, 20), s(100, 13), s(7000, 100)}), "C0+100 L20 C100+13 C7000+100"},
        {"a 12-byte one does not", concat({s(0, 100), f(300, 20), s(100, 12), s(7000, 100)}), "C0+100 L32 C7000+100"},
        {"at the very start a 5-byte copy pays", concat({s(0, 5), f(5, 50)}), "C0+5 L50"},
        {"at the very start a 4-byte copy does not", concat({s(0, 4), f(4, 50)}), "L54"},
        {"a copy that ends the file pays from 13 bytes", concat({f(0, 50), s(50, 13)}), "L50 C50+13"},
        {"a 12-byte one does not", concat({f(0, 50), s(50, 12)}), "L62"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes delta = encode(old, true, c.newFile);
        EXPECT_EQ(piecesOf(delta), c.pieces);
        expectWellFormed(delta, old.size());
    }
}

// A literal run followed by a copy is padded to a multiple of 4 bytes from
// that copy, so that every pair's fields stay 4-aligned; but not before the
// copy that ends the file, and a copy left shorter than 16 bytes (no longer
// paying for itself) only while the delta so far is well below the literal form.
TEST(DeltaEncoder, LiteralRunPadding) {
    const Bytes old = randomBytes(20000, 9);
    auto s = [&](size_t from, size_t count) { return slice(old, from, count); };
    auto f = [&](size_t from, size_t count) { return flipped(old, from, count); };
    Bytes relocated;  // a 3-byte change every 50 bytes, as in relocated code
    std::string relocatedPieces = "C0+47";
    // For k below 9 the 3-byte run is padded to 4 with the first byte of the next 47-byte copy,
    // which then starts at 50k + 51 with 46 bytes. At k = 9 the copy from 500 ends the file, so
    // its run stays L3.
    for (size_t k = 0; k < 10; ++k) {
        relocated = concat({relocated, s(k * 50, 47), f(k * 50 + 47, 3)});
        relocatedPieces += k < 9 ? " L4 C" + std::to_string(k * 50 + 51) + "+46" : " L3 C500+100";
    }
    relocated = concat({relocated, s(500, 100)});
    struct Case {
        const char* name;
        Bytes newFile;
        const char* pieces;
    };
    // Worked: in the first case the 2-byte run takes 2 bytes of the next copy, which becomes 98
    // bytes from 104. In the 30-byte-copy case, padding L1 to L4 would leave 17 - 3 = 14 bytes, so
    // that copy is merged (1 + 17 + 1 = 19). With 19 bytes between, 16 remain and the copy stays.
    const Case cases[] = {
        {"a run before a copy takes bytes from it; the run before the last copy keeps its length",
         concat({s(0, 100), f(100, 2), s(102, 100), f(202, 2), s(204, 100)}), "C0+100 L4 C104+98 L2 C204+100"},
        {"runs already a multiple of 4 bytes stay as they are",
         concat({s(0, 100), f(100, 8), s(108, 100), f(208, 4), s(212, 100)}), "C0+100 L8 C108+100 L4 C212+100"},
        {"a run at the very start pads too", concat({f(0, 5), s(5, 100), f(105, 2), s(107, 100)}),
         "L8 C8+97 L2 C107+100"},
        {"a copy left shorter than 16 bytes is taken into the run while the delta is near the literal form",
         concat({s(0, 30), f(30, 1), s(31, 17), f(48, 1), s(49, 100)}), "C0+30 L19 C49+100"},
        {"and is padded from when the delta so far is well below it",
         concat({s(0, 100), f(100, 1), s(101, 17), f(118, 1), s(119, 100)}), "C0+100 L4 C104+14 L1 C119+100"},
        {"a copy left with 16 bytes stays", concat({s(0, 100), f(100, 1), s(101, 19), f(120, 1), s(121, 100)}),
         "C0+100 L4 C104+16 L1 C121+100"},
        {"a taken copy's run pads in turn from the copy after it",
         concat({s(0, 30), f(30, 1), s(31, 17), f(48, 1), s(49, 100), f(149, 1), s(150, 100)}),
         "C0+30 L20 C50+99 L1 C150+100"},
        {"the run before a copy that ends the file is not padded", concat({s(0, 100), f(100, 3), s(103, 100)}),
         "C0+100 L3 C103+100"},
        {"a run that ends the file is not padded", concat({s(0, 100), f(100, 3)}), "C0+100 L3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes delta = encode(old, true, c.newFile);
        EXPECT_EQ(piecesOf(delta), c.pieces);
        // Each padded delta must still rebuild the file within the literal form's size.
        expectRoundTrip(old, true, c.newFile, c.newFile.size() + 25);
    }
    SCOPED_TRACE("relocated code");
    EXPECT_EQ(piecesOf(encode(old, true, relocated)), relocatedPieces);
    expectRoundTrip(old, true, relocated, relocated.size() + 25);
}

// Files shaped like two builds of a program: the new one is the old with
// 1 to 8 bytes changed every few dozen bytes, blocks inserted, dropped and
// moved. Every delta round-trips, is well-formed, and never exceeds the form
// with the new file as one literal run.
TEST(DeltaEncoder, RoundTripsOfChangedPrograms) {
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        // x starts from the seed and moves by a 64-bit linear congruential step, so each seed's
        // files repeat exactly; next(bound) uses the bits from 33 up.
        uint64_t x = seed * 0x9E3779B97F4A7C15ull;
        auto next = [&](size_t bound) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            return size_t(x >> 33) % bound;
        };
        Bytes oldFile = randomBytes(2000 + next(16000), seed);
        Bytes newFile;
        size_t at = 0;
        while (at < oldFile.size()) {
            // Every third seed keeps runs of 1 to 24 bytes instead of 1 to 80, so its changes come
            // denser.
            size_t kept = std::min(oldFile.size() - at, 1 + next(seed % 3 == 0 ? 24 : 80));
            newFile.insert(newFile.end(), oldFile.begin() + ptrdiff_t(at), oldFile.begin() + ptrdiff_t(at + kept));
            at += kept;
            // One draw in twelve inserts bytes, one drops some, one copies a block from elsewhere,
            // and the other nine change bytes in place.
            switch (next(12)) {
                case 0:  // inserted bytes
                    newFile = concat({newFile, randomBytes(1 + next(40), x)});
                    break;
                case 1:  // dropped bytes
                    at += next(60);
                    break;
                case 2:  // a block from elsewhere
                {
                    size_t from = next(oldFile.size());
                    newFile = concat({newFile, slice(oldFile, from, std::min(oldFile.size() - from, 20 + next(200)))});
                    break;
                }
                default:  // changed bytes in place
                {
                    size_t changed = std::min(oldFile.size() - std::min(at, oldFile.size()), 1 + next(8));
                    newFile = concat({newFile, flipped(oldFile, at, changed)});
                    at += changed;
                }
            }
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        expectRoundTrip(oldFile, true, newFile, newFile.size() + 25);
        // Stops at the first failing seed, so one failure is not reported forty times.
        if (HasFailure()) return;
    }
}

// The pair writer takes any parse, not only the encoder's (a bench tool
// writes another tool's parse with it): copies from 1 byte up, at any old
// offset, one after another or continuing each other, and literal runs of any
// length between them. Its padding and merging keep every delta well-formed
// and the new file exact.
TEST(DeltaPairWriter, WritesAnyParse) {
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        uint64_t x = seed * 0xD1B54A32D192ED03ull;
        auto next = [&](size_t bound) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            return size_t(x >> 33) % bound;
        };
        const Bytes oldFile = randomBytes(500 + next(3000), seed);
        Bytes newFile;
        std::vector<DeltaPiece> pieces;
        size_t continueAt = 0;
        // A piece is a literal run one time in three. A copy starts at continueAt, where the
        // previous copy ended, one time in four when that is inside the old file.
        for (size_t k = 0, count = 1 + next(60); k < count; ++k) {
            if (next(3) == 0) {
                size_t n = 1 + next(10);
                pieces.push_back({false, uint32_t(newFile.size()), uint32_t(n)});
                newFile = concat({newFile, randomBytes(n, x)});
            } else {
                size_t from = next(4) == 0 && continueAt < oldFile.size() ? continueAt : next(oldFile.size());
                // Odd seeds keep copies to 1 to 8 bytes and even seeds to 1 to 40, never past the
                // end of the old file.
                size_t n = 1 + next(std::min<size_t>(seed % 2 ? 8 : 40, oldFile.size() - from));
                pieces.push_back({true, uint32_t(from), uint32_t(n)});
                newFile = concat({newFile, slice(oldFile, from, n)});
                continueAt = from + n;
            }
        }
        BytesOutput out;
        // The writer holds the new file, so literal runs are passed as offsets into it; at tracks
        // that offset as the pieces go by.
        PairWriter writer(out, rangeOf(newFile));
        // Pieces go in new-file order: header first, then each copy or literal, then finish with
        // the byte sum used as the checksum.
        writer.header(DeltaKindBuildFromOld, int32_t(newFile.size()), int32_t(oldFile.size()));
        size_t at = 0;
        for (const DeltaPiece& p : pieces) {
            if (p.copy)
                writer.copy(p.start, p.count);
            else
                writer.literal(at, p.count);
            at += p.count;
        }
        ASSERT_TRUE(writer.finish(byteSum(newFile.data(), newFile.size())));

        SCOPED_TRACE("seed " + std::to_string(seed));
        expectWellFormed(out.bytes, oldFile.size());
        // Allows the literal form plus 16 bytes per piece for pair fields and padding.
        EXPECT_LE(out.bytes.size(), newFile.size() + 25 + 16 * pieces.size());
        RecordingSink sink;
        EXPECT_EQ(applyDelta(rangeOf(oldFile), rangeOf(out.bytes), sink).result, DeltaResult::built);
        EXPECT_TRUE(sink.out == newFile) << "rebuilt file differs";
        if (HasFailure()) return;
    }
}

// Literal runs that touch are one run, and a copy is one copy, wherever the
// encoder cuts its work into parts (every 2^20 positions).
TEST(DeltaEncoder, PiecesAreWholeAcrossTheEncodersParts) {
    const size_t size = 2500000;
    Bytes unrelated = randomBytes(size, 3);
    // 2.5 million unrelated bytes cross two of the encoder's part boundaries, yet come out as one
    // literal run.
    EXPECT_EQ(piecesOf(encode(randomBytes(1000, 4), true, unrelated)), "L" + std::to_string(size));

    // One changed byte every 500: 1-byte runs padded to 4 from the 499-byte
    // copies after them, some of them across a part's end; the last run ends
    // the file.
    Bytes old = randomBytes(size, 5);
    Bytes changed = old;
    std::string expected = "C0+499";
    // Worked: bytes change at 499, 999 and so on up to 2,499,999. Each 1-byte run takes 3 bytes of
    // the 499-byte copy after it, which then starts at at + 4 with 496 bytes. The change at
    // 2,499,999 is the file's last byte, so that run ends the file as L1.
    for (size_t at = 499; at < size; at += 500) {
        changed[at] = uint8_t(~changed[at]);
        if (at + 1 < size) expected += " L4 C" + std::to_string(at + 4) + "+496";
    }
    expected += " L1";
    Bytes delta = encode(old, true, changed);
    EXPECT_EQ(piecesOf(delta), expected);
    RecordingSink sink;
    EXPECT_EQ(applyDelta(rangeOf(old), rangeOf(delta), sink).result, DeltaResult::built);
    EXPECT_TRUE(sink.out == changed);
}

// Beyond 64 MiB: copies at scattered old offsets with literal runs between,
// so ranges and pieces cross every 65,536-byte boundary.
TEST(DeltaEncoder, RoundTripOfALargeFile) {
    const size_t size = (64u << 20) + 12345;
    Bytes oldFile = randomBytes(size, 5);
    Bytes newFile;
    newFile.reserve(size + (1 << 20));
    uint64_t x = 12345;
    size_t literalBytes = 0;
    while (newFile.size() < size) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        // from stays below size - 300,000 and count below 251,000, so every copy lies inside the
        // old file.
        size_t from = size_t(x >> 33) % (size - 300000);
        size_t count = 1000 + size_t(x >> 20) % 250000;
        newFile.insert(newFile.end(), oldFile.begin() + from, oldFile.begin() + from + count);
        // Literal runs of 1 to 300 random bytes separate the copies, so each copy starts a new
        // pair.
        Bytes literal = randomBytes(1 + size_t(x >> 50) % 300, x);
        newFile.insert(newFile.end(), literal.begin(), literal.end());
        literalBytes += literal.size();
    }
    // The bound allows every literal byte plus one byte per thousand of the new file for pair
    // fields.
    expectRoundTrip(oldFile, true, newFile, literalBytes + newFile.size() / 1000);
}

TEST(DeltaEncoder, RefusesFilesOf2GiB) {
    uint8_t byte = 0;
    ByteRange tooBig{&byte, size_t(1) << 31};  // refused before any byte is read
    ByteRange small{&byte, 1};
    BytesOutput out;
    EXPECT_EQ(encodeDelta(tooBig, true, small, out), EncodeResult::tooLarge);
    EXPECT_EQ(encodeDelta(small, true, tooBig, out), EncodeResult::tooLarge);
    // Neither refusal writes a byte.
    EXPECT_TRUE(out.bytes.empty());
}

TEST(DeltaEncoder, ReportsAFailedWrite) {
    // An output that refuses every write; the encoder must report writeFailed.
    class Refusing : public ByteOutput {
    public:
        bool write(const uint8_t*, size_t) override { return false; }
    } out;
    Bytes file = randomBytes(1000, 1);
    EXPECT_EQ(encodeDelta(rangeOf(file), true, rangeOf(file), out), EncodeResult::writeFailed);
}

}  // namespace

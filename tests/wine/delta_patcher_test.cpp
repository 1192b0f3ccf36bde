// DeltaPatcher against real files: results, files left behind, standard
// output and the lines appended to patch.log.
#include <gtest/gtest.h>

#include <windows.h>
#include <winioctl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "patch/delta_patcher.h"
#include "tests/native/delta_test_support.h"
#include "tests/wine/scratch_files.h"
#include "verify/crc32.h"
#include "verify/file_crc.h"

namespace {

const char kOld[] = "old.bin";
const char kNew[] = "new.bin";
const char kDelta[] = "delta.upd";
const char kLog[] = "patch.log";

// Turns expected bytes into a std::string so gtest can compare them with what readFile returns and
// print both.
std::string str(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Outcome of one apply call; log stays empty when apply left no patch.log behind.
struct ApplyRun {
    bool result;
    std::string out;  // standard output, "\n" line ends
    std::string log;  // patch.log as stored
};

class DeltaPatcherTest : public ::testing::Test {
protected:
    // Removes the four files an earlier test or a cut-short run could leave, then makes a fresh
    // patcher; ResultsMessagesAndFilesLeftBehind calls it again before each of its cases.
    void SetUp() override {
        for (const char* p : {kOld, kNew, kDelta, kLog}) std::remove(p);
        patcher.reset(createDeltaPatcher());
        ASSERT_NE(patcher, nullptr);
    }
    void TearDown() override {
        // The patcher is dropped before the removals so any input it still holds, as after a
        // failed apply, is released and can be removed.
        patcher.reset();
        for (const char* p : {kOld, kNew, kDelta, kLog}) std::remove(p);
    }

    // Standard output is captured only around apply, so the log read afterwards is not part of
    // run.out; the delta is always delta.upd, while the new and old paths default to new.bin and
    // old.bin.
    ApplyRun applyDelta(bool removeOnFailure, const char* newPath = kNew, const char* oldPath = kOld) {
        ApplyRun run;
        {
            StdoutCapture capture;
            run.result = patcher->apply(newPath, kDelta, oldPath, removeOnFailure);
            run.out = capture.finish();
        }
        run.log = fileExists(kLog) ? readFile(kLog) : "";
        return run;
    }

    std::unique_ptr<PatchAction> patcher;
};

const Bytes kAbc = bytesOf("abc");  // byte sum 294

// "hello world" -> "world, hello!": two copies, each followed by a literal run.
Bytes worldHelloDelta() {
    // With old "hello world": the first copy takes 5 bytes at 6 ("world"), the literal ", "
    // follows, the second copy takes 5 bytes at 0 ("hello") and the literal "!" ends the 13 bytes.
    // The header gives new size 13 and old size 11, and the last field is the byte sum the result
    // must have. The kind is one byte, each other field a 32-bit integer.
    return DeltaBytes()
        .kind(1)
        .i32(13)
        .i32(11)
        .i32(5)
        .i32(6)
        .i32(2)
        .i32(5)
        .text(", ")
        .i32(5)
        .i32(0)
        .i32(1)
        .i32(12)
        .text("!")
        .i32(naiveByteSum(bytesOf("world, hello!")))
        .bytes();
}

TEST_F(DeltaPatcherTest, BuildsTheNewFileAndReleasesItsInputs) {
    ASSERT_TRUE(writeFile(kOld, bytesOf("hello world")));
    Bytes expected = bytesOf("world, hello!");
    ASSERT_TRUE(writeFile(kDelta, worldHelloDelta()));
    ApplyRun run = applyDelta(true);
    EXPECT_TRUE(run.result);
    EXPECT_EQ(readFile(kNew), str(expected));
    // A successful apply prints nothing and creates no patch.log.
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fileExists(kLog));
    EXPECT_EQ(std::remove(kOld), 0) << "old file released after success";
}

// One 200000-byte copy from offset 10000 of a 250000-byte old file; its literal run has length 0,
// so the byte sum follows straight after that zero.
TEST_F(DeltaPatcherTest, LargeCopyIsWrittenWhole) {
    Bytes old = randomBytes(250000, 3);
    Bytes expected(old.begin() + 10000, old.begin() + 210000);
    ASSERT_TRUE(writeFile(kOld, old));
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes()
                                      .kind(1)
                                      .i32(200000)
                                      .i32(250000)
                                      .i32(200000)
                                      .i32(10000)
                                      .i32(0)
                                      .i32(naiveByteSum(expected))
                                      .bytes()));
    EXPECT_TRUE(applyDelta(true).result);
    // EXPECT_TRUE on == keeps gtest from printing 200000 bytes when the files differ.
    EXPECT_TRUE(readFile(kNew) == str(expected));
}

// The new file reaches the disk through the 1 MiB buffer and straight from
// the mapped old file: short pairs on both sides of a copy longer than the
// buffer, and a delta of a million one-byte pairs.
TEST_F(DeltaPatcherTest, BuildsFilesOfManyShortPairsAndCopiesLongerThanTheBuffer) {
    Bytes old = randomBytes(4 << 20, 12);
    ASSERT_TRUE(writeFile(kOld, old));
    struct Shape {
        const char* name;
        int shortPairs;     // on each side of the long copy
        int32_t shortCopy;  // bytes copied by each short pair
        int32_t longCopy;   // 0: none
    };
    const Shape shapes[] = {
        {"short pairs around a 2.5 MiB copy", 20000, 50, (5 << 20) / 2},
        {"a million one-byte pairs", 500000, 1, 0},
    };
    // The first shape writes 20000 pairs of 51 bytes on each side of a 2621440-byte copy, 4661440
    // bytes in all; the second writes 500000 pairs of 2 bytes on each side, a million pairs and
    // 2000000 bytes.
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        DeltaBytes pairs;
        Bytes expected;
        auto shortPairs = [&](int count, uint32_t seed) {
            for (int i = 0; i < count; ++i) {
                // Offsets step by 7919 and wrap below old.size() − 64, so each short copy, at most
                // 50 bytes here, stays inside the old file; the seed makes the two sides differ.
                int32_t from = int32_t((uint64_t(i) * 7919 + seed) % (old.size() - 64));
                uint8_t literal = uint8_t(i * 31 + seed);
                pairs.i32(shape.shortCopy)
                    .i32(from)
                    .i32(1)
                    .i32(int32_t(expected.size()) + shape.shortCopy)
                    .raw({literal});
                // expected grows by the copied bytes and then the literal byte, in the order the
                // pair writes them.
                expected.insert(expected.end(), old.begin() + from, old.begin() + from + shape.shortCopy);
                expected.push_back(literal);
            }
        };
        shortPairs(shape.shortPairs, 1);
        if (shape.longCopy > 0) {
            // The long copy carries a zero-length literal run, so only copy length, offset and
            // that zero are written.
            pairs.i32(shape.longCopy).i32(12345).i32(0);
            expected.insert(expected.end(), old.begin() + 12345, old.begin() + 12345 + shape.longCopy);
        }
        shortPairs(shape.shortPairs, 2);
        // The header is built after the pairs because the new size and the trailing byte sum both
        // depend on expected.
        ASSERT_TRUE(writeFile(kDelta, DeltaBytes()
                                          .kind(1)
                                          .i32(int32_t(expected.size()))
                                          .i32(int32_t(old.size()))
                                          .raw(pairs.bytes())
                                          .i32(naiveByteSum(expected))
                                          .bytes()));
        ApplyRun run = applyDelta(true);
        EXPECT_TRUE(run.result);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.log, "");
        EXPECT_TRUE(readFile(kNew) == str(expected)) << "rebuilt file differs";
    }
}

// Each case starts from old.bin = "abc" (unless `old` says otherwise) and a
// new.bin holding "previous" (unless `newBefore` says otherwise).
struct PatchCase {
    const char* name;
    Bytes delta;
    bool removeOnFailure;
    bool result;
    // Standard output has "\n" line ends and the log "\r\n"; sizes and sums go only to the log,
    // while the output says "Incompatible patch version.".
    std::string out;
    std::string log;
    std::string newAfter;  // "<missing>" when absent
    // False starts the case with no old.bin at all.
    bool writeOld = true;
};

std::vector<PatchCase> patchCases() {
    // Sums are of "abc", 97 + 98 + 99 = 294, or "xyz", 120 + 121 + 122 = 363. An unreadable old
    // file counts as size 0, as "bad size: 0 (old=5, new=3)" shows. When both sum and size are
    // wrong, only the sum is logged. The literal-run case puts 5 bytes at delta offset 21, after
    // the one-byte kind and five 32-bit fields, in a 23-byte delta holding only "xy" there.
    return {
        {"kind 1, old file absent, oldSize 0: warning, then the file is built",
         DeltaBytes().kind(1).i32(3).i32(0).i32(0).i32(3).i32(0).text("xyz").i32(363).bytes(), true, true,
         "Warning: Cannot read old.bin\n", "Cannot read old.bin\r\n", "xyz", false},
        {"kind 1, old file absent, oldSize 5: two log lines, nothing written",
         DeltaBytes().kind(1).i32(3).i32(5).i32(3).i32(0).i32(0).i32(294).bytes(), true, false,
         "Warning: Cannot read old.bin\nIncompatible patch version.\n",
         "Cannot read old.bin\r\nFile old.bin: bad size: 0 (old=5, new=3)\r\n", "previous", false},
        {"kind 0 with oldSize 0 ignores an absent old file",
         DeltaBytes().kind(0).i32(3).i32(0).i32(0).i32(3).i32(0).text("xyz").i32(363).bytes(), true, true, "", "",
         "xyz", false},
        {"kind 2 removes the new file", DeltaBytes().kind(2).text("anything").bytes(), true, true, "", "", "<missing>"},
        {"kind 3 fails without a message", DeltaBytes().kind(3).i32(3).i32(3).i32(3).i32(0).i32(0).i32(294).bytes(),
         true, false, "", "", "previous"},
        {"old size differs", DeltaBytes().kind(1).i32(2).i32(4).i32(2).i32(0).i32(0).i32(195).bytes(), true, false,
         "Incompatible patch version.\n", "File old.bin: bad size: 3 (old=4, new=2)\r\n", "previous"},
        {"bad checksum, removeOnFailure", DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(295).bytes(),
         true, false, "Incompatible patch version.\n", "File new.bin: bad checksum: 294 (expected=295)\r\n",
         "<missing>"},
        {"bad checksum, new file kept", DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(295).bytes(), false,
         false, "Incompatible patch version.\n", "File new.bin: bad checksum: 294 (expected=295)\r\n", "abc"},
        {"bad checksum and bad size: only the checksum line",
         DeltaBytes().kind(1).i32(2).i32(3).i32(3).i32(0).i32(0).i32(-7).bytes(), true, false,
         "Incompatible patch version.\n", "File new.bin: bad checksum: 294 (expected=-7)\r\n", "<missing>"},
        {"bad size", DeltaBytes().kind(1).i32(2).i32(3).i32(3).i32(0).i32(0).i32(294).bytes(), false, false,
         "Incompatible patch version.\n", "File new.bin: bad size: 3 (expected=2)\r\n", "abc"},
        {"out of pairs, removeOnFailure: no message, the partial file stays",
         DeltaBytes().kind(1).i32(9).i32(3).i32(3).i32(0).i32(0).bytes(), true, false, "", "", "abc"},
        {"out of pairs without removeOnFailure: partial file stays",
         DeltaBytes().kind(1).i32(9).i32(3).i32(3).i32(0).i32(0).bytes(), false, false, "", "", "abc"},
        {"copy range outside the old file",
         DeltaBytes().kind(1).i32(6).i32(3).i32(2).i32(0).i32(0).i32(4).i32(1).i32(0).i32(0).bytes(), true, false,
         "Incompatible patch version.\n", "File delta.upd: copy range outside the old file: 4 bytes at 1 (old=3)\r\n",
         "<missing>"},
        {"literal run past the end of the delta: refused before a byte is written, the new path untouched",
         DeltaBytes().kind(1).i32(5).i32(3).i32(0).i32(5).i32(0).text("xy").bytes(), true, false,
         "Incompatible patch version.\n", "File delta.upd: literal run past the end: 5 bytes at 21 (delta=23)\r\n",
         "previous"},
        {"empty delta cannot be read",
         {},
         true,
         false,
         "Cannot read delta.upd\n",
         "Cannot read delta.upd\r\n",
         "previous"},
    };
}

TEST_F(DeltaPatcherTest, ResultsMessagesAndFilesLeftBehind) {
    for (const PatchCase& c : patchCases()) {
        SCOPED_TRACE(c.name);
        // The fixture's own SetUp ran once for the whole loop; calling it per case clears the
        // files and replaces the patcher.
        SetUp();
        if (c.writeOld) {
            ASSERT_TRUE(writeFile(kOld, kAbc));
        }
        ASSERT_TRUE(writeFile(kNew, bytesOf("previous")));
        ASSERT_TRUE(writeFile(kDelta, c.delta));
        ApplyRun run = applyDelta(c.removeOnFailure);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.log, c.log);
        // A failed apply holds its inputs until closeInputs, so they are released before new.bin
        // and old.bin are read and the next case rewrites them.
        patcher->closeInputs();
        EXPECT_EQ(readFile(kNew), c.newAfter);
        EXPECT_EQ(readFile(kOld), c.writeOld ? "abc" : "<missing>") << "old file untouched";
    }
}

// No delta.upd at all gives the same message as the empty delta among the cases.
TEST_F(DeltaPatcherTest, MissingDeltaIsReportedByName) {
    ApplyRun run = applyDelta(true);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.out, "Cannot read delta.upd\n");
    EXPECT_EQ(run.log, "Cannot read delta.upd\r\n");
}

// A removal with no new file to remove still counts as success.
TEST_F(DeltaPatcherTest, KindTwoWithoutANewFileSucceeds) {
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes().kind(2).bytes()));
    EXPECT_TRUE(applyDelta(true).result);
    EXPECT_FALSE(fileExists(kNew));
}

// Both applies fail on the sum (294 against 1), and each appends one line after "earlier run";
// nothing in the log is truncated between runs.
TEST_F(DeltaPatcherTest, LogKeepsEarlierLinesAndAppends) {
    ASSERT_TRUE(writeFile(kLog, bytesOf("earlier run\r\n")));
    ASSERT_TRUE(writeFile(kOld, kAbc));
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(1).bytes()));
    applyDelta(true);
    ApplyRun run = applyDelta(true);
    EXPECT_EQ(run.log,
              "earlier run\r\n"
              "File new.bin: bad checksum: 294 (expected=1)\r\n"
              "File new.bin: bad checksum: 294 (expected=1)\r\n");
}

// With old.bin also as the new path, apply refuses to write and names that path; closeInputs comes
// first because the failed apply still holds old.bin.
TEST_F(DeltaPatcherTest, SameOldAndNewPathCannotBeWritten) {
    ASSERT_TRUE(writeFile(kOld, kAbc));
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(294).bytes()));
    ApplyRun run = applyDelta(true, kOld, kOld);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.out, "Cannot write old.bin\n");
    EXPECT_EQ(run.log, "Cannot write old.bin\r\n");
    patcher->closeInputs();
    EXPECT_EQ(readFile(kOld), "abc");
}

// The stored sum 0 makes the apply fail after building the file.
TEST_F(DeltaPatcherTest, FailedApplyHoldsTheOldFileUntilCloseInputs) {
    ASSERT_TRUE(writeFile(kOld, kAbc));
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(0).bytes()));
    EXPECT_FALSE(applyDelta(true).result);
    // Opening old.bin for writing must fail while the failed apply still holds it; after
    // closeInputs both inputs can be removed.
    FILE* writer = std::fopen(kOld, "r+b");
    EXPECT_EQ(writer, nullptr) << "old file still mapped";
    if (writer) {
        std::fclose(writer);
    }
    patcher->closeInputs();
    EXPECT_EQ(std::remove(kOld), 0);
    EXPECT_EQ(std::remove(kDelta), 0);
}

// Both source folders are named_old\. The delta copies 2 bytes at 1 of "abc" with sum 98 + 99 =
// 197, giving "bc" as named_new\DATA.BIN; names without the .UPD ending return true and write
// nothing.
TEST_F(DeltaPatcherTest, ApplyNamedJoinsPathsAndSkipsOtherNames) {
    ASSERT_EQ(CreateDirectoryA("named_old", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS, TRUE);
    ASSERT_EQ(CreateDirectoryA("named_new", nullptr) || GetLastError() == ERROR_ALREADY_EXISTS, TRUE);
    ASSERT_TRUE(writeFile("named_old\\DATA.BIN", kAbc));
    ASSERT_TRUE(
        writeFile("named_old\\DATA.BIN.UPD", DeltaBytes().kind(1).i32(2).i32(3).i32(2).i32(1).i32(0).i32(197).bytes()));
    ASSERT_TRUE(writeFile("named_old\\NOTES.txt", bytesOf("not a delta")));

    EXPECT_TRUE(patcher->applyNamed("named_new\\", "named_old\\", "named_old\\", "DATA.BIN.UPD"));
    EXPECT_EQ(readFile("named_new\\DATA.BIN"), "bc");
    EXPECT_TRUE(patcher->applyNamed("named_new\\", "named_old\\", "named_old\\", "NOTES.txt"));
    EXPECT_TRUE(patcher->applyNamed("named_new\\", "named_old\\", "named_old\\", "README"));
    EXPECT_FALSE(fileExists("named_new\\NOTES"));
    EXPECT_FALSE(fileExists("named_new\\NOTES.txt"));
    EXPECT_FALSE(fileExists(kLog));

    // A path that does not fit is refused, and said so.
    std::string longName(1100, 'N');
    // 1100 N's plus ".UPD": the whole name is echoed to standard output, while the log line only
    // starts the same way.
    longName += ".UPD";
    {
        StdoutCapture capture;
        EXPECT_FALSE(patcher->applyNamed("named_new\\", "named_old\\", "named_old\\", longName.c_str()));
        EXPECT_EQ(capture.finish(), "Path too long: " + longName + "\n");
    }
    EXPECT_EQ(readFile(kLog).substr(0, 30), "Path too long: NNNNNNNNNNNNNNN");  // log lines are cut at 1024 bytes
    std::remove(kLog);

    // The patcher is dropped first so none of the files below is still held when removed.
    patcher.reset();
    for (const char* p :
         {"named_old\\DATA.BIN", "named_old\\DATA.BIN.UPD", "named_old\\NOTES.txt", "named_new\\DATA.BIN"})
        std::remove(p);
    RemoveDirectoryA("named_old");
    RemoveDirectoryA("named_new");
}

TEST_F(DeltaPatcherTest, UnopenableNewPathIsACannotWrite) {
    ASSERT_TRUE(writeFile(kOld, kAbc));
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes().kind(1).i32(3).i32(3).i32(3).i32(0).i32(0).i32(294).bytes()));
    ApplyRun run = applyDelta(true, "no_such_folder\\new.bin");
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.out, "Cannot write no_such_folder\\new.bin\n");
    EXPECT_EQ(run.log, "Cannot write no_such_folder\\new.bin\r\n");
}

// An old file too large to map whole in a 32-bit process's spare room: a
// sparse file of `size` bytes holding `marks` at their offsets.
bool writeSparseFile(const char* path, int64_t size, const std::vector<std::pair<int64_t, std::string>>& marks) {
    // CREATE_ALWAYS replaces any earlier old.bin; share mode 0 keeps others out while the marks
    // are written.
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD ignored;
    // Marking the file sparse keeps the unwritten ranges from taking disk space; its result is not
    // checked, and those ranges read as zeros.
    DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    bool ok = true;
    for (const auto& mark : marks) {
        LARGE_INTEGER at;
        at.QuadPart = mark.first;
        DWORD done = 0;
        // ok is chained, so after the first failure no later seek or write is tried, yet the
        // handle is still closed below.
        ok = ok && SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
             WriteFile(file, mark.second.data(), DWORD(mark.second.size()), &done, nullptr) &&
             done == mark.second.size();
    }
    LARGE_INTEGER end;
    end.QuadPart = size;
    // Setting the end at size gives the file its full length whatever the marks cover.
    ok = ok && SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    // CloseHandle stands first in the && so the handle is closed even when ok is false.
    return CloseHandle(file) && ok;
}

// Old files above the size that is mapped whole are read by position: copy
// ranges anywhere in them, forwards and backwards, give the same new file.
TEST_F(DeltaPatcherTest, OldFileTooLargeToMapWholeIsReadByPosition) {
    // 300 MiB with marks at 0, at 150 MiB and in the last 16 bytes; everything else is a hole that
    // reads as zeros.
    const int64_t size = int64_t(300) << 20;
    const int64_t high = size - 16, middle = int64_t(150) << 20;
    ASSERT_TRUE(writeSparseFile(kOld, size, {{0, "START"}, {middle, "MIDDLE"}, {high, "0123456789abcdef"}}));
    // 16 bytes from the end, the literal "-", 6 bytes from the middle, then 9 bytes from 0
    // ("START" and 4 zero bytes of the hole), then "!": 33 bytes, read backwards and forwards
    // through the file.
    std::string expected = "0123456789abcdef" + std::string("-") + "MIDDLE" + "START" + std::string(4, '\0') + "!";
    Bytes want(expected.begin(), expected.end());
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes()
                                      .kind(1)
                                      .i32(int32_t(want.size()))
                                      .i32(int32_t(size))
                                      .i32(16).i32(int32_t(high))      // the last bytes
                                      .i32(1).i32(16).text("-")        // a literal
                                      .i32(6).i32(int32_t(middle))     // back to the middle
                                      .i32(0)
                                      .i32(9).i32(0)                   // the start and a hole
                                      .i32(1).i32(0).text("!")
                                      .i32(naiveByteSum(want))
                                      .bytes()));
    ApplyRun run = applyDelta(true);
    EXPECT_TRUE(run.result) << run.out;
    EXPECT_EQ(readFile(kNew), expected);
    EXPECT_EQ(run.out, "");

    // Its real length is what a wrong old size is measured against.
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes().kind(1).i32(3).i32(int32_t(size) - 1).i32(3).i32(0).i32(0).i32(294).bytes()));
    std::remove(kLog);
    run = applyDelta(true);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.out, "Incompatible patch version.\n");
    EXPECT_EQ(run.log, "File old.bin: bad size: 314572800 (old=314572799, new=3)\r\n");

    // While it is read, the old file cannot be written, as when it is mapped.
    patcher->closeInputs();  // a failed apply holds its inputs until then
    Bytes start = bytesOf("STA");
    ASSERT_TRUE(writeFile(kDelta, DeltaBytes().kind(1).i32(3).i32(int32_t(size)).i32(3).i32(0).i32(0).i32(naiveByteSum(start)).bytes()));
    std::remove(kLog);
    // Building 3 bytes into old.bin itself would truncate the file being read; removeOnFailure
    // false keeps apply from deleting it either.
    run = applyDelta(false, kOld, kOld);
    EXPECT_FALSE(run.result);
    EXPECT_EQ(run.out, "Cannot write old.bin\n");
    WIN32_FILE_ATTRIBUTE_DATA kept;
    ASSERT_TRUE(GetFileAttributesExA(kOld, GetFileExInfoStandard, &kept));
    EXPECT_EQ(kept.nFileSizeLow, DWORD(size));  // not truncated
    // reset releases the old file so the removal below can succeed.
    patcher.reset();
    EXPECT_EQ(0, std::remove(kOld));
}

}  // namespace

// The CRC the patcher takes from the blocks it writes is the CRC of the file
// on disk, one write or many; only a built file has one.
TEST(DeltaPatcherBuiltCrc, IsTheCrcOfTheFileItBuilt) {
    Bytes old = randomBytes(3 << 20, 21);
    Bytes large(old.begin() + 1000, old.begin() + 1000 + (5 << 19));  // 2.5 MiB: three writes
    Bytes small = bytesOf("world, hello!");
    Bytes smallOld = bytesOf("hello world");
    struct Case {
        const char* name;
        Bytes old;
        Bytes delta;
        bool built;
        Bytes expected;
    } cases[] = {
        {"a few pairs", smallOld,
         worldHelloDelta(),
         true, small},
        {"a copy of three buffers' writes", old,
         DeltaBytes()
             .kind(1)
             .i32(int32_t(large.size()))
             .i32(int32_t(old.size()))
             .i32(int32_t(large.size()))
             .i32(1000)
             .i32(0)
             .i32(naiveByteSum(large))
             .bytes(),
         true, large},
        {"an empty file", smallOld, DeltaBytes().kind(1).i32(0).i32(11).i32(0).bytes(), true, {}},
        {"a removal", smallOld, DeltaBytes().kind(2).bytes(), false, {}},
        {"a wrong checksum",
         smallOld,
         DeltaBytes().kind(1).i32(3).i32(11).i32(3).i32(0).i32(0).i32(1).bytes(),
         false,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(kOld, c.old));
        ASSERT_TRUE(writeFile(kDelta, c.delta));
        // A new patcher per case, so builtFileCrc reports only that case's apply.
        std::unique_ptr<DeltaPatcher> patcher(createDeltaPatcher());
        ASSERT_NE(patcher, nullptr);
        {
            StdoutCapture quiet;
            // The apply's output is captured and dropped and its result is not asserted; only
            // builtFileCrc is checked.
            patcher->apply(kNew, kDelta, kOld, true);
            quiet.finish();
        }
        // A sentinel: if builtFileCrc returned true without setting crc, it would not match the
        // file's CRC.
        uint32_t crc = 0xDEADBEEF;
        EXPECT_EQ(patcher->builtFileCrc(crc), c.built);
        if (c.built) {
            uint32_t onDisk = 0;
            // For the empty file onDisk stays 0, and the lines below compare crc with 0 and with
            // Crc32 over zero bytes.
            if (!c.expected.empty()) {
                ASSERT_TRUE(fileCrc32(kNew, onDisk));
            }
            EXPECT_EQ(crc, onDisk);
            EXPECT_EQ(crc, Crc32().compute(c.expected.data(), int32_t(c.expected.size())));
        }
        // The patcher goes before the files are removed so none is held; patch.log is removed as
        // well, since the wrong-checksum case writes it.
        patcher.reset();
        for (const char* p : {kOld, kNew, kDelta, kLog}) std::remove(p);
    }
}

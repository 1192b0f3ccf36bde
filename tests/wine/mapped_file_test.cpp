// MappedFile over the real Win32 calls: every state and the clamping rules.
#include <gtest/gtest.h>

#include <cstring>

#include "package/mapped_file.h"
#include "tests/wine/scratch_files.h"

namespace {

const char kTen[] = "ten.bin";
const char kEmpty[] = "empty.bin";
const char kMissing[] = "no_such_file.bin";

// Each test starts with a ten-byte file holding the digits 0 to 9 and a zero-byte file, and
// removes them afterwards along with other.bin.
class MappedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(writeFile(kTen, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}));
        ASSERT_TRUE(writeFile(kEmpty, {}));
    }
    void TearDown() override {
        std::remove(kTen);
        std::remove(kEmpty);
        std::remove("other.bin");
    }
};

// The states name how far open() got: no handle, a file handle only, a file and a mapping handle,
// or a mapped view.
enum class State { empty, mapped, openWithoutMapping, openWithoutView };

// The deepest member present decides, so a view counts as mapped whatever the handles hold.
State stateOf(const MappedFile& f) {
    if (f.view) return State::mapped;
    if (f.mappingHandle) return State::openWithoutView;
    if (f.fileHandle) return State::openWithoutMapping;
    return State::empty;
}

// The step open() reports as failed is the first one its state lacks.
MapResult resultOf(State state) {
    switch (state) {
        case State::mapped:
            return MapResult::mapped;
        case State::openWithoutView:
            return MapResult::viewNotMapped;
        case State::openWithoutMapping:
            return MapResult::mappingNotCreated;
        default:
            return MapResult::fileNotOpened;
    }
}

// The table covers clamping of offset and length and every reachable state.
TEST_F(MappedFileTest, OpenClampsAndReachesEachState) {
    struct Case {
        const char* name;
        const char* path;
        int32_t offset;
        int32_t length;
        State state;
        int32_t viewLength;
        const char* firstBytes;  // checked when mapped
    };
    // For example, offset -5 with length 4 maps from byte 0 and shows 0123, and length 11 on the
    // ten-byte file is clamped to 10. Offset 20 leaves a mapping handle but a view length of 0.
    const Case cases[] = {
        {"whole 10-byte file", kTen, 0, MappedFile::kWholeFile, State::mapped, 10, "0123456789"},
        {"first 3 bytes", kTen, 0, 3, State::mapped, 3, "012"},
        {"negative offset counts as 0", kTen, -5, 4, State::mapped, 4, "0123"},
        {"length past the end is clamped", kTen, 0, 11, State::mapped, 10, "0123456789"},
        {"length 0 opens nothing", kTen, 0, 0, State::empty, 0, nullptr},
        {"negative length opens nothing", kTen, 0, -1, State::empty, 0, nullptr},
        {"missing file", kMissing, 0, MappedFile::kWholeFile, State::empty, 0, nullptr},
        {"empty file: the mapping is refused", kEmpty, 0, MappedFile::kWholeFile, State::openWithoutMapping, 0,
         nullptr},
        // Unaligned offsets are refused by the platform; the clamped length is still recorded.
        {"offset beyond the end: length becomes 0", kTen, 20, 5, State::openWithoutView, 0, nullptr},
        {"unaligned offset: view refused", kTen, 5, 3, State::openWithoutView, 3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MappedFile f;
        EXPECT_EQ(f.open(c.path, c.offset, c.length), resultOf(c.state));
        EXPECT_EQ(stateOf(f), c.state);
        EXPECT_EQ(f.viewLength, c.viewLength);
        if (c.state == State::mapped && f.view) {
            EXPECT_EQ(std::memcmp(f.view, c.firstBytes, std::strlen(c.firstBytes)), 0);
        }
        // close returns 1 exactly when a mapping handle existed, that is in the mapped and
        // openWithoutView states.
        EXPECT_EQ(f.close(), c.state == State::mapped || c.state == State::openWithoutView ? 1 : 0);
        EXPECT_EQ(stateOf(f), State::empty);
    }
}

TEST_F(MappedFileTest, ConstructionIsEmpty) {
    MappedFile f;
    EXPECT_EQ(stateOf(f), State::empty);
    EXPECT_EQ(f.viewLength, 0);
    EXPECT_EQ(f.close(), 0);
}

// After the first close, nothing is left to release, so the second close returns 0, and the
// recorded length survives both.
TEST_F(MappedFileTest, SecondCloseDoesNothing) {
    MappedFile f;
    f.open(kTen, 0, MappedFile::kWholeFile);
    ASSERT_NE(f.view, nullptr);
    EXPECT_NE(f.close(), 0);
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(f.viewLength, 10) << "close keeps the length";
}

TEST_F(MappedFileTest, HoldsTheFileAgainstWritersUntilClosed) {
    MappedFile f;
    f.open(kTen, 0, MappedFile::kWholeFile);
    ASSERT_NE(f.view, nullptr);
    // Opening for update fails while the view is held, since the file is shared for reading only.
    FILE* writer = std::fopen(kTen, "r+b");
    EXPECT_EQ(writer, nullptr) << "read sharing only";
    if (writer) std::fclose(writer);
    f.close();
    writer = std::fopen(kTen, "r+b");
    EXPECT_NE(writer, nullptr);
    if (writer) std::fclose(writer);
}

// The mapping of a zero-byte file is refused, but the file handle stays open until close, which
// still returns 0.
TEST_F(MappedFileTest, EmptyFileHandleIsReleasedByClose) {
    MappedFile f;
    f.open(kEmpty, 0, MappedFile::kWholeFile);
    ASSERT_NE(f.fileHandle, nullptr);
    // remove fails while the handle is open, so a non-zero result shows the file is still held.
    EXPECT_NE(std::remove(kEmpty), 0) << "still held";
    EXPECT_EQ(f.close(), 0);
    EXPECT_EQ(std::remove(kEmpty), 0);
}

// A second open on the same object lets the first file be deleted, while the new file is held.
TEST_F(MappedFileTest, OpeningAgainReleasesTheFirstFile) {
    ASSERT_TRUE(writeFile("other.bin", {'x', 'y'}));
    MappedFile f;
    f.open(kTen, 0, MappedFile::kWholeFile);
    ASSERT_NE(f.view, nullptr);
    f.open("other.bin", 0, MappedFile::kWholeFile);
    EXPECT_EQ(f.viewLength, 2);
    EXPECT_EQ(std::remove(kTen), 0) << "first file released";
    EXPECT_NE(std::remove("other.bin"), 0) << "second file held";
}

}  // namespace

// The CRC paths of the 32-bit build: the folded paths (picked at run time
// from cpuid) agree with the table and sliced paths, also on a thread of its
// own, whose stack Windows aligns only to 4 bytes.
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/native/crc32_test_support.h"
#include "verify/crc32.h"

namespace {

// Runs the nine ASCII digits through Crc32, which goes through the run-time dispatch, and requires
// the path the dispatch picked to be the one the test support expects on this processor; the
// printf names that path in the test output.
TEST(Crc32Win32, CheckValueThroughTheDispatch) {
    const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(Crc32().compute(check, 9), 0xFC891918u);
    EXPECT_EQ(crc32ActivePath(), expectedCrcPath());
    std::printf("CRC-32 path in the 32-bit build: %s\n", crc32PathName(crc32ActivePath()));
}

TEST(Crc32Win32, PathsAgreeOnEveryShortLengthAndAlignment) {
    // Without carry-less multiply the folded paths cannot run, so there is nothing to compare them
    // with.
    if (!crc32FoldingAvailable()) GTEST_SKIP() << "no carry-less multiply on this processor";
    const std::vector<CrcPath> paths = crcPathsHere();
    const std::vector<uint8_t> data = randomCrcBytes(16 + 520, 11);
    // Start offsets 0 to 15 and lengths 0 to 520 give 16 × 521 = 8336 inputs, so each path meets
    // unaligned heads, short tails and block edges.
    for (size_t start = 0; start < 16; ++start)
        for (size_t length = 0; length <= 520; ++length) {
            const uint8_t* p = data.data() + start;
            // A start CRC that varies with the length checks that each path continues from a
            // nonzero CRC and not only from 0; length 0 starts from 0.
            uint32_t running = uint32_t(length * 0x9E3779B9u);
            uint32_t expected = bitwiseCrc32(running, p, length);
            for (const CrcPath& path : paths)
                ASSERT_EQ(path.update(running, p, length), expected) << path.name << " " << start << "+" << length;
        }
}

TEST(Crc32Win32, PiecesOfALargeBufferGiveTheCrcOfTheWhole) {
    const std::vector<uint8_t> data = randomCrcBytes(3 << 20, 12);
    const uint32_t whole = crc32UpdateByTable(0, data.data(), data.size());
    for (const CrcPath& path : crcPathsHere()) EXPECT_EQ(path.update(0, data.data(), data.size()), whole) << path.name;
    EXPECT_EQ(Crc32().compute(data.data(), int32_t(data.size())), whole);
    // Cuts at 0 and size − 1, around 16 and 64, at an odd offset and at 2 MiB check that
    // crc32Update resumes from a partial CRC at any split.
    const size_t cuts[] = {0, 1, 15, 16, 17, 63, 64, 65, 1000003, 2097152, data.size() - 1};
    for (size_t cut : cuts)
        EXPECT_EQ(crc32Update(crc32Update(0, data.data(), cut), data.data() + cut, data.size() - cut), whole) << cut;
}

struct ThreadJob {
    const std::vector<uint8_t>* data;
    uint32_t crc;
};

DWORD WINAPI crcOnThread(LPVOID parameter) {
    ThreadJob* job = static_cast<ThreadJob*>(parameter);
    // Starting 3 bytes in leaves the data unaligned while the dispatched path runs on the new
    // thread.
    job->crc = crc32Update(0, job->data->data() + 3, job->data->size() - 3);
    return 0;
}

TEST(Crc32Win32, DispatchedPathRunsOnANewThread) {
    const std::vector<uint8_t> data = randomCrcBytes(100000, 13);
    ThreadJob job{&data, 0};
    HANDLE thread = CreateThread(nullptr, 0, crcOnThread, &job, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    DWORD exitCode = 1;
    GetExitCodeThread(thread, &exitCode);
    CloseHandle(thread);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(job.crc, crc32UpdateByTable(0, data.data() + 3, data.size() - 3));
}

}  // namespace

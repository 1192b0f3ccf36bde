// The apply's file output on the host: blocks written with write(2), and a
// write that runs out of room failing the apply.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "patch/byte_sum.h"
#include "patch/file_sink.h"
#include "tests/native/delta_test_support.h"

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const uint8_t* text(const char* s) {
    return reinterpret_cast<const uint8_t*>(s);
}

TEST(FileSink, WritesBlocksTruncatesAndClosesOnce) {
    std::string path = ::testing::TempDir() + "file_sink_blocks.bin";
    {
        FileSink sink;
        ASSERT_TRUE(sink.open(path.c_str()));
        EXPECT_TRUE(sink.write(text("abc"), 3));
        EXPECT_TRUE(sink.write(text("de"), 2));
        EXPECT_TRUE(sink.finish());
        EXPECT_FALSE(sink.finish()) << "closed already";
        EXPECT_FALSE(sink.write(text("f"), 1)) << "no file open";
    }
    EXPECT_EQ(readAll(path), "abcde");
    {
        FileSink sink;
        ASSERT_TRUE(sink.open(path.c_str()));
        EXPECT_TRUE(sink.write(text("x"), 1));
    }  // closed by the destructor
    EXPECT_EQ(readAll(path), "x");
    std::remove(path.c_str());

    FileSink missing;
    EXPECT_FALSE(missing.open((::testing::TempDir() + "no_such_folder/new.bin").c_str()));
}

// A short write in the middle of a 1 MiB block: the child process may make
// files of at most 1.5 MiB, so the kernel takes half of the second block and
// reports that much. The apply must fail there, reporting the first block only.
TEST(FileSink, ShortWriteInTheMiddleOfALargeBlockFailsTheApply) {
    const size_t kOutput = 3 << 20;
    const size_t kLimit = 1536 << 10;
    Bytes old = randomBytes(100000, 21);
    DeltaBytes builder;
    builder.kind(1).i32(int32_t(kOutput)).i32(int32_t(old.size()));
    Bytes expected;
    for (size_t produced = 0; produced < kOutput; produced += 64) {  // short pairs only: every block is gathered
        int32_t from = int32_t(produced * 13 % (old.size() - 64));
        builder.i32(60).i32(from).i32(4).i32(int32_t(produced + 60)).raw({1, 2, 3, 4});
        expected.insert(expected.end(), old.begin() + from, old.begin() + from + 60);
        expected.insert(expected.end(), {1, 2, 3, 4});
    }
    Bytes delta = builder.i32(naiveByteSum(expected)).bytes();
    std::string path = ::testing::TempDir() + "file_sink_short.bin";
    std::remove(path.c_str());

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit then returns a short count
        rlimit limit;
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = kLimit;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
        FileSink sink;
        if (!sink.open(path.c_str())) _exit(3);
        Bytes buffer(kDeltaWriteBufferSize);
        DeltaOutcome out = applyDelta(rangeOf(old), rangeOf(delta), sink, GatherBuffer{buffer.data(), buffer.size()});
        bool right = out.result == DeltaResult::writeFailed && out.produced == int32_t(kDeltaWriteBufferSize) &&
                     out.sum == byteSum(expected.data(), kDeltaWriteBufferSize);
        _exit(right ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong outcome, 2: no limit, 3: no file";
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(size_t(st.st_size), kLimit) << "the short write wrote part of its block";
    std::remove(path.c_str());
}

}  // namespace

#include "ui/running_text.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// Runs the trimming rule over `text` the way appendLine does: in place, in a
// NUL-terminated buffer, by its length.
std::string trimmed(std::string text) {
    size_t length = trimRunningText(&text[0], text.size());
    EXPECT_EQ(length, std::strlen(text.c_str()));
    return text.substr(0, length);
}

std::string lines(size_t count, size_t lineLength) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        std::string line(lineLength - 2, static_cast<char>('a' + i % 26));
        text += line + "\r\n";
    }
    return text;
}

std::string formatted(size_t capacity, const char* format, ...) {
    std::string buffer(capacity, '\x7f');
    va_list args;
    va_start(args, format);
    size_t length = formatRunningTextLine(&buffer[0], capacity, format, args);
    va_end(args);
    EXPECT_EQ(length, std::strlen(buffer.c_str()));
    return buffer.substr(0, length);
}

}  // namespace

TEST(RunningTextTrim, KeepsTextUpToTheLimit) {
    for (size_t length : {size_t{0}, size_t{1}, kRunningTextLimit - 1, kRunningTextLimit}) {
        std::string text(length, 'x');
        if (length > 10) text[5] = '\n';
        EXPECT_EQ(trimmed(text), text) << "length " << length;
    }
}

TEST(RunningTextTrim, DropsWholeLinesFromTheTopUntilWithinTheLimit) {
    // 30720 characters of 60-character lines, plus one character.
    std::string text = lines(512, 60) + "z";
    ASSERT_EQ(text.size(), kRunningTextLimit + 1);
    std::string result = trimmed(text);
    EXPECT_EQ(result, text.substr(60));  // exactly the first line goes

    // A long head line goes whole, even when that removes far more than needed.
    std::string head(20000, 'h');
    std::string tail = lines(200, 60);  // 12000 characters
    text = head + "\n" + tail;
    EXPECT_EQ(trimmed(text), tail);

    // Several lines go until the text fits.
    text = lines(600, 100);  // 60000 characters
    result = trimmed(text);
    EXPECT_EQ(result, text.substr(text.size() - 30700));
    EXPECT_LE(result.size(), kRunningTextLimit);
}

TEST(RunningTextTrim, EmptiesTextWithoutLineFeedOverTheLimit) {
    EXPECT_EQ(trimmed(std::string(kRunningTextLimit + 1, 'x')), "");
    EXPECT_EQ(trimmed(std::string(40000, 'x')), "");
    // The last LF is removed with its line and what follows has none left.
    std::string text = std::string(100, 'a') + "\n" + std::string(kRunningTextLimit + 5, 'b');
    EXPECT_EQ(trimmed(text), "");
    // CR alone does not end a line.
    EXPECT_EQ(trimmed(std::string(kRunningTextLimit, 'c') + "\r\r"), "");
}

TEST(RunningTextLine, EndsEachLineWithCrLf) {
    EXPECT_EQ(formatted(kLineBufferSize, "Checking file %s", "DATA\\A.BIN"), "Checking file DATA\\A.BIN\r\n");
    EXPECT_EQ(formatted(kLineBufferSize, ""), "\r\n");
    EXPECT_EQ(formatted(kLineBufferSize, "Error in file %s, phase %d.", "Res\\Bin\\Config.bin", 2),
              "Error in file Res\\Bin\\Config.bin, phase 2.\r\n");
}

TEST(RunningTextLine, CutsTheTextSoCrLfAndTerminatorFit) {
    std::string longText(5000, 'q');
    std::string line = formatted(kLineBufferSize, "%s", longText.c_str());
    EXPECT_EQ(line.size(), kLineBufferSize - 1);
    EXPECT_EQ(line, std::string(kLineBufferSize - 3, 'q') + "\r\n");

    EXPECT_EQ(formatted(8, "%s", "abcdefgh"), "abcde\r\n");
    EXPECT_EQ(formatted(8, "%s", "abcde"), "abcde\r\n");
    EXPECT_EQ(formatted(3, "%s", "abc"), "\r\n");
}

// Lines added one by one keep the newest line whole and trim only the text
// before it, so a batch of lines painted together reads the same as lines
// painted one at a time.
TEST(RunningTextAppend, TrimsTheOlderTextThenAddsTheLine) {
    struct Case {
        std::string before;
        std::string line;
        std::string expected;
    } cases[] = {
        {"", "one\r\n", "one\r\n"},
        {"one\r\n", "two\r\n", "one\r\ntwo\r\n"},
        // Over the limit: the oldest line goes before the new one is added.
        {lines(512, 60) + "z\r\n", "new\r\n", (lines(512, 60) + "z\r\n").substr(60) + "new\r\n"},
        // A long new line is kept whole beside a text at the limit.
        {lines(512, 60), std::string(4000, 'n') + "\r\n", lines(512, 60) + std::string(4000, 'n') + "\r\n"},
    };
    for (const Case& c : cases) {
        std::string buffer = c.before + std::string(c.line.size() + 1, '\x7f');
        size_t length = appendRunningTextLine(&buffer[0], c.before.size(), c.line.data(), c.line.size());
        EXPECT_EQ(length, std::strlen(buffer.c_str()));
        EXPECT_EQ(buffer.substr(0, length), c.expected) << "before " << c.before.size() << " characters";
    }
}

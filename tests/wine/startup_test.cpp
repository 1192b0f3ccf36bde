// The game-executable queries and the mapping of the program's own file.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "app/game_queries.h"
#include "app/startup.h"
#include "tests/wine/robot_session.h"

namespace {

// Creating with CREATE_ALWAYS truncates any file left by an earlier run, and sharing mode 0 holds
// it exclusively only until CloseHandle. In a helper that returns void, a failed ASSERT_NE leaves
// only this helper, so the calling test goes on.
void writeFile(const char* path, const std::string& bytes) {
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// A directory does not count as a file. A file held by a writer that shares no reading also
// reports false, so fileExists tests whether the file can be opened for reading, not merely
// whether the path exists.
TEST(GameQueries, FileExistsOnlyForReadableFiles) {
    writeFile("exists.bin", "x");
    CreateDirectoryA("a_folder", nullptr);
    EXPECT_TRUE(fileExists("exists.bin"));
    EXPECT_FALSE(fileExists("missing.bin"));
    EXPECT_FALSE(fileExists("a_folder"));
    // Held by a writer that does not share reading: counts as missing.
    HANDLE writer = CreateFileA("exists.bin", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    EXPECT_FALSE(fileExists("exists.bin"));
    CloseHandle(writer);
    DeleteFileA("exists.bin");
    RemoveDirectoryA("a_folder");
}

// The buffer is set to "old" first, so the empty results show that readFileVersion clears it when
// there is no version or no file. With 3 bytes, "1.91" keeps two characters plus the terminator,
// giving "1.".
TEST(GameQueries, ReadFileVersion) {
    char text[256];
    // The fake game beside the tests reports 1.91.
    readFileVersion("fakegame_1_91.exe", text, sizeof text);
    EXPECT_STREQ("1.91", text);
    writeFile("plain.bin", "no version here");
    std::strcpy(text, "old");
    readFileVersion("plain.bin", text, sizeof text);
    EXPECT_STREQ("", text);
    readFileVersion("missing.exe", text, sizeof text);
    EXPECT_STREQ("", text);
    char small[3];
    readFileVersion("fakegame_1_91.exe", small, sizeof small);
    EXPECT_STREQ("1.", small);  // cut to fit, never overrun
    DeleteFileA("plain.bin");
}

// The view covers exactly the file's 11 bytes. The delete at the end succeeds only after close()
// has released both the view and the file handle.
TEST(OwnImage, MapsAWholeFile) {
    writeFile("image.bin", "MZ and more");
    MappedFile image;
    int exitCode = -1;
    ASSERT_TRUE(mapImageFile(GetModuleHandleA(nullptr), "image.bin", image, exitCode));
    EXPECT_EQ(11, image.viewLength);
    EXPECT_EQ(0, std::memcmp(image.view, "MZ and more", 11));
    image.close();
    EXPECT_EQ(nullptr, image.view);
    EXPECT_EQ(nullptr, image.fileHandle);
    EXPECT_TRUE(DeleteFileA("image.bin"));  // nothing holds it any more
}

// Each case answers the stop box with button 1. join()[0] is that box's record, and its fields
// carry the box's text, caption and icon. Every refusal sets exitCode to 1 and leaves no handle
// open.
TEST(OwnImage, RefusalsShowTheirBoxAndReleaseTheFile) {
    writeFile("empty.bin", "");
    struct Case { const char* path; const char* text; } cases[] = {
        {"missing.bin", "Couldn't open file with CreateFile()"},
        {"empty.bin", "Couldn't open file mapping with CreateFileMapping()"},  // an empty file cannot be mapped
    };
    for (const Case& c : cases) {
        RobotSession robot({"box --press 1"});
        MappedFile image;
        int exitCode = -1;
        EXPECT_FALSE(mapImageFile(GetModuleHandleA(nullptr), c.path, image, exitCode));
        std::string box = robot.join()[0];
        EXPECT_EQ(c.text, robotField(box, "text"));
        EXPECT_EQ("Orvane Patch", robotField(box, "caption"));
        EXPECT_EQ("stop", robotField(box, "icon"));
        EXPECT_EQ(1, exitCode);
        EXPECT_EQ(nullptr, image.fileHandle);
        EXPECT_EQ(nullptr, image.mappingHandle);
    }
    EXPECT_TRUE(DeleteFileA("empty.bin"));
}

}  // namespace

/*
 * Tests the path helpers used on patch entries: splitting a version step off an entry name,
 * reading a step's minor number, refusing paths that would leave the game folder, deriving the
 * target, temporary and delta-copy paths, and renaming a path's last component.
 */
#include "patch/entry_paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

TEST(VersionStep, NamesThatBelongToAStep) {
    struct Case {
        const char* name;
        const char* prefix;
        const char* rest;  // null: not an entry of the step
    } cases[] = {
        {"1.85-1.91\\DATA\\EXAMPLE.BIN.UPD", "1.85-", "DATA\\EXAMPLE.BIN.UPD"},
        {"1.85-X\\DATA\\EXAMPLE.BIN.UPD", "1.85-", nullptr},
        {"1.85-X.91\\DATA\\EXAMPLE.BIN.UPD", "1.85-", "DATA\\EXAMPLE.BIN.UPD"},  // X is passed over unexamined
        {"1.85-XY\\DATA\\A.UPD", "1.85-", nullptr},
        {"1.85-1.91", "1.85-", nullptr},
        {"1.85-", "1.85-", nullptr},
        {"1.85-1.\\A.UPD", "1.85-", "A.UPD"},   // the second number may be empty
        {"1.85-1 . +9\\A.UPD", "1.85-", "A.UPD"},  // blanks and a sign may lead either number
        {"1.85-1.9 \\A.UPD", "1.85-", nullptr},
        {"1.85-1.91/A.UPD", "1.85-", nullptr},
    };
    // afterVersionStep gets the prefix length and returns the text after the backslash that ends
    // the step. A forward slash, a trailing blank or no backslash at all gives null.
    for (const auto& c : cases) {
        const char* rest = afterVersionStep(c.name, std::strlen(c.prefix));
        if (!c.rest)
            EXPECT_EQ(rest, nullptr) << c.name;
        else
            EXPECT_STREQ(rest, c.rest) << c.name;
    }
}

TEST(VersionStep, MinorNumberOfAStepPrefix) {
    struct Case {
        const char* prefix;
        bool reads;
        int minor;
    } cases[] = {
        {"1.85-", true, 85}, {"2.05-", true, 5}, {"10.100-", true, 100}, {"1.85", false, 0},   {"1.85-x", false, 0},
        {".85-", false, 0},  {"1.-", false, 0},  {"All\\", false, 0},    {"1.85\\", false, 0}, {"1.999999-", false, 0},
    };
    for (const Case& c : cases) {
        // The -1 start value is checked only when the read is expected to succeed.
        int minor = -1;
        EXPECT_EQ(readStepMinor(c.prefix, minor), c.reads) << c.prefix;
        if (c.reads) {
            // "2.05-" reads as 5, so leading zeros are dropped. "1.999999-" is refused, and so is
            // any prefix lacking the dash or either number.
            EXPECT_EQ(minor, c.minor) << c.prefix;
        }
    }
}

TEST(SafeRelativePath, StaysInsideTheGameFolder) {
    struct Case {
        const char* path;
        bool safe;
    } cases[] = {
        {"DATA\\EXAMPLE.BIN", true},
        {"A", true},
        {"..A\\B.", true},
        {"", false},
        {"\\DATA\\X", false},
        {"/etc/passwd", false},
        {"C:\\X", false},
        {"C:X", false},
        {"DATA\\..\\..\\X", false},
        {"..\\X", false},
        {".\\X", false},
        {"DATA\\\\X", false},
        {"DATA\\", false},
        {"DATA/../X", false},
        {"X:Y", false},
        {"..", false},
    };
    // A path is refused when it is empty, begins with a slash, holds a colon, or has an empty, "."
    // or ".." component. "..A" and "B." are ordinary names.
    for (const auto& c : cases) EXPECT_EQ(isSafeRelativePath(c.path), c.safe) << c.path;
}

TEST(DeltaPaths, TargetTempCopyAndShownName) {
    DeltaPaths paths;
    // The folder must end with a backslash. The target drops ".UPD", temp appends ".tmp" to the
    // target, and deltaCopy keeps the entry's own name.
    ASSERT_TRUE(buildDeltaPaths("G:\\Games\\Orvane\\", "DATA\\EXAMPLE.BIN.UPD", paths));
    EXPECT_STREQ(paths.target, "G:\\Games\\Orvane\\DATA\\EXAMPLE.BIN");
    EXPECT_STREQ(paths.temp, "G:\\Games\\Orvane\\DATA\\EXAMPLE.BIN.tmp");
    EXPECT_STREQ(paths.deltaCopy, "G:\\Games\\Orvane\\DATA\\EXAMPLE.BIN.UPD");
    EXPECT_STREQ(paths.shownName(), "DATA\\EXAMPLE.BIN");

    // A dot only in a folder name, in the game folder, or none at all: not a delta entry.
    for (const char* rest : {"DATA.V2\\EXAMPLE", "EXAMPLE", ".UPD", "DATA\\.UPD", "..\\X.UPD"})
        EXPECT_FALSE(buildDeltaPaths("G:\\Orvane.v2\\", rest, paths)) << rest;
    // A name of over a thousand characters must be refused rather than cut short.
    EXPECT_FALSE(buildDeltaPaths("G:\\", (std::string(1020, 'A') + ".UPD").c_str(), paths));
}

TEST(DeltaPaths, LastComponentTakesTheNameOnDisk) {
    struct Case {
        const char* path;
        const char* expected;
    } cases[] = {
        {"G:\\Game\\DATA\\EXAMPLE.BIN", "G:\\Game\\DATA\\Example.Bin"},
        {"G:EXAMPLE.BIN", "G:Example.Bin"},
        {"EXAMPLE.BIN", "Example.Bin"},
    };
    // Only the text after the last backslash, or after a drive colon, or the whole string when
    // neither is present, is replaced.
    for (const auto& c : cases) {
        char path[64];
        std::snprintf(path, sizeof path, "%s", c.path);
        ASSERT_TRUE(replaceLastComponent(path, sizeof path, "Example.Bin"));
        EXPECT_STREQ(path, c.expected);
    }
    // "A\\" plus ten characters and the terminator needs 13 bytes, but only 12 are given, so the
    // call fails and leaves the buffer as it was.
    char tight[12] = "A\\B";
    EXPECT_FALSE(replaceLastComponent(tight, sizeof tight, "0123456789"));
    EXPECT_STREQ(tight, "A\\B");
}

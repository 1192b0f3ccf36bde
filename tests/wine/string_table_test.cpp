// The string table in every language: all ids present, and every translation
// takes the neutral text's arguments, in the same order.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/string_ids.h"
#include "ui/string_table.h"

namespace {

// String `id` in exactly `language`, read from its 16-string block.
bool loadExact(int id, WORD language, std::wstring& text) {
    HMODULE module = GetModuleHandleA(nullptr);
    HRSRC block = FindResourceExW(module, reinterpret_cast<LPCWSTR>(RT_STRING),
                                  MAKEINTRESOURCEW(id / 16 + 1), language);
    if (!block) return false;
    const WORD* p = static_cast<const WORD*>(LockResource(LoadResource(module, block)));
    if (!p) return false;
    for (int i = 0; i < id % 16; ++i) p += 1 + *p;
    text.assign(reinterpret_cast<const wchar_t*>(p + 1), *p);
    return !text.empty();
}

// The printf conversions of a text, in order ("%s", "%02d", "%08x", ...).
std::vector<std::wstring> conversions(const std::wstring& text) {
    std::vector<std::wstring> found;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') continue;
        size_t j = i + 1;
        if (j < text.size() && text[j] == L'%') {
            i = j;
            continue;
        }
        while (j < text.size() && !iswalpha(text[j])) ++j;
        if (j < text.size()) found.push_back(text.substr(i, j - i + 1));
        i = j;
    }
    return found;
}

TEST(StringTable, EveryLanguageHasEveryIdWithTheNeutralArguments) {
    const WORD languages[] = {1031, 1036, 1040, 3082};
    for (int id = kFirstStringId; id <= kLastStringId; ++id) {
        std::wstring neutral;
        ASSERT_TRUE(loadExact(id, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), neutral)) << "neutral id " << id;
        for (WORD language : languages) {
            std::wstring translated;
            ASSERT_TRUE(loadExact(id, language, translated)) << "language " << language << " id " << id;
            EXPECT_EQ(conversions(neutral), conversions(translated)) << "language " << language << " id " << id;
            // The caption is a name; "Error" is also the Spanish word.
            bool mayEqual = id == kStrCaption || (id == kStrErrorCaption && language == 3082);
            if (!mayEqual) {
                EXPECT_NE(neutral, translated) << "language " << language << " id " << id;
            }
        }
    }
}

TEST(StringTable, NeutralTextsAreTheProgramsOwn) {
    char text[1024];
    HINSTANCE instance = GetModuleHandleA(nullptr);
    struct Case { int id; const char* expected; } cases[] = {
        {kStrCaption, "Orvane Patch"},
        {kStrVersionRequired, "Game version %d.%02d required.\r\nYour current version is %d.%02d."},
        {kStrInstalledIsNewer, "The version of Orvane (%s) \nis more recent than this patch version (%s)."},
        {kStrInstallationDamaged,
         "One or more files in game instalation are modified or dammaged.\r\nReinstall game from original CD disc "
         "and try again.\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_GT(LoadStringA(instance, c.id, text, sizeof text), 0) << c.id;
        EXPECT_STREQ(c.expected, text);
    }
    EXPECT_EQ(0, LoadStringA(instance, kLastStringId + 1, text, sizeof text));
}

// The program's own loader: the neutral text for an English user, cut the
// way the platform's loader cuts, and nothing for an id the table lacks.
TEST(StringTable, LoadStringCutsAndKnowsNoMissingId) {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_EQ(userStringLanguage(), 0) << "these tests run with an English user";
    char text[1024];
    EXPECT_EQ(loadString(instance, kStrCaption, text, sizeof text), 12);
    EXPECT_STREQ(text, "Orvane Patch");
    EXPECT_EQ(loadString(instance, kStrCaption, text, 5), 4);
    EXPECT_STREQ(text, "Orva");
    const int missing[] = {0, kLastStringId + 1, -1, 0x10000};
    for (int id : missing) {
        std::strcpy(text, "stale");
        EXPECT_EQ(loadString(instance, id, text, sizeof text), 0) << id;
        EXPECT_STREQ(text, "") << id;
    }
}

}  // namespace

/*
 * Tests the version rules that decide whether a package may be applied: turning version texts into
 * numbers coded major times 100 plus minor, reading decimal integers, comparing a patch's text
 * with the installed text, walking the steps between two versions, and reading the VERSION members
 * of a built package. gatePackage and gatePatchText are checked to agree on every patch case.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/gating.h"
#include "package/pe_image.h"
#include "tests/native/pe_image_builder.h"
#include "tools/orvpack/version_text.h"

namespace {

// The major and the part after the first dot are each read as decimal integers and combined as
// major * 100 + minor, so "1.5" and "1.05" both give 105, "1.850" gives 950 and "1.100" gives 200;
// "99999999999" reads as -1, giving -100 + 1 = -99.
TEST(VersionNumber, ParsesVersionTexts) {
    struct Case { const char* text; VersionNumber expected; } cases[] = {
        {"1.91", 191}, {"1.85", 185},      {"1.75", 175},    {"1.20", 120},  {"1.5", 105},
        {"1.05", 105}, {"1.50", 150},      {"2", 200},       {"", 0},        {"1.91.0.0", 191},
        {"1 .91", 100}, {"1.850", 950},    {"1.100", 200},   {" 1.91", 191}, {"+1.-5", 95},
        {"abc", 0},    {"-5", -500},       {"1. 7", 107},    {".5", 5},      {"99999999999.1", -99},
    };
    for (const Case& c : cases) EXPECT_EQ(c.expected, parseVersionText(c.text)) << "'" << c.text << "'";
}

// Splitting divides by 100, so the 950 from "1.850" comes back as 9 and 50.
TEST(VersionNumber, SplitsBackWithTruncation) {
    EXPECT_EQ(1, versionMajor(191));
    EXPECT_EQ(91, versionMinor(191));
    EXPECT_EQ(2, versionMajor(200));
    EXPECT_EQ(0, versionMinor(200));
    EXPECT_EQ(9, versionMajor(parseVersionText("1.850")));
    EXPECT_EQ(50, versionMinor(parseVersionText("1.850")));
}

// Leading whitespace is skipped and end stays at the start when no digit follows; values past 32
// bits come back as -1, and 2147483648 wraps to INT32_MIN.
TEST(VersionNumber, DecimalIntegerReadsLikeTheCLibrary) {
    struct Case { const char* text; int32_t value; size_t endsAt; } cases[] = {
        {"1", 1, 1},         {" 1", 1, 2},          {"\t-7x", -7, 3},         {"yes", 0, 0},
        {"  x", 0, 0},       {"-", 0, 0},           {"0", 0, 1},              {"4294967295", -1, 10},
        {"4294967296", -1, 10}, {"-4294967296", -1, 11}, {"2147483648", INT32_MIN, 10}, {"+12.5", 12, 3},
    };
    for (const Case& c : cases) {
        const char* end = nullptr;
        EXPECT_EQ(c.value, readDecimalInteger(c.text, &end)) << c.text;
        EXPECT_EQ(c.endsAt, static_cast<size_t>(end - c.text)) << c.text;
    }
}

PackageVersions patchPackage(const char* text, VersionNumber requiredForPatch) {
    PackageVersions p;
    std::strcpy(p.packageText, text);
    p.packageVersion = parseVersionText(text);
    p.requiredForPatch = requiredForPatch;
    p.isPatch = true;
    return p;
}

// Package and installed texts are compared byte by byte, ignoring letter case and treating bytes
// as unsigned: an installed text above the package's is NotNewer, and an equal one is Accepted and
// already at the version. Below it, the parsed installed number is checked against
// requiredForPatch, so "1.70" under 175 is InstalledTooOld with 175 as required.
TEST(Gating, PatchPackages) {
    struct Case {
        const char* packageText;
        VersionNumber requiredForPatch;
        const char* installedText;
        GateVerdict verdict;
        bool alreadyAtVersion;
        VersionNumber required;
    } cases[] = {
        {"1.91", 175, "1.85", GateVerdict::Accepted, false, 0},
        {"1.91", 175, "1.91", GateVerdict::Accepted, true, 0},
        {"1.91a", 175, "1.91A", GateVerdict::Accepted, true, 0},     // case of letters ignored
        {"1.91", 175, "1.92", GateVerdict::NotNewer, false, 0},
        {"1.91", 175, "1.70", GateVerdict::InstalledTooOld, false, 175},
        {"1.91", 175, "1.100", GateVerdict::Accepted, false, 0},    // texts, not numbers, decide
        {"", 175, "1.85", GateVerdict::NotNewer, false, 0},          // no version text sorts lowest
        {"1.91", 0, "0.10", GateVerdict::Accepted, false, 0},        // no lower bound
        {"1.91", 175, "1.91.0", GateVerdict::NotNewer, false, 0},    // a longer text sorts above its prefix
        {"1.91.1", 175, "1.91", GateVerdict::Accepted, false, 0},
        {"1.91", 175, "1.75", GateVerdict::Accepted, false, 0},      // at the bound
        {"\xE9", 0, "z", GateVerdict::Accepted, false, 0},           // bytes compare unsigned
    };
    for (const Case& c : cases) {
        GateDecision d = gatePackage(patchPackage(c.packageText, c.requiredForPatch), c.installedText,
                                     parseVersionText(c.installedText));
        EXPECT_EQ(c.verdict, d.verdict) << c.packageText << " over " << c.installedText;
        EXPECT_EQ(c.alreadyAtVersion, d.alreadyAtVersion) << c.packageText << " over " << c.installedText;
        if (c.verdict == GateVerdict::InstalledTooOld) {
            EXPECT_EQ(c.required, d.required);
        }
        // The form orvpack asks in decides alike.
        GateDecision t = gatePatchText(c.packageText, c.requiredForPatch, c.installedText);
        EXPECT_EQ(c.verdict, t.verdict) << c.packageText << " over " << c.installedText;
        EXPECT_EQ(c.alreadyAtVersion, t.alreadyAtVersion) << c.packageText << " over " << c.installedText;
        EXPECT_EQ(d.required, t.required) << c.packageText << " over " << c.installedText;
    }
}

// Each step keeps the installed major and runs from the installed minor up to one below the
// target's minor: 1.85 to 2.90 gives 185 to 189, while 1.85 to 2.01 and 0.98 to 1.00 give none
// because the target's minor is lower.
TEST(Gating, VersionStepsStayInTheInstalledMajor) {
    struct Case {
        const char* installed;
        const char* target;
        std::vector<VersionNumber> steps;
    } cases[] = {
        {"1.85", "1.91", {185, 186, 187, 188, 189, 190}},
        {"1.90", "1.91", {190}},
        {"1.91", "1.91", {}},
        {"1.92", "1.91", {}},
        {"1.85", "2.01", {}},        // the target's minor is below the installed one
        {"1.85", "2.90", {185, 186, 187, 188, 189}},  // steps keep the installed major
        {"0.98", "1.00", {}},
    };
    for (const Case& c : cases) {
        VersionNumber installed = parseVersionText(c.installed), target = parseVersionText(c.target);
        std::vector<VersionNumber> walked;
        // The walk returns true when every call of the action returned true.
        EXPECT_TRUE(forEachVersionStep(installed, target, [&](VersionNumber step) {
            walked.push_back(step);
            return true;
        }));
        EXPECT_EQ(c.steps, walked) << c.installed << " to " << c.target;
        EXPECT_EQ(c.steps, versionStepsRun(installed, target)) << c.installed << " to " << c.target;
    }
    int calls = 0;
    // The action returns true on the first call and false on the second.
    EXPECT_FALSE(forEachVersionStep(185, 191, [&](VersionNumber) { return ++calls < 2; }));
    EXPECT_EQ(2, calls) << "a false from the action stops the walk";
}

// An addon is held only to requiredForAddons; no upper bound applies and alreadyAtVersion stays
// false.
TEST(Gating, AddonPackages) {
    struct Case { VersionNumber requiredForAddons; const char* installedText; GateVerdict verdict; } cases[] = {
        {120, "1.85", GateVerdict::Accepted},
        {120, "1.20", GateVerdict::Accepted},
        {120, "1.19", GateVerdict::InstalledTooOld},
        {0, "0.00", GateVerdict::Accepted},
        {120, "9.99", GateVerdict::Accepted},  // newer than the package's own version: still fine
    };
    for (const Case& c : cases) {
        PackageVersions p;
        std::strcpy(p.packageText, "1.91");
        p.requiredForAddons = c.requiredForAddons;
        GateDecision d = gatePackage(p, c.installedText, parseVersionText(c.installedText));
        EXPECT_EQ(c.verdict, d.verdict) << c.installedText;
        EXPECT_FALSE(d.alreadyAtVersion);
        if (c.verdict == GateVerdict::InstalledTooOld) {
            EXPECT_EQ(c.requiredForAddons, d.required);
        }
    }
}

// Builds a test image from the entries, opens its package and reads the VERSION members; the open
// result is checked, but reading goes on either way.
PackageVersions versionsOf(const std::vector<ResourceItem>& entries) {
    std::vector<uint8_t> image = buildTestImage(entries);
    PackageDirectory package;
    EXPECT_EQ(PackageOpenResult::Opened, locatePackage(image.data(), static_cast<uint32_t>(image.size()), package));
    return readPackageVersions(package);
}

// Each member's text is parsed as a version and ISPATCH as a flag; the stored package text drops
// the trailing CRLF, and with no NAME member hasAddonName is false.
TEST(Gating, ReadsTheVersionMembers) {
    PackageVersions v = versionsOf({dataEntry("VERSION\\VERSION.TXT", "1.91\r\n"),
                                    dataEntry("VERSION\\REQUIRED_FOR_PATCH.TXT", "1.75\r\n"),
                                    dataEntry("VERSION\\REQUIRED_FOR_ADDONS.TXT", "1.20\r\n"),
                                    dataEntry("VERSION\\ISPATCH.TXT", "1\r\n")});
    EXPECT_STREQ("1.91", v.packageText);
    EXPECT_EQ(191, v.packageVersion);
    EXPECT_EQ(175, v.requiredForPatch);
    EXPECT_EQ(120, v.requiredForAddons);
    EXPECT_TRUE(v.isPatch);
    EXPECT_FALSE(v.hasAddonName);
    EXPECT_STREQ("", v.addonName);
}

// ISPATCH.TXT counts as a patch when its text reads as a nonzero integer, with whitespace and a
// sign allowed; "yes", an empty text and a missing member all give false. NAME.TXT sets the addon
// name without its line end.
TEST(Gating, PackageKindFromIsPatchText) {
    struct Case { const char* text; bool present; bool isPatch; } cases[] = {
        {" 1\r\n", true, true}, {"2", true, true}, {"-1", true, true}, {"0\r\n", true, false},
        {"yes", true, false},   {"", true, false}, {"", false, false},
    };
    for (const Case& c : cases) {
        std::vector<ResourceItem> entries = {dataEntry("VERSION\\NAME.TXT", "Extra Maps\r\n"),
                                             dataEntry("VERSION\\REQUIRED_FOR_ADDONS.TXT", "\r\n")};
        if (c.present) entries.push_back(dataEntry("VERSION\\ISPATCH.TXT", c.text));
        PackageVersions v = versionsOf(entries);
        EXPECT_EQ(c.isPatch, v.isPatch) << "'" << c.text << "'";
        EXPECT_TRUE(v.hasAddonName);
        EXPECT_STREQ("Extra Maps", v.addonName);
        EXPECT_EQ(0, v.requiredForAddons);  // an empty member is 0
    }
}

}  // namespace

/*
 * Tests how a patch chain's CRC lists and removal deltas are consulted in a package built from
 * test entries. The fixture's package has CRC lists at 1.85, 1.88, 1.91 and 2.90 plus per-step
 * .UPD entries, and a PatchContext points at it, with versions coded as major times 100 plus
 * minor.
 */
#include "verify/version_chain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "package/pe_image.h"
#include "tests/native/pe_image_builder.h"
#include "verify/patch_context.h"

namespace {

// A package of a three-version chain, 1.85 -> 1.88 -> 1.91.
class VersionChainTest : public ::testing::Test {
protected:
    void build(int installedMinor, int targetMajor = 1, int targetMinor = 91) {
        // A .UPD entry whose single byte is 2 is treated as a removal in its step: GONE.BIN goes
        // in the 1.85 step and LATE.BIN in the 1.88 step.
        image = buildTestImage({
            dataEntry("CRC\\1.85\\CRC.CRC", "A.BIN 00000001\r\nGONE.BIN 00000005\r\nLATE.BIN 00000007\r\n"),
            dataEntry("CRC\\1.88\\CRC.CRC", "A.BIN 00000002\r\nNEW.BIN 00000006\r\nLATE.BIN 00000007\r\n"),
            dataEntry("CRC\\1.91\\CRC.CRC", "A.BIN 00000003\r\nNEW.BIN 00000006\r\n"),
            dataEntry("CRC\\2.90\\CRC.CRC", "A.BIN 00000004\r\n"),
            dataEntry("1.85-1.88\\GONE.BIN.UPD", std::string(1, '\x02')),
            dataEntry("1.88-1.91\\LATE.BIN.UPD", std::string(1, '\x02')),
            dataEntry("1.85-1.88\\A.BIN.UPD", std::string(1, '\x01')),
        });
        ASSERT_EQ(locatePackage(image.data(), uint32_t(image.size()), package), PackageOpenResult::Opened);
        context = PatchContext{};
        // The installed version stays in major 1: 85 gives 185.
        context.installed = 100 + installedMinor;
        context.target = targetMajor * 100 + targetMinor;
        context.package = &package;
    }

    std::vector<uint8_t> image;
    PackageDirectory package{};
    PatchContext context{};
};

}  // namespace

// Only lists strictly after afterMinor and up to the target are searched, with case-blind names: a
// matching CRC accepts, another CRC for a named file rejects, and a file that no later list names
// is notNamed.
TEST_F(VersionChainTest, LaterListsAcceptAFileAtAnyLaterVersion) {
    build(85);
    struct Case {
        int afterMinor;
        const char* name;
        uint32_t crc;
        ListVerdict verdict;
    } cases[] = {
        {85, "A.BIN", 1, ListVerdict::rejects},  // the 1.85 list is not after 1.85
        {85, "a.bin", 2, ListVerdict::accepts},  // 1.88
        {85, "A.BIN", 3, ListVerdict::accepts},  // 1.91
        {88, "A.BIN", 2, ListVerdict::rejects},  // 1.88 is the step's own
        {88, "A.BIN", 3, ListVerdict::accepts},
        {91, "A.BIN", 3, ListVerdict::notNamed},  // nothing after the package version
        {85, "GONE.BIN", 5, ListVerdict::notNamed},
        {85, "LATE.BIN", 7, ListVerdict::accepts},
        {88, "LATE.BIN", 7, ListVerdict::notNamed},
        {85, "NEW.BIN", 9, ListVerdict::rejects},
    };
    for (const Case& c : cases)
        EXPECT_EQ(laterVersionsVerdict(context, c.afterMinor, c.name, c.crc), c.verdict)
            << c.afterMinor << " " << c.name << " " << c.crc;
}

TEST_F(VersionChainTest, AnotherMajorVersionEndsTheChainWithThePackageList) {
    build(85, 2, 90);
    EXPECT_EQ(laterVersionsVerdict(context, 85, "A.BIN", 4), ListVerdict::accepts);
    EXPECT_EQ(laterVersionsVerdict(context, 85, "A.BIN", 2), ListVerdict::accepts);
    EXPECT_EQ(laterVersionsVerdict(context, 85, "A.BIN", 3), ListVerdict::rejects) << "1.91 is above the last step";
}

// A removal counts only when its step is at or after fromMinor: GONE.BIN's 1.85 step is missed
// from 86 on, LATE.BIN's 1.88 step from 89 on.
TEST_F(VersionChainTest, RemovalsOfTheStepsStillToRun) {
    build(85);
    struct Case {
        int fromMinor;
        const char* name;
        bool removed;
    } cases[] = {
        {85, "GONE.BIN", true}, {85, "gone.bin", true},  {86, "GONE.BIN", false}, {85, "LATE.BIN", true},
        {88, "LATE.BIN", true}, {89, "LATE.BIN", false}, {85, "A.BIN", false},    {85, "NONE.BIN", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(chainRemovesFile(context, c.fromMinor, c.name), c.removed) << c.fromMinor << " " << c.name;
    EXPECT_FALSE(chainRemovesFile(context, 85, std::string(200, 'X').c_str())) << "a name too long for an entry";
}

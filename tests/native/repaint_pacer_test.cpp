/*
 * Tests RepaintPacer, which decides from a 32-bit tick count whether a change is painted at once
 * or held, and how long a held paint must wait. paintNow paints when nothing has been painted yet
 * or when kPace ticks have passed since the last paint, and that paint restarts the pace.
 * painted() records a paint made elsewhere and restarts the pace the same way. delayFrom answers
 * at least 1, even when nothing has been painted or the paint is long overdue.
 */
#include "ui/repaint_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr uint32_t kPace = RepaintPacer::kRepaintMilliseconds;

}  // namespace

TEST(RepaintPacer, PaintsTheFirstChangeAndHoldsTheRestUntilThePaceHasPassed) {
    struct Case {
        uint32_t start;  // the tick count of the first change
        const char* name;
    } cases[] = {{0, "from zero"}, {1000, "mid-range"}, {UINT32_MAX - 10, "across the tick count's wrap"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RepaintPacer pacer;
        EXPECT_TRUE(pacer.paintNow(c.start)) << "the first change is painted at once";
        EXPECT_FALSE(pacer.paintNow(c.start));
        EXPECT_FALSE(pacer.paintNow(c.start + kPace - 1));
        EXPECT_EQ(pacer.delayFrom(c.start + 10), kPace - 10);
        EXPECT_EQ(pacer.delayFrom(c.start + kPace - 1), 1u);
        EXPECT_TRUE(pacer.paintNow(c.start + kPace)) << "due once the pace has passed";
        EXPECT_FALSE(pacer.paintNow(c.start + kPace + 1)) << "the clock starts again at that paint";
        EXPECT_TRUE(pacer.paintNow(c.start + 5 * kPace)) << "after a quiet spell, at once";
    }
}

TEST(RepaintPacer, APaintOutsideThePacerStartsThePaceAgain) {
    RepaintPacer pacer;
    EXPECT_EQ(pacer.delayFrom(500), 1u) << "nothing painted yet: due at once";
    pacer.painted(500);
    EXPECT_FALSE(pacer.paintNow(510));
    EXPECT_EQ(pacer.delayFrom(510), kPace - 10);
    pacer.painted(530);
    EXPECT_FALSE(pacer.paintNow(530 + kPace - 1));
    EXPECT_TRUE(pacer.paintNow(530 + kPace));
    EXPECT_EQ(pacer.delayFrom(530 + 3 * kPace), 1u) << "long overdue: at once, never zero";
}

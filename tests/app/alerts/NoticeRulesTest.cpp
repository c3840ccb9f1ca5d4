// The notice's rules without its window: the policy, the fade and the placement.
#include "NoticeRules.h"

#include <gtest/gtest.h>

namespace {

// One row of the policy table: the three settings, whether the user is away, and the two answers
// expected for that pair.
struct PolicyCase {
    TNoticeSettings settings;
    bool bAbsence;
    bool bSuppressed;
    bool bAutoClose;
};

TEST(NoticeRulesTest, AwayNoticesAreHiddenOrKeptOpenBySettings)
{
    // Hiding while away counts only when the user is away. Keeping open while away lets a hidden
    // notice show only if auto close is also on: row five, without auto close, stays suppressed.
    // While away, keeping open turns auto close off.
    const PolicyCase cases[] = {
        // auto close, keep open while away, hide while away
        {{true, false, true}, false, false, true}, {{true, false, true}, true, true, true},
        {{true, true, true}, true, false, false},  {{true, true, true}, false, false, true},
        {{false, true, true}, true, true, false},  {{false, false, false}, true, false, false},
        {{true, false, false}, true, false, true},
    };
    for (const PolicyCase& c : cases) {
        // The three settings and the away flag are printed, so a failing row can be told apart
        // from the others.
        SCOPED_TRACE(testing::Message() << c.settings.bAutoClose << c.settings.bAutoCloseAbsenceCancel
                                        << c.settings.bAbsenceHide << c.bAbsence);
        EXPECT_EQ(NoticeSuppressed(c.settings, c.bAbsence), c.bSuppressed);
        EXPECT_EQ(NoticeMessageAutoClose(c.settings, c.bAbsence), c.bAutoClose);
    }
}

// Runs the fade from iStart in 15 ms ticks until the phase changes; the time it changed.
quint32 TickUntilPhaseChanges(TNoticeFade& fade, quint32 iStart, bool bAutoClose = true)
{
    // The phase on entry is the one the loop waits to leave.
    const TNoticeFadeAnimation phase = fade.Phase();
    quint32 t = iStart;
    // The 10000-tick cap stops the loop for a phase that never ends, such as a wait without auto
    // close. It then returns iStart plus 150 s.
    for (int i = 0; i < 10000 && fade.Phase() == phase; ++i) {
        t += TNoticeFade::TickMs;
        fade.Tick(t, bAutoClose);
    }
    return t;
}

TEST(NoticeRulesTest, WaitGrowsWithEveryLineFromTheSameStart)
{
    TNoticeFade fade;
    fade.AddLine(12);
    const quint32 iWaitBegins = TickUntilPhaseChanges(fade, 1000);
    EXPECT_EQ(fade.Phase(), TNoticeFadeAnimation::faWait);
    EXPECT_EQ(fade.Alpha(), 192);
    // Fading in takes 39 ticks.
    EXPECT_EQ(iWaitBegins, 1000u + 39 * 15);
    // The numbers follow 500 ms plus 100 ms per unit of the line's argument: 12 gives 1700.
    fade.Tick(iWaitBegins + 15, true); // the wait starts here
    EXPECT_EQ(fade.WaitCount(), 1700);
    fade.Tick(iWaitBegins + 15 + 1000, true);
    // The line is added 1000 ms into the wait. It lengthens the wait to 2700 but does not restart
    // it: the wait is still measured from the same start.
    fade.AddLine(10);
    EXPECT_EQ(fade.WaitCount(), 2700);
    fade.Tick(iWaitBegins + 15 + 2699, true);
    EXPECT_EQ(fade.Phase(), TNoticeFadeAnimation::faWait);
    EXPECT_EQ(fade.Elapsed(iWaitBegins + 15 + 2699), 2699);
    // The boundary is inclusive: at exactly 2700 ms the notice begins to fade out.
    fade.Tick(iWaitBegins + 15 + 2700, true);
    EXPECT_EQ(fade.Phase(), TNoticeFadeAnimation::faOut);
}

TEST(NoticeRulesTest, LineAddedWhileFadingOutFadesInAgain)
{
    TNoticeFade fade;
    fade.AddLine(1);
    quint32 t = TickUntilPhaseChanges(fade, 0);
    // Two phase changes, in to wait and then wait to out. AddLine(1) makes the wait 600 ms.
    t = TickUntilPhaseChanges(fade, t);
    ASSERT_EQ(fade.Phase(), TNoticeFadeAnimation::faOut);
    for (int i = 0; i < 10; ++i)
        fade.Tick(t += 15, true);
    // Alpha falls 5 per tick: 10 ticks take it from 192 to 142.
    EXPECT_EQ(fade.Alpha(), 142);
    fade.AddLine(20);
    EXPECT_EQ(fade.Phase(), TNoticeFadeAnimation::faIn);
    fade.Tick(t += 15, true);
    // Fading in again starts from the current alpha, not from zero: 142 + 5.
    EXPECT_EQ(fade.Alpha(), 147);
    // Back in the wait, with the time left of the longer wait.
    t = TickUntilPhaseChanges(fade, t);
    fade.Tick(t += 15, true);
    EXPECT_EQ(fade.Phase(), TNoticeFadeAnimation::faWait);
    // Fades out to nothing and asks to close: 39 ticks.
    fade.Click();
    int iTicks = 0;
    // The tick that ends the fade returns false, so only 38 of the 39 ticks are counted.
    while (fade.Tick(t += 15, true))
        ++iTicks;
    EXPECT_EQ(iTicks, 38);
    EXPECT_EQ(fade.Alpha(), 0);
}

TEST(NoticeRulesTest, WithoutAutoCloseTheNoticeWaitsForAClick)
{
    TNoticeFade fade;
    fade.AddLine(5);
    quint32 t = TickUntilPhaseChanges(fade, 0, false);
    for (int i = 0; i < 10000; ++i)
        EXPECT_TRUE(fade.Tick(t += 15, false));
    EXPECT_EQ(fade.Phase(), TNoticeFadeAnimation::faWait);
    // Without auto close the wait clock does not run, even after 150 s of ticks.
    EXPECT_EQ(fade.Elapsed(t), 0);
}

TEST(NoticeRulesTest, WaitIsCappedSoALargeRefreshCannotPinTheNotice)
{
    TNoticeFade fade;
    for (int i = 0; i < 500; ++i)
        fade.AddLine(20);
    // 500 lines of 20 would otherwise make a wait of 1,000,500 ms.
    EXPECT_EQ(fade.WaitCount(), TNoticeFade::MaxWaitMs);
}

TEST(NoticeRulesTest, WaitSurvivesTheClockWrapping)
{
    TNoticeFade fade;
    fade.AddLine(0);
    // The fade-in takes 585 ms, so the wait starts 256 ms before quint32 wraps. Both t + 499 and t
    // + 500 then lie past zero.
    quint32 t = TickUntilPhaseChanges(fade, 0xFFFFFF00u - 600);
    fade.Tick(t += 15, true);
    fade.Tick(t + 499, true);
    EXPECT_EQ(fade.Phase(), TNoticeFadeAnimation::faWait);
    fade.Tick(t + 500, true);
    EXPECT_EQ(fade.Phase(), TNoticeFadeAnimation::faOut);
}

struct PlaceCase {
    int iPosition;
    QPoint expected;
};

TEST(NoticeRulesTest, SevenPlacesInTheWorkArea)
{
    const QRect work(10, 20, 800, 600);
    const QSize size(200, 78);
    const PlaceCase cases[] = {
        {npTopLeft, {15, 25}},       {npTopCenter, {10 + 292, 25}},  {npTopRight, {10 + 595, 25}},
        {npCenter, {302, 20 + 253}}, {npBottomLeft, {15, 20 + 517}}, {npBottomCenter, {302, 537}},
        {npBottomRight, {605, 537}},
    };
    for (const PlaceCase& c : cases) {
        const QRect place = NoticePlacement(c.iPosition, size, work);
        EXPECT_EQ(place.topLeft(), c.expected) << c.iPosition;
        EXPECT_EQ(place.size(), size) << c.iPosition;
    }
}

TEST(NoticeRulesTest, SecondLineGrowsTheWindowUpwardAtTheBottom)
{
    const QRect work(0, 0, 800, 600);
    const QRect one = NoticePlacement(npBottomRight, QSize(200, NoticeHeight(1)), work);
    const QRect two = NoticePlacement(npBottomRight, QSize(200, NoticeHeight(2)), work);
    EXPECT_EQ(two.height() - one.height(), 14);
    // QRect::bottom is top + height − 1, so a 5 px margin puts it at 594.
    EXPECT_EQ(one.bottom(), 600 - 5 - 1);
    EXPECT_EQ(two.bottom(), one.bottom());
}

TEST(NoticeRulesTest, NoticeNeverGrowsPastTheWorkArea)
{
    const QRect work(0, 0, 800, 600);
    const int iFit = NoticeLinesThatFit(work.height());
    // Heights are 64 plus 14 per line, inside two 5 px margins: 526 / 14 gives 37 lines. 37 lines
    // need 582 px, within 590; 38 lines need 596 px, beyond it.
    EXPECT_EQ(iFit, (600 - 10 - 64) / 14);
    EXPECT_LE(NoticeHeight(iFit), work.height() - 10);
    EXPECT_GT(NoticeHeight(iFit + 1), work.height() - 10);
    // An oversized request is shrunk as well as moved, so the rectangle still lies inside the work
    // area.
    const QRect huge = NoticePlacement(npTopLeft, QSize(5000, NoticeHeight(1000)), work);
    EXPECT_TRUE(work.contains(huge)) << huge.x() << "," << huge.y() << " " << huge.width() << "x"
                                     << huge.height();
}

} // namespace

// The frames of the pointer animations, and their windows' lives.
#include "AnimationUnit.h"

#include "ExtraAnimationUnit.h"
#include "ProgramWindowUnits.h"
#include "WaitUntil.h"

#include <QApplication>
#include <QPointer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Adds up the width times height of each rectangle the region iterates over; these rectangles do
// not overlap, so the sum is the region's pixel count.
int Area(const QRegion& region)
{
    int area = 0;
    for (const QRect& r : region)
        area += r.width() * r.height();
    return area;
}

TEST(AnimationFrameTest, CircleShrinksFromFiftyToTenPixelsAroundTheCentre)
{
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        const TAnimationFrame frame = AnimationFrame(AnimationKindCircle, n);
        ASSERT_EQ(frame.Kind, TAnimationFrame::Shape);
        // s grows by 5 a frame, so the expected box shrinks by 10: frame 0 is (100,100,50,50) and
        // frame 4 is (120,120,10,10), both centred on (125,125).
        const int s = 5 * n;
        const QRect box(100 + s, 100 + s, 50 - 2 * s, 50 - 2 * s);
        // The rasteriser may leave out an edge row; the circle never leaves its box.
        EXPECT_TRUE(box.contains(frame.Region.boundingRect()));
        // Allows exactly the one edge column the rasteriser may drop: a 50-wide box accepts a
        // circle 49 wide.
        EXPECT_GE(frame.Region.boundingRect().width(), box.width() - 1);
        EXPECT_TRUE(frame.Region.contains(QPoint(125, 125)));
        // Round, not square: the corners of its box are outside.
        EXPECT_FALSE(frame.Region.contains(QPoint(100 + s, 100 + s)));
    }
}

// Even frames are squares and odd frames diamonds: frame 2 is the 30-pixel square at (110,110),
// and frame 1's points on its axes at (125,106) and (106,125) are inside while the corner
// (106,106) is not.
TEST(AnimationFrameTest, SquareAlternatesWithADiamond)
{
    const TAnimationFrame square = AnimationFrame(AnimationKindSquare, 2);
    EXPECT_EQ(square.Region, QRegion(QRect(110, 110, 30, 30)));
    const TAnimationFrame diamond = AnimationFrame(AnimationKindSquare, 1);
    EXPECT_EQ(diamond.Kind, TAnimationFrame::Shape);
    EXPECT_TRUE(diamond.Region.contains(QPoint(125, 106)));
    EXPECT_TRUE(diamond.Region.contains(QPoint(106, 125)));
    EXPECT_FALSE(diamond.Region.contains(QPoint(106, 106)));
    EXPECT_LE(diamond.Region.boundingRect().width(), 40);
}

// Line frames 5 to 10 grow by 16 pixels a frame around x=125 (1, 17, …, 65) until the full 80 from
// 85 to 164; from frame 11 a gap opens in the middle and widens, leaving two 32-pixel ends at
// frame 11 and two 8-pixel ends at frame 14.
TEST(AnimationFrameTest, LineGrowsThenOpensFromTheCentre)
{
    const struct {
        int n;
        QRegion region;
    } rows[] = {
        {5, QRegion(QRect(125, 125, 1, 1))},
        {6, QRegion(QRect(117, 125, 17, 1))},
        {9, QRegion(QRect(93, 125, 65, 1))},
        {10, QRegion(QRect(85, 125, 80, 1))},
        {11, QRegion(QRect(85, 125, 32, 1)) + QRegion(QRect(133, 125, 32, 1))},
        {14, QRegion(QRect(85, 125, 8, 1)) + QRegion(QRect(157, 125, 8, 1))},
    };
    // Kind 7 joins circle and square to show that frames 5 to 14 come out the same whatever the
    // kind.
    for (int iKind : {AnimationKindCircle, AnimationKindSquare, 7}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(testing::Message() << "kind " << iKind << " frame " << row.n);
            const TAnimationFrame frame = AnimationFrame(iKind, row.n);
            EXPECT_EQ(frame.Kind, TAnimationFrame::Shape);
            EXPECT_EQ(frame.Region, row.region);
        }
    }
    // Frame 12 lies between the rows above, and its area must be 48 pixels: the full 80 minus 32.
    EXPECT_EQ(Area(AnimationFrame(AnimationKindCircle, 12).Region), 80 - 32);
}

// Kinds 9 and -1 give a Whole frame at frames 0 and 4, and frame 15 is Close for each kind
// checked, so the animation has frames 0 to 14.
TEST(AnimationFrameTest, AnUnofferedKindShowsTheWholeWindowFirstAndEveryKindEndsAtFifteen)
{
    EXPECT_EQ(AnimationFrame(9, 0).Kind, TAnimationFrame::Whole);
    EXPECT_EQ(AnimationFrame(-1, 4).Kind, TAnimationFrame::Whole);
    for (int iKind : {AnimationKindCircle, AnimationKindSquare, 9}) {
        EXPECT_EQ(AnimationFrame(iKind, 14).Kind, TAnimationFrame::Shape);
        EXPECT_EQ(AnimationFrame(iKind, 15).Kind, TAnimationFrame::Close);
    }
}

TEST(AnimationFrameTest, ShapesAreCentredOnePixelRightOfThePointer)
{
    // The pointer at (500,400) puts the window at (376,275); adding the shape centre (125,125)
    // lands on (501,400), one pixel right of the pointer.
    EXPECT_EQ(AnimationWindowPosition(QPoint(500, 400)), QPoint(376, 275));
    EXPECT_EQ(AnimationWindowPosition(QPoint(500, 400)) + QPoint(125, 125), QPoint(501, 400));
}

TEST(CometFrameTest, TellingRowsOfTheFall)
{
    const QVector<TCometFrame> frames = CometFrames();
    // A comet fall has exactly 44 frames; the rows below pick out its start, middle and end.
    ASSERT_EQ(frames.size(), 44);
    const struct {
        int iFrame;
        int iSide, iOffset, iAlpha;
    } rows[] = {
        {0, 0, 16, 255}, {7, 16, 0, 255}, {12, 22, -6, 244}, {20, 27, -12, 114}, {43, 31, -16, 13},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.iFrame);
        const TCometFrame& frame = frames[row.iFrame];
        EXPECT_EQ(frame.Image.width(), row.iSide);
        EXPECT_EQ(frame.Image.height(), row.iSide);
        // Centred in the window.
        EXPECT_EQ(frame.Image.left(), (32 - row.iSide) / 2);
        EXPECT_EQ(frame.Offset, row.iOffset);
        EXPECT_EQ(frame.Alpha, row.iAlpha);
    }
    // The centre starts up and to the right of the pointer and ends down and to the left.
    EXPECT_EQ(CometWindowPosition(QPoint(200, 200), frames.first()) + QPoint(16, 16), QPoint(216, 184));
    EXPECT_EQ(CometWindowPosition(QPoint(200, 200), frames.last()) + QPoint(16, 16), QPoint(184, 216));
}

TEST(CometFrameTest, PictureHasItsHeadAtTheLowerLeftOnBlack)
{
    const QImage image = CometImage();
    EXPECT_EQ(image.size(), QSize(32, 32));
    EXPECT_EQ(QColor(image.pixel(1, 1)), QColor(Qt::black));
    EXPECT_EQ(QColor(image.pixel(31, 31)), QColor(Qt::black));
    // The head at (8,24) lies in the lower-left quarter, with red and green above 200; the corners
    // stay black.
    const QColor head(image.pixel(8, 24));
    EXPECT_GT(head.red(), 200);
    EXPECT_GT(head.green(), 200);
}

// Three animations at once run side by side, never take the focus, and free themselves.
TEST(AnimationWindowTest, SeveralRunAtOnceAndEachFreesItself)
{
    QWidget work;
    work.show();
    work.activateWindow();
    MouseAnimationStart(AnimationKindCircle);
    MouseAnimationStart(AnimationKindSquare);
    MouseAnimationStart(AnimationKindComet);
    // QPointer turns null once a window is deleted, so the list can be read after the windows free
    // themselves.
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("AnimationForm") ||
            w->objectName() == QStringLiteral("ExtraAnimationForm"))
            windows << w;
    ASSERT_EQ(windows.size(), 3);
    for (const QPointer<QWidget>& w : windows) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isEnabled());
        EXPECT_TRUE(w->windowFlags() & Qt::WindowTransparentForInput);
        EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_EQ(w->focusPolicy(), Qt::NoFocus);
    }
    // The posted deferred deletes are sent on each poll, so windows that have scheduled their own
    // deletion are gone before the check; the poll gives up after 5000 ms.
    EXPECT_TRUE(TestSupport::WaitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return std::all_of(windows.begin(), windows.end(), [](const QPointer<QWidget>& w) { return !w; });
        },
        5000));
}

// The animation windows shown now.
QList<QPointer<QWidget>> ShownAnimations()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if ((w->objectName() == QStringLiteral("AnimationForm") ||
             w->objectName() == QStringLiteral("ExtraAnimationForm")) &&
            w->isVisible())
            windows << w;
    return windows;
}

// Polls like the test above: true once every listed window has been deleted, false after 5000 ms.
bool AllFreed(const QList<QPointer<QWidget>>& windows)
{
    return TestSupport::WaitUntil(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return std::all_of(windows.begin(), windows.end(), [](const QPointer<QWidget>& w) { return !w; });
        },
        5000);
}

// The program ends while an animation of each kind still runs: the program's close
// frees them, as nothing would once its loop has returned.
TEST(AnimationWindowTest, AnimationsStillRunningGoWithTheProgramsClose)
{
    MouseAnimationStart(AnimationKindCircle);
    MouseAnimationStart(AnimationKindComet);
    const QList<QPointer<QWidget>> running = ShownAnimations();
    ASSERT_EQ(running.size(), 2);
    // No events are pumped before the check, so the release itself must delete each running
    // window.
    TProgramWindowUnits().SingleWindowsRelease();
    for (const QPointer<QWidget>& window : running)
        EXPECT_TRUE(window.isNull());
}

// A burst of arrivals runs no more animations at once than the limit: the
// arrivals past it start none, and once the running ones have ended the next
// arrival runs again.
TEST(AnimationWindowTest, ABurstRunsNoMoreThanTheLimitAtOnce)
{
    const struct {
        const char* sName;
        int iKinds[3];
    } cases[] = {
        {"circles", {AnimationKindCircle, AnimationKindCircle, AnimationKindCircle}},
        {"squares", {AnimationKindSquare, AnimationKindSquare, AnimationKindSquare}},
        {"comets", {AnimationKindComet, AnimationKindComet, AnimationKindComet}},
        {"all kinds", {AnimationKindComet, AnimationKindCircle, AnimationKindSquare}},
    };
    // Each case must leave no window running before the next starts, or the limit count would
    // carry over from one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        // i % 3 cycles through the case's three kinds, so a mixed burst starts kinds in turn, ten
        // times the limit in all.
        for (int i = 0; i < 10 * AnimationRunningLimit; ++i)
            MouseAnimationStart(c.iKinds[i % 3]);
        const QList<QPointer<QWidget>> burst = ShownAnimations();
        EXPECT_EQ(burst.size(), AnimationRunningLimit);
        ASSERT_TRUE(AllFreed(burst));
        // Once the burst has been freed, a single start must show a window, so the limit counts
        // windows running now, not every start so far.
        MouseAnimationStart(c.iKinds[0]);
        const QList<QPointer<QWidget>> next = ShownAnimations();
        EXPECT_EQ(next.size(), 1);
        ASSERT_TRUE(AllFreed(next));
    }
}

TEST(AnimationWindowTest, RegionWindowTakesTheFrameShapeAndANewColourEachFrame)
{
    // Calling the timer slot by hand steps one frame per call without waiting for a timer; the
    // guard shows when the form has deleted itself.
    auto* form = new TAnimationForm();
    QPointer<TAnimationForm> guard(form);
    form->PuAnimationType = AnimationKindSquare;
    // The first call shows frame 0 and leaves the counter at 1.
    form->AnimationTimerTimer();
    EXPECT_EQ(form->mask(), AnimationFrame(AnimationKindSquare, 0).Region);
    EXPECT_EQ(form->AnimationCounter(), 1);
    QSet<QRgb> colours{form->palette().color(QPalette::Window).rgb()};
    for (int n = 1; n < 15; ++n) {
        form->AnimationTimerTimer();
        colours.insert(form->palette().color(QPalette::Window).rgb());
    }
    EXPECT_EQ(form->mask(), AnimationFrame(AnimationKindSquare, 14).Region);
    // Over the 15 frames the window colour takes more than five distinct values.
    EXPECT_GT(colours.size(), 5);
    // The sixteenth call reaches frame 15, which is Close; the form's deletion waits until the
    // deferred deletes are sent.
    form->AnimationTimerTimer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(AnimationWindowTest, CometWindowShowsOnlyThePicturesColouredPixels)
{
    auto* form = new TExtraAnimationForm();
    QPointer<TExtraAnimationForm> guard(form);
    // Frame 0 has no picture yet: nothing of the window shows.
    EXPECT_FALSE(form->mask().contains(QPoint(16, 16)));
    // Six ticks here and one more below make seven, so the mask is then tested against frame 7,
    // whose offset is 0 and alpha 255.
    for (int i = 0; i < 6; ++i)
        form->tmAnimationTimer();
    // Frame 7: the picture is 16 pixels wide in the middle; its head lies at its lower left.
    EXPECT_EQ(CometFrames()[7].Image.width(), 16);
    form->tmAnimationTimer();
    // With a 16-pixel picture starting at x=8, the point (12,20) falls in its lower left, where
    // the head is; (1,1) is outside the picture and (9,9) is not one of its coloured pixels.
    EXPECT_TRUE(form->mask().contains(QPoint(12, 20)));
    EXPECT_FALSE(form->mask().contains(QPoint(1, 1)));
    EXPECT_FALSE(form->mask().contains(QPoint(9, 9)));
    EXPECT_NEAR(form->windowOpacity(), 1.0, 0.01);
    // The form never reached its closing frame, so the test deletes it itself.
    delete form;
}

} // namespace

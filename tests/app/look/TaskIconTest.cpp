/*
 * Tests the tray icon's rules as plain functions and globals: TaskStateIcon picks the still icon
 * from the login and absence states, and TaskAnimationTick returns one frame per tick while
 * advancing a counter the caller keeps. TaskIconSet records its state in TaskIconData and passes
 * the image and tip to the tray object in TaskIcon. An icon index is the position of a 16-pixel
 * frame in the icon strip: 0 is empty, 1 is the coloured mark, 17 is the grey mark, 2–16 and 18–32
 * are the frames that differ from them.
 */
#include "TaskIcon.h"

#include "ProjectImages.h"

#include <QImage>
#include <QSystemTrayIcon>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Only logged in and present gives the coloured mark 1; each of the other three pairs gives the
// grey mark 17.
TEST(TaskIcon, StateIconIsColouredOnlyWhenLoggedInAndPresent)
{
    EXPECT_EQ(TaskStateIcon(true, false), 1);
    EXPECT_EQ(TaskStateIcon(true, true), 17);
    EXPECT_EQ(TaskStateIcon(false, false), 17);
    EXPECT_EQ(TaskStateIcon(false, true), 17);
}

// Calls TaskAnimationTick iCount times with the same state, passing iTag by reference so that each
// call sees the counter the previous one left.
std::vector<int> Ticks(int iKind, int iCount, bool bLogin, bool bAbsence, int& iTag)
{
    std::vector<int> icons;
    for (int i = 0; i < iCount; ++i)
        icons.push_back(TaskAnimationTick(iKind, iTag, bLogin, bAbsence));
    return icons;
}

// With iTag starting at 0, the first run of 1 is four ticks long; after that the runs of 0 and 1
// alternate every five ticks.
TEST(TaskIcon, BlinkIsOnFiveTicksAndOffFive)
{
    int iTag = 0;
    const std::vector<int> icons = Ticks(1, 20, true, false, iTag);
    const std::vector<int> expected{1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1};
    EXPECT_EQ(icons, expected);
}

// While away, the on ticks show the grey mark 17 instead of 1, and the off ticks are still empty.
TEST(TaskIcon, BlinkWhileAwayUsesTheGreyMark)
{
    int iTag = 0;
    const std::vector<int> icons = Ticks(1, 10, true, true, iTag);
    const std::vector<int> expected{17, 17, 17, 17, 0, 0, 0, 0, 0, 17};
    EXPECT_EQ(icons, expected);
}

// Kind 2 returns frames 1 to 16 in turn and then starts again at 1, so the cycle is sixteen ticks
// long.
TEST(TaskIcon, MeteorRunsSixteenFramesAndWraps)
{
    int iTag = 0;
    const std::vector<int> icons = Ticks(2, 18, true, false, iTag);
    // The first tick shows the still mark, then the fifteen sweep frames.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(icons[i], i + 1) << i;
    EXPECT_EQ(icons[16], 1);
    EXPECT_EQ(icons[17], 2);
}

TEST(TaskIcon, MeteorTurnsGreyAtOnceWhenLoggedOut)
{
    int iTag = 0;
    EXPECT_EQ(TaskAnimationTick(2, iTag, true, false), 1);
    EXPECT_EQ(TaskAnimationTick(2, iTag, true, false), 2);
    // The third tick would show 3 while logged in; logged out, it shows 19, which is 3 + 16, the
    // grey frame at the same point in the sweep.
    EXPECT_EQ(TaskAnimationTick(2, iTag, false, false), 19);
}

// Kinds that do not animate return the still icon for the current state and leave iTag at 4.
TEST(TaskIcon, NoAnimationKeepsTheStillIconAndTheCounter)
{
    for (int iKind : {0, 3, -1}) {
        int iTag = 4;
        EXPECT_EQ(TaskAnimationTick(iKind, iTag, true, false), 1);
        EXPECT_EQ(TaskAnimationTick(iKind, iTag, false, false), 17);
        EXPECT_EQ(iTag, 4);
    }
}

TEST(TaskIcon, SetRecordsTipCutToSixtyFourAndRemoveClearsTheFlag)
{
    // A 70-character tip is stored cut to 64 characters; the last call leaves the global
    // TaskIconData with bAdded false.
    TaskIconSet(true, QString(70, u'x'), 17);
    EXPECT_TRUE(TaskIconData.bAdded);
    EXPECT_EQ(TaskIconData.sTip, QString(64, u'x'));
    EXPECT_EQ(TaskIconData.iIconIndex, 17);
    TaskIconSet(false, TaskIconTip, 1);
    EXPECT_FALSE(TaskIconData.bAdded);
}

// The tray icon object itself shows the image and the tip it was given, and goes when removed.
TEST(TaskIcon, TheTrayIconShowsTheImageAndTheTipItIsGiven)
{
    // The global TaskIcon is pointed at a local tray so that TaskIconSet acts on it; only EXPECT
    // checks follow, so the old pointer is always put back at the end.
    QSystemTrayIcon tray;
    QSystemTrayIcon* const before = TaskIcon;
    TaskIcon = &tray;
    // The icons are compared by their 16×16 rendered images.
    const auto picture = [](const QIcon& icon) { return icon.pixmap(16, 16).toImage(); };
    TaskIconSet(true, QString(70, u'x'), TaskIconOffline);
    EXPECT_EQ(tray.toolTip(), QString(64, u'x'));
    EXPECT_EQ(picture(tray.icon()), picture(ProjectImages::TaskIconImage(TaskIconOffline)));
    EXPECT_TRUE(tray.isVisible());
    TaskIconSet(true, TaskIconTip, TaskIconOnline);
    EXPECT_EQ(tray.toolTip(), TaskIconTip);
    EXPECT_EQ(picture(tray.icon()), picture(ProjectImages::TaskIconImage(TaskIconOnline)));
    EXPECT_NE(picture(tray.icon()), picture(ProjectImages::TaskIconImage(TaskIconOffline)));
    TaskIconSet(false, TaskIconTip, TaskIconOnline);
    EXPECT_FALSE(tray.isVisible());
    TaskIcon = before;
}

// The strip holds an empty image, two marks that differ in colour and frames that differ from the mark.
TEST(TaskIcon, StripImagesHaveTheirMeaning)
{
    // 528 / 16 gives 33 frames, indices 0 to 32.
    const QImage strip = ProjectImages::TaskIconStrip().toImage();
    ASSERT_EQ(strip.width(), 528);
    ASSERT_EQ(strip.height(), 16);
    auto image = [&](int i) { return strip.copy(i * 16, 0, 16, 16).convertToFormat(QImage::Format_ARGB32); };
    const QImage empty = image(0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(qAlpha(empty.pixel(x, y)), 0);
    // Counts the pixels that are not fully transparent and have an HSV saturation above 60.
    auto saturated = [](const QImage& img) {
        int count = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.alpha() > 0 && c.hsvSaturation() > 60)
                    ++count;
            }
        return count;
    };
    // The coloured mark must have more than 40 such pixels, and the grey mark none.
    EXPECT_GT(saturated(image(1)), 40);
    EXPECT_EQ(saturated(image(17)), 0);
    // Each animation frame differs from its mark and from the next frame, where frame 16 wraps
    // round to 2. The grey frames 18–32 are checked only against the grey mark.
    for (int i = 2; i <= 16; ++i) {
        EXPECT_NE(image(i), image(1)) << i;
        EXPECT_NE(image(i + 16), image(17)) << i;
        EXPECT_NE(image(i), image(i == 16 ? 2 : i + 1)) << i;
    }
}

} // namespace

namespace {

// The menu's icons are the tray's mark drawn larger: as wide as asked, the flame
// in the middle, the corners clear; at the tray's size it is the tray's image.
TEST(TaskIcon, TheProgramsMarkIsTheMenuIconAtEverySize)
{
    // At each size the mark is square, has alpha, has clear top corners, and has an opaque pixel
    // at the middle column, three quarters of the way down, with more red than blue.
    for (const int iSize : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(iSize);
        const QImage mark = ProjectImages::ProgramMarkImage(iSize);
        ASSERT_EQ(mark.size(), QSize(iSize, iSize));
        EXPECT_TRUE(mark.hasAlphaChannel());
        for (const QPoint corner : {QPoint(0, 0), QPoint(iSize - 1, 0)})
            EXPECT_EQ(qAlpha(mark.pixel(corner)), 0);
        const QColor centre = mark.pixelColor(iSize / 2, iSize * 3 / 4);
        EXPECT_EQ(centre.alpha(), 255);
        EXPECT_GT(centre.red(), centre.blue());
    }
    // Both images are converted to ARGB32 first, so that only their pixels are compared and not
    // their formats.
    const QImage tray = ProjectImages::TaskIconImage(TaskIconOnline).pixmap(16, 16).toImage();
    EXPECT_EQ(ProjectImages::ProgramMarkImage(16).convertToFormat(QImage::Format_ARGB32),
              tray.convertToFormat(QImage::Format_ARGB32));
}

} // namespace

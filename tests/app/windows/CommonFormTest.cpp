/*
 * Tests the shared base of the program's windows, TCommonForm, and the free functions around it.
 * TTestForm is a bare window of any kind that counts the transparency messages it hears. The
 * fixture's Store writes the whole settings file before a window is built, and Stored reads a key
 * back after a change or a destruction, so each test follows one path: settings file, window, user
 * action or message, settings file again. TearDown deletes every form still open, and the helper
 * tests for placement, kind rows and peer text need no window at all.
 */
#include "CommonForm.h"

#include "AbsenceUnit.h"
#include "AnsiCodePage.h"
#include "AppTexts.h"
#include "ChatUnit.h"
#include "FileRecvUnit.h"
#include "FileSaves.h"
#include "FileSendUnit.h"
#include "IniFile.h"
#include "LogUnit.h"
#include "MessageBox.h"
#include "RecvUnit.h"
#include "SendUnit.h"
#include "SmallDisk.h"
#include "StatusPanelBar.h"
#include "WaitUntil.h"
#include "WindowKinds.h"
#include "WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSet>
#include <QSlider>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

// The design size of every TTestForm; the centring test spells out 400 and 300 by hand, so a
// change here must be made there too.
const QSize kDesignSize(400, 300);

// A window of any kind with nothing of its own but a count of the transparency messages it hears.
class TTestForm : public TCommonForm {
public:
    // The kind alone picks the settings section, the view flags, the registry and whether a slider
    // exists, as the tests below show.
    explicit TTestForm(TWindowKind kind) : TCommonForm(kind, kDesignSize) {}
    // Public so a test can zero it after opening windows and count only the messages one change
    // causes.
    int FAlphaMessages = 0;

protected:
    // Counts and then hands the message on, because the base handling is what moves the slider; a
    // form that swallowed it would stop taking part in keeping its kind in step.
    void WindowMessageReceived(WindowMessage::Event& message) override
    {
        if (message.Msg == WM_ALPHABLENDSET)
            ++FAlphaMessages;
        TCommonForm::WindowMessageReceived(message);
    }
};

// The reference SingleFormShow fills; the test below expects the window's own destruction, by
// delete or by close, to set it back to nullptr.
TTestForm* ReceiveForm = nullptr;

class CommonFormTest : public TestSupport::WindowTest {
protected:
    // Runs before the base TearDown, so every destructor's write to the settings section happens
    // while the fixture's settings file is still there.
    void TearDown() override
    {
        // Collected first: deleting a window also deletes its menus, which are top-level too.
        QList<QPointer<TCommonForm>> forms;
        // Only TCommonForm windows are collected; other top-level widgets such as menus are left
        // to their owners.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* form = qobject_cast<TCommonForm*>(window))
                forms.append(form);
        }
        // QPointer turns null if an earlier delete already took a form down with it, and deleting
        // a null pointer does nothing.
        for (const QPointer<TCommonForm>& form : forms)
            delete form.data();
        TestSupport::WindowTest::TearDown();
    }

    // Replaces the whole file, so each call starts from exactly the given sections; an ASSERT
    // failure here only leaves this helper, and the test goes on.
    void Store(const QString& text) const
    {
        QFile file(SettingsFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toLatin1());
    }

    // Returns -1 for a missing key, which the tests read as "never written".
    int Stored(const char* section, const char* key) const
    {
        return IniFile(SettingsFileName())
            .ReadInteger(QString::fromLatin1(section), QString::fromLatin1(key), -1);
    }

    // Opens a window of a kind that may be open several times, through the same opener the program
    // uses, with no owner.
    static TTestForm* OpenSeveral(TWindowKind kind, int iTransfer = 0)
    {
        return SeveralFormShow<TTestForm>(iTransfer, nullptr, kind);
    }

    // The whole screen, not its work area, which is what the centring and pull-back checks below
    // compare against.
    static QRect PrimaryScreen() { return QGuiApplication::primaryScreen()->geometry(); }
};

// Centred on the primary screen: on 1920 x 1080 the window of 400 x 300 opens at (760, 390).
TEST_F(CommonFormTest, WithoutSettingsAWindowOpensCentredAtItsDesignSizeAndOpaque)
{
    for (TWindowKind kind : {TWindowKind::Send, TWindowKind::Recv, TWindowKind::Update}) {
        auto form = std::make_unique<TTestForm>(kind);
        const QRect screen = PrimaryScreen();
        EXPECT_EQ(form->pos(), QPoint((screen.width() - 400) / 2, (screen.height() - 300) / 2));
        EXPECT_EQ(form->size(), kDesignSize);
        EXPECT_DOUBLE_EQ(form->windowOpacity(), 1.0);
        // Some kinds have no slider (the update window's is checked to be null further down), so
        // the hint is checked only where there is one.
        if (form->tbAlphaBlend != nullptr) {
            EXPECT_EQ(form->tbAlphaBlend->toolTip(), QStringLiteral("ブレンド率 100%"));
        }
    }
}

// The real windows open with their design client size, which their minimum
// window size (drawn with the layout's frame around it) allows.
struct DesignCase {
    // Named in failure output, since all cases run in one test.
    const char* sName;
    // A factory rather than a window, so each case builds its window inside the loop and frees it
    // before the next.
    std::function<std::unique_ptr<TCommonForm>()> make;
    // The expected widget size once shown, which is the design client size.
    QSize client;
    // A whole window's minimum; the test takes WindowLayoutFrame off it to compare with the
    // widget's minimumSize.
    QSize minimumWindow;
};

template <class TForm> std::function<std::unique_ptr<TCommonForm>()> Maker()
{
    return [] { return std::make_unique<TForm>(); };
}

TEST_F(CommonFormTest, TheWindowsOpenAtTheirDesignSize)
{
    // For the first five kinds the minimum is the design size plus 16 x 38, so they open at their
    // minimum; the log and chat windows open larger than their minimum.
    const DesignCase kCases[] = {
        {"Send", Maker<TSendForm>(), {304, 142}, {320, 180}},
        {"Recv", Maker<TRecvForm>(), {354, 162}, {370, 200}},
        {"Absence", Maker<TAbsenceForm>(), {354, 162}, {370, 200}},
        {"FileSend", Maker<TFileSendForm>(), {384, 232}, {400, 270}},
        {"FileRecv", Maker<TFileRecvForm>(), {384, 312}, {400, 350}},
        {"Log", Maker<TLogForm>(), {687, 438}, {380, 210}},
        {"Chat", Maker<TChatForm>(), {451, 277}, {320, 220}},
    };
    for (const DesignCase& c : kCases) {
        const std::unique_ptr<TCommonForm> form = c.make();
        // Shown and events processed so layout and size constraints are in force before the size
        // is read.
        form->show();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->size(), c.client) << c.sName;
        EXPECT_EQ(form->minimumSize(), c.minimumWindow - WindowLayoutFrame) << c.sName;
    }
}

TEST_F(CommonFormTest, StoredPlaceAndSizeAreRestored)
{
    // Place and size are read in the constructor, so pos and size hold them before the window is
    // ever shown.
    Store(QStringLiteral("[SendWindow]\r\nLeft=10\r\nTop=20\r\nWidth=500\r\nHeight=350\r\n"));
    TTestForm form(TWindowKind::Send);
    EXPECT_EQ(form.pos(), QPoint(10, 20));
    EXPECT_EQ(form.size(), QSize(500, 350));
}

// Width and Height are the frame's, read and written: a shown window's frame has
// the stored size, and it goes back unchanged, however wide the frame is.
TEST_F(CommonFormTest, TheStoredSizeIsTheFramesBothWays)
{
    // Unlike the test above, this one compares the frame, which needs a shown window.
    Store(QStringLiteral("[RecvWindow]\r\nLeft=10\r\nTop=20\r\nWidth=500\r\nHeight=350\r\n"));
    auto form = std::make_unique<TTestForm>(TWindowKind::Recv);
    form->show();
    // The window manager puts the frame around the window after show, so the test waits until it
    // has the stored size.
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return form->frameGeometry().size() == QSize(500, 350); }));
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(10, 20));
    // Destroying the window writes its section, and the frame's size goes back, not the client's.
    form.reset();
    EXPECT_EQ(Stored("RecvWindow", "Width"), 500);
    EXPECT_EQ(Stored("RecvWindow", "Height"), 350);
    EXPECT_EQ(Stored("RecvWindow", "Left"), 10);
}

TEST_F(CommonFormTest, StoredPlaceOffEveryScreenIsPulledBackInside)
{
    // Far off the screen, the extremes of int, where adding a width would leave the int range, a
    // size far larger than any screen, and a zero width with a negative height; each must end
    // wholly inside the primary screen.
    const char* places[] = {"Left=-32000\r\nTop=-32000\r\nWidth=300\r\nHeight=200",
                            "Left=2147483647\r\nTop=2147483647\r\nWidth=300\r\nHeight=200",
                            "Left=-2147483648\r\nTop=0\r\nWidth=300\r\nHeight=200",
                            "Left=0\r\nTop=0\r\nWidth=100000000\r\nHeight=100000000",
                            "Left=10\r\nTop=10\r\nWidth=0\r\nHeight=-5"};
    for (const char* place : places) {
        // The file is rewritten for each case, so no case sees what the window of the previous one
        // wrote on destruction.
        Store(QStringLiteral("[ChatWindow]\r\n") + QString::fromLatin1(place) + QStringLiteral("\r\n"));
        TTestForm form(TWindowKind::Chat);
        EXPECT_TRUE(PrimaryScreen().contains(QRect(form.pos(), form.size())))
            << place << " -> " << form.x() << "," << form.y() << " " << form.width() << "x" << form.height();
    }
}

// A place saved on a screen that is not there now (three quarters of the window
// past the right edge) opens on the screen; the section keeps the saved place
// while the window is open, and takes the place it has when it closes.
TEST_F(CommonFormTest, AWindowSavedMostlyOffTheScreenOpensOnItAndKeepsItsSavedPlaceUntilItCloses)
{
    // The work area, not the whole screen, is what the window must fit.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // 300 of the window's 400 pixels lie past the right edge of the work area; with a work area
    // from 0 to 1920 the saved left is 1820.
    const QPoint saved(area.right() + 1 - 100, area.top() + 50);
    Store(QStringLiteral("[RecvWindow]\r\nLeft=%1\r\nTop=%2\r\nWidth=400\r\nHeight=300\r\n")
              .arg(saved.x())
              .arg(saved.y()));
    // The file's bytes before opening, to prove opening and showing write nothing.
    QFile file(SettingsFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();

    auto form = std::make_unique<TTestForm>(TWindowKind::Recv);
    form->show();
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return form->frameGeometry().size() == QSize(400, 300); }));
    EXPECT_TRUE(area.contains(form->frameGeometry())) << form->x() << "," << form->y();
    // Moved left just enough to show whole: 1920 - 400 = 1520 in the example above, the top
    // unchanged.
    EXPECT_EQ(form->frameGeometry().topLeft(), QPoint(area.right() + 1 - 400, saved.y()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    // What closing writes is the place the window was shown at, not the saved one.
    const QPoint shown = form->frameGeometry().topLeft();
    form.reset();
    EXPECT_EQ(Stored("RecvWindow", "Left"), shown.x());
    EXPECT_EQ(Stored("RecvWindow", "Top"), shown.y());
    EXPECT_EQ(Stored("RecvWindow", "Width"), 400);
}

// Work areas of the screens there are now, a stored frame, where the window opens.
TEST(PlacementOnScreens, AWindowNotWhollyInAWorkAreaIsMovedInWholeAndFittedWhenLarger)
{
    // Two screens, the first with a task bar of 40 pixels at the bottom.
    const QList<QRect> two = {QRect(0, 0, 1920, 1040), QRect(1920, 0, 1280, 1024)};
    // A 1280 x 800 screen with a 24-pixel panel, where a larger or scaled screen was.
    const QList<QRect> one = {QRect(0, 0, 1280, 776)};
    // An 800 x 600 screen without a panel.
    const QList<QRect> small = {QRect(0, 0, 800, 600)};
    // The same screen twice (mirrored displays).
    const QList<QRect> mirrored = {QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800)};
    // Each case lists the work areas, the stored frame and the frame the window should open with.
    // Some worked cases: 642 x 425 at (320, 200) on 800 x 600 ends at (800 - 642, 600 - 425) =
    // (158, 175); on mirrored screens, 400 wide at 1100 moves to 1280 - 400 = 880; at (1720, 800)
    // it overlaps the first area by 200 x 240 and the second by 200 x 224, so it goes into the
    // first at (1520, 740); with no work areas the frame stays as it is.
    const struct {
        const char* sCase;
        QList<QRect> workAreas;
        QRect frame;
        QRect expected;
    } cases[] = {
        {"wholly on the first", two, QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},
        {"filling the work area", one, QRect(0, 0, 1280, 776), QRect(0, 0, 1280, 776)},
        {"half on each screen", two, QRect(1720, 100, 400, 300), QRect(1720, 100, 400, 300)},
        {"its bottom under the task bar", two, QRect(100, 800, 400, 300), QRect(100, 740, 400, 300)},
        {"most of it under the task bar", two, QRect(100, 900, 400, 300), QRect(100, 740, 400, 300)},
        {"a quarter shows", two, QRect(-300, 10, 400, 300), QRect(0, 10, 400, 300)},
        {"only 10 pixels show", two, QRect(-390, 10, 400, 300), QRect(0, 10, 400, 300)},
        {"its top edge above the screen", two, QRect(100, -200, 400, 300), QRect(100, 0, 400, 300)},
        {"shows, but its title bar does not", two, QRect(100, -20, 400, 300), QRect(100, 0, 400, 300)},
        {"on both, mostly the first, below both", two, QRect(1720, 800, 400, 300),
         QRect(1520, 740, 400, 300)},
        {"right of the second screen", two, QRect(5000, 500, 400, 300), QRect(2800, 500, 400, 300)},
        {"below the second screen", two, QRect(2600, 2000, 400, 300), QRect(2600, 724, 400, 300)},
        {"saved on a larger screen, its right part off", small, QRect(320, 200, 642, 425),
         QRect(158, 175, 642, 425)},
        {"saved on a screen twice as large", one, QRect(3203, 1800, 700, 400), QRect(580, 376, 700, 400)},
        {"larger than the screen it comes to", one, QRect(3000, 100, 2000, 1200), QRect(0, 0, 1280, 776)},
        {"larger than the work area it lies on", one, QRect(0, 0, 1400, 800), QRect(0, 0, 1280, 776)},
        {"wider only", one, QRect(100, 50, 1400, 300), QRect(0, 50, 1280, 300)},
        {"counted once on mirrored screens", mirrored, QRect(1100, 100, 400, 300), QRect(880, 100, 400, 300)},
        {"no screen known", {}, QRect(5000, 5000, 400, 300), QRect(5000, 5000, 400, 300)},
    };
    // A window larger than its work area is cut to it, as in the 2000 x 1200 case that becomes
    // 1280 x 776 at the origin.
    for (const auto& c : cases)
        EXPECT_EQ(PlacementOnScreens(c.frame, c.workAreas), c.expected) << c.sCase;
}

// The frame's size is never changed here; only the top-left point is returned.
TEST(HoldOnMonitor, KeepsTheLeftAndTopOnTheMonitorAndTheRestInTheWorkArea)
{
    // The monitor and its work area differ only by the task bar, so the cases show which edges
    // each one bounds.
    const QRect monitor(0, 0, 1920, 1080);
    const QRect workArea(0, 0, 1920, 1040); // a task bar of 40 pixels at the bottom
    const struct {
        QRect frame;
        QPoint expected;
    } cases[] = {
        {QRect(100, 100, 400, 300), QPoint(100, 100)},   // inside: stays
        {QRect(-50, -20, 400, 300), QPoint(0, 0)},       // left and top pulled in
        {QRect(1700, 100, 400, 300), QPoint(1520, 100)}, // right edge pulled in
        {QRect(100, 900, 400, 300), QPoint(100, 740)},   // bottom above the task bar
        {QRect(-10, 0, 2000, 300), QPoint(-80, 0)},      // wider than the area: the right wins
    };
    // In the last case the frame is 80 pixels wider than the area: the left is first held at 0,
    // then the right edge is pulled to 1920, giving 1920 - 2000 = -80, so the right edge decides.
    for (const auto& c : cases)
        EXPECT_EQ(HoldOnMonitor(c.frame, monitor, workArea), c.expected) << c.frame.x() << "," << c.frame.y();
}

TEST_F(CommonFormTest, StoredTransparencyIsClampedAndShownInTheHint)
{
    // Stored values below 32 or above 255 are clamped into 32..255; the hint runs from 1% at 32 to
    // 100% at 255, with 143 shown as 50%.
    const struct {
        int stored;
        int position;
        const char* hint;
    } cases[] = {{10, 32, "ブレンド率 1%"},     {32, 32, "ブレンド率 1%"},     {143, 143, "ブレンド率 50%"},
                 {255, 255, "ブレンド率 100%"}, {300, 255, "ブレンド率 100%"}, {-7, 32, "ブレンド率 1%"}};
    for (const auto& c : cases) {
        Store(QStringLiteral("[RecvWindow]\r\nAlphaBlend=%1\r\n").arg(c.stored));
        TTestForm form(TWindowKind::Recv);
        EXPECT_EQ(form.tbAlphaBlend->value(), c.position) << c.stored;
        EXPECT_EQ(form.tbAlphaBlend->toolTip(), QString::fromUtf8(c.hint)) << c.stored;
        // Opacity follows the slider's position over 255, so 143 gives about 0.561; the tolerance
        // covers rounding of the window's opacity.
        EXPECT_NEAR(form.windowOpacity(), c.position / 255.0, 0.002) << c.stored;
    }
}

TEST_F(CommonFormTest, TransparencyOfOneWindowReachesTheOthersOfItsKindOnceAndStops)
{
    // Three send windows, one absence window and a single receive window, so the test can show the
    // change goes to the same kind only.
    TTestForm* first = OpenSeveral(TWindowKind::Send);
    TTestForm* second = OpenSeveral(TWindowKind::Send);
    TTestForm* third = OpenSeveral(TWindowKind::Send);
    TTestForm* away = OpenSeveral(TWindowKind::Absence);
    TTestForm receive(TWindowKind::Recv);
    // Opening windows may already have passed messages; zeroing makes the count below belong to
    // the one change.
    for (TTestForm* form : {first, second, third, away})
        form->FAlphaMessages = 0;

    // Moving the first slider must set the other two send windows, and those changes must not
    // start new rounds.
    first->tbAlphaBlend->setValue(100);

    for (TTestForm* form : {first, second, third}) {
        EXPECT_EQ(form->tbAlphaBlend->value(), 100);
        EXPECT_NEAR(form->windowOpacity(), 100 / 255.0, 0.002);
        EXPECT_EQ(form->tbAlphaBlend->toolTip(), QStringLiteral("ブレンド率 31%"));
        // Each window hears once from each of the two others, then the round is over.
        EXPECT_EQ(form->FAlphaMessages, 2);
    }
    // The absence window, a different kind that can also be open several times, keeps full opacity
    // and hears nothing.
    EXPECT_EQ(away->tbAlphaBlend->value(), 255);
    EXPECT_EQ(away->FAlphaMessages, 0);
    EXPECT_EQ(receive.tbAlphaBlend->value(), 255);
    // The change itself writes the kind's section; the absence section is expected to read 255.
    EXPECT_EQ(Stored("SendWindow", "AlphaBlend"), 100);
    EXPECT_EQ(Stored("AbsenceWindow", "AlphaBlend"), 255);
}

TEST_F(CommonFormTest, TransparencyMessageClampsItsPositionAndIgnoresOtherKinds)
{
    // Sends the transparency message by hand, past any slider, so the message's own checks are
    // what is tested.
    TTestForm* form = OpenSeveral(TWindowKind::FileRecv, 0);
    const struct {
        WPARAM wParam;
        LPARAM lParam;
        int position;
    } cases[] = {{4, 1000, 255}, {4, 120, 120}, {4, -5, 32}, {3, 200, 32}, {0, 200, 32}, {4, 40, 40}};
    for (const auto& c : cases) {
        SendMessageW(form->Handle(), WM_ALPHABLENDSET, c.wParam, c.lParam);
        EXPECT_EQ(form->tbAlphaBlend->value(), c.position) << c.wParam << " " << c.lParam;
    }
    // A window that exists once is kept in step by nobody.
    TTestForm chat(TWindowKind::Chat);
    SendMessageW(chat.Handle(), WM_ALPHABLENDSET, 4, 60);
    EXPECT_EQ(chat.tbAlphaBlend->value(), 255);
}

TEST_F(CommonFormTest, HidingTheHeaderInOneWindowHidesItInEveryWindowOfTheKind)
{
    // Two file-send windows and a send window: the header flag belongs to a kind, so only the
    // first two may change.
    TTestForm* first = OpenSeveral(TWindowKind::FileSend, 0);
    TTestForm* second = OpenSeveral(TWindowKind::FileSend, 0);
    TTestForm* send = OpenSeveral(TWindowKind::Send);

    // The popup is prepared before the click, so the check marks are taken from the kind's flags
    // first.
    first->pmRightPopup();
    EXPECT_TRUE(first->miHeader->isChecked());
    first->miHeaderClick();

    // The flag is the kind's global, which is also written to the section at once.
    EXPECT_FALSE(FileSendWindowShowHeader);
    EXPECT_TRUE(first->pnHeader->isHidden());
    EXPECT_TRUE(second->pnHeader->isHidden());
    EXPECT_FALSE(send->pnHeader->isHidden());
    EXPECT_EQ(Stored("FileSendWindow", "ShowHeader"), 0);
    // A window opened after the change reads the global flag and starts with its header hidden.
    TTestForm* later = OpenSeveral(TWindowKind::FileSend, 0);
    EXPECT_TRUE(later->pnHeader->isHidden());
    // The next start reads the flag back as the main window does.
    FileSendWindowShowHeader = true;
    SettingsReadViewFlags(IniFile(SettingsFileName()));
    EXPECT_FALSE(FileSendWindowShowHeader);

    // The menu of another window of the kind now offers to show it again.
    second->pmRightPopup();
    EXPECT_FALSE(second->miHeader->isChecked());
    // Hides the status bar and shows the header again for the kind; the send window's status bar
    // is left alone.
    second->miStatusClick();
    second->miHeader->trigger();
    for (TTestForm* form : {first, second, later}) {
        EXPECT_FALSE(form->pnHeader->isHidden());
        EXPECT_TRUE(form->sbInformation->isHidden());
    }
    EXPECT_FALSE(send->sbInformation->isHidden());
    EXPECT_EQ(Stored("FileSendWindow", "ShowHeader"), 1);
    EXPECT_EQ(Stored("FileSendWindow", "ShowStatus"), 0);
}

TEST_F(CommonFormTest, RightClickOnALabelOrTheSliderOpensTheMenuWithTheKindsFlags)
{
    // The header is off for the send kind and the status bar on, so the menu's marks must differ
    // and prove they come from the flags.
    SendWindowShowHeader = false;
    TTestForm* form = OpenSeveral(TWindowKind::Send);
    for (QWidget* target :
         {static_cast<QWidget*>(form->laTitle), static_cast<QWidget*>(form->tbAlphaBlend)}) {
        bool opened = false;
        bool headerChecked = true;
        bool statusChecked = false;
        // A zero timer fires only once an event loop runs, which here is the menu's own while the
        // context-menu event is still being handled; it records what is shown and closes the menu,
        // so sendEvent returns.
        QTimer::singleShot(0, [&] {
            opened = QApplication::activePopupWidget() == form->pmRight;
            headerChecked = form->miHeader->isChecked();
            statusChecked = form->miStatus->isChecked();
            form->pmRight->close();
        });
        // A mouse right-click at two pixels inside the label or the slider.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(2, 2), target->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(target, &click);
        EXPECT_TRUE(opened);
        EXPECT_FALSE(headerChecked);
        EXPECT_TRUE(statusChecked);
    }
}

TEST_F(CommonFormTest, HidingTheHeaderOfTheReceiveWindowLeavesTheSendWindowsAlone)
{
    // The receive window is single-instance, yet keeps its header flag separate from the send
    // kind's.
    TTestForm* send = OpenSeveral(TWindowKind::Send);
    TTestForm receive(TWindowKind::Recv);
    receive.pmRightPopup();
    receive.miHeaderClick();
    EXPECT_TRUE(receive.pnHeader->isHidden());
    EXPECT_FALSE(RecvWindowShowHeader);
    EXPECT_TRUE(SendWindowShowHeader);
    EXPECT_FALSE(send->pnHeader->isHidden());
    EXPECT_EQ(Stored("RecvWindow", "ShowHeader"), 0);
}

TEST_F(CommonFormTest, ADestroyedWindowLeavesItsRegistryAndItsHandleNamesNothing)
{
    // Two send windows and one file-send window, each kind in its own registry, entries in opening
    // order with 0 in the second field.
    TTestForm* first = OpenSeveral(TWindowKind::Send);
    TTestForm* second = OpenSeveral(TWindowKind::Send);
    TTestForm* file = OpenSeveral(TWindowKind::FileSend, 0);
    EXPECT_EQ(SendWindowList.Entries(),
              (std::vector<TWindowEntry>{{first->Handle(), 0}, {second->Handle(), 0}}));
    EXPECT_EQ(FileSendWindowList.Entries(), (std::vector<TWindowEntry>{{file->Handle(), 0}}));

    // The handle is kept to prove that, once the window is gone, it names no window and a message
    // to it reaches nobody.
    const HWND gone = first->Handle();
    delete first;
    EXPECT_EQ(SendWindowList.Entries(), (std::vector<TWindowEntry>{{second->Handle(), 0}}));
    EXPECT_EQ(WindowMessage::WindowOf(gone), nullptr);
    second->FAlphaMessages = 0;
    // The message to the dead handle returns 0 and does not fall through to the other send window.
    EXPECT_EQ(SendMessageW(gone, WM_ALPHABLENDSET, 4, 50), 0);
    EXPECT_EQ(second->tbAlphaBlend->value(), 255);

    delete file;
    EXPECT_TRUE(FileSendWindowList.isEmpty());
}

// WM_CLOSE frees a window that can be open several times; the deletion is deferred, so posted
// deferred deletes are run before checking.
TEST_F(CommonFormTest, CloseMessageFreesASeveralInstanceWindow)
{
    TTestForm* form = OpenSeveral(TWindowKind::Absence);
    QPointer<TTestForm> watch(form);
    SendMessageW(form->Handle(), WM_CLOSE, 0, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(AbsenceWindowList.isEmpty());
}

TEST_F(CommonFormTest, DestructionWritesPlaceAndSizeAndTransparencyOnlyWhereTheKindDoes)
{
    // The send kind writes place and size on destruction, but its transparency only at the change.
    auto send = std::make_unique<TTestForm>(TWindowKind::Send);
    send->move(30, 40);
    send->resize(410, 310);
    send->tbAlphaBlend->setValue(100);
    // Written at the change; destruction leaves it to the change.
    ASSERT_TRUE(IniFile(SettingsFileName())
                    .WriteInteger(QStringLiteral("SendWindow"), QStringLiteral("AlphaBlend"), 200));
    send.reset();
    EXPECT_EQ(Stored("SendWindow", "Left"), 30);
    EXPECT_EQ(Stored("SendWindow", "Top"), 40);
    EXPECT_EQ(Stored("SendWindow", "Width"), 410);
    EXPECT_EQ(Stored("SendWindow", "Height"), 310);
    EXPECT_EQ(Stored("SendWindow", "AlphaBlend"), 200);

    // The log kind writes nothing at the change, so the key is absent until destruction writes 90.
    auto log = std::make_unique<TTestForm>(TWindowKind::Log);
    log->tbAlphaBlend->setValue(90);
    EXPECT_EQ(Stored("LogWindow", "AlphaBlend"), -1);
    log.reset();
    EXPECT_EQ(Stored("LogWindow", "AlphaBlend"), 90);

    // The update kind has no slider, writes its design width on destruction, no AlphaBlend, and
    // shows no message box.
    auto update = std::make_unique<TTestForm>(TWindowKind::Update);
    EXPECT_EQ(update->tbAlphaBlend, nullptr);
    update.reset();
    EXPECT_EQ(Stored("UpdateWindow", "Width"), 400);
    EXPECT_EQ(Stored("UpdateWindow", "AlphaBlend"), -1);
    EXPECT_TRUE(FBoxes.empty());
}

TEST_F(CommonFormTest, DestructionThatCannotWriteTellsTheUser)
{
    // The section exists so the window has a file to open before it is made read-only.
    Store(QStringLiteral("[SendWindow]\r\n"));
    auto form = std::make_unique<TTestForm>(TWindowKind::Send);
    // Read-only for the owner and others, so both the change and the destruction fail to write.
    ASSERT_EQ(::chmod(QFile::encodeName(SettingsFileName()).constData(), 0444), 0);
    form->tbAlphaBlend->setValue(80); // the change's write fails silently
    EXPECT_TRUE(FBoxes.empty());
    form.reset();
    // Only the destruction tells the user, once, with the settings-file error text under the
    // program's name and a warning icon.
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].sText, SettingsSaveErrorTextFor(SettingsFileName()));
    EXPECT_EQ(FBoxes[0].sCaption, QStringLiteral("Parvane 2"));
    EXPECT_EQ(FBoxes[0].iFlags, MessageBox::MB_ICONWARNING);
}

// A window with keys of its own in its section, as the send and chat windows have.
class TExtraForm : public TCommonForm {
public:
    // A chat window that also writes keys of its own through the section hook.
    TExtraForm() : TCommonForm(TWindowKind::Chat, kDesignSize) {}
    // Called from this destructor so the override of WriteSectionExtra is still dispatched; from
    // the base destructor the derived part would already be gone.
    ~TExtraForm() override { FormDestroy(); }

protected:
    // Writes Extra0 to Extra4 and stops at the first failed write, returning false so the save of
    // the section can fail as a whole.
    bool WriteSectionExtra(IniFile& ini) override
    {
        for (int i = 0; i < 5; ++i) {
            if (!ini.WriteInteger(SettingsSection(), QStringLiteral("Extra%1").arg(i), i))
                return false;
        }
        return true;
    }
};

TEST_F(CommonFormTest, DestructionSavesTheWholeSectionOnce)
{
    // Another section in the file that the save must carry over.
    Store(QStringLiteral("[Option]\r\nHandleName=Me\r\n"));
    auto form = std::make_unique<TExtraForm>();
    // Counts saves of the settings file in the fixture's folder from this point on, after the
    // window was built.
    FileSaves saves(FDir.path(), QStringLiteral("Parvane2.INI"));
    ASSERT_TRUE(saves.IsReady());
    form.reset();
    // The base keys and the extra keys go out in one save of the file, not one per key.
    EXPECT_EQ(saves.Count(), 1);
    EXPECT_EQ(Stored("ChatWindow", "Width"), 400);
    EXPECT_EQ(Stored("ChatWindow", "Extra4"), 4);
    EXPECT_TRUE(FBoxes.empty());
}

// A disk that fills up, a rename that fails or a file that cannot be read: the
// section is not saved, the old file stays as it was, and the user is told once.
TEST_F(CommonFormTest, DestructionThatCannotSaveTellsTheUserOnceAndKeepsTheOldFile)
{
    // Each trouble is run on a fresh small disk, with the message boxes of the previous run
    // cleared.
    enum Trouble { FullDisk, RenameFails, Unreadable };
    for (const Trouble trouble : {FullDisk, RenameFails, Unreadable}) {
        SCOPED_TRACE(static_cast<int>(trouble));
        FBoxes.clear();
        SmallDisk disk;
        ASSERT_TRUE(disk.IsReady()) << disk.Error().toStdString();
        // The program's folder and base name point into the small disk, so the settings file lives
        // where the trouble can be made.
        ProgramDirectory = ProgramDirectoryOf(disk.Path());
        FileBaseName = ProgramDirectory + QStringLiteral("Parvane2");
        Store(QStringLiteral("[ChatWindow]\r\nLeft=10\r\n[Option]\r\nSecurityLogPassword=stored\r\n"));
        // Reads the file's bytes now, or a fixed marker if it cannot be opened, so before and
        // after can be compared either way.
        const auto bytes = [] {
            QFile file(SettingsFileName());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
        };
        const QByteArray before = bytes();
        auto form = std::make_unique<TExtraForm>();
        // Only the unreadable case swaps the content reader; the old one is kept to be put back.
        IniFile::ContentReader previous;
        if (trouble == FullDisk)
            ASSERT_TRUE(disk.Fill());
        else if (trouble == RenameFails)
            ASSERT_TRUE(disk.PinFile(SettingsFileName()));
        else
            previous = IniFile::SetContentReader([](const QString&) {
                // The reader reports the file as unreadable with no content, so the save cannot
                // merge into what the file holds.
                return IniFile::Content{IniFile::Content::Unreadable, QByteArray()};
            });
        form.reset();
        // Put back before the ASSERT below, so a failing check does not leave the swapped reader
        // for later tests.
        if (trouble == Unreadable)
            IniFile::SetContentReader(previous);
        ASSERT_EQ(FBoxes.size(), 1u);
        EXPECT_EQ(FBoxes[0].sText, SettingsSaveErrorTextFor(SettingsFileName()));
        // The old file is byte for byte as it was, including the other section.
        EXPECT_EQ(bytes(), before);
    }
}

TEST_F(CommonFormTest, SingleInstanceOpenerMakesOneWindowAndItsDestructionClearsTheReference)
{
    // The first call makes and shows the window and stores it in the reference.
    TTestForm* opened = SingleFormShow(ReceiveForm, TWindowKind::Recv);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(ReceiveForm, opened);
    EXPECT_TRUE(opened->isVisible());
    opened->showMinimized();
    // A second call returns the same window and brings it back from minimized instead of making
    // another.
    EXPECT_EQ(SingleFormShow(ReceiveForm, TWindowKind::Recv), opened);
    EXPECT_FALSE(opened->isMinimized());
    delete opened;
    EXPECT_EQ(ReceiveForm, nullptr);

    // Closing frees it too, and the next opener call makes a new window.
    SingleFormShow(ReceiveForm, TWindowKind::Recv)->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ReceiveForm, nullptr);
}

TEST_F(CommonFormTest, EveryKindShowsItsHeaderBitmap)
{
    const struct {
        TWindowKind kind;
        // Most kinds show a 20-pixel bitmap; the update, request and donation kinds show a
        // 16-pixel one.
        int size;
    } cases[] = {{TWindowKind::Send, 20},     {TWindowKind::Absence, 20},    {TWindowKind::FileSend, 20},
                 {TWindowKind::FileRecv, 20}, {TWindowKind::Recv, 20},       {TWindowKind::Chat, 20},
                 {TWindowKind::Log, 20},      {TWindowKind::GlobalChat, 20}, {TWindowKind::Update, 16},
                 {TWindowKind::Request, 16},  {TWindowKind::Donation, 16}};
    for (const auto& c : cases) {
        TTestForm form(c.kind);
        const QPixmap bitmap = form.imHeader->pixmap();
        EXPECT_EQ(bitmap.size(), QSize(c.size, c.size)) << form.SettingsSection().toStdString();
    }
}

TEST_F(CommonFormTest, SliderSitsInTheLastPanelAndTheFillPanelTakesTheRest)
{
    for (TWindowKind kind : {TWindowKind::Send, TWindowKind::FileRecv}) {
        TTestForm form(kind);
        form.show();
        // Resized after show, and events processed, so the status bar lays out its panels at the
        // new width.
        form.resize(500, 300);
        QCoreApplication::processEvents();
        TStatusPanelBar* bar = form.sbInformation;
        const int last = bar->PanelCount() - 1;
        // The last panel has the fixed width of 91 pixels, and the panel widths add up to the
        // bar's width, so the fill panel takes what is left.
        EXPECT_EQ(bar->PanelWidth(last), 79 + 12);
        int total = 0;
        for (int i = 0; i < bar->PanelCount(); ++i)
            total += bar->PanelWidth(i);
        EXPECT_EQ(total, bar->width());
        // The slider is a child of the status bar, placed two pixels inside the last panel.
        EXPECT_EQ(form.tbAlphaBlend->x(), bar->PanelRect(last).left() + 2);
        EXPECT_EQ(form.tbAlphaBlend->parentWidget(), bar);
    }
}

// The kinds that users' settings files already know: their sections, which of
// the view flags each keeps there, and whether it can be open several times.
// Pinned, so a row that changes them fails here; a kind added since is checked
// by the same tests from its row.
struct KindCase {
    // The kind the row is for.
    TWindowKind kind;
    // The section name the kind must keep in settings files.
    const char* section;
    // Whether the kind keeps ShowHeader in its section.
    bool header;
    // Whether the kind keeps ShowSend; no widget of the base shows it.
    bool send;
    // Whether the kind keeps ShowStatus.
    bool status;
    // Whether the kind can be open several times and so has a registry.
    bool listed;
};

const KindCase kKindCases[] = {
    {TWindowKind::Send, "SendWindow", true, true, true, true},
    {TWindowKind::Absence, "AbsenceWindow", true, true, true, true},
    {TWindowKind::FileSend, "FileSendWindow", true, true, true, true},
    {TWindowKind::FileRecv, "FileRecvWindow", true, true, true, true},
    {TWindowKind::Recv, "RecvWindow", true, true, true, false},
    {TWindowKind::Chat, "ChatWindow", true, true, true, false},
    {TWindowKind::Log, "LogWindow", true, false, true, false},
    {TWindowKind::GlobalChat, "GlobalChatWindow", true, false, true, false},
    {TWindowKind::Update, "UpdateWindow", false, false, false, false},
    {TWindowKind::Request, "RequestWindow", false, false, false, false},
    {TWindowKind::Donation, "DonationWindow", false, false, false, false},
};

// The kind's pinned case; for a kind added since, what its row says.
KindCase Expected(const TWindowKindInfo& row)
{
    // Looks through the pinned table by kind.
    for (const KindCase& c : kKindCases) {
        if (c.kind == row.Kind)
            return c;
    }
    // Built from the row itself, so for an unpinned kind the tests check that the row's flags act
    // as the row claims.
    return {row.Kind, row.sSection, row.Keeps.Header, row.Keeps.Send, row.Keeps.Status, row.bListed};
}

TEST_F(CommonFormTest, EveryKindHasARowWithASectionOfItsOwn)
{
    QStringList sections;
    // Every row's section, including any added since the pinned table.
    for (const TWindowKindInfo& row : WindowKinds())
        sections << row.Section();
    EXPECT_FALSE(sections.contains(QString()));
    // Duplicates shrink the set, so equal sizes mean every section is distinct.
    EXPECT_EQ(sections.size(), QSet<QString>(sections.begin(), sections.end()).size())
        << sections.join(u' ').toStdString();
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.section);
        const TWindowKindInfo& row = WindowKindInfo(c.kind);
        EXPECT_EQ(row.Kind, c.kind);
        EXPECT_EQ(row.Section(), QString::fromLatin1(c.section));
        EXPECT_EQ(row.Keeps.Header, c.header);
        EXPECT_EQ(row.Keeps.Send, c.send);
        EXPECT_EQ(row.Keeps.Status, c.status);
        EXPECT_EQ(row.bListed, c.listed);
    }
}

TEST_F(CommonFormTest, EveryKindReadsItsViewFlagsFromItsOwnSectionOnly)
{
    // For each kind in turn, the file holds only that kind's section with every view flag off.
    for (const TWindowKindInfo& row : WindowKinds()) {
        const KindCase c = Expected(row);
        SCOPED_TRACE(c.section);
        Store(QStringLiteral("[%1]\r\nShowHeader=0\r\nShowSend=0\r\nShowStatus=0\r\n")
                  .arg(QString::fromLatin1(c.section)));
        SettingsReadViewFlags(IniFile(SettingsFileName()));
        // Every kind is then checked: a view part may be hidden only for the kind whose section
        // was written and only if that kind keeps the flag.
        for (const TWindowKindInfo& otherRow : WindowKinds()) {
            const KindCase other = Expected(otherRow);
            SCOPED_TRACE(other.section);
            const bool mine = other.kind == c.kind;
            TTestForm form(other.kind);
            EXPECT_EQ(form.SettingsSection(), QString::fromLatin1(other.section));
            EXPECT_EQ(form.pnHeader->isHidden(), mine && c.header);
            // A kind without a status bar must also be one that keeps no status flag.
            if (form.sbInformation != nullptr) {
                EXPECT_EQ(form.sbInformation->isHidden(), mine && c.status);
            } else {
                EXPECT_FALSE(other.status);
            }
            // The sender line has no widget of the base; its flag is the kind's own.
            EXPECT_EQ(otherRow.Keeps.Send, other.send);
            if (other.send) {
                // The send flag of the kind whose section was read goes off; every other kind's
                // stays on.
                EXPECT_EQ(ViewFlags(other.kind).ShowSend, !mine);
            }
        }
    }
}

TEST_F(CommonFormTest, EveryKindWritesItsViewFlagsToItsOwnSectionAndReadsThemBack)
{
    for (const TWindowKindInfo& row : WindowKinds()) {
        const KindCase c = Expected(row);
        // Only kinds that keep a header have the menu entries this test clicks.
        if (!c.header)
            continue;
        SCOPED_TRACE(c.section);
        // An empty file, read in, puts every kind's view flags back to their defaults before this
        // kind's run.
        Store(QString());
        SettingsReadViewFlags(IniFile(SettingsFileName()));
        {
            TTestForm form(c.kind);
            form.pmRightPopup();
            form.miHeaderClick();
            form.miStatusClick();
            EXPECT_EQ(Stored(c.section, "ShowHeader"), 0);
            EXPECT_EQ(Stored(c.section, "ShowStatus"), 0);
            // No other kind's section gets a ShowHeader key from this kind's clicks.
            for (const TWindowKindInfo& otherRow : WindowKinds()) {
                if (otherRow.Kind != c.kind) {
                    EXPECT_EQ(Stored(otherRow.sSection, "ShowHeader"), -1) << otherRow.sSection;
                }
            }
        }
        // The next start hides them from the file.
        SettingsReadViewFlags(IniFile(SettingsFileName()));
        TTestForm later(c.kind);
        EXPECT_TRUE(later.pnHeader->isHidden());
        EXPECT_TRUE(later.sbInformation->isHidden());
    }
}

// The kinds that can be open several times, each with its own registry; the
// first ones under the names the units use for their lists.
TEST_F(CommonFormTest, EachListedKindRegistersInItsOwnListAndEveryListIsWalked)
{
    // The four registries the units name, which must be the ones Registry returns for their kinds.
    const struct {
        TWindowKind kind;
        TWindowRegistry* list;
    } named[] = {{TWindowKind::Send, &SendWindowList},
                 {TWindowKind::Absence, &AbsenceWindowList},
                 {TWindowKind::FileSend, &FileSendWindowList},
                 {TWindowKind::FileRecv, &FileRecvWindowList}};
    for (const auto& c : named) {
        EXPECT_TRUE(WindowKindInfo(c.kind).bListed) << static_cast<int>(c.kind);
        EXPECT_EQ(c.list, &Registry(c.kind)) << static_cast<int>(c.kind);
    }

    std::vector<std::pair<TWindowKind, HWND>> opened;
    for (const TWindowKindInfo& row : WindowKinds()) {
        if (!Expected(row).listed)
            continue;
        // Two windows of each listed kind, so each registry holds more than one entry, in opening
        // order.
        for (int i = 0; i < 2; ++i)
            opened.emplace_back(row.Kind, OpenSeveral(row.Kind)->Handle());
    }
    // A window that exists once is in no list.
    TTestForm single(TWindowKind::Recv);
    for (const TWindowKindInfo& row : WindowKinds()) {
        std::vector<TWindowEntry> expected;
        for (const auto& [kind, handle] : opened) {
            if (kind == row.Kind)
                expected.push_back({handle, 0});
        }
        // Each registry holds exactly its kind's handles, in the order they opened; unlisted kinds
        // have empty ones.
        EXPECT_EQ(Registry(row.Kind).Entries(), expected) << row.sSection;
    }

    std::vector<std::pair<TWindowKind, HWND>> walked;
    // The walk goes kind by kind in the table's order and window by window in each registry, which
    // matches the opening order above.
    ForEachListedWindow(
        [&](const TWindowKindInfo& kind, HWND handle) { walked.emplace_back(kind.Kind, handle); });
    EXPECT_EQ(walked, opened);

    // Clearing empties every registry, listed kind or not.
    WindowListsClear();
    for (const TWindowKindInfo& row : WindowKinds())
        EXPECT_TRUE(Registry(row.Kind).isEmpty()) << row.sSection;
}

// A peer's name drawn in one line keeps a bounded number of bytes, cut between
// whole characters, and says with "…" that it was cut.
TEST(PeerTextInLine, ALongNameIsCutToTheBoundWithAnEllipsis)
{
    // In the cases, "a" is one byte and "あ" and "…" are two each against a bound of 128 bytes: 129
    // letters keep 126 plus the ellipsis, and 65 wide characters keep 63.
    const QString sA = QStringLiteral("a");
    const QString sWide = QStringLiteral("あ");
    const QString sDots = QStringLiteral("…");
    const struct {
        const char* sName;
        QString sText;
        QString sShown;
    } cases[] = {
        {"short", QStringLiteral("太郎"), QStringLiteral("太郎")},
        {"empty", QString(), QString()},
        // Thirty double-byte characters, as an office writes a department before a name.
        {"a department and a name",
         QStringLiteral("東京本社営業本部第二営業部第三課の課長補佐代理の山田花子です"),
         QStringLiteral("東京本社営業本部第二営業部第三課の課長補佐代理の山田花子です")},
        {"just the bound", sA.repeated(128), sA.repeated(128)},
        {"one byte over", sA.repeated(129), sA.repeated(126) + sDots},
        {"double-byte, over", sWide.repeated(65), sWide.repeated(63) + sDots},
        // The cut falls inside a double-byte character, which goes whole.
        {"odd byte before double-byte ones", sA + sWide.repeated(64), sA + sWide.repeated(62) + sDots},
        {"twenty kilobytes", sWide.repeated(10000), sWide.repeated(63) + sDots},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        // Every result, cut or not, must fit within PeerTextLineMaxBytes.
        const QString sShown = PeerTextInLine(c.sText);
        EXPECT_EQ(sShown, c.sShown);
        EXPECT_LE(AnsiCodePage::ByteLength(sShown), PeerTextLineMaxBytes);
    }
}

} // namespace

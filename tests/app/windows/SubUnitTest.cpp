/*
 * Tests the window helper routines in SubUnit: turning a shortcut code into hot-key modifier bits,
 * showing message boxes, warning about a failed settings save, and trimming a window's title bar.
 * The message-box tests run on a fixture that answers every box with FAnswer and records each
 * request, so texts, captions and flags can be checked without a user. CustomizeShowTopMost and
 * FAnswer must be set before the call they are meant to affect. The settings warning is shown once
 * per failure and shown again only after the file has been written successfully.
 */
#include "SubUnit.h"

#include "AppTexts.h"
#include "HotKeyModifiers.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "WindowRoutines.h"
#include "WindowTest.h"

#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Only bits 0x2000, 0x4000 and 0x8000 count, as Shift, Control and Alt. For example, 49229 is
// 0xC04D, which is 0x8000 | 0x4000 plus 'M', so it gives Control and Alt. 0x1FFF holds none of
// those bits and gives 0.
TEST(ShortCutToHotKeyModifiers, TakesOnlyTheThreeModifierBits)
{
    const struct {
        quint16 shortCut;
        unsigned modifiers;
    } cases[] = {{49229, MOD_CONTROL | MOD_ALT}, // Ctrl+Alt+M
                 {0x2000 | 0x4000 | 'K', MOD_SHIFT | MOD_CONTROL},
                 {0x8000 | 0x2000 | 0x70, MOD_ALT | MOD_SHIFT},
                 {'A', 0},
                 {0, 0},
                 {0x1FFF, 0},
                 {0xFFFF, MOD_SHIFT | MOD_CONTROL | MOD_ALT}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortCutToHotKeyModifiers(c.shortCut), c.modifiers) << c.shortCut;
}

// DefaultAnswer stands in for the user, so every box returns FAnswer at once.
class MessageBoxShowTest : public TestSupport::WindowTest {
protected:
    int DefaultAnswer(const MessageBox::Request&) const override { return FAnswer; }

    // Refers to the base fixture's FBoxes, which holds each request in the order it was shown.
    std::vector<MessageBox::Request>& FShown = FBoxes;
    int FAnswer = MessageBox::IDNO;
};

TEST_F(MessageBoxShowTest, BoxIsOnTopOnlyWhileTheOptionSaysSo)
{
    CustomizeShowTopMost = false;
    // With the option off, 0x24 comes out as yes/no with a question icon. 0x124 adds the second
    // button as the default, and MB_TOPMOST comes only from the option.
    EXPECT_EQ(MessageBoxShow(QStringLiteral("終了してもよろしいですか？"), ApplicationTitle, 0x24),
              MessageBox::IDNO);
    CustomizeShowTopMost = true;
    FAnswer = MessageBox::IDYES;
    EXPECT_EQ(MessageBoxShow(QStringLiteral("q"), ApplicationTitle, 0x124), MessageBox::IDYES);
    ASSERT_EQ(FShown.size(), 2u);
    EXPECT_EQ(FShown[0].sText, QStringLiteral("終了してもよろしいですか？"));
    EXPECT_EQ(FShown[0].sCaption, QStringLiteral("Parvane 2"));
    EXPECT_EQ(FShown[0].iFlags, MessageBox::MB_YESNO | MessageBox::MB_ICONQUESTION);
    EXPECT_EQ(FShown[1].iFlags, MessageBox::MB_YESNO | MessageBox::MB_ICONQUESTION |
                                    MessageBox::MB_DEFBUTTON2 | MessageBox::MB_TOPMOST);
}

// The warning names the file that could not be written, so the user knows where it lies.
TEST_F(MessageBoxShowTest, SettingsSaveFailureIsAWarningThatNamesTheFile)
{
    SettingsSaveErrorShow();
    ASSERT_EQ(FShown.size(), 1u);
    EXPECT_EQ(
        FShown[0].sText,
        QStringLiteral("設定を保存することができませんでした。設定ファイルが読み込み専用になっていないか、"
                       "ロックされていないかを確認してください。\r\r設定ファイル: ") +
            FDir.filePath(QStringLiteral("Parvane2.INI")));
    EXPECT_EQ(FShown[0].sCaption, QStringLiteral("Parvane 2"));
    EXPECT_EQ(FShown[0].iFlags, MessageBox::MB_ICONWARNING);
}

// Told once while the cause lasts: once the file has been saved, a new failure is told again.
TEST_F(MessageBoxShowTest, ASettingsWriteFailureIsToldAgainOnlyAfterTheFileWasSaved)
{
    SettingsSaveErrorShow();
    // The repeated failure adds no box.
    SettingsSaveErrorShow();
    EXPECT_EQ(FShown.size(), 1u);
    IniFile ini(SettingsFileName());
    // A successful write clears the told-once state, so the next failure shows a box again.
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("x")));
    SettingsSaveErrorShow();
    EXPECT_EQ(FShown.size(), 2u);
}

TEST_F(MessageBoxShowTest, AskYesIsTrueOnlyWhenTheAnswerIsYes)
{
    // With the option off, MB_TOPMOST stays out of the flags compared below.
    CustomizeShowTopMost = false;
    EXPECT_FALSE(AskYes(QStringLiteral("q1")));
    FAnswer = MessageBox::IDYES;
    EXPECT_TRUE(AskYes(QStringLiteral("q2"), YesNoQuestionNoDefault));
    ASSERT_EQ(FShown.size(), 2u);
    EXPECT_EQ(FShown[0].sText, QStringLiteral("q1"));
    EXPECT_EQ(FShown[0].sCaption, QStringLiteral("Parvane 2"));
    EXPECT_EQ(FShown[0].iFlags, MessageBox::MB_YESNO | MessageBox::MB_ICONQUESTION);
    EXPECT_EQ(FShown[1].iFlags,
              MessageBox::MB_YESNO | MessageBox::MB_ICONQUESTION | MessageBox::MB_DEFBUTTON2);
}

TEST(SystemMenuTrim, WindowKeepsOnlyItsCloseButtonAndItsSize)
{
    QWidget window;
    window.resize(320, 240);
    window.show();
    // The window stays shown, loses its minimise and maximise buttons, and has its size pinned at
    // 320 x 240.
    SystemMenuTrim(&window);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.minimumSize(), QSize(320, 240));
    EXPECT_EQ(window.maximumSize(), QSize(320, 240));
}

} // namespace

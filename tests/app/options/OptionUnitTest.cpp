// The options window without a main window: its pages, lock, dependencies, lists,
// dialogs and apply, against a settings folder of its own.
#include "OptionUnit.h"

#include "AppTexts.h"
#include "CommandLine.h"
#include "EventSound.h"
#include "HelpFile.h"
#include "HotKeyEx.h"
#include "IniFile.h"
#include "Keyboard.h"
#include "MessageBox.h"
#include "NoticeUnit.h"
#include "OptionAbsenceAddUnit.h"
#include "OptionFormFixture.h"
#include "OptionInputForm.h"
#include "OptionNetworkAddUnit.h"
#include "PageControlEx.h"
#include "SettingsStore.h"
#include "UnsendableAsked.h"
#include "UserName.h"
#include "WindowTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>

namespace {

// Receives the addresses the desktop is asked to open.
class TUrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every URL received, in the order the desktop asked for it.
    QList<QUrl> urls;
public slots:
    // Called through QDesktopServices by the slot name given to setUrlHandler; it only records, so
    // nothing is opened.
    void open(const QUrl& url) { urls << url; }
};

using OptionFormTest = OptionFormFixture;

// Looks a control up by its object name. A missing one is recorded as a failure naming it, and
// nullptr is returned.
template <class T> T* Child(QWidget& form, const char* sName)
{
    T* child = form.findChild<T*>(QString::fromLatin1(sName));
    EXPECT_NE(child, nullptr) << sName;
    return child;
}

// Each toggle is set on, off and on again. After each step every listed dependent must be enabled
// exactly when the toggle is checked, so both disabling and re-enabling are covered whatever the
// starting state.
TEST_F(OptionFormTest, EachToggleEnablesExactlyTheControlsThatDependOnIt)
{
    TOptionForm& form = Open();
    const struct {
        const char* sToggle;
        std::vector<const char*> dependents;
    } table[] = {
        {"cbCustomizeTaskTray",
         {"cbCustomizeTaskBar", "cbCustomizeTaskHideLog", "cbCustomizeTaskHideSend",
          "cbCustomizeTaskHideFileSend", "cbCustomizeTaskHideChat", "cbCustomizeTaskHideGlobalChat",
          "cbCustomizeTaskHideAbsence"}},
        {"cbSecurityFileRecvCancel", {"cbSecurityFileRecvCancelAbsence"}},
        {"cbCustomizeAutoRecv", {"cbCustomizeAutoRecvAbsence"}},
        {"cbEventOtherChatLogin", {"cbNoticeChatLoginAnytime"}},
        {"cbEventOtherChatLogout", {"cbNoticeChatLogoutAnytime"}},
        {"cbNoticeAutoClose", {"cbNoticeAutoCloseAbsenceCancel"}},
        {"cbSecurityLetter", {"edSecurityLetterPassword", "laSecurityLetterPassword"}},
        {"cbSecurityOption", {"edSecurityOptionPassword", "laSecurityOptionPassword"}},
        {"cbSecurityLog", {"edSecurityLogPassword", "laSecurityLogPassword"}},
        {"cbNetworkPort", {"edNetworkPortNo", "edNetworkFTPPortNo", "laNetworkPort", "laNetworkFTPPort"}},
    };
    // The table finds controls by object name, so these labels are given the names it uses before
    // the lookups run.
    form.laSecurityLetterPassword->setObjectName(QStringLiteral("laSecurityLetterPassword"));
    form.laSecurityOptionPassword->setObjectName(QStringLiteral("laSecurityOptionPassword"));
    form.laSecurityLogPassword->setObjectName(QStringLiteral("laSecurityLogPassword"));
    form.laNetworkPort->setObjectName(QStringLiteral("laNetworkPort"));
    form.laNetworkFTPPort->setObjectName(QStringLiteral("laNetworkFTPPort"));
    for (const auto& row : table) {
        SCOPED_TRACE(row.sToggle);
        auto* toggle = Child<QCheckBox>(form, row.sToggle);
        for (bool bChecked : {true, false, true}) {
            toggle->setChecked(bChecked);
            for (const char* sDependent : row.dependents)
                EXPECT_EQ(Child<QWidget>(form, sDependent)->isEnabled(), bChecked) << sDependent;
        }
    }
    // Both auto-close boxes on: the away-time hiding cannot be chosen.
    form.cbNoticeAutoClose->setChecked(true);
    form.cbNoticeAutoCloseAbsenceCancel->setChecked(true);
    EXPECT_FALSE(form.cbEventAbsenceHide->isEnabled());
    // Clearing the second box alone is enough to enable the hiding box again.
    form.cbNoticeAutoCloseAbsenceCancel->setChecked(false);
    EXPECT_TRUE(form.cbEventAbsenceHide->isEnabled());

    // The radio groups: only the last choice of each enables its rows.
    form.rbCustomizeFileSaveRun->setChecked(true);
    // The run choice closes the path field and its browse button; the set choice opens the field
    // again.
    EXPECT_FALSE(form.edCustomizeFileSaveSetPath->isEnabled());
    EXPECT_FALSE(form.sbCustomizeFileSaveSetPath->isEnabled());
    form.rbCustomizeFileSaveSet->setChecked(true);
    EXPECT_TRUE(form.edCustomizeFileSaveSetPath->isEnabled());
    form.rbCustomizeSoundBeep->setChecked(true);
    // Beep closes every one of the SoundFileCount rows: the field, the play button and the label.
    for (int k = 0; k < SoundFileCount; ++k) {
        EXPECT_FALSE(form.edCustomizeSoundFile[size_t(k)]->isEnabled());
        EXPECT_FALSE(form.sbCustomizeSoundPlay[size_t(k)]->isEnabled());
        EXPECT_FALSE(form.laCustomizeSoundFile[size_t(k)]->isEnabled());
    }
    form.rbCustomizeSoundWave->setChecked(true);
    // The search button of row 7 is checked as one of the rows the wave choice opens.
    EXPECT_TRUE(form.sbCustomizeSoundSearch[7]->isEnabled());

    // The address list: delete only with a selection.
    EXPECT_FALSE(form.btNetworkDelete->isEnabled());
    form.lbNetworkList->addItem(QStringLiteral("10.0.0.1"));
    form.lbNetworkList->item(0)->setSelected(true);
    EXPECT_TRUE(form.btNetworkDelete->isEnabled());
}

TEST_F(OptionFormTest, FilledFromTheSettingsWithNothingToApply)
{
    // The globals are set before Open because the window reads them as it fills its controls.
    CustomizeSoundKind = 5;
    CustomizeFileSave = 7;
    NetworkPort = true;
    NetworkPortNo = 51001;
    NetworkFTPPortNo = 52001;
    // 0x6000 | 'F' is 0x6000 | 0x46 = 0x6046, the value the zero-based field 3 must show for
    // HotKey4.
    CustomizeHotKey4 = 0x6000 | 'F'; // Ctrl+Shift+F
    HandleName = QStringLiteral("太郎");
    TOptionForm& form = Open();
    // A kind the window does not know keeps the layout's choice, whose rows are open.
    EXPECT_TRUE(form.rbCustomizeSoundWave->isChecked());
    EXPECT_TRUE(form.edCustomizeSoundFile[0]->isEnabled());
    // CustomizeFileSave 7 shows the set choice.
    EXPECT_TRUE(form.rbCustomizeFileSaveSet->isChecked());
    EXPECT_TRUE(form.cbNetworkPort->isChecked());
    EXPECT_EQ(form.edNetworkPortNo->text(), QStringLiteral("51001"));
    EXPECT_EQ(form.hkCustomizeHotKey[3]->HotKey(), 0x6046);
    EXPECT_EQ(form.edHandleName->text(), QStringLiteral("太郎"));
    // The three default kinds are listed but none is chosen, so the memo shows its prompt and
    // stays disabled.
    EXPECT_EQ(form.cbAbsence->count(), 3);
    EXPECT_EQ(form.cbAbsence->currentIndex(), -1);
    EXPECT_EQ(form.mmAbsenceMessage->toPlainText(), QStringLiteral("不在の種類を選択してください。"));
    EXPECT_FALSE(form.mmAbsenceMessage->isEnabled());
    // Nothing differs from the settings yet, so Update is off.
    EXPECT_FALSE(form.btUpdate->isEnabled());
    // Without a lock the password page is hidden, and these six pages show in this order.
    EXPECT_EQ(form.VisiblePages(), (QList<QWidget*>{form.tsProfile, form.tsAbsence, form.tsEvent,
                                                    form.tsSound, form.tsCustomize, form.tsNetwork}));
    // OK with nothing changed only closes: no file is written.
    form.btOkClick();
    // The window deletes itself later; delivering the deferred deletes lets OptionForm become
    // nullptr here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OptionForm, nullptr);
    EXPECT_FALSE(QFile::exists(Path("Parvane2.INI")));
}

// The test notice shows at the place chosen in the window, before any apply.
TEST_F(OptionFormTest, NoticeTestShowsAtThePlaceChosenNotYetApplied)
{
    // Set to 6 so that the window's choice of 1 can be told apart from the stored value.
    NoticePosition = 6;
    TOptionForm& form = Open();
    form.cbNoticePosition->setCurrentIndex(1);
    form.btNoticeShowTest->click();
    ASSERT_NE(NoticeForm, nullptr);
    EXPECT_EQ(NoticeForm->Position(), 1);
    EXPECT_TRUE(NoticeForm->AutoClose());
    EXPECT_EQ(NoticeForm->Lines(), QStringList{QStringLiteral("ここにイベントの内容が表示されます。")});
    EXPECT_EQ(NoticePosition, 6);
    // The notice is deleted so it does not outlive the test.
    delete NoticeForm;
}

TEST_F(OptionFormTest, PortsFromTheCommandLineAreShownAndCannotBeChanged)
{
    // With command-line ports the box is checked and disabled, and the fields are disabled too.
    // The apply then writes no port key and raises no restart note.
    PortOverrideMsg = 51005;
    PortOverrideFile = 52005;
    TOptionForm& form = Open();
    EXPECT_TRUE(form.cbNetworkPort->isChecked());
    EXPECT_FALSE(form.cbNetworkPort->isEnabled());
    EXPECT_EQ(form.edNetworkFTPPortNo->text(), QStringLiteral("52005"));
    EXPECT_FALSE(form.edNetworkPortNo->isEnabled());
    // A changed name gives the apply something to write.
    form.edHandleName->setText(QStringLiteral("花子"));
    form.btUpdateClick();
    EXPECT_FALSE(IniFile(Path("Parvane2.INI")).ValueExists(SectionOption, QStringLiteral("NetworkPortNo")));
    EXPECT_TRUE(FBoxes.empty());
}

// Ports from the command line are not the user's to fix: whatever they are (no
// file listener, both the same), the options still apply.
TEST_F(OptionFormTest, PortsFromTheCommandLineDoNotStopTheApply)
{
    // A missing file port, two equal ports, and a message port below 1024: each of these would be
    // refused if typed in the fields.
    const std::pair<int, int> kPorts[] = {{51005, 0}, {51001, 51001}, {80, 52000}};
    for (const auto& [iMsg, iFile] : kPorts) {
        PortOverrideMsg = iMsg;
        PortOverrideFile = iFile;
        HandleName = QStringLiteral("太郎");
        TOptionForm& form = Open();
        form.edHandleName->setText(QStringLiteral("花子"));
        form.btOkClick();
        EXPECT_TRUE(FBoxes.empty()) << iMsg << " " << iFile << " " << BoxTexts().join(u' ').toStdString();
        EXPECT_EQ(HandleName, QStringLiteral("花子")) << iMsg << " " << iFile;
        // OK has already closed the window; the release makes the next Open build a fresh one.
        OptionFormRelease();
        FBoxes.clear();
    }
}

// Applying the top-most setting shows the window again; the focus stays on the
// control the user was at, never on the password field of a hidden page.
TEST_F(OptionFormTest, AReShowKeepsTheFocusWhereItWas)
{
    TOptionForm& form = Open();
    form.pcOption->setCurrentWidget(form.tsCustomize);
    QCheckBox* topMost = Child<QCheckBox>(form, "cbCustomizeShowTopMost");
    ASSERT_NE(topMost, nullptr);
    topMost->setFocus();
    // The click toggles the box that has the focus, so the apply below changes the top-most
    // setting.
    topMost->click();
    form.btUpdateClick();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.focusWidget(), topMost);
    // The page shown stays as well.
    EXPECT_EQ(form.pcOption->currentWidget(), form.tsCustomize);
}

// The window stays on top as the setting says, following the settings store: its
// own apply and a change published by any other writer alike; shown all the while.
TEST_F(OptionFormTest, TheWindowStaysOnTopAsTheStoreSays)
{
    TOptionForm& form = Open();
    ASSERT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    Child<QCheckBox>(form, "cbCustomizeShowTopMost")->setChecked(true);
    form.btUpdateClick();
    EXPECT_TRUE(CustomizeShowTopMost);
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.isVisible());
    // The store is written as any other writer would write it: Set, Publish, End. The window
    // follows the published value without a new apply.
    TSettingsStore& store = SettingsStore();
    store.Set(CustomizeShowTopMost, false);
    store.Publish();
    store.End();
    EXPECT_FALSE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(OptionFormTest, LockedOptionsOpenOnlyWithTheExactPassword)
{
    // The lock shows only the password page. The match is case-sensitive, so "secret" is refused
    // for "Secret".
    SecurityOption = true;
    SecurityOptionPassword = QStringLiteral("Secret");
    TOptionForm& form = Open();
    EXPECT_EQ(form.VisiblePages(), QList<QWidget*>{form.tsPassword});
    form.edPassword->setText(QStringLiteral("secret"));
    form.btPasswordOkClick();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("パスワードが違います。")});
    // The mask keeps the icon part of the flags.
    EXPECT_EQ(FBoxes[0].iFlags & 0xF0, MessageBox::MB_ICONWARNING);
    EXPECT_EQ(form.VisiblePages(), QList<QWidget*>{form.tsPassword});
    // The wrong text is left selected so that typing replaces it.
    EXPECT_EQ(form.edPassword->selectedText(), QStringLiteral("secret"));
    // Enter in the password field unlocks as the button does.
    form.edPassword->setText(QStringLiteral("Secret"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.edPassword, &enter);
    EXPECT_EQ(form.VisiblePages().size(), 6);
    // Unlocking shows the six pages and opens at the profile page.
    EXPECT_EQ(form.pcOption->currentWidget(), form.tsProfile);
}

TEST_F(OptionFormTest, ARefusedApplyChangesNothingAndKeepsTheWindowOpen)
{
    // Both the handle name and the port are wrong. The name is checked first and is the one
    // reported, and the window turns from the network page to the profile page with the name
    // selected.
    HandleName = QStringLiteral("太郎");
    TOptionForm& form = Open();
    form.pcOption->setCurrentWidget(form.tsNetwork);
    form.edHandleName->setText(QStringLiteral("a&|b"));
    form.cbNetworkPort->setChecked(true);
    form.edNetworkPortNo->setText(QStringLiteral("80"));
    form.btOkClick();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("ハンドル名に「&|」を含めることはできません。")});
    EXPECT_EQ(form.pcOption->currentWidget(), form.tsProfile);
    EXPECT_EQ(form.edHandleName->selectedText(), QStringLiteral("a&|b"));
    // PrClose false shows that OK did not close; Update stays on because the changes are still
    // pending.
    EXPECT_FALSE(form.PrClose);
    EXPECT_TRUE(form.btUpdate->isEnabled());
    EXPECT_EQ(HandleName, QStringLiteral("太郎"));
    // The valid port box change is not applied either: a refusal applies nothing.
    EXPECT_FALSE(NetworkPort);
    EXPECT_FALSE(QFile::exists(Path("Parvane2.INI")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The window was not scheduled for deletion.
    EXPECT_NE(OptionForm, nullptr);
}

TEST_F(OptionFormTest, AForbiddenAwayMessageShowsItsKind)
{
    // Kind 2's stored message carries a forbidden sequence, so the apply refuses even though
    // nothing was typed there.
    AbsenceMessage[2].sMessage = QStringLiteral("戻り\\|未定");
    TOptionForm& form = Open();
    // Runs the name field's change handler as typing would, so that the apply acts.
    form.edHandleNameChange();
    form.btUpdateClick();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("不在メッセージに「\\|」を含めることはできません。")});
    EXPECT_EQ(form.pcOption->currentWidget(), form.tsAbsence);
    EXPECT_EQ(form.cbAbsence->currentIndex(), 2);
    EXPECT_EQ(form.mmAbsenceMessage->textCursor().selectedText(), QStringLiteral("戻り\\|未定"));
}

// A handle name or an away message with characters the code page lacks is asked
// about before the apply stores it, each where it is typed. No shows the first of
// them selected and stores nothing; Yes stores "?" in their places, as the wire
// and the settings file hold them.
TEST_F(OptionFormTest, CharactersTheCodePageLacksAreAskedAboutBeforeTheyAreStored)
{
    HandleName = QStringLiteral("太郎");
    TOptionForm& form = Open();
    // The emoji follows two characters, so it starts at index 2. It takes two UTF-16 units but is
    // selected as one.
    form.edHandleName->setText(QString::fromUtf8("太郎\U0001F600"));
    form.cbAbsence->setCurrentIndex(1);
    form.cbAbsenceClick();
    // The memo's line break is stored as "\r\n" in the working copy and as "&|" in the file, as
    // the checks at the end show.
    form.mmAbsenceMessage->setPlainText(QString::fromUtf8("戻りは\n15時 ☕ です"));
    // Kind 0 is shown again, so the check must turn to kind 1 by itself to select the character.
    form.cbAbsence->setCurrentIndex(0);
    form.cbAbsenceClick();
    form.pcOption->setCurrentWidget(form.tsNetwork);

    // Answers go to the boxes in order; No to the name question stops the apply at the name.
    FAnswers = {MessageBox::IDNO};
    form.btOkClick();
    EXPECT_EQ(BoxTexts(), QStringList{UnsendableAsked("ハンドル名", "\U0001F600")});
    EXPECT_EQ(form.pcOption->currentWidget(), form.tsProfile);
    EXPECT_EQ(form.edHandleName->selectionStart(), 2);
    EXPECT_EQ(form.edHandleName->selectedText(), QString::fromUtf8("\U0001F600"));
    EXPECT_EQ(form.focusWidget(), form.edHandleName);
    EXPECT_FALSE(form.PrClose);
    EXPECT_EQ(HandleName, QStringLiteral("太郎"));
    EXPECT_FALSE(QFile::exists(Path("Parvane2.INI")));

    FBoxes.clear();
    // Yes puts "?" into the name field at once. No to the away question still stops the apply, so
    // HandleName keeps its old value.
    FAnswers = {MessageBox::IDYES, MessageBox::IDNO};
    form.btOkClick();
    EXPECT_EQ(BoxTexts(), (QStringList{UnsendableAsked("ハンドル名", "\U0001F600"),
                                       UnsendableAsked("不在メッセージ", "☕")}));
    EXPECT_EQ(form.edHandleName->text(), QStringLiteral("太郎?"));
    EXPECT_EQ(form.pcOption->currentWidget(), form.tsAbsence);
    EXPECT_EQ(form.cbAbsence->currentIndex(), 1);
    // The selection start counts 戻りは (3), the line break (1), 15時 (3) and the space (1): 8.
    EXPECT_EQ(form.mmAbsenceMessage->textCursor().selectionStart(), 8);
    EXPECT_EQ(form.mmAbsenceMessage->textCursor().selectedText(), QStringLiteral("☕"));
    EXPECT_EQ(form.focusWidget(), form.mmAbsenceMessage);
    EXPECT_FALSE(form.PrClose);
    EXPECT_EQ(HandleName, QStringLiteral("太郎"));

    FBoxes.clear();
    // The name already holds "?", so only the away message is asked about; Yes then lets the apply
    // store and close.
    FAnswers = {MessageBox::IDYES};
    form.btOkClick();
    EXPECT_EQ(BoxTexts(), QStringList{UnsendableAsked("不在メッセージ", "☕")});
    EXPECT_TRUE(form.PrClose);
    // The emoji, one character of two UTF-16 units, became a single "?".
    EXPECT_EQ(HandleName, QStringLiteral("太郎?"));
    EXPECT_EQ(AbsenceMessage[1].sMessage, QStringLiteral("戻りは\r\n15時 ? です"));
    const IniFile ini(Path("Parvane2.INI"));
    EXPECT_EQ(ini.ReadString(SectionOption, QStringLiteral("HandleName"), QString()),
              QStringLiteral("太郎?"));
    EXPECT_EQ(ini.ReadString(SectionOption, QStringLiteral("Absence-Message1"), QString()),
              QStringLiteral("戻りは&|15時 ? です"));
}

// The name of a new or renamed away kind travels with the away state: one with
// characters the code page lacks is asked about in its dialog, and compared with
// the other names as it will be stored.
TEST_F(OptionFormTest, AKindNameWithCharactersTheCodePageLacksIsAskedAboutInItsDialog)
{
    TOptionForm& form = Open();
    const QString sQuestion = UnsendableAsked("種類名", "\U0001F637");
    // The name typed into the open dialog and OK pressed, the question answered so.
    const auto typed = [&](int iAnswer) {
        // Takes the dialog that is open, types the name and presses OK with the given answer
        // queued.
        auto* dialog = qobject_cast<TOptionInputForm*>(form.OpenDialog());
        EXPECT_NE(dialog, nullptr);
        // With no dialog, the caller gets nullptr and stops.
        if (dialog == nullptr)
            return dialog;
        dialog->edInput->setText(QString::fromUtf8("在宅\U0001F637"));
        FAnswers = {iAnswer};
        dialog->btOk->click();
        // In both uses the dialog must still be open after OK: a No answer keeps it open, and at
        // the rename a duplicate name does.
        EXPECT_TRUE(dialog->isVisible());
        return dialog;
    };
    // btAbsenceAddClick does not return until its dialog closes, so the typing is queued on a zero
    // timer that fires inside the dialog's event loop. The tests below use the same pattern.
    QTimer::singleShot(0, [&] {
        TOptionInputForm* dialog = typed(MessageBox::IDNO);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->edInput->selectedText(), QString::fromUtf8("\U0001F637"));
        EXPECT_EQ(dialog->focusWidget(), dialog->edInput);
        // The second try answers Yes: the name is stored with "?" and the dialog closes, which
        // ends btAbsenceAddClick.
        FAnswers = {MessageBox::IDYES};
        dialog->btOk->click();
    });
    form.btAbsenceAddClick();
    // One question for each OK: two in all.
    EXPECT_EQ(BoxTexts(), (QStringList{sQuestion, sQuestion}));
    ASSERT_EQ(form.cbAbsence->count(), 4);
    EXPECT_EQ(form.PrAbsenceMessage[3].sTitle, QStringLiteral("在宅?"));

    // Renamed to another name that the code page lacks a character of: it would be
    // stored as the one just added.
    FBoxes.clear();
    // Renaming kind 0 to the same typed text would store "在宅?", the title of the kind just added.
    // So after Yes the duplicate refusal follows, and the dialog is cancelled.
    form.cbAbsence->setCurrentIndex(0);
    QTimer::singleShot(0, [&] {
        if (TOptionInputForm* dialog = typed(MessageBox::IDYES))
            dialog->btCancel->click();
    });
    form.btAbsenceRenameClick();
    EXPECT_EQ(BoxTexts(), (QStringList{sQuestion, QStringLiteral("指定された種類名は既に存在しています。")}));
    EXPECT_EQ(form.PrAbsenceMessage[0].sTitle, QStringLiteral("離席中"));
}

TEST_F(OptionFormTest, ApplyTakesEveryValueAndWritesTheSection)
{
    TOptionForm& form = Open();
    form.edHandleName->setText(QStringLiteral("花子"));
    form.rbCustomizeSoundBeep->setChecked(true);
    form.cbAnimationMouse->setCurrentIndex(3);
    form.cbNoticePosition->setCurrentIndex(0);
    form.cbSecurityLog->setChecked(true);
    form.edSecurityLogPassword->setText(QStringLiteral("pw"));
    form.cbNetworkPort->setChecked(true);
    form.edNetworkPortNo->setText(QStringLiteral("51001"));
    form.edNetworkFTPPortNo->setText(QStringLiteral("52001"));
    form.hkCustomizeHotKey[1]->SetHotKey(0);
    form.btUpdateClick();
    // The changed ports raise the restart note; nothing else in this apply raises a box.
    EXPECT_EQ(BoxTexts(),
              QStringList{QStringLiteral("ポート番号の設定は、Parvane 2を再起動後に有効になります。")});
    EXPECT_FALSE(form.btUpdate->isEnabled());
    EXPECT_EQ(HandleName, QStringLiteral("花子"));
    EXPECT_EQ(CustomizeSoundKind, 1);
    EXPECT_EQ(AnimationMouse, 3);
    EXPECT_EQ(NoticePosition, 0);
    EXPECT_TRUE(SecurityLog);
    EXPECT_EQ(SecurityLogPassword, QStringLiteral("pw"));
    EXPECT_EQ(CustomizeHotKey2, 0);
    EXPECT_EQ(NetworkPortNo, 51001);

    const IniFile ini(Path("Parvane2.INI"));
    EXPECT_EQ(ini.ReadString(SectionOption, QStringLiteral("HandleName"), QString()), QStringLiteral("花子"));
    EXPECT_EQ(ini.ReadInteger(SectionOption, QStringLiteral("CustomizeSoundKind"), -1), 1);
    EXPECT_EQ(ini.ReadInteger(SectionOption, QStringLiteral("AnimationMouse"), -1), 3);
    // Scrambled with a random key each time: only its plain form is fixed.
    EXPECT_EQ(PasswordFromStoredForm(
                  ini.ReadString(SectionOption, QStringLiteral("SecurityLogPassword"), QString())),
              QStringLiteral("pw"));
    // The default kinds are written too, though untouched.
    EXPECT_EQ(ini.ReadString(SectionOption, QStringLiteral("Absence-Title0"), QString()),
              QStringLiteral("離席中"));
    EXPECT_EQ(ini.ReadInteger(SectionOption, QStringLiteral("NetworkFTPPortNo"), -1), 52001);
    // Written as false under the shared section with the box untouched; the default of true makes
    // a missing key fail the check.
    EXPECT_FALSE(ini.ReadBool(SectionAllUsers, QStringLiteral("MultiUser"), true));

    // Applying the same values again needs no note; OK then only closes.
    FBoxes.clear();
    // The change handler enables Update again, and the unchanged ports now raise no note.
    form.edHandleNameChange();
    form.btUpdateClick();
    EXPECT_TRUE(FBoxes.empty());
}

TEST_F(OptionFormTest, AReadOnlySettingsFileIsReportedOnceAndTheValuesStayInEffect)
{
    // The shared INI already exists with its shared section and is made read-only.
    QFile file(Path("Parvane2.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[AllUsers]\r\nMultiUser=0\r\n");
    file.close();
    ::chmod(Path("Parvane2.INI").toLocal8Bit().constData(), 0444);
    TOptionForm& form = Open();
    form.edHandleName->setText(QStringLiteral("花子"));
    form.btOkClick();
    // The shared file holds [AllUsers]: its write fails first and stops the apply.
    EXPECT_EQ(BoxTexts(), QStringList{SettingsSaveErrorTextFor(Path("Parvane2.INI"))});
    // Nothing was stored, and below the window stays open.
    EXPECT_NE(HandleName, QStringLiteral("花子"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(OptionForm, nullptr);
}

TEST_F(OptionFormTest, DeletingAKindMovesTheLaterOnesDown)
{
    // Five kinds, k0 to k4, with messages m0 to m4.
    for (int i = 0; i < 5; ++i)
        AbsenceMessage[size_t(i)] = {QStringLiteral("k%1").arg(i), QStringLiteral("m%1").arg(i)};
    TOptionForm& form = Open();
    form.cbAbsence->setCurrentIndex(2);
    form.cbAbsenceClick();
    EXPECT_EQ(form.mmAbsenceMessage->toPlainText(), QStringLiteral("m2"));
    form.btAbsenceDeleteClick();
    // The confirmation names the kind being deleted.
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("k2 を削除してもよろしいですか？")});
    EXPECT_EQ(form.PrAbsenceMessage[2].sTitle, QStringLiteral("k3"));
    EXPECT_EQ(form.PrAbsenceMessage[3].sMessage, QStringLiteral("m4"));
    // The last used slot is emptied, and slots past the count stay empty; the table has room for
    // 100.
    EXPECT_TRUE(form.PrAbsenceMessage[4].sTitle.isEmpty());
    EXPECT_TRUE(form.PrAbsenceMessage[99].sTitle.isEmpty());
    EXPECT_EQ(form.cbAbsence->count(), 4);
    // No kind is chosen after the delete, so rename is off.
    EXPECT_EQ(form.cbAbsence->currentIndex(), -1);
    EXPECT_EQ(form.mmAbsenceMessage->toPlainText(), QStringLiteral("不在の種類を選択してください。"));
    EXPECT_FALSE(form.btAbsenceRename->isEnabled());

    // Typing changes the working copy at once; Cancel throws it away.
    form.cbAbsence->setCurrentIndex(0);
    form.cbAbsenceClick();
    form.mmAbsenceMessage->setPlainText(QStringLiteral("一行目\n二行目"));
    EXPECT_EQ(form.PrAbsenceMessage[0].sMessage, QStringLiteral("一行目\r\n二行目"));
    // The memo takes 1024 characters at most, and a paste that does not fit
    // leaves what was written in place.
    const QString sDraft = QString(1000, u'あ') + QStringLiteral("END");
    form.mmAbsenceMessage->setPlainText(sDraft);
    form.mmAbsenceMessage->moveCursor(QTextCursor::Start);
    TestSupport::PasteText(form.mmAbsenceMessage, QString(100, u'x'));
    EXPECT_EQ(form.mmAbsenceMessage->toPlainText(), QString(21, u'x') + sDraft);
    EXPECT_EQ(form.PrAbsenceMessage[0].sMessage, QString(21, u'x') + sDraft);
    // At 1024 characters the typed y is refused and the length stays.
    TestSupport::TypeText(form.mmAbsenceMessage, QStringLiteral("y"));
    EXPECT_EQ(form.mmAbsenceMessage->toPlainText().size(), 1024);
    // One undo removes the paste, which returns the working copy to the draft.
    TestSupport::KeyPress(form.mmAbsenceMessage, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form.PrAbsenceMessage[0].sMessage, sDraft);
    // Cancel throws the working copy away; the globals were never touched.
    form.btCancelClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(AbsenceMessage[0].sMessage, QStringLiteral("m0"));
    EXPECT_EQ(AbsenceMessage[2].sTitle, QStringLiteral("k2"));
}

TEST_F(OptionFormTest, AddingAKindGoesThroughItsDialogWhileTheWindowWaits)
{
    TOptionForm& form = Open();
    // steps records that the timer body ran once.
    QStringList steps;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TOptionAbsenceAddForm*>(form.OpenDialog());
        ASSERT_NE(dialog, nullptr);
        steps << QStringLiteral("open");
        // The window is disabled while its dialog is open.
        EXPECT_FALSE(form.isEnabled());
        // Opening the options again brings the dialog forward, nothing else.
        OptionFormShow();
        EXPECT_EQ(OptionForm, &form);
        dialog->edInput->setText(QStringLiteral("離席中"));
        dialog->btOk->click();
        // The duplicate is refused with a box and the dialog stays open; Return in its field then
        // acts as OK.
        EXPECT_TRUE(dialog->isVisible());
        dialog->edInput->setText(QStringLiteral("会議中"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(dialog->edInput, &enter);
    });
    form.btAbsenceAddClick();
    EXPECT_EQ(steps, QStringList{QStringLiteral("open")});
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("指定された種類名は既に存在しています。")});
    EXPECT_TRUE(form.isEnabled());
    EXPECT_EQ(form.OpenDialog(), nullptr);
    EXPECT_EQ(form.cbAbsence->count(), 4);
    // The new kind is chosen, its memo is open for writing, and Update is enabled.
    EXPECT_EQ(form.cbAbsence->currentIndex(), 3);
    EXPECT_EQ(form.PrAbsenceMessage[3].sTitle, QStringLiteral("会議中"));
    EXPECT_TRUE(form.mmAbsenceMessage->isEnabled());
    EXPECT_TRUE(form.btUpdate->isEnabled());
}

// After an input dialog the focus is on what it changed: the new kind's message
// to write, the renamed kind, the list with the new address; after a cancel it is
// back on the button that opened the dialog.
TEST_F(OptionFormTest, AfterAnInputDialogTheFocusIsOnWhatItChangedOrOnItsButton)
{
    AbsenceMessage[0] = {QStringLiteral("離席中"), QStringLiteral("席を外しています。")};
    using Control = std::function<QWidget*(TOptionForm&)>;
    // The controls are taken from each fresh form, so the table holds lambdas rather than
    // pointers.
    const Control memo = [](TOptionForm& f) { return f.mmAbsenceMessage; };
    const Control kinds = [](TOptionForm& f) { return f.cbAbsence; };
    const Control addresses = [](TOptionForm& f) { return f.lbNetworkList; };
    const struct {
        const char* sCase;
        // Pointers to members pick the button and the page out of each fresh form.
        QPushButton* TOptionForm::*button;
        QWidget* TOptionForm::*page;
        const char* sTyped; // none: cancelled
        Control focused;    // none: the button
    } cases[] = {
        {"a kind added", &TOptionForm::btAbsenceAdd, &TOptionForm::tsAbsence, "会議中", memo},
        {"a kind renamed", &TOptionForm::btAbsenceRename, &TOptionForm::tsAbsence, "出張中", kinds},
        {"an address added", &TOptionForm::btNetworkAdd, &TOptionForm::tsNetwork, "198.18.0.9", addresses},
        {"no kind added", &TOptionForm::btAbsenceAdd, &TOptionForm::tsAbsence, nullptr, nullptr},
        {"no kind renamed", &TOptionForm::btAbsenceRename, &TOptionForm::tsAbsence, nullptr, nullptr},
        {"no address added", &TOptionForm::btNetworkAdd, &TOptionForm::tsNetwork, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        TOptionForm& form = Open();
        // The form is made the active window so that focus moves take effect as they would for a
        // user.
        QApplication::setActiveWindow(&form);
        form.pcOption->setCurrentWidget(form.*c.page);
        // Kind 0 is chosen so that rename is enabled in every case.
        form.cbAbsence->setCurrentIndex(0);
        form.cbAbsenceClick();
        QPushButton* button = form.*c.button;
        button->setFocus();
        ASSERT_EQ(form.focusWidget(), button) << c.sCase;
        const char* sTyped = c.sTyped;
        QTimer::singleShot(0, [&form, sTyped] {
            auto* dialog = qobject_cast<TOptionInputForm*>(form.OpenDialog());
            ASSERT_NE(dialog, nullptr);
            if (sTyped == nullptr) {
                dialog->btCancel->click();
                return;
            }
            dialog->edInput->setText(QString::fromUtf8(sTyped));
            dialog->btOk->click();
            // A refused name would keep the dialog, and the test, waiting.
            if (dialog->isVisible()) {
                ADD_FAILURE() << sTyped << " refused";
                dialog->btCancel->click();
            }
        });
        // The click runs the dialog and returns once it has closed.
        button->click();
        EXPECT_EQ(form.OpenDialog(), nullptr) << c.sCase;
        QWidget* expected = c.focused ? c.focused(form) : button;
        EXPECT_EQ(form.focusWidget(), expected)
            << c.sCase << ": "
            << (form.focusWidget() ? form.focusWidget()->metaObject()->className() : "none");
        // Released so that the next case opens a new window with no focus history.
        OptionFormRelease();
    }
    // No case may raise a box: each typed value is accepted.
    EXPECT_TRUE(FBoxes.empty());
}

// Esc presses キャンセル, as in the input dialogs: the window closes and nothing is
// applied. In a hot-key field Esc is a key like any other.
TEST_F(OptionFormTest, EscClosesTheWindowAsCancelDoesButIsAKeyInAHotKeyField)
{
    // Saved to show that Esc applies nothing.
    const QString sHandle = HandleName;
    TOptionForm& form = Open();
    QApplication::setActiveWindow(&form);
    form.pcOption->setCurrentWidget(form.tsCustomize);
    THotKeyEx* hotKey = form.hkCustomizeHotKey[0];
    hotKey->setFocus();
    // The hot-key field records plain Esc as scCtrl | scAlt | 0x1B, and the window stays open.
    TestSupport::KeyPress(hotKey, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(OptionForm, &form);
    EXPECT_EQ(hotKey->HotKey(), TShortCut(scCtrl | scAlt | 0x1B));

    form.pcOption->setCurrentWidget(form.tsProfile);
    form.edHandleName->setText(QStringLiteral("花子"));
    form.edHandleName->setFocus();
    // Esc here closes the window; after the deferred delete OptionForm is nullptr and the typed
    // name was not applied.
    TestSupport::KeyPress(form.edHandleName, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OptionForm, nullptr);
    EXPECT_EQ(HandleName, sHandle);
    EXPECT_TRUE(FBoxes.empty());
}

// Return presses the button that has the focus, as Space does.
TEST_F(OptionFormTest, ReturnPressesTheFocusedButton)
{
    TOptionForm& form = Open();
    QApplication::setActiveWindow(&form);
    form.pcOption->setCurrentWidget(form.tsAbsence);
    form.btAbsenceAdd->setFocus();
    bool bOpened = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TOptionInputForm*>(form.OpenDialog());
        ASSERT_NE(dialog, nullptr);
        bOpened = true;
        // In the dialog too: Return on its focused キャンセル cancels.
        dialog->btCancel->setFocus();
        // Pressed from the timer, inside the dialog's event loop.
        TestSupport::KeyPress(dialog->btCancel, Qt::Key_Return);
    });
    // Return on the focused Add button opens the dialog as a click would; the call returns after
    // the dialog's Cancel.
    TestSupport::KeyPress(form.btAbsenceAdd, Qt::Key_Return);
    EXPECT_TRUE(bOpened);
    EXPECT_EQ(form.OpenDialog(), nullptr);
    // Cancelled: there are still three kinds and no box.
    EXPECT_EQ(form.cbAbsence->count(), 3);
    EXPECT_TRUE(FBoxes.empty());
}

// The flat buttons beside a field (play, browse) are no stops between the fields:
// Tab goes from one field to the next, and the buttons come after the page's last
// field. The scroll boxes that hold the pages take no focus of their own.
TEST_F(OptionFormTest, TabGoesFromFieldToFieldAndTheFlatButtonsComeAfterThePage)
{
    // Values under which the sound file fields and the save path field are enabled, so they take
    // part in the Tab cycle.
    CustomizeSoundKind = 2;
    CustomizeFileSave = 2;
    TOptionForm& form = Open();
    QApplication::setActiveWindow(&form);

    form.pcOption->setCurrentWidget(form.tsSound);
    form.rbCustomizeSoundWave->setFocus();
    QList<QWidget*> expected;
    QList<QWidget*> buttons;
    for (const TEventSound sound : {SoundLogin, SoundLogout, SoundMessage, SoundFileRecv, SoundChatLogin,
                                    SoundChatLogout, SoundChatMessage, SoundControl}) {
        expected << form.edCustomizeSoundFile[size_t(sound)];
        buttons << form.sbCustomizeSoundPlay[size_t(sound)] << form.sbCustomizeSoundSearch[size_t(sound)];
    }
    // In the order of the loop's eight sounds: first the file fields, then the two animation
    // choices, then each row's play and search buttons, then OK.
    expected << form.cbAnimationMouse << form.cbAnimationTaskTrayIcon << buttons << form.btOk;
    // The focus starts at the wave choice, so the cycle begins with the first sound field.
    QList<QWidget*> cycle = TestSupport::TabCycle(&form);
    EXPECT_EQ(cycle.mid(0, expected.size()), expected);
    // sbSound, the scroll box that holds the page, is no stop.
    EXPECT_FALSE(cycle.contains(form.sbSound));

    form.pcOption->setCurrentWidget(form.tsCustomize);
    form.edCustomizeFileSaveSetPath->setFocus();
    cycle = TestSupport::TabCycle(&form);
    ASSERT_FALSE(cycle.isEmpty());
    // From the path field, Tab goes to cbCustomizeStartLogin.
    EXPECT_EQ(cycle.first(), Child<QCheckBox>(form, "cbCustomizeStartLogin"));
    const qsizetype iButton = cycle.indexOf(form.sbCustomizeFileSaveSetPath);
    ASSERT_GT(iButton, 0);
    // The browse button follows the last hot-key field and comes before OK.
    EXPECT_EQ(cycle[iButton - 1], form.hkCustomizeHotKey[HotKeyCount - 1]);
    EXPECT_EQ(cycle[iButton + 1], form.btOk);
    EXPECT_FALSE(cycle.contains(form.sbCustomize));
}

TEST_F(OptionFormTest, AHundredKindsTakeNoMore)
{
    // Fills AbsenceMessageCount slots, which the count check shows to be 100.
    for (int i = 0; i < AbsenceMessageCount; ++i)
        AbsenceMessage[size_t(i)] = {QStringLiteral("k%1").arg(i), QString()};
    TOptionForm& form = Open();
    ASSERT_EQ(form.cbAbsence->count(), 100);
    form.btAbsenceAddClick();
    // At the limit the add is refused with a box before any dialog, and Update stays off.
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("不在の種類はこれ以上追加できません。")});
    EXPECT_EQ(form.cbAbsence->count(), 100);
    EXPECT_FALSE(form.btUpdate->isEnabled());
}

// The main window's close releases the options window while its dialog waits.
TEST_F(OptionFormTest, ReleasedWhileADialogIsOpenTheDialogGoesToo)
{
    TOptionForm& form = Open();
    // The QPointer becomes null if the dialog is deleted.
    QPointer<QWidget> dialog;
    QTimer::singleShot(0, [&] {
        dialog = form.OpenDialog();
        // The release is made from inside the dialog's event loop, and btNetworkAddClick must
        // still return.
        OptionFormRelease();
    });
    form.btNetworkAddClick();
    EXPECT_EQ(OptionForm, nullptr);
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
}

TEST_F(OptionFormTest, AddressesAreAddedInCanonicalFormAndDeletedBySelection)
{
    TOptionForm& form = Open();
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TOptionNetworkAddForm*>(form.OpenDialog());
        ASSERT_NE(dialog, nullptr);
        // The spaces are trimmed, and the short form is stored in its canonical form.
        dialog->edInput->setText(QStringLiteral(" 10.1 "));
        dialog->btOk->click();
    });
    form.btNetworkAddClick();
    ASSERT_EQ(form.lbNetworkList->count(), 1);
    EXPECT_EQ(form.lbNetworkList->item(0)->text(), QStringLiteral("10.0.0.1"));
    // A name that does not resolve: No keeps the dialog open, Cancel adds nothing.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TOptionNetworkAddForm*>(form.OpenDialog());
        ASSERT_NE(dialog, nullptr);
        // Resolve is replaced so that the name does not resolve.
        dialog->Resolve = [](const QString&) { return QString(); };
        FAnswers = {MessageBox::IDNO};
        dialog->edInput->setText(QStringLiteral("nowhere.lan"));
        dialog->btOk->click();
        EXPECT_TRUE(dialog->isVisible());
        // After No the text is selected for retyping.
        EXPECT_EQ(dialog->edInput->selectedText(), QStringLiteral("nowhere.lan"));
        dialog->btCancel->click();
    });
    form.btNetworkAddClick();
    EXPECT_EQ(form.lbNetworkList->count(), 1);
    // The question has Yes and No, a warning icon, and No as its default.
    EXPECT_EQ(FBoxes.back().iFlags,
              MessageBox::MB_YESNO | MessageBox::MB_ICONWARNING | MessageBox::MB_DEFBUTTON2);

    form.lbNetworkList->addItems({QStringLiteral("a.lan"), QStringLiteral("b.lan"), QStringLiteral("c.lan")});
    for (int i : {0, 1, 3})
        form.lbNetworkList->item(i)->setSelected(true);
    form.btNetworkDeleteClick();
    EXPECT_EQ(BoxTexts().last(), QStringLiteral("選択されているアドレスを削除します。よろしいですか？"));
    ASSERT_EQ(form.lbNetworkList->count(), 1);
    EXPECT_EQ(form.lbNetworkList->item(0)->text(), QStringLiteral("b.lan"));
    // With nothing left selected, delete is off again.
    EXPECT_FALSE(form.btNetworkDelete->isEnabled());
}

// A name is looked up with the busy cursor, which goes when the answer came.
TEST_F(OptionFormTest, ANameIsLookedUpUnderTheBusyCursor)
{
    TOptionForm& form = Open();
    std::optional<Qt::CursorShape> lookedUpUnder;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TOptionNetworkAddForm*>(form.OpenDialog());
        ASSERT_NE(dialog, nullptr);
        // Records the override cursor while the lookup runs; ArrowCursor stands for none set.
        dialog->Resolve = [&](const QString&) {
            const QCursor* cursor = QGuiApplication::overrideCursor();
            lookedUpUnder = cursor ? cursor->shape() : Qt::ArrowCursor;
            return QStringLiteral("198.18.0.7");
        };
        dialog->edInput->setText(QStringLiteral("fileserver.lan"));
        dialog->btOk->click();
    });
    form.btNetworkAddClick();
    ASSERT_EQ(form.lbNetworkList->count(), 1);
    // The name is added as typed, not as the address it resolved to.
    EXPECT_EQ(form.lbNetworkList->item(0)->text(), QStringLiteral("fileserver.lan"));
    ASSERT_TRUE(lookedUpUnder.has_value());
    EXPECT_EQ(*lookedUpUnder, Qt::WaitCursor);
    // The busy cursor is removed once the answer has come.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(OptionFormTest, SwitchingMultiUserOnMovesTheFilesAndWritesToTheUsersOwn)
{
    QFile shared(Path("Parvane2.INI"));
    ASSERT_TRUE(shared.open(QIODevice::WriteOnly));
    // KeepMe shows whether the shared settings reached the user's file.
    shared.write("[Option]\r\nKeepMe=1\r\n");
    shared.close();
    TOptionForm& form = Open();
    form.cbCustomizeMultiUser->setChecked(true);
    // Checking the box asks once, right away, before any apply.
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_TRUE(FBoxes[0].sText.endsWith(QStringLiteral("この機能を有効にしますか？")));
    form.edHandleName->setText(QStringLiteral("花子"));
    form.btUpdateClick();
    // The user's files are named after the login name.
    const QString sUser = LoginUserName();
    const QString sUserIni = Path(QStringLiteral("Parvane2 -") + sUser + QStringLiteral("-.INI"));
    EXPECT_EQ(WindowsUserName, sUser);
    EXPECT_EQ(FileBaseName, ProgramDirectory + QStringLiteral("Parvane2 -") + sUser + u'-');
    const IniFile user(sUserIni);
    // The shared settings were copied before the apply wrote the new name into the user's file.
    EXPECT_TRUE(user.ReadBool(SectionOption, QStringLiteral("KeepMe"), false));
    EXPECT_EQ(user.ReadString(SectionOption, QStringLiteral("HandleName"), QString()),
              QStringLiteral("花子"));
    const IniFile sharedIni(Path("Parvane2.INI"));
    // The shared file records the mode; the name went to the user's file only.
    EXPECT_TRUE(sharedIni.ReadBool(SectionAllUsers, QStringLiteral("MultiUser"), false));
    EXPECT_FALSE(sharedIni.ValueExists(SectionOption, QStringLiteral("HandleName")));
}

// Either way the settings and the log go from the old place to the new one, and
// the old ones stay as they were.
TEST_F(OptionFormTest, SwitchingMultiUserEitherWayCopiesTheSettingsAndTheLogFromTheOldPlaceToTheNew)
{
    const QString sUser = LoginUserName();
    const QString sShared = Path("Parvane2");
    const QString sOwn = Path(QStringLiteral("Parvane2 -") + sUser + u'-');
    const auto write = [](const QString& sFile, const QByteArray& bytes) {
        QFile file(sFile);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const auto read = [](const QString& sFile) {
        QFile file(sFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    };
    // On copies shared to own, off copies own to shared. Each round writes all four files fresh so
    // that old and new content differ.
    for (const bool bOn : {true, false}) {
        const QString sFrom = bOn ? sShared : sOwn;
        const QString sTo = bOn ? sOwn : sShared;
        ASSERT_TRUE(write(sFrom + QStringLiteral(".INI"), "[Option]\r\nFrom=1\r\n"));
        ASSERT_TRUE(write(sTo + QStringLiteral(".INI"), "[Option]\r\nTo=1\r\n"));
        ASSERT_TRUE(write(sFrom + QStringLiteral(".LOG"), "the old place's log"));
        ASSERT_TRUE(write(sTo + QStringLiteral(".LOG"), "the new place's log"));
        // The globals are set to the mode each round starts in.
        WindowsUserName = bOn ? QString() : sUser;
        FileBaseName = bOn ? sShared : sOwn;
        TOptionForm& form = Open();
        form.cbCustomizeMultiUser->setChecked(bOn);
        form.btUpdateClick();
        EXPECT_EQ(FileBaseName, sTo) << bOn;
        const IniFile moved(sTo + QStringLiteral(".INI"));
        EXPECT_TRUE(moved.ValueExists(SectionOption, QStringLiteral("From"))) << bOn;
        // The old target's keys are gone: the copy replaces the file rather than merging into it.
        EXPECT_FALSE(moved.ValueExists(SectionOption, QStringLiteral("To"))) << bOn;
        EXPECT_EQ(read(sTo + QStringLiteral(".LOG")), "the old place's log") << bOn;
        // The source log is left as it was.
        EXPECT_EQ(read(sFrom + QStringLiteral(".LOG")), "the old place's log") << bOn;
        // Released so that the next round opens a fresh window.
        OptionFormRelease();
    }
}

TEST_F(OptionFormTest, AReadOnlyUserFileKeepsTheSharedModeAndPutsTheBoxBack)
{
    const QString sUserIni = Path(QStringLiteral("Parvane2 -") + LoginUserName() + QStringLiteral("-.INI"));
    QFile user(sUserIni);
    ASSERT_TRUE(user.open(QIODevice::WriteOnly));
    user.write("old");
    user.close();
    ::chmod(sUserIni.toLocal8Bit().constData(), 0444);
    TOptionForm& form = Open();
    form.cbCustomizeMultiUser->setChecked(true);
    // Drops the question the box raised.
    FBoxes.clear();
    form.btOkClick();
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_TRUE(FBoxes[0].sText.startsWith(QStringLiteral("設定ファイルの移行に失敗しました。")));
    EXPECT_TRUE(
        FBoxes[0].sText.endsWith(QStringLiteral("マルチユーザ機能を有効にすることができませんでした。")));
    // The box is unchecked again and the shared mode is kept.
    EXPECT_FALSE(form.cbCustomizeMultiUser->isChecked());
    EXPECT_TRUE(WindowsUserName.isEmpty());
    // No INI was written: the failed move stopped the apply before any write.
    EXPECT_FALSE(QFile::exists(Path("Parvane2.INI")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_NE(OptionForm, nullptr);
}

TEST_F(OptionFormTest, EnterInACheckBoxRunsOk)
{
    TOptionForm& form = Open();
    // The QPointer turns null when the window is deleted.
    QPointer<TOptionForm> guard(&form);
    QCheckBox* log = Child<QCheckBox>(form, "cbCustomizeLog");
    ASSERT_NE(log, nullptr);
    log->setChecked(false);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return in a check box runs OK: the unchecked log setting is applied and written, and the
    // window is deleted.
    QApplication::sendEvent(log, &enter);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_FALSE(CustomizeLog);
    EXPECT_FALSE(IniFile(Path("Parvane2.INI")).ReadBool(SectionOption, QStringLiteral("CustomizeLog"), true));
}

TEST_F(OptionFormTest, TheWheelScrollsNinePixelsANotch)
{
    TOptionForm& form = Open();
    form.pcOption->setCurrentWidget(form.tsCustomize);
    // 400 pixels is short enough for the customise page to scroll; processEvents lets the layout
    // settle.
    form.resize(form.width(), 400);
    QCoreApplication::processEvents();
    QScrollBar* bar = form.sbCustomize->verticalScrollBar();
    // Room above 29 keeps the first step from being clamped.
    ASSERT_GT(bar->maximum(), 30);
    bar->setValue(20);
    const auto wheel = [&](int iDelta) {
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, iDelta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(form.sbCustomize->viewport(), &event);
    };
    // One notch down (−120) moves 9 pixels: 20 → 29. Two notches up then give 29 − 18 = 11.
    wheel(-120);
    EXPECT_EQ(bar->value(), 29);
    wheel(120);
    wheel(120);
    EXPECT_EQ(bar->value(), 11);
    // A zero delta does not move the bar.
    wheel(0);
    EXPECT_EQ(bar->value(), 11);
}

TEST_F(OptionFormTest, HelpOpensTheControlsTopicOnTheHelpPage)
{
    // The help URL is the local help page in the program directory, with the topic as its
    // fragment.
    EXPECT_EQ(HelpFileUrl(76).toString(), QUrl::fromLocalFile(ProgramDirectory + "Parvane2.html").toString() +
                                              QStringLiteral("#topic76"));
    TUrlRecorder recorder;
    // File URLs go to the recorder's open slot.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    TOptionForm& form = Open();
    form.FormHelp(form.btUpdate);
    form.FormHelp(form.edNetworkPortNo);
    // The page itself opens nothing: only two URLs are recorded for three calls.
    form.FormHelp(form.tsProfile);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    ASSERT_EQ(recorder.urls.size(), 2);
    EXPECT_EQ(recorder.urls[0].fragment(), QStringLiteral("topic78"));
    EXPECT_EQ(recorder.urls[1].fragment(), QStringLiteral("topic116"));
}

// Every help number a control of the window carries has its topic on the installed page.
TEST_F(OptionFormTest, EveryControlsHelpTopicIsOnTheInstalledHelpPage)
{
    // The help page is read from the directory of the path the build defines.
    QFile page(QFileInfo(QStringLiteral(PARVANE2_PATH)).absolutePath() + u'/' + HelpFileName);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << qPrintable(page.fileName());
    const QString sPage = QString::fromUtf8(page.readAll());
    TOptionForm& form = Open();
    int iControls = 0;
    for (const QWidget* w : form.findChildren<QWidget*>()) {
        // Controls without a help number read as 0 and are skipped.
        const int iHelp = w->property("HelpContext").toInt();
        if (iHelp <= 0)
            continue;
        ++iControls;
        EXPECT_TRUE(sPage.contains(QStringLiteral("id=\"topic%1\"").arg(iHelp)))
            << iHelp << " " << w->objectName().toStdString();
    }
    // More than 50 numbered controls shows that the property was found at all.
    EXPECT_GT(iControls, 50);
}

TEST_F(OptionFormTest, PagesShowTheStylesTabBodyAndTheirButtonsItsColour)
{
    TOptionForm& form = Open();
    form.pcOption->setCurrentWidget(form.tsPassword);
    // grab paints the window. The password page is painted first and the network page after, and
    // the body must then match the network page's size.
    form.grab();
    form.pcOption->setCurrentWidget(form.tsNetwork);
    form.grab();
    const QPixmap& body = form.pcOption->BackGround();
    ASSERT_FALSE(body.isNull());
    EXPECT_EQ(body.size(), form.tsNetwork->size());
    const QImage image = body.toImage();
    const QPoint centre(form.tsProfile->width() / 2, form.tsProfile->height() / 2);
    // A button placed on a page takes the body's colour at its centre.
    QPushButton probe(form.tsProfile);
    probe.setGeometry(centre.x() - 10, centre.y() - 5, 20, 10);
    EXPECT_EQ(form.pcOption->BackgroundColorAt(&probe), QColor(image.pixel(centre)));
    // The colour is looked up at the centre of a control's place on its page; the
    // password's button lies in the page's body, which shows the page through.
    const QRect place(form.btPasswordOk->mapTo(form.tsPassword, QPoint(0, 0)), form.btPasswordOk->size());
    const QPoint at = place.center();
    ASSERT_TRUE(image.rect().contains(at));
    EXPECT_EQ(form.pcOption->BackgroundColorAt(form.btPasswordOk), QColor(image.pixel(at)));
    // Change applies the looked-up colours to the buttons' palettes.
    form.pcOption->Change();
    EXPECT_EQ(probe.palette().color(QPalette::Button), QColor(image.pixel(centre)));
    EXPECT_EQ(form.btPasswordOk->palette().color(QPalette::Button), QColor(image.pixel(at)));
}

} // namespace

#include "OptionUnitTest.moc"

// The page keys turn the page from every control that can hold the focus, on the
// page or below it, also those that take other keys for themselves (the away
// kinds' list of choices searches its items by the text of a key).
TEST_F(OptionFormTest, CtrlTabAndCtrlPageDownTurnThePageWhereverTheFocusIs)
{
    TOptionForm& form = Open();
    // Shown, so that isVisible in the filter below holds for the controls of the current page.
    form.show();
    const struct {
        int iKey;
        Qt::KeyboardModifiers modifiers;
        const char* sText;
        int iStep;
    } keys[] = {{Qt::Key_Tab, Qt::ControlModifier, "\t", 1},
                {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "", -1},
                {Qt::Key_PageDown, Qt::ControlModifier, "", 1},
                {Qt::Key_PageUp, Qt::ControlModifier, "", -1}};
    QList<int> pages;
    // Only visible tabs count, so the hidden password page is skipped.
    for (int i = 0; i < form.pcOption->count(); ++i)
        if (form.pcOption->isTabVisible(i))
            pages << i;
    ASSERT_EQ(pages.size(), 6);
    int iControls = 0;
    for (const auto& key : keys) {
        for (qsizetype p = 0; p < pages.size(); ++p) {
            form.pcOption->setCurrentIndex(pages[p]);
            QCoreApplication::processEvents();
            for (QWidget* w : form.findChildren<QWidget*>()) {
                // Skips controls that Tab cannot reach and those that hand their focus to a proxy.
                if (!w->isVisible() || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) ||
                    w->focusProxy() != nullptr)
                    continue;
                // The previous key turned the page, so the page is set back before each control.
                form.pcOption->setCurrentIndex(pages[p]);
                w->setFocus();
                ASSERT_EQ(form.focusWidget(), w) << w->metaObject()->className();
                TestSupport::KeyPress(w, key.iKey, key.modifiers, QString::fromLatin1(key.sText));
                // Wraps around: from the first page a backward step reaches the last, (0 − 1 + 6)
                // % 6 = 5.
                const qsizetype iNext = (p + key.iStep + pages.size()) % pages.size();
                EXPECT_EQ(form.pcOption->currentIndex(), pages[iNext])
                    << "from " << w->metaObject()->className() << " " << qPrintable(w->objectName())
                    << " on page " << pages[p] << ", key " << key.iKey;
                ++iControls;
            }
        }
    }
    // The controls of every page, the tab bar and the buttons below the pages.
    EXPECT_GT(iControls, 4 * (pages.size() + 3));
}

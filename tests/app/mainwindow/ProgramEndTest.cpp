// The program's end as the desktop or a terminal asks for it, with the program's
// own loop running: a signal that comes while any window's question is open ends
// the program as its own close does, with the log-out sent and the settings
// written, and the session manager's request to save only saves.
#include "ProgramEnd.h"

#include "ChatUnit.h"
#include "EditEx.h"
#include "FileRecvUnit.h"
#include "FileSendUnit.h"
#include "FileWindowFakes.h"
#include "IniFile.h"
#include "LogFile.h"
#include "LogUnit.h"
#include "MainFormFixture.h"
#include "MessageRecvQueue.h"
#include "OptionInputForm.h"
#include "OptionUnit.h"
#include "PeerProcess.h"
#include "RealBoxes.h"
#include "RecordingWindows.h"
#include "RecvUnit.h"
#include "SendUnit.h"
#include "Settings.h"
#include "UserName.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace {

// A window brought to where it asks, and the step that asks: the step waits in
// the question's box (or dialog) until it is answered or the program ends.
struct TAskingCase {
    // Also becomes the test's name through the name generator of INSTANTIATE_TEST_SUITE_P below,
    // so each name must be unique and hold only characters a gtest name accepts.
    const char* name;
    // The start of the question's text, or of the dialog's title.
    const char* question;
    // Runs before the TProgramEnd exists and while the fixture still answers boxes by itself, so
    // any box the setup meets is answered there and the test can still stop on a failed ASSERT.
    std::function<void(TMainForm&)> setup;
    // Called from a zero-delay timer inside the application's exec, so a modal box or dialog it
    // opens runs a nested loop in which the signal timer keeps firing.
    std::function<void(TMainForm&)> ask;
    // Run as the signal goes, to undo what the setup did that the program's end must not meet.
    std::function<void()> atTheSignal = {};
};

// What each box, dialog or menu that is open now asks: a box's text, a dialog's
// title, "menu " and a menu's name.
QStringList OpenQuestions()
{
    // Questions are collected from every top-level widget at once, so a box opened over a window
    // that itself asks is still found.
    QStringList questions;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // Hidden widgets are skipped: a closed box or dialog can stay a top-level widget until it
        // is freed, and it must not count as asking.
        if (!window->isVisible())
            continue;
        // QMessageBox is itself a QDialog, so it must be tested first; in the other order a box
        // would report its title instead of its text and no case would match.
        if (auto* box = qobject_cast<QMessageBox*>(window))
            questions << box->text();
        else if (qobject_cast<QDialog*>(window) != nullptr)
            questions << window->windowTitle();
        else if (qobject_cast<QMenu*>(window) != nullptr)
            questions << QStringLiteral("menu ") + window->objectName();
    }
    return questions;
}

// The settings file, which a case makes read-only and the signal writable again.
QString IniFileName()
{
    // The name is joined without a separator, so ProgramDirectory must end with one.
    return ProgramDirectory + QStringLiteral("Parvane2.INI");
}

void IniReadOnly()
{
    // A key is written first so the file exists; setting permissions on a missing file does
    // nothing, and the program's later write would not fail.
    IniFile(IniFileName()).WriteString(QStringLiteral("Test"), QStringLiteral("Key"), QStringLiteral("1"));
    // Read bits only, so every later write of the settings fails until IniWritable gives the owner
    // write back.
    QFile::setPermissions(IniFileName(),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

void IniWritable()
{
    // Owner write must come back before the program ends, or the settings written at the end,
    // checked at the test's close, could not be saved.
    QFile::setPermissions(IniFileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

// A step that fills the input dialog the options window opens and presses its OK,
// once the dialog is there.
void InputDialogAnswers(const QString& sText)
{
    // The timer is set before the click that opens the dialog, because that click blocks in the
    // dialog's own loop; the 50 ms delay fires inside that loop.
    QTimer::singleShot(50, [sText] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<TOptionInputForm*>(window); dialog && dialog->isVisible()) {
                // Only a visible TOptionInputForm is filled, and the return stops after the first,
                // so one answer goes to one dialog.
                dialog->edInput->setText(sText);
                dialog->btOkClick();
                return;
            }
    });
}

void ChatEnter(TMainForm& form)
{
    // Entering the chat completes later, so the step waits until the PVN reports the chat and the
    // global ChatForm is set.
    form.miToolChatClick();
    ASSERT_TRUE(WaitUntil([&] { return form.PVN->Chat() && ChatForm != nullptr; }));
}

void OptionsOpen(TMainForm& form)
{
    // The ASSERT below relies on OptionFormShow setting the global OptionForm before it returns.
    form.Windows->OptionFormShow(form.OptionOwner());
    ASSERT_NE(OptionForm, nullptr);
}

// The copy on the other host of the test LAN, for the cases that need it to act.
TestSupport::PeerProcess* Peer = nullptr;
// Set to the fixture's temporary directory at the start of each parameterized test, before any
// case's setup runs.
QString Folder;

// A small file in the test's folder, as the peer or the user picks it.
QString SmallFile()
{
    // Rewritten on each call, so every case that offers or sends it gets the same ten bytes.
    const QString sPath = Folder + QStringLiteral("/offer.txt");
    QFile file(sPath);
    // A failed open is not reported; the path is returned anyway, and the case then fails at its
    // own send or receive.
    if (file.open(QIODevice::WriteOnly))
        file.write("0123456789");
    return sPath;
}

template <typename TForm> TForm* FirstOf(const TWindowRegistry& list)
{
    // Only the first entry is looked at; an empty list, or a first window of another type, gives
    // null, which the callers ASSERT against.
    return list.isEmpty() ? nullptr : qobject_cast<TForm*>(WindowMessage::WindowOf(list[0].Window));
}

// A send window to this copy itself.
void SendWindowOpen(TMainForm& form)
{
    // Addressed to this copy's own machine, so the send needs no peer.
    form.Windows->SendFormShow(QString(), false, form.PVN->MachineName(), QStringLiteral("Parvane2"));
    ASSERT_FALSE(SendWindowList.isEmpty());
}

// The send window's text, and its send button pressed.
std::function<void(TMainForm&)> SendWindowSends(const QString& sText)
{
    // The text is captured by value, so it outlives the call that built the step.
    return [sText](TMainForm&) {
        auto* send = FirstOf<TSendForm>(SendWindowList);
        ASSERT_NE(send, nullptr);
        send->mmSendMessage->setPlainText(sText);
        send->btSendClick(false);
    };
}

// An offer of the peer's small file, its receive window open.
void OfferReceived(TMainForm& form)
{
    ASSERT_NE(Peer->Call(QStringLiteral("FileSend"), {SmallFile(), QStringLiteral("どうぞ"),
                                                      form.PVN->MachineName(), QStringLiteral("Parvane2")}),
              QStringLiteral("0"));
    // The offer arrives over the test LAN, so the receive window is waited for rather than
    // expected at once.
    ASSERT_TRUE(WaitUntil([] { return FirstOf<TFileRecvForm>(FileRecvWindowList) != nullptr; }));
}

// A send-file window to the peer, with this file.
void FileSendWindowOpen(TMainForm& form, const QString& sFile)
{
    // The peer is given as handle name, machine name from the peer process, and program name, the
    // same triple the other cases use.
    form.Windows->FileSendFormShow(sFile, {QStringLiteral("Peer"), Peer->Get(QStringLiteral("MachineName")),
                                           QStringLiteral("Parvane2")});
    ASSERT_NE(FirstOf<TFileSendForm>(FileSendWindowList), nullptr);
}

// Each question is matched by prefix against what OpenQuestions reports, so a text shared by
// several boxes is told apart by the setup that leads to it.
const TAskingCase kAskingCases[] = {
    {"MainWindowCloseWithUnreadMessages", "閲覧していないメッセージがあります。",
     [](TMainForm&) {
         // An unread message in the receive queue is what the main window's close asks about.
         MessageRecvQueue.Append({"本文", "000000000001", false, "花子", "PVHOST9", "Parvane2", "t"});
     },
     [](TMainForm& form) { form.close(); }},
    {"MainWindowLogoutFromTheChat", "現在、チャットへログイン中です。オフラインにすると", ChatEnter,
     [](TMainForm& form) { form.miMessageOnlineClick(); }},
    {"ChatWindowClose", "チャットからログアウトしますか？", ChatEnter, [](TMainForm&) { ChatForm->close(); }},
    {"ChatLineTooLong", "一度に送信できるバイト数を超えています。", ChatEnter,
     [](TMainForm&) {
         // Two hundred wide characters in one line exceed the byte limit the question names.
         ChatForm->mmSendMessage->setText(QString(200, u'あ'));
         ChatForm->btSendClick();
     }},
    {"ChatLineCharactersTheCodePageLacks", "メッセージに送信できない文字が含まれています。", ChatEnter,
     [](TMainForm&) {
         // The emoji after the plain text is a character the program's code page lacks.
         ChatForm->mmSendMessage->setText(QString::fromUtf8("了解\U0001F44D"));
         ChatForm->btSendClick();
     }},
    {"LogDeleteAll", "保存されているログを全て消去します。",
     [](TMainForm& form) { form.Windows->LogFormShow(); }, [](TMainForm&) { LogForm->btAllDeleteClick(); }},
    {"OptionsAwayKindDelete", "離席中 を削除してもよろしいですか？",
     [](TMainForm& form) {
         OptionsOpen(form);
         // Index 0 is the kind the question's text names; deleting it asks first.
         OptionForm->cbAbsence->setCurrentIndex(0);
     },
     [](TMainForm&) { OptionForm->btAbsenceDeleteClick(); }},
    {"OptionsHandleNameCharactersTheCodePageLacks", "ハンドル名に送信できない文字が含まれています。",
     [](TMainForm& form) {
         OptionsOpen(form);
         OptionForm->edHandleName->setText(QString::fromUtf8("José"));
     },
     [](TMainForm&) { OptionForm->btOkClick(); }},
    {"OptionsHandleNameEmpty", "ハンドル名を入力してください。",
     [](TMainForm& form) {
         OptionsOpen(form);
         OptionForm->edHandleName->clear();
     },
     [](TMainForm&) { OptionForm->btOkClick(); }},
    {"OptionsMultiUserQuestion", "以前、マルチユーザ機能を使用したことがある場合は", OptionsOpen,
     [](TMainForm&) { OptionForm->cbCustomizeMultiUser->click(); }},
    {"OptionsMultiUserFilesThatCannotMove", "設定ファイルの移行に失敗しました。",
     [](TMainForm& form) {
         // The options window is opened before the files are changed, so it reads the settings as
         // they were.
         OptionsOpen(form);
         // The shared settings file must exist for the move to the user's own file to be tried.
         IniFile(IniFileName())
             .WriteString(QStringLiteral("Test"), QStringLiteral("Key"), QStringLiteral("1"));
         const QString sTarget = ProgramDirectory + QStringLiteral("Parvane2 -%1-.INI").arg(LoginUserName());
         QFile target(sTarget);
         ASSERT_TRUE(target.open(QIODevice::WriteOnly));
         target.close();
         // The target already exists and only the owner can read it, so writing the settings into
         // it fails at the apply.
         ASSERT_TRUE(QFile::setPermissions(sTarget, QFileDevice::ReadOwner));
         // Asked and answered yes here; the move fails at the apply.
         OptionForm->cbCustomizeMultiUser->click();
         // The question was answered yes, so the box is checked and the move is left for OK.
         ASSERT_TRUE(OptionForm->cbCustomizeMultiUser->isChecked());
     },
     [](TMainForm&) { OptionForm->btOkClick(); }},
    {"OptionsSettingsThatCannotBeSaved", "設定を保存することができませんでした。",
     [](TMainForm& form) {
         OptionsOpen(form);
         OptionForm->edHandleName->setText(QStringLiteral("新しい名前"));
         IniReadOnly();
     },
     [](TMainForm&) { OptionForm->btOkClick(); }, IniWritable},
    {"OptionsOwnSettingsThatCannotBeSaved", "設定を保存することができませんでした。",
     [](TMainForm& form) {
         // In multi-user mode the options go to the user's own file, which alone is read-only.
         WindowsUserName = LoginUserName();
         // With the user's base name set, SettingsFileName names the user's own file, and the
         // options window opens with multi-user mode checked.
         FileBaseName = ProgramDirectory + QStringLiteral("Parvane2 -%1-").arg(WindowsUserName);
         OptionsOpen(form);
         ASSERT_TRUE(OptionForm->cbCustomizeMultiUser->isChecked());
         OptionForm->edHandleName->setText(QStringLiteral("新しい名前"));
         IniFile(SettingsFileName())
             .WriteString(QStringLiteral("Test"), QStringLiteral("Key"), QStringLiteral("1"));
         // Only the user's file is made read-only; the atTheSignal step gives its owner write back
         // so the end can save the main window there.
         ASSERT_TRUE(QFile::setPermissions(SettingsFileName(), QFileDevice::ReadOwner));
     },
     [](TMainForm&) { OptionForm->btOkClick(); },
     [] { QFile::setPermissions(SettingsFileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner); }},
    {"OptionsExtraAddressAddedWhileLoggedIn", "直接メッセージを送るアドレスが変更されたため",
     [](TMainForm& form) {
         OptionsOpen(form);
         // An address added to the list while this copy is logged in is what the question on OK
         // asks about.
         OptionForm->lbNetworkList->addItem(QStringLiteral("198.18.0.250"));
         OptionForm->edHandleNameChange();
     },
     [](TMainForm&) { OptionForm->btOkClick(); }},
    {"OptionsAwayKindInUseDeleted", "現在選択中の不在の種類が変更、または削除された為",
     [](TMainForm& form) {
         // Away is set with kind 0, so the kind deleted below is the one in use.
         form.miOptionAbsenceClick(0);
         ASSERT_TRUE(form.PVN->Absence());
         OptionsOpen(form);
         OptionForm->cbAbsence->setCurrentIndex(0);
         // The delete's own question is answered here by the fixture; the question under test
         // comes on OK.
         OptionForm->btAbsenceDeleteClick();
     },
     [](TMainForm&) { OptionForm->btOkClick(); }},
    {"OptionsPortsChanged", "ポート番号の設定は、Parvane 2を再起動後に有効になります。",
     [](TMainForm& form) {
         OptionsOpen(form);
         // click toggles, so it is clicked only when off; clicking an already checked box would
         // turn the ports option off.
         if (!OptionForm->cbNetworkPort->isChecked())
             OptionForm->cbNetworkPort->click();
         OptionForm->edNetworkPortNo->setText(QStringLiteral("51500"));
         OptionForm->edNetworkFTPPortNo->setText(QStringLiteral("52500"));
     },
     [](TMainForm&) { OptionForm->btOkClick(); }},
    {"OptionsAwayKindAddDialog", "不在種類名追加 - Parvane 2", OptionsOpen,
     [](TMainForm&) { OptionForm->btAbsenceAddClick(); }},
    {"OptionsAwayKindRenameDialog", "不在種類名変更 - Parvane 2",
     [](TMainForm& form) {
         OptionsOpen(form);
         OptionForm->cbAbsence->setCurrentIndex(0);
     },
     [](TMainForm&) { OptionForm->btAbsenceRenameClick(); }},
    {"OptionsAwayKindNameCharactersTheCodePageLacks", "種類名に送信できない文字が含まれています。",
     OptionsOpen,
     [](TMainForm&) {
         // The answer is queued before the click that opens the dialog; the name carries a
         // character the code page lacks, so OK in the dialog leads to the asked box.
         InputDialogAnswers(QString::fromUtf8("休憩\U0001F375"));
         OptionForm->btAbsenceAddClick();
     }},
    {"OptionsAddressAddDialog", "アドレス追加 - Parvane 2", OptionsOpen,
     [](TMainForm&) { OptionForm->btNetworkAddClick(); }},
    {"OptionsSoundFileDialog", "Parvane 2 -サウンドファイル選択-", OptionsOpen,
     [](TMainForm&) { OptionForm->sbCustomizeSoundSearchClick(1); }},
    {"OptionsFolderDialog", "フォルダの参照", OptionsOpen,
     [](TMainForm&) { OptionForm->sbCustomizeFileSaveSetPathClick(); }},
    {"OptionsAddressDelete", "選択されているアドレスを削除します。",
     [](TMainForm& form) {
         OptionsOpen(form);
         OptionForm->lbNetworkList->addItem(QStringLiteral("198.18.0.250"));
         // The delete asks only about selected rows, so the added address is selected first.
         OptionForm->lbNetworkList->item(0)->setSelected(true);
     },
     [](TMainForm&) { OptionForm->btNetworkDeleteClick(); }},
    {"ChatLineEmpty", "メッセージを入力してください。", ChatEnter,
     [](TMainForm&) {
         ChatForm->mmSendMessage->clear();
         ChatForm->btSendClick();
     }},
    {"ChatLineRefused", "メッセージ内に「&|」を含めることはできません。", ChatEnter,
     [](TMainForm&) {
         ChatForm->mmSendMessage->setText(QStringLiteral("a&|b"));
         ChatForm->btSendClick();
     }},
    {"ReceiveWindowWrongLetterPassword", "パスワードが違います。",
     [](TMainForm& form) {
         // With the letter password set, a sealed message opens to the password view rather than
         // showing its text.
         SecurityLetter = true;
         SecurityLetterPassword = QStringLiteral("合言葉");
         MessageRecvQueue.Append({"封書", "000000000001", true, "花子", "PVHOST9", "Parvane2", "t"});
         form.miMessageRecvClick();
         ASSERT_NE(RecvForm, nullptr);
         // The wrong password is typed only once the window is in the password view.
         ASSERT_EQ(RecvForm->View(), TRecvView::SealedPassword);
     },
     [](TMainForm&) {
         RecvForm->neLetterPassword->setText(QStringLiteral("違う"));
         RecvForm->btLetterOpenClick();
     }},
    {"LogWrongPassword", "パスワードが違います。",
     [](TMainForm& form) {
         SecurityLog = true;
         SecurityLogPassword = QStringLiteral("合言葉");
         form.Windows->LogFormShow();
         ASSERT_NE(LogForm, nullptr);
     },
     [](TMainForm&) {
         LogForm->edPassword->setText(QStringLiteral("違う"));
         LogForm->btPasswordOkClick();
     }},
    {"LogWindowClosedWhosePlaceCannotBeSaved", "設定を保存することができませんでした。",
     [](TMainForm& form) {
         form.Windows->LogFormShow();
         ASSERT_NE(LogForm, nullptr);
         IniReadOnly();
     },
     [](TMainForm&) { LogForm->close(); }, IniWritable},
    {"LogHeaderToggleThatCannotBeSaved", "設定を保存することができませんでした。",
     [](TMainForm& form) {
         form.Windows->LogFormShow();
         ASSERT_NE(LogForm, nullptr);
         IniReadOnly();
     },
     [](TMainForm&) { LogForm->miHeaderClick(); }, IniWritable},
    {"SendWindowTextTooLong", "一度に送信できるバイト数を超えています。", SendWindowOpen,
     SendWindowSends(QString(1500, u'あ'))},
    {"SendWindowCharactersTheCodePageLacks", "メッセージに送信できない文字が含まれています。", SendWindowOpen,
     SendWindowSends(QString::fromUtf8("한국어"))},
    {"FileReceiveIntoANewFolder", "指定されたフォルダが存在しません。",
     [](TMainForm& form) {
         ASSERT_NE(
             Peer->Call(QStringLiteral("FileSend"), {SmallFile(), QStringLiteral("どうぞ"),
                                                     form.PVN->MachineName(), QStringLiteral("Parvane2")}),
             QStringLiteral("0"));
         ASSERT_TRUE(WaitUntil([] { return FirstOf<TFileRecvForm>(FileRecvWindowList) != nullptr; }));
     },
     [](TMainForm&) {
         TFileRecvForm* window = FirstOf<TFileRecvForm>(FileRecvWindowList);
         ASSERT_NE(window, nullptr);
         // The folder does not exist under the test's folder, so the receive asks about it.
         window->mmRecvFile->setText(Folder + QStringLiteral("/新しいフォルダ/offer.txt"));
         window->btRecvClick();
     }},
    {"FileSendToAnAwayPeer", "送信先は現在不在中です。",
     [](TMainForm& form) {
         // Away is set on the peer and then sent with InformationUpdate; the answer "?" is taken
         // as a failed call.
         ASSERT_TRUE(Peer->Set(QStringLiteral("Absence"), QStringLiteral("1")));
         ASSERT_NE(Peer->Call(QStringLiteral("InformationUpdate")), QStringLiteral("?"));
         const QString sPeer = Peer->Get(QStringLiteral("MachineName"));
         // The send asks about an away peer only once this copy's login list shows it away, so the
         // list is polled for the peer's row with Absence set.
         ASSERT_TRUE(WaitUntil([&] {
             for (int i = 0; i < form.PVN->LoginCount(); ++i)
                 if (form.PVN->GetLoginUser(i).Profile.Peer.MachineName == sPeer &&
                     form.PVN->GetLoginUser(i).Profile.Absence)
                     return true;
             return false;
         }));
         form.Windows->FileSendFormShow(SmallFile(),
                                        {QStringLiteral("Peer"), sPeer, QStringLiteral("Parvane2")});
         ASSERT_NE(FirstOf<TFileSendForm>(FileSendWindowList), nullptr);
     },
     [](TMainForm&) {
         TFileSendForm* window = FirstOf<TFileSendForm>(FileSendWindowList);
         ASSERT_NE(window, nullptr);
         window->btSendClick();
     }},
    {"FileReceiveIntoAFileThatExists", "指定されたファイルは既に存在します。",
     [](TMainForm& form) {
         OfferReceived(form);
         QFile there(Folder + QStringLiteral("/there.txt"));
         // Opening for writing creates the file; the QFile closes it when the setup ends.
         ASSERT_TRUE(there.open(QIODevice::WriteOnly));
     },
     [](TMainForm&) {
         TFileRecvForm* window = FirstOf<TFileRecvForm>(FileRecvWindowList);
         ASSERT_NE(window, nullptr);
         window->mmRecvFile->setText(Folder + QStringLiteral("/there.txt"));
         window->btRecvClick();
     }},
    {"FileReceiveIntoAPartialPath", "保存先はフルパスで指定する必要があります。", OfferReceived,
     [](TMainForm&) {
         TFileRecvForm* window = FirstOf<TFileRecvForm>(FileRecvWindowList);
         ASSERT_NE(window, nullptr);
         // A bare name with no folder is what the question asks to be given in full.
         window->mmRecvFile->setText(QStringLiteral("offer.txt"));
         window->btRecvClick();
     }},
    {"FileReceiveSaveDialog", "Parvane 2 -ファイル保存先-", OfferReceived,
     [](TMainForm&) {
         TFileRecvForm* window = FirstOf<TFileRecvForm>(FileRecvWindowList);
         ASSERT_NE(window, nullptr);
         window->sbFileSearchClick();
     }},
    {"FileReceiveWindowCloseWhileOffered", "ファイルの受信をキャンセルしますか？", OfferReceived,
     [](TMainForm&) {
         TFileRecvForm* window = FirstOf<TFileRecvForm>(FileRecvWindowList);
         ASSERT_NE(window, nullptr);
         window->close();
     }},
    {"FileSendWithoutAFile", "指定されたファイルは存在しません。",
     [](TMainForm& form) { FileSendWindowOpen(form, Folder + QStringLiteral("/none.txt")); },
     [](TMainForm&) {
         TFileSendForm* window = FirstOf<TFileSendForm>(FileSendWindowList);
         ASSERT_NE(window, nullptr);
         window->btSendClick();
     }},
    {"FileSendOpenDialog", "Parvane 2 -送信ファイル選択-",
     [](TMainForm& form) { FileSendWindowOpen(form, SmallFile()); },
     [](TMainForm&) {
         TFileSendForm* window = FirstOf<TFileSendForm>(FileSendWindowList);
         ASSERT_NE(window, nullptr);
         window->sbFileSearchClick();
     }},
    {"FileSendWindowCloseWhileOffered", "ファイルの送信をキャンセルしますか？",
     [](TMainForm& form) {
         FileSendWindowOpen(form, SmallFile());
         TFileSendForm* window = FirstOf<TFileSendForm>(FileSendWindowList);
         ASSERT_NE(window, nullptr);
         window->btSendClick();
         // A nonzero transfer means the offer is pending, so closing the window asks whether to
         // cancel it.
         ASSERT_NE(window->Transfer(), 0);
     },
     [](TMainForm&) {
         TFileSendForm* window = FirstOf<TFileSendForm>(FileSendWindowList);
         ASSERT_NE(window, nullptr);
         window->close();
     }},
    {"FileSendCommentMenu", "menu ", [](TMainForm& form) { FileSendWindowOpen(form, SmallFile()); },
     [](TMainForm&) {
         TFileSendForm* window = FirstOf<TFileSendForm>(FileSendWindowList);
         ASSERT_NE(window, nullptr);
         // The context menu is sent to the viewport, which is what handles it in a plain text
         // edit.
         QWidget* area = window->mmSendComment->viewport();
         // The Keyboard reason opens the menu at the given point, without a real mouse event.
         QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(5, 5), area->mapToGlobal(QPoint(5, 5)));
         QApplication::sendEvent(area, &menu);
     }},
    {"FileSendCommentCharactersTheCodePageLacks", "コメントに送信できない文字が含まれています。",
     [](TMainForm& form) {
         form.Windows->FileSendFormShow(
             SmallFile(),
             {QStringLiteral("Peer"), Peer->Get(QStringLiteral("MachineName")), QStringLiteral("Parvane2")});
         ASSERT_NE(FirstOf<TFileSendForm>(FileSendWindowList), nullptr);
     },
     [](TMainForm&) {
         TFileSendForm* window = FirstOf<TFileSendForm>(FileSendWindowList);
         ASSERT_NE(window, nullptr);
         // The comment holds only a character the code page lacks.
         window->mmSendComment->setPlainText(QString::fromUtf8("\U0001F4CE"));
         window->btSendClick();
     }},
};

class ProgramEndTest : public MainFormLanFixture, public testing::WithParamInterface<TAskingCase> {};

TEST_P(ProgramEndTest, ASignalWhileAQuestionIsOpenEndsTheProgramLoggedOutWithItsSettingsWritten)
{
    // Start shows nothing yet; the peer is started on the LAN's second host and logs in.
    TMainForm& form = Start();
    ASSERT_TRUE(OwnRowListed());
    TestSupport::PeerProcess peer;
    ASSERT_TRUE(peer.StartLoggedIn(*FLan, 1, QStringLiteral("Peer")));
    // Two logins are the peer and this copy itself.
    ASSERT_TRUE(WaitUntil([&] { return form.PVN->LoginCount() == 2; }));
    // The peer and folder globals are set before setup, which reads them.
    Peer = &peer;
    Folder = FDir.path();
    GetParam().setup(form);
    // An ASSERT that fails inside setup returns only from setup, so the test checks for a fatal
    // failure here.
    ASSERT_FALSE(HasFatalFailure());
    // The form's terminate hook is set to TMainForm::LoopsEnd before the end object is made.
    form.OnTerminate = TMainForm::LoopsEnd;
    // Events up to here, such as the login, are dropped, so the OnLogout waited for below is the
    // one the end sends.
    peer.ForgetEvents();

    // Made after setup, so its signal handlers are in place only for the asking and the signal; it
    // stays alive until the checks are done.
    const auto end = std::make_unique<TProgramEnd>(form);
    // Without its handler the signal would end the test program itself.
    ASSERT_TRUE(end->SignalsInstalled());
    // The fixture's answerer is removed, so the box the ask step opens waits for an answer instead
    // of being answered at once.
    MessageBox::SetAnswerer({});
    bool bAsked = false;
    bool bSignalled = false;
    QStringList slOpenAtTheSignal;
    QTimer::singleShot(0, &form, [&] {
        bAsked = true;
        GetParam().ask(form);
    });
    QTimer signal;
    signal.setInterval(20);
    const QString sQuestion = QString::fromUtf8(GetParam().question);
    // Every 20 ms the open questions are checked; the signal goes only once the case's question is
    // among them.
    QObject::connect(&signal, &QTimer::timeout, [&] {
        // The timer keeps firing until stopped after exec, so this flag sends the signal only
        // once.
        if (bSignalled)
            return;
        const QStringList slOpen = OpenQuestions();
        if (std::none_of(slOpen.begin(), slOpen.end(),
                         [&](const QString& sOpen) { return sOpen.startsWith(sQuestion); }))
            return;
        bSignalled = true;
        // What was open is kept, because by the time exec returns every question should have
        // closed.
        slOpenAtTheSignal = slOpen;
        // The case's undo runs before the signal, so the end meets writable files.
        if (GetParam().atTheSignal)
            GetParam().atTheSignal();
        ::kill(::getpid(), SIGTERM);
    });
    signal.start();
    // A program that does not end is ended here, and the test fails.
    QTimer stuck;
    // If the program does not end within 30 s, exec returns 1, and the check on its result fails.
    stuck.setSingleShot(true);
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(30000);
    const int iEnded = QApplication::exec();
    stuck.stop();
    signal.stop();
    EXPECT_TRUE(bAsked);
    // The question was open when the signal came.
    ASSERT_TRUE(bSignalled) << qPrintable(OpenQuestions().join(u'|'));
    // A signal with nothing open would mean the guard above was passed wrongly; the list and the
    // prefix are checked again after the loop.
    ASSERT_FALSE(slOpenAtTheSignal.isEmpty());
    EXPECT_TRUE(std::any_of(slOpenAtTheSignal.begin(), slOpenAtTheSignal.end(), [&](const QString& sOpen) {
        return sOpen.startsWith(sQuestion);
    })) << qPrintable(slOpenAtTheSignal.join(u'|'));
    EXPECT_EQ(iEnded, 0);
    // The end must close every box, dialog and menu the case left open.
    EXPECT_TRUE(OpenQuestions().isEmpty()) << qPrintable(OpenQuestions().join(u'|'));
    EXPECT_FALSE(form.PVN->LoginStates());
    // The peer must see this copy's machine leave, which proves the log-out was sent.
    const std::optional<QStringList> logout = peer.WaitEvent(QStringLiteral("OnLogout"));
    ASSERT_TRUE(logout.has_value());
    EXPECT_EQ(logout->value(1), form.PVN->MachineName());

    // As the program's main does once its loop has returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The main form is destroyed before the settings are read, as the program does after its loop.
    FForm.reset();
    // Log writes can still be pending and are waited for here.
    LogWriteWait();
    EXPECT_EQ(ChatForm, nullptr);
    EXPECT_EQ(OptionForm, nullptr);
    EXPECT_EQ(LogForm, nullptr);
    // The main window's own file, the user's in multi-user mode.
    EXPECT_TRUE(
        IniFile(SettingsFileName()).ValueExists(QStringLiteral("MainWindow"), QStringLiteral("Width")));
    Peer = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Questions, ProgramEndTest, testing::ValuesIn(kAskingCases),
                         [](const testing::TestParamInfo<TAskingCase>& info) {
                             // The case's name gives each instance its test name.
                             return std::string(info.param.name);
                         });

// A quit that does not come through the program's own close, as the session
// manager's at the end of the session, closes as the session's end does: no
// question whatever waits, logged out, the settings written; also while the
// window is hidden in the tray.
class ProgramQuitTest : public MainFormLanFixture, public testing::WithParamInterface<bool> {};

TEST_P(ProgramQuitTest, AQuitOfTheApplicationLogsOutWithoutQuestionsAndTheSettingsAreWritten)
{
    // When false, the form is never shown, as when it sits in the tray.
    const bool bShown = GetParam();
    TMainForm& form = Start();
    ASSERT_TRUE(OwnRowListed());
    if (bShown)
        form.show();
    // An unread message would make the program's own close ask; a quit must not.
    MessageRecvQueue.Append({"本文", "000000000001", false, "花子", "PVHOST9", "Parvane2", "t"});
    TestSupport::PeerProcess peer;
    ASSERT_TRUE(peer.StartLoggedIn(*FLan, 1, QStringLiteral("Peer")));
    ASSERT_TRUE(WaitUntil([&] { return form.PVN->LoginCount() == 2; }));
    peer.ForgetEvents();
    // The form's terminate hook is set to TMainForm::LoopsEnd, as in the signal test.
    form.OnTerminate = TMainForm::LoopsEnd;
    const auto end = std::make_unique<TProgramEnd>(form);
    // quit is queued to run once exec is running; quitting before the loop starts would have
    // nothing to end.
    QTimer::singleShot(0, end.get(), [] { QCoreApplication::quit(); });
    QTimer stuck;
    stuck.setSingleShot(true);
    // A program stuck in a question makes exec return 1 after 30 s.
    QObject::connect(&stuck, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    stuck.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    stuck.stop();
    EXPECT_FALSE(form.PVN->LoginStates());
    // The quit went through the form's close, so the form reports that it is closing.
    EXPECT_TRUE(form.Closing());
    // The main window's close questions all end so.
    for (const QString& sAsked : BoxTexts())
        EXPECT_FALSE(sAsked.contains(QStringLiteral("終了してもよろしいですか？"))) << qPrintable(sAsked);
    const std::optional<QStringList> logout = peer.WaitEvent(QStringLiteral("OnLogout"));
    ASSERT_TRUE(logout.has_value());
    EXPECT_EQ(logout->value(1), form.PVN->MachineName());
    // The form is destroyed before the settings file is read, so its final write is in the file.
    FForm.reset();
    EXPECT_TRUE(IniFile(FDir.filePath(QStringLiteral("Parvane2.INI")))
                    .ValueExists(QStringLiteral("MainWindow"), QStringLiteral("Width")));
}

INSTANTIATE_TEST_SUITE_P(Window, ProgramQuitTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Shown" : "HiddenInTheTray");
                         });

// The session manager's request to save keeps the settings and the log and ends
// nothing: the log-out may still be cancelled.
TEST_F(MainFormLanFixture, TheRequestToSaveSavesAndTheProgramGoesOn)
{
    TMainForm& form = Start();
    ASSERT_TRUE(OwnRowListed());
    int iTerminated = 0;
    // Here the terminate hook only counts, so a call would show up without ending the test's loop.
    form.OnTerminate = [&iTerminated] { ++iTerminated; };
    // A size is set so the saved width below has a known source.
    form.resize(432, 210);
    // Logging is on so the record below is written to the log file.
    CustomizeLog = true;
    LogWrite(LogKindMessageRecv, QStringLiteral("花子"), QStringLiteral("太郎"), QStringLiteral("保存前"));
    const QString sIni = FDir.filePath(QStringLiteral("Parvane2.INI"));
    // The Width key is absent before the save, so finding it afterwards shows CommitData wrote it.
    ASSERT_FALSE(IniFile(sIni).ValueExists(QStringLiteral("MainWindow"), QStringLiteral("Width")));
    TProgramEnd end(form);
    // CommitData must save without ending: terminate is not called, the login stays and the form
    // is not closing.
    end.CommitData();
    EXPECT_EQ(iTerminated, 0);
    EXPECT_TRUE(form.PVN->LoginStates());
    EXPECT_FALSE(form.Closing());
    // The saved width is the frame's width, so it is compared with frameGeometry and not with the
    // 432 passed to resize.
    EXPECT_EQ(IniFile(sIni).ReadInteger(QStringLiteral("MainWindow"), QStringLiteral("Width"), -1),
              form.frameGeometry().width());
    QFile log(FDir.filePath(QStringLiteral("Parvane2.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<TLogRecord> records = LogRecordsRead(log.readAll());
    // Exactly one record: the one written before the save, once.
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].sText, QStringLiteral("保存前"));
}

// Another copy of the program is rewriting the log when the desktop asks to save:
// the record written just before the request is in the file when the save returns,
// however long the other copy holds the log.
TEST_F(MainFormLanFixture, TheRequestToSaveReturnsWithTheLastRecordInTheLog)
{
    // The recording windows report each routine called on them, which lets BeforeCall act just
    // before LogWriteWait runs.
    auto [windows, calls] = TestSupport::RecordingWindowsMade();
    TMainForm& form = Start(std::move(windows));
    ASSERT_TRUE(OwnRowListed());
    CustomizeLog = true;
    // The other copy's hold on the log's folder, let go only once the save waits for the log.
    int iOtherCopy = ::open(QFile::encodeName(FDir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(iOtherCopy, 0);
    // LOCK_NB makes the lock fail at once if it is already held, instead of blocking the test.
    ASSERT_EQ(::flock(iOtherCopy, LOCK_EX | LOCK_NB), 0);
    // Closing the descriptor drops the lock; setting it to -1 makes a second call do nothing.
    const auto letGo = [&iOtherCopy] {
        if (iOtherCopy >= 0)
            ::close(iOtherCopy);
        iOtherCopy = -1;
    };
    // The lock is let go only when the save starts waiting for the log, so a save that returned
    // without waiting would find the record not yet written.
    calls->BeforeCall = [&](const TestSupport::WindowCall& call) {
        if (call.sRoutine == QStringLiteral("LogWriteWait"))
            letGo();
    };
    LogWrite(LogKindMessageRecv, QStringLiteral("花子"), QStringLiteral("太郎"), QStringLiteral("保存直前"));
    TProgramEnd end(form);
    end.CommitData();
    QFile log(FDir.filePath(QStringLiteral("Parvane2.LOG")));
    const QList<TLogRecord> atReturn =
        log.open(QIODevice::ReadOnly) ? LogRecordsRead(log.readAll()) : QList<TLogRecord>();
    // letGo runs again here in case the save never reached LogWriteWait, so the lock cannot
    // outlive the test.
    letGo();
    calls->BeforeCall = nullptr;
    // With the hook removed and the lock gone, pending log writes are drained before the fixture
    // cleans up.
    LogWriteWait();
    ASSERT_EQ(atReturn.size(), 1);
    EXPECT_EQ(atReturn[0].sText, QStringLiteral("保存直前"));
    // The save must wait silently, asking nothing.
    EXPECT_TRUE(BoxTexts().isEmpty());
}

// At the program's end every file window is told that its transfer is cancelled
// and closes silently, however the windows' closes change their list meanwhile.
class ProgramEndFileWindowsTest : public MainFormFixture {
protected:
    void TearDown() override
    {
        // Windows closed at the end are freed before the engine is removed, so none outlives the
        // engine it used.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // FEngine is a member destroyed with the fixture, so the file windows are detached from it
        // before the base TearDown.
        SetFileTransferEngine(nullptr);
        MainFormFixture::TearDown();
    }

    // Offers that wait for the user's answer, each a transfer the file windows' engine holds.
    TFakeFileEngine FEngine;
};

// Stands for a window that takes itself out of its list the moment it closes,
// rather than once it is freed.
class LeavesItsListAsItCloses : public QObject {
protected:
    // On Hide the watched window takes itself out of the receive list at once, while the program's
    // end may still be walking that list.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            FileRecvWindowList.Remove(WindowMessage::HandleOf(watched));
        // Returning false lets the Hide reach the window as usual.
        return false;
    }
};

TEST_F(ProgramEndFileWindowsTest, WindowsThatLeaveTheirListAsTheyCloseAllCloseAtTheEnd)
{
    TMainForm& form = Start();
    ASSERT_TRUE(OwnRowListed());
    SetFileTransferEngine(&FEngine);
    const TPeer peer{QStringLiteral("花子"), QStringLiteral("PVHOST2"), QStringLiteral("Parvane2")};
    std::vector<QPointer<QWidget>> windows;
    // Transfers 41 to 44 open four receive windows, each appended to the list, which is checked to
    // grow by one each time.
    for (int iTransfer = 41; iTransfer <= 44; ++iTransfer) {
        form.Windows->FileRecvFormShow(QStringLiteral("file%1.txt").arg(iTransfer), 10, QString(), iTransfer,
                                       peer);
        ASSERT_EQ(FileRecvWindowList.size(), qsizetype(windows.size() + 1));
        auto* window = qobject_cast<QWidget*>(WindowMessage::WindowOf(FileRecvWindowList.last().Window));
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(window->isVisible());
        windows.emplace_back(window);
    }
    // The first stays listed until it is freed; the three after it close synchronously.
    LeavesItsListAsItCloses leaves;
    // From index 1 on, so windows 1 to 3 leave the list as they close and window 0 stays until it
    // is freed.
    for (std::size_t i = 1; i < windows.size(); ++i)
        windows[i]->installEventFilter(&leaves);

    // FormClose returns true, the close going ahead with every window hidden.
    EXPECT_TRUE(form.FormClose());
    for (std::size_t i = 0; i < windows.size(); ++i) {
        // Closed windows are hidden but not yet freed, so every pointer is still set here.
        ASSERT_FALSE(windows[i].isNull()) << "window " << i;
        EXPECT_FALSE(windows[i]->isVisible()) << "window " << i;
    }
    // Silently: only the exit question was asked, no window told of a failure.
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("終了してもよろしいですか？")});
    // The end must not accept any offer it cancels.
    EXPECT_TRUE(FEngine.recvAccepts.empty());
    // Once the deferred deletes run, each window is freed and the list is empty.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (std::size_t i = 0; i < windows.size(); ++i)
        EXPECT_TRUE(windows[i].isNull()) << "window " << i;
    EXPECT_TRUE(FileRecvWindowList.isEmpty());
}

} // namespace

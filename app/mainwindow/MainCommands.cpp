// The main window's commands: what each does, what the selection allows, and
// what the other windows tell it happened. Its menus are made in MainMenus.cpp.

#include "AppTexts.h"
#include "CurrentAbsence.h"
#include "DropArrowButton.h"
#include "IniFile.h"
#include "MainMenus.h"
#include "MainUnit.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "TaskIcon.h"

#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Asked before going offline while a file transfer runs; \r breaks the line in the box.
const QString kLogoutFileSend =
    QStringLiteral("現在、ファイル転送中です。オフラインにすると自動的にファイル転送がキャンセルされます。\r"
                   "オフラインへ切り替えてもよろしいですか？");
const QString kLogoutChat =
    QStringLiteral("現在、チャットへログイン中です。オフラインにすると自動的にチャットからログアウトされます"
                   "。\rオフラインへ切り替えてもよろしいですか？");
// Warned before the send window opens when SendTargets left some selected users out.
const QString kSendSkipped = QStringLiteral("メッセージ受信に対応していないユーザが選択されています。\r"
                                            "該当ユーザは自動的にメッセージ送信対象から除かれます。");

} // namespace

// Collects the report of each selected row that the user table knows, in list order. Rows without
// a table entry are left out, so the result can be shorter than the selection.
std::vector<const TLoginUserReport*> TMainForm::SelectedUsers() const
{
    std::vector<const TLoginUserReport*> users;
    for (int i = 0; i < lvLoginUser->ItemCount(); ++i) {
        const TListItem* row = lvLoginUser->Item(i);
        if (!row->isSelected())
            continue;
        if (const TLoginUserTable::TEntry* entry = PrUsers.FindRow(row))
            users.push_back(&entry->Report);
    }
    return users;
}

// Switches the commands that need the user's own presence. Disabling also unpresses the status
// bar's away toggle, so it cannot stay pressed while disabled.
void TMainForm::OwnCommandsEnable(bool bEnabled)
{
    miToolChat->setEnabled(bEnabled);
    miTaskChat->setEnabled(bEnabled);
    miOptionAbsenceAction->setEnabled(bEnabled);
    miTaskAbsenceAction->setEnabled(bEnabled);
    sbAbsence->setEnabled(bEnabled);
    if (!bEnabled)
        sbAbsence->setChecked(false);
}

void TMainForm::SelectionCommandsUpdate()
{
    // What the peer reported, not the texts shown: an away title may read "オンライン".
    std::vector<TSelectedRowState> selected;
    // Each row becomes (not a menu peer, away, has a file port). SelectionCommands weighs these
    // with the login state to allow or forbid send, file send and away request.
    for (const TLoginUserReport* user : SelectedUsers())
        selected.push_back({!user->Profile.Menu, user->Profile.Absence, user->Profile.FTPPort != 0});
    const TSelectionCommands commands = SelectionCommands(PVN->LoginStates(), selected);
    miMessageSend->setEnabled(commands.bSend);
    miToolFileSend->setEnabled(commands.bFileSend);
    miToolAbsence->setEnabled(commands.bAbsenceRequest);
}

void TMainForm::lvLoginUserDblClick()
{
    // Runs the pending table work first, so the commands act on the table as it is now. An enabled
    // away request is preferred over sending, and nothing happens when neither is enabled.
    TableChangeFlush();
    if (lvLoginUser->SelCount() == 0)
        return;
    if (miToolAbsence->isEnabled())
        miToolAbsenceClick();
    else if (miMessageSend->isEnabled())
        miMessageSendClick();
}

void TMainForm::miMessageSendClick()
{
    TableChangeFlush();
    std::vector<TSendTargetRow> selected;
    for (const TLoginUserReport* user : SelectedUsers())
        selected.push_back(
            {LoginUserKindText(*user), user->Profile.Peer.MachineName, user->Profile.Peer.Discrimination});
    // SendTargets keeps the machines and identifiers that can be sent to and sets bSkipped when it
    // left any out; the send window then opens with the rest.
    const TSendTargets targets = SendTargets(selected);
    if (targets.bSkipped)
        MessageBoxShow(kSendSkipped, ApplicationTitle, MessageBox::MB_ICONWARNING);
    Windows->SendFormShow(QString(), true, targets.sMachines, targets.sDiscriminations);
}

void TMainForm::miToolFileSendClick()
{
    TableChangeFlush();
    // Only the one row Selected() gives is used, so a file goes to a single peer even when several
    // are selected.
    if (const TLoginUserTable::TEntry* user = PrUsers.FindRow(lvLoginUser->Selected()))
        Windows->FileSendFormShow(QString(), user->Report.Profile.Peer);
}

void TMainForm::miToolGlobalChatClick()
{
    // The window sets the mark as it opens and closes.
    miToolGlobalChat->setChecked(Windows->GlobalChatFormExists());
    if (Windows->GlobalChatFormExists())
        Windows->GlobalChatFormClose();
    else
        Windows->GlobalChatFormShow();
}

void TMainForm::miToolAbsenceClick()
{
    TableChangeFlush();
    if (const TLoginUserTable::TEntry* user = PrUsers.FindRow(lvLoginUser->Selected()))
        AbsenceRequest(user->Report.Profile.Peer.MachineName, user->Report.Profile.Peer.Discrimination);
}

void TMainForm::AbsenceRequest(const QString& sMachine, const QString& sDiscrimination)
{
    // Counted first, because PVNAbsenceMessage shows an answer only when Answered finds a request
    // for that peer.
    PrAbsenceRequests.Asked(sMachine, sDiscrimination);
    PVN->AbsenceRequest(sMachine, sDiscrimination);
}

void TMainForm::miToolChatClick()
{
    // Works as a toggle: the chat window is shown either way, then closed if the engine is already
    // in chat, or else the engine logs in to chat.
    Windows->ChatFormShow();
    if (PVN->Chat())
        Windows->ChatFormClose();
    else
        PVN->ChatLogin();
}

void TMainForm::MessageRead(const TMessageRecvSub& message)
{
    // Sends the read notice, removes the message from the waiting queue by its ID and sender, and
    // refreshes the unread state. That refresh stops the tray animation once the queue is empty.
    PVN->MessageOpen(message.sMessageID, message.Sender.MachineName, message.Sender.Discrimination);
    MessageRecvQueue.Remove(message.sMessageID, message.Sender.MachineName, message.Sender.Discrimination);
    UnreadStateShow();
}

void TMainForm::UnreadStateShow()
{
    const bool bWaiting = !MessageRecvQueue.Empty();
    miMessageRecv->setEnabled(bWaiting);
    if (bWaiting) {
        // A running animation runs on: a restart with each arrival would hold it at its first frame.
        if (!tmTaskAnimation.isActive())
            tmTaskAnimation.start();
        return;
    }
    // The tag goes back to 0 so the next animation starts from its first frame; the tray then
    // shows the state image again.
    tmTaskAnimation.stop();
    tmTaskAnimationTag = 0;
    TaskIconStateShow();
}

void TMainForm::ChatShown(bool bShown)
{
    miToolChat->setChecked(bShown);
    miTaskChat->setChecked(bShown);
}

void TMainForm::GlobalChatShown(bool bShown)
{
    // Guarded because the action pointer can be null here.
    if (miToolGlobalChat != nullptr)
        miToolGlobalChat->setChecked(bShown);
}

void TMainForm::HideAfterSend()
{
    // Hides fully only when both the tray and the task-bar options are set; otherwise the window
    // is minimized.
    if (CustomizeTaskTray && CustomizeTaskBar)
        hide();
    else
        showMinimized();
}

void TMainForm::miHelpTopicClick()
{
    Windows->HelpShow();
}

void TMainForm::miOptionSelectAllClick()
{
    for (int i = 0; i < lvLoginUser->ItemCount(); ++i)
        lvLoginUser->Item(i)->setSelected(true);
}

void TMainForm::miOptionSelectChangeClick()
{
    // Inverts the selection of every row.
    for (int i = 0; i < lvLoginUser->ItemCount(); ++i)
        lvLoginUser->Item(i)->setSelected(!lvLoginUser->Item(i)->isSelected());
}

// Flips the bar, keeps the in-memory setting and writes it under SectionOption. A failed write is
// reported, but the bar stays toggled.
void TMainForm::BarToggle(QWidget* bar, const QString& sKey, bool& bHideSetting)
{
    // The bar as it is shown decides, so that a file changed meanwhile cannot make the toggle do nothing.
    const bool bHide = !bar->isHidden();
    bar->setVisible(!bHide);
    bHideSetting = bHide;
    IniFile ini(SettingsFileName());
    if (!ini.WriteBool(SectionOption, sKey, bHide))
        SettingsSaveErrorShow();
}

void TMainForm::miRightMenubarClick()
{
    BarToggle(menuBar(), KeyMenuBarHide, CustomizeMenuBarHide);
}

void TMainForm::miRightToolbarClick()
{
    BarToggle(tbMenu, KeyToolBarHide, CustomizeToolBarHide);
}

void TMainForm::miRightStatusbarClick()
{
    BarToggle(statusBar(), KeyStatusBarHide, CustomizeStatusBarHide);
}

void TMainForm::miShowClick()
{
    // Sets the check marks of each bar's three menu entries from whether the bar is shown now.
    const bool bMenubar = !menuBar()->isHidden();
    const bool bToolbar = !tbMenu->isHidden();
    const bool bStatusbar = !statusBar()->isHidden();
    for (QAction* a : {miShowMenubar, miRightMenubar, miMenubar})
        a->setChecked(bMenubar);
    for (QAction* a : {miShowToolbar, miRightToolbar, miToolbar})
        a->setChecked(bToolbar);
    for (QAction* a : {miShowStatusbar, miRightStatusbar, miStatusbar})
        a->setChecked(bStatusbar);
}

void TMainForm::PopupRight(QWidget* source, const QPoint& local)
{
    pmRight->popup(source->mapToGlobal(local));
}

QMenu* TMainForm::createPopupMenu()
{
    // The tool bar has its own menu; the window offers no other.
    return nullptr;
}

void TMainForm::sbAbsenceClick()
{
    // exec waits until the menu closes. The toggle is then set from the engine's away state, so a
    // menu closed without a choice leaves it matching.
    pmAbsence->exec(sbAbsenceButton->mapToGlobal(QPoint(0, sbAbsenceButton->height())));
    sbAbsence->setChecked(PVN->Absence());
}

void TMainForm::sbInformationMouseUp()
{
    // Opens only while logged in, below the status bar's left edge; popup does not wait.
    if (PVN->LoginStates())
        pmAbsence->popup(statusBar()->mapToGlobal(QPoint(0, statusBar()->height())));
}

bool TMainForm::LoginOrUndo()
{
    // True only on a successful login. On failure the engine is logged out if it counts itself
    // logged in, so the caller always finds it logged out.
    if (PVN->Login())
        return true;
    // The engine counts itself logged in even when its announcement could not be sent.
    if (PVN->LoginStates())
        PVN->Logout();
    return false;
}

void TMainForm::LoggedOutState()
{
    // Brings the window to the logged-out look: own commands off, the online mark cleared, the
    // list and table emptied, then the list, tray and status bar refreshed. The log-out command
    // and a failed re-login both end here.
    OwnCommandsEnable(false);
    miMessageOnline->setChecked(false);
    LoginUserClear();
    TaskMessageListUpdate();
    lvLoginUserChange();
    TaskIconStateShow();
    sbInformationUpdate();
}

void TMainForm::miMessageOnlineClick()
{
    // The branch follows the check mark as read here: unchecked logs in, checked logs out.
    if (!miMessageOnline->isChecked()) {
        if (!LoginOrUndo()) {
            MessageBoxShow(MainLoginErrorText, ApplicationTitle, MessageBox::MB_ICONWARNING);
            return;
        }
        // After a login the away menus are rebuilt and the tray and status bar show the new state.
        miMessageOnline->setChecked(true);
        AbsenceSelectMenuUpdate();
        TaskIconStateShow();
        sbInformationUpdate();
        return;
    }
    // Each running activity asks first, and a No leaves everything as it was; chat is released
    // before the logout.
    if (FileSending() && !AskYes(kLogoutFileSend, YesNoQuestion))
        return;
    if (PVN->Chat()) {
        if (!AskYes(kLogoutChat, YesNoQuestion))
            return;
        Windows->ChatFormRelease();
    }
    PVN->Logout();
    // The away state is cleared along with the login.
    PVN->SetAbsence(false);
    LoggedOutState();
}

void TMainForm::miMessageEndClick()
{
    close();
}

void TMainForm::miMessageRecvClick()
{
    Windows->RecvFormShow();
}

void TMainForm::miToolLogClick()
{
    Windows->LogFormShow();
}

void TMainForm::miOptionRefreshClick()
{
    // Empties the list and the table and asks the engine for everyone's information again. The
    // rows come back through the engine's login and change events.
    LoginUserClear();
    PVN->InformationReflesh();
    lvLoginUserChange();
}

void TMainForm::AbsenceSelectMenuUpdate()
{
    const QStringList slTitles = AbsenceKindTitles();
    // The same away choices go into the option menu, the status bar's menu and the tray menu, each
    // calling miOptionAbsenceClick with the chosen tag. The status toggle is pressed only when
    // there are away kinds and the engine is away.
    for (QMenu* menu : {miOptionAbsence, pmAbsence, miTaskAbsence})
        AbsenceMenuFill(menu, slTitles, PVN->Absence(), CurrentAbsenceTitle,
                        [this](int iTag) { miOptionAbsenceClick(iTag); });
    sbAbsence->setChecked(!slTitles.isEmpty() && PVN->Absence());
    sbInformationUpdate();
}

void TMainForm::miOptionAbsenceClick(int iTag)
{
    // A negative tag returns to present, and a tag at or past AbsenceMessageCount changes nothing
    // but still rebuilds the menus. E.g. tag 2 sets the third away message and its title.
    if (iTag < 0) {
        PVN->SetAbsence(false);
        PVN->SetAbsenceTitle(QString());
        PVN->InformationUpdate();
        TaskIconStateShow();
    } else if (iTag < AbsenceMessageCount) {
        // InformationUpdate runs last, after the message, the flag and the title are all set.
        PVN->SetAbsenceMessage(AbsenceMessage[iTag].sMessage);
        CurrentAbsenceTitle = AbsenceMessage[iTag].sTitle;
        PVN->SetAbsence(true);
        PVN->SetAbsenceTitle(CurrentAbsenceTitle);
        PVN->InformationUpdate();
        TaskIconStateShow();
    }
    AbsenceSelectMenuUpdate();
}

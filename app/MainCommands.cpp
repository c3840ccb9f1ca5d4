// The main window's menus and commands: what each does, what the selection
// allows, and what the other windows tell it happened.

#include "AppTexts.h"
#include "CurrentAbsence.h"
#include "DropArrowButton.h"
#include "IniFile.h"
#include "MainMenus.h"
#include "MainUnit.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "ProjectImages.h"
#include "Settings.h"
#include "TaskIcon.h"

#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Asked before going offline while FileSending() holds; a No leaves the user logged in and changes
// nothing.
const QString kLogoutFileSend =
    QStringLiteral("現在、ファイル転送中です。オフラインにすると自動的にファイル転送がキャンセルされます。\r"
                   "オフラインへ切り替えてもよろしいですか？");
// Asked when the engine reports a chat log-in; a Yes releases the chat window before the log-out.
const QString kLogoutChat =
    QStringLiteral("現在、チャットへログイン中です。オフラインにすると自動的にチャットからログアウトされます"
                   "。\rオフラインへ切り替えてもよろしいですか？");
// Shown when SendTargets sets bSkipped; the send window still opens with the targets that remain.
const QString kSendSkipped = QStringLiteral("メッセージ受信に対応していないユーザが選択されています。\r"
                                            "該当ユーザは自動的にメッセージ送信対象から除かれます。");
// The tool bar's buttons are at least this large, so the away button's arrow has room.
const QSize kToolButtonSize(36, 27);

} // namespace

// Each command is one QAction shared by the menu bar, the tool bar and the pop-up menus, so
// enabling or checking it once shows in every place it is added. tbMenu, lvLoginUser, the status
// panels and tbAlphaBlend must already exist. The build ends in the logged-out state:
// OwnCommandsEnable(false) greys the commands that need the own log-in.
void TMainForm::CreateMenus()
{
    const QList<QIcon> images = ProjectImages::ToolbarImages();
    // A negative image number gives the action no icon; the lambda holds a reference to images, so
    // it is used only inside this function, as are toggle and command, which hold a reference to
    // it.
    auto action = [this, &images](const QString& sCaption, int iImage) {
        auto* a = new QAction(sCaption, this);
        if (iImage >= 0)
            a->setIcon(images[iImage]);
        a->setIconVisibleInMenu(true);
        return a;
    };
    using namespace ProjectImages;

    miMessageSend = action(QStringLiteral("メッセージ送信(&S)"), ToolbarSend);
    // Send, file send, absence request and the received-message viewer start greyed;
    // SelectionCommandsUpdate and UnreadStateShow turn them on.
    miMessageSend->setEnabled(false);
    connect(miMessageSend, &QAction::triggered, this, &TMainForm::miMessageSendClick);
    miToolFileSend = action(QStringLiteral("ファイル送信(&F)"), ToolbarFileSend);
    miToolFileSend->setEnabled(false);
    connect(miToolFileSend, &QAction::triggered, this, &TMainForm::miToolFileSendClick);
    miMessageRecv = action(QStringLiteral("受信メッセージ閲覧(&R)"), ToolbarRecv);
    miMessageRecv->setEnabled(false);
    connect(miMessageRecv, &QAction::triggered, this, &TMainForm::miMessageRecvClick);
    miToolAbsence = action(QStringLiteral("不在メッセージ取得(&A)"), ToolbarAbsenceRequest);
    miToolAbsence->setEnabled(false);
    connect(miToolAbsence, &QAction::triggered, this, &TMainForm::miToolAbsenceClick);
    miToolChat = action(QStringLiteral("チャット(&C)"), ToolbarChat);
    miToolChat->setCheckable(true);
    miToolChat->setEnabled(false);
    // The check mark follows the chat window, not the click.
    connect(miToolChat, &QAction::triggered, this, [this] {
        // QAction has already flipped the mark by the time triggered arrives; flipping it back
        // keeps the old state until ChatShown reports the window.
        miToolChat->setChecked(!miToolChat->isChecked());
        miToolChatClick();
    });
    miToolGlobalChat = action(QStringLiteral("グローバル チャット(&G)"), ToolbarGlobalChat);
    miToolGlobalChat->setCheckable(true);
    // The global chat handler sets the mark from GlobalChatFormExists rather than from the click.
    connect(miToolGlobalChat, &QAction::triggered, this, &TMainForm::miToolGlobalChatClick);
    miMessageOnline = action(QStringLiteral("オンライン(&O)"), -1);
    miMessageOnline->setCheckable(true);
    connect(miMessageOnline, &QAction::triggered, this, [this] {
        // The command decides the check mark from the outcome, not the click.
        miMessageOnline->setChecked(!miMessageOnline->isChecked());
        // The handler reads the restored mark as the state before the click: unchecked means log
        // in, checked means log out.
        miMessageOnlineClick();
    });
    miMessageEnd = action(QStringLiteral("終了(&X)"), -1);
    connect(miMessageEnd, &QAction::triggered, this, &TMainForm::miMessageEndClick);
    miToolLog = action(QStringLiteral("ログビューア(&L)"), ToolbarLog);
    connect(miToolLog, &QAction::triggered, this, &TMainForm::miToolLogClick);
    // Refresh and the two selection commands are locals because nothing else changes them once
    // they are connected.
    QAction* miOptionRefresh = action(QStringLiteral("最新の情報に更新(&R)"), -1);
    connect(miOptionRefresh, &QAction::triggered, this, &TMainForm::miOptionRefreshClick);
    QAction* miOptionSelectAll = action(QStringLiteral("すべて選択(&U)"), -1);
    connect(miOptionSelectAll, &QAction::triggered, this, &TMainForm::miOptionSelectAllClick);
    QAction* miOptionSelectChange = action(QStringLiteral("選択の切り替え(&I)"), -1);
    connect(miOptionSelectChange, &QAction::triggered, this, &TMainForm::miOptionSelectChangeClick);

    // Three toggles of each bar, one per menu that offers them; all share a handler.
    auto toggle = [&action, this](const QString& sCaption, void (TMainForm::*handler)()) {
        QAction* a = action(sCaption, -1);
        a->setCheckable(true);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    const QString sMenubar = QStringLiteral("メニューバー(&E)");
    const QString sToolbar = QStringLiteral("ツールバー(&T)");
    const QString sStatusbar = QStringLiteral("ステータスバー(&B)");
    // The three triples serve the View menu, the user list's pop-up menu and the tool bar's own
    // menu; miShowClick sets all nine marks from the bars before any of those menus opens.
    miShowMenubar = toggle(sMenubar, &TMainForm::miRightMenubarClick);
    miShowToolbar = toggle(sToolbar, &TMainForm::miRightToolbarClick);
    miShowStatusbar = toggle(sStatusbar, &TMainForm::miRightStatusbarClick);
    miRightMenubar = toggle(sMenubar, &TMainForm::miRightMenubarClick);
    miRightToolbar = toggle(sToolbar, &TMainForm::miRightToolbarClick);
    miRightStatusbar = toggle(sStatusbar, &TMainForm::miRightStatusbarClick);
    miMenubar = toggle(sMenubar, &TMainForm::miRightMenubarClick);
    miToolbar = toggle(sToolbar, &TMainForm::miRightToolbarClick);
    miStatusbar = toggle(sStatusbar, &TMainForm::miRightStatusbarClick);

    QMenu* miMessage = menuBar()->addMenu(QStringLiteral("メッセージ(&M)"));
    miMessage->addActions({miMessageSend, miToolFileSend});
    miMessage->addSeparator();
    miMessage->addActions({miMessageRecv, miToolAbsence});
    miMessage->addSeparator();
    miMessage->addActions({miToolChat, miToolGlobalChat});
    miMessage->addSeparator();
    miMessage->addActions({miMessageOnline, miMessageEnd});
    miOptionAbsence = menuBar()->addMenu(QStringLiteral("不在設定(&A)"));
    // The menu's own action is kept so that OwnCommandsEnable can grey the whole away menu at
    // once.
    miOptionAbsenceAction = miOptionAbsence->menuAction();
    miShow = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    // The marks of the bar toggles are read from the bars each time the menu opens, not stored.
    connect(miShow, &QMenu::aboutToShow, this, &TMainForm::miShowClick);
    miShow->addAction(miToolLog);
    miShow->addSeparator();
    miShow->addActions({miShowMenubar, miShowToolbar, miShowStatusbar});
    miShow->addSeparator();
    miShow->addActions({miOptionSelectAll, miOptionSelectChange});
    miShow->addSeparator();
    miShow->addAction(miOptionRefresh);
    miShow->addSeparator();
    miOptionOption = action(QStringLiteral("オプション(&O)"), -1);
    // The owner passed to the options window is built at each click, when the command runs.
    connect(miOptionOption, &QAction::triggered, this, [this] { Windows->OptionFormShow(OptionOwner()); });
    miShow->addAction(miOptionOption);
    QMenu* miHelp = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    // Binds a TProgramWindows member to an action; the call goes through Windows at the time of
    // the click, so it reaches whatever Windows holds then.
    auto command = [&action, this](const QString& sCaption, void (TProgramWindows::*routine)()) {
        QAction* a = action(sCaption, -1);
        connect(a, &QAction::triggered, this, [this, routine] { (Windows.get()->*routine)(); });
        return a;
    };
    miHelpTopic = action(QStringLiteral("ヘルプ(&C)"), -1);
    connect(miHelpTopic, &QAction::triggered, this, &TMainForm::miHelpTopicClick);
    miHelpUpdate = command(QStringLiteral("アップデートの確認(&U)"), &TProgramWindows::UpdateFormShow);
    miHelpDonation = command(QStringLiteral("寄付について"), &TProgramWindows::DonationFormShow);
    miHelpRequest = command(QStringLiteral("要望を送信する"), &TProgramWindows::RequestFormShow);
    miHelpVersion = command(QStringLiteral("バージョン情報(&A)"), &TProgramWindows::VersionFormShow);
    miHelp->addActions({miHelpTopic, miHelpUpdate});
    miHelp->addSeparator();
    miHelp->addActions({miHelpDonation, miHelpRequest});
    miHelp->addSeparator();
    miHelp->addAction(miHelpVersion);

    // Filled with the away kinds by AbsenceSelectMenuUpdate; opened under the away button and
    // under the status bar.
    pmAbsence = new QMenu(this);
    // Its check mark tells whether the user is away; it stays greyed until the own log-in.
    sbAbsence = action(QStringLiteral("不在設定"), ToolbarAbsence);
    sbAbsence->setCheckable(true);
    sbAbsence->setEnabled(false);
    connect(sbAbsence, &QAction::triggered, this, &TMainForm::sbAbsenceClick);

    tbMenu->addActions({miMessageSend, miMessageRecv, miToolAbsence});
    tbMenu->addSeparator();
    tbMenu->addAction(miToolFileSend);
    tbMenu->addSeparator();
    tbMenu->addActions({miToolChat, miToolGlobalChat});
    tbMenu->addSeparator();
    // The away button draws the arrow that says it opens a menu.
    sbAbsenceButton = new TDropArrowButton(TDropArrowButton::TPlacement::Fixed, tbMenu);
    sbAbsenceButton->setObjectName(QStringLiteral("sbAbsence"));
    sbAbsenceButton->setDefaultAction(sbAbsence);
    sbAbsenceButton->setAutoRaise(true);
    sbAbsenceButton->setFocusPolicy(Qt::NoFocus);
    // The button takes the tool bar's icon size so that it lines up with the buttons the tool bar
    // makes for its actions.
    sbAbsenceButton->setIconSize(tbMenu->iconSize());
    sbAbsenceButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbMenu->addWidget(sbAbsenceButton);
    tbMenu->addSeparator();
    tbMenu->addAction(miToolLog);
    // The tool bar shows images only; its hints name the commands without their access keys.
    const std::pair<QAction*, const char*> hints[] = {{miMessageSend, "メッセージ送信"},
                                                      {miMessageRecv, "受信メッセージ閲覧"},
                                                      {miToolAbsence, "不在メッセージ取得"},
                                                      {miToolFileSend, "ファイル送信"},
                                                      {miToolChat, "チャット"},
                                                      {miToolGlobalChat, "グローバル チャット"},
                                                      {sbAbsence, "不在設定"},
                                                      {miToolLog, "ログビューア"}};
    // The texts are narrow literals holding UTF-8, so they are read with fromUtf8.
    for (const auto& [a, sHint] : hints)
        a->setToolTip(QString::fromUtf8(sHint));
    // Separators and actions with no widget are skipped; every other button gets kToolButtonSize
    // as its minimum, the away button among them.
    for (QAction* a : tbMenu->actions())
        if (QWidget* button = tbMenu->widgetForAction(a); button && !a->isSeparator())
            button->setMinimumSize(kToolButtonSize);

    // The user list's menu, opened also from the status bar and its panels through PopupRight.
    pmRight = new QMenu(this);
    pmRight->addActions({miMessageSend, miToolFileSend});
    pmRight->addSeparator();
    pmRight->addAction(miToolAbsence);
    pmRight->addSeparator();
    pmRight->addActions({miRightMenubar, miRightToolbar, miRightStatusbar});
    connect(pmRight, &QMenu::aboutToShow, this, &TMainForm::miShowClick);
    lvLoginUser->SetPopupMenu(pmRight);
    // A double click runs lvLoginUserDblClick, which picks between the absence request and the
    // message send.
    lvLoginUser->OnDblClick = [this](QObject*) { lvLoginUserDblClick(); };
    // Each widget asks for a custom menu, and its point is mapped from that widget's own
    // coordinates in PopupRight.
    for (QWidget* source :
         std::initializer_list<QWidget*>{statusBar(), tbAlphaBlend, sbPanelPresent, sbPanelAway}) {
        source->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(source, &QWidget::customContextMenuRequested, this,
                [this, source](const QPoint& point) { PopupRight(source, point); });
    }

    pmToolbar = new QMenu(this);
    pmToolbar->addActions({miMenubar, miToolbar, miStatusbar});
    connect(pmToolbar, &QMenu::aboutToShow, this, &TMainForm::miShowClick);
    // The tool bar's right click opens pmToolbar instead of the menu createPopupMenu would give;
    // that override returns none.
    tbMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbMenu, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { pmToolbar->popup(tbMenu->mapToGlobal(point)); });

    // The tray menu's items are copied into members so that OwnCommandsEnable and the chat marks
    // reach them the same way as the window's own.
    pmTaskMenu = new TTaskMenu(this);
    miTaskSend = pmTaskMenu->miTaskSend;
    miTaskFileSend = pmTaskMenu->miTaskFileSend;
    miTaskAbsence = pmTaskMenu->miTaskAbsence;
    miTaskAbsenceAction = miTaskAbsence->menuAction();
    miTaskChat = pmTaskMenu->miTaskChat;
    miTaskChat->setCheckable(true);
    connect(pmTaskMenu, &QMenu::aboutToShow, this, &TMainForm::pmTaskMenuPopup);
    connect(pmTaskMenu->miTaskLog, &QAction::triggered, this, &TMainForm::miToolLogClick);
    // The same flip-back as the chat action: the tray mark follows the chat window through
    // ChatShown.
    connect(miTaskChat, &QAction::triggered, this, [this] {
        miTaskChat->setChecked(!miTaskChat->isChecked());
        miToolChatClick();
    });
    connect(pmTaskMenu->miTaskHelp, &QAction::triggered, this, &TMainForm::miHelpTopicClick);
    connect(pmTaskMenu->miTaskEnd, &QAction::triggered, this, &TMainForm::miMessageEndClick);
    connect(pmTaskMenu->miTaskOption, &QAction::triggered, this,
            [this] { Windows->OptionFormShow(OptionOwner()); });
    connect(pmTaskMenu->miTaskGlobalChat, &QAction::triggered, this, &TMainForm::miToolGlobalChatClick);
    connect(pmTaskMenu->miTaskVersion, &QAction::triggered, this, [this] { Windows->VersionFormShow(); });
    pmHotKeySend = new QMenu(this);
    pmHotKeyFileSend = new QMenu(this);
    // The logged-out state: chat, the away menus and the away button are greyed, the away mark is
    // cleared.
    OwnCommandsEnable(false);
    // The tray's chat item starts on; it follows the own row from the first log-out on.
    miTaskChat->setEnabled(true);
    TaskMessageListUpdate();
}

// Collects the report of each selected row, in list order; a selected row with no table entry in
// PrUsers is left out, so the result can be shorter than the selection.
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

// Groups the commands that need the own log-in. Turning them off also clears the away button's
// mark, so a logged-out window never shows itself away.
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
    for (const TLoginUserReport* user : SelectedUsers())
        selected.push_back({!user->Menu, user->Absence, user->FTPPort != 0});
    // SelectionCommands combines the own log-in state with the rows to decide the three commands;
    // an empty selection is passed as an empty list.
    const TSelectionCommands commands = SelectionCommands(PVN->LoginStates(), selected);
    miMessageSend->setEnabled(commands.bSend);
    miToolFileSend->setEnabled(commands.bFileSend);
    miToolAbsence->setEnabled(commands.bAbsenceRequest);
}

void TMainForm::lvLoginUserDblClick()
{
    // Runs before the selection is read, as every command here that reads the selection does.
    TableChangeFlush();
    if (lvLoginUser->SelCount() == 0)
        return;
    // When both commands are usable the absence request wins; with neither, the double click does
    // nothing.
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
        selected.push_back({LoginUserKindText(*user), user->MachineName, user->Discrimination});
    const TSendTargets targets = SendTargets(selected);
    if (targets.bSkipped)
        MessageBoxShow(kSendSkipped, ApplicationTitle, MessageBox::MB_ICONWARNING);
    // The send window opens even after the warning, with an empty text and the targets that
    // remained.
    Windows->SendFormShow(QString(), true, targets.sMachines, targets.sDiscriminations);
}

void TMainForm::miToolFileSendClick()
{
    TableChangeFlush();
    // Only the row Selected() returns is used, even when several are selected; with no matching
    // entry no window opens.
    if (const TLoginUserTable::TEntry* user = PrUsers.FindRow(lvLoginUser->Selected()))
        Windows->FileSendFormShow(QString(), LoginUserPeer(user->Report));
}

void TMainForm::miToolGlobalChatClick()
{
    // The window sets the mark as it opens and closes.
    miToolGlobalChat->setChecked(Windows->GlobalChatFormExists());
    // The mark was just set to the state before the click; the window itself corrects it through
    // GlobalChatShown as it opens or closes.
    if (Windows->GlobalChatFormExists())
        Windows->GlobalChatFormClose();
    else
        Windows->GlobalChatFormShow();
}

void TMainForm::miToolAbsenceClick()
{
    TableChangeFlush();
    if (const TLoginUserTable::TEntry* user = PrUsers.FindRow(lvLoginUser->Selected()))
        AbsenceRequest(user->Report.MachineName, user->Report.Discrimination);
}

void TMainForm::AbsenceRequest(const QString& sMachine, const QString& sDiscrimination)
{
    // The request is noted in PrAbsenceRequests before the engine sends it.
    PrAbsenceRequests.Asked(sMachine, sDiscrimination);
    PVN->AbsenceRequest(sMachine, sDiscrimination);
}

void TMainForm::miToolChatClick()
{
    Windows->ChatFormShow();
    // The window is shown first either way; when the engine is already in the chat the click
    // closes it, otherwise the engine is asked to log in with the window open.
    if (PVN->Chat())
        Windows->ChatFormClose();
    else
        PVN->ChatLogin();
}

// Tells the engine the message was opened, then takes it out of the waiting queue by ID, machine
// and discrimination, and updates the unread display.
void TMainForm::MessageRead(const TMessageRecvSub& message)
{
    PVN->MessageOpen(message.sMessageID, message.sSendMachine, message.sSendDiscrimination);
    MessageRecvQueue.Remove(message.sMessageID, message.sSendMachine, message.sSendDiscrimination);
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
    // With nothing waiting, the animation stops and its frame counter goes back to 0 so the next
    // arrival starts at the first frame, then the tray icon shows the plain state.
    tmTaskAnimation.stop();
    tmTaskAnimationTag = 0;
    TaskIconStateShow();
}

// Keeps the menu and tray chat marks in step with the chat window, whichever way it was opened or
// closed.
void TMainForm::ChatShown(bool bShown)
{
    miToolChat->setChecked(bShown);
    miTaskChat->setChecked(bShown);
}

void TMainForm::GlobalChatShown(bool bShown)
{
    // Called with a null action before CreateMenus has made it; the mark is then left to the next
    // call.
    if (miToolGlobalChat != nullptr)
        miToolGlobalChat->setChecked(bShown);
}

void TMainForm::HideAfterSend()
{
    // Hidden outright only when both the tray and the hide-from-taskbar options are on, since
    // otherwise a hidden window would have no way back.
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

// Flips each row's own selection: rows 1 and 3 of four selected become rows 2 and 4.
void TMainForm::miOptionSelectChangeClick()
{
    for (int i = 0; i < lvLoginUser->ItemCount(); ++i)
        lvLoginUser->Item(i)->setSelected(!lvLoginUser->Item(i)->isSelected());
}

void TMainForm::BarToggle(QWidget* bar, const QString& sKey, bool& bHideSetting)
{
    // The bar as it is shown decides, so that a file changed meanwhile cannot make the toggle do nothing.
    const bool bHide = !bar->isHidden();
    // Example: a shown bar gives bHide true, is hidden, and true is stored in memory and in the
    // file.
    bar->setVisible(!bHide);
    // The in-memory setting changes before the write, so a failed write leaves the bar and the
    // setting as toggled and only warns.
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

// Reads each bar's visibility at the moment the menu opens and sets its three marks to it.
void TMainForm::miShowClick()
{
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
    // exec blocks until the menu closes, opened just under the button.
    pmAbsence->exec(sbAbsenceButton->mapToGlobal(QPoint(0, sbAbsenceButton->height())));
    // Whatever was chosen, or nothing, the mark is then set from the engine, undoing the click's
    // own flip.
    sbAbsence->setChecked(PVN->Absence());
}

void TMainForm::sbInformationMouseUp()
{
    // Opens the away menu only while logged in; the status bar gives no menu otherwise.
    if (PVN->LoginStates())
        pmAbsence->popup(statusBar()->mapToGlobal(QPoint(0, statusBar()->height())));
}

bool TMainForm::LoginOrUndo()
{
    // On success the engine is logged in and announced.
    if (PVN->Login())
        return true;
    // The engine counts itself logged in even when its announcement could not be sent.
    if (PVN->LoginStates())
        PVN->Logout();
    return false;
}

// Order matters: the commands are greyed and the list emptied before the tray list, the list's
// change handling, the tray icon and the information line are refreshed from that state.
void TMainForm::LoggedOutState()
{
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
    // Unchecked here means the user was offline before the click, because the action's lambda
    // restored the mark.
    if (!miMessageOnline->isChecked()) {
        if (!LoginOrUndo()) {
            MessageBoxShow(MainLoginErrorText, ApplicationTitle, MessageBox::MB_ICONWARNING);
            return;
        }
        // The mark goes on only after a successful log-in; a failed one warns and leaves it off.
        miMessageOnline->setChecked(true);
        AbsenceSelectMenuUpdate();
        TaskIconStateShow();
        sbInformationUpdate();
        return;
    }
    // Each question can stop the log-out; a No leaves the user online with the mark still on.
    if (FileSending() && !AskYes(kLogoutFileSend, YesNoQuestion))
        return;
    if (PVN->Chat()) {
        if (!AskYes(kLogoutChat, YesNoQuestion))
            return;
        // The chat window is released before the engine logs out of the chat with everything else.
        Windows->ChatFormRelease();
    }
    PVN->Logout();
    // Away is cleared so the next log-in starts present.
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
    LoginUserClear();
    // The list is emptied first, then the engine is asked to refresh the information, and
    // lvLoginUserChange follows.
    PVN->InformationReflesh();
    lvLoginUserChange();
}

void TMainForm::AbsenceSelectMenuUpdate()
{
    const QStringList slTitles = AbsenceKindTitles();
    // The same titles fill the menu bar's, the button's and the tray's away menus; each item calls
    // miOptionAbsenceClick with its tag.
    for (QMenu* menu : {miOptionAbsence, pmAbsence, miTaskAbsence})
        AbsenceMenuFill(menu, slTitles, PVN->Absence(), CurrentAbsenceTitle,
                        [this](int iTag) { miOptionAbsenceClick(iTag); });
    // The button shows away only when there are away kinds to choose from and the engine is away.
    sbAbsence->setChecked(!slTitles.isEmpty() && PVN->Absence());
    sbInformationUpdate();
}

void TMainForm::miOptionAbsenceClick(int iTag)
{
    // A negative tag means present: away, its title and the announcement are cleared. A tag from 0
    // up to AbsenceMessageCount − 1 sets that kind, e.g. tag 2 sends AbsenceMessage[2]'s text and
    // title. Any other tag changes nothing but the menus.
    if (iTag < 0) {
        PVN->SetAbsence(false);
        PVN->SetAbsenceTitle(QString());
        PVN->InformationUpdate();
        TaskIconStateShow();
    } else if (iTag < AbsenceMessageCount) {
        // The message is set before away and the title, and InformationUpdate then announces all
        // of them together.
        PVN->SetAbsenceMessage(AbsenceMessage[iTag].sMessage);
        CurrentAbsenceTitle = AbsenceMessage[iTag].sTitle;
        PVN->SetAbsence(true);
        PVN->SetAbsenceTitle(CurrentAbsenceTitle);
        PVN->InformationUpdate();
        TaskIconStateShow();
    }
    // Runs after every choice so the marks in all three menus follow the new state.
    AbsenceSelectMenuUpdate();
}

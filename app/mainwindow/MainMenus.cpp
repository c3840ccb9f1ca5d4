// The main window's menus: the rules its commands follow, the menus it builds or
// changes at run time, and the menus, tool bar and tray menu it makes at its start
// (TMainForm::CreateMenus).

#include "MainMenus.h"

#include "DropArrowButton.h"
#include "LoginUserRow.h"
#include "MainUnit.h"
#include "PeerText.h"
#include "ProjectImages.h"
#include "Settings.h"

#include <QActionGroup>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// Placeholder shown, disabled, in a user sub-menu that has no entries; the tray's send and file
// sub-menus also start with it.
const QString kNone = QStringLiteral("（なし）");
const QString kAbsenceRelease = QStringLiteral("不在解除");
const QString kAbsenceNone = QStringLiteral("（不在設定なし）");
// The tool bar's buttons are at least this large, so the away button's arrow has room.
const QSize kToolButtonSize(36, 27);

} // namespace

// Logged out gives all three false. With exactly one row, sending is allowed even when that row
// takes no messages, and the other two follow that row's flags. With zero or several rows only
// sending can be true: rows {message} and {no message} give bSend true, while away request and
// file send stay false even if both rows have those flags.
TSelectionCommands SelectionCommands(bool bLoginStates, const std::vector<TSelectedRowState>& selected)
{
    TSelectionCommands commands;
    if (!bLoginStates)
        return commands;
    if (selected.size() == 1) {
        commands.bSend = true;
        commands.bAbsenceRequest = selected.front().bAbsence;
        commands.bFileSend = selected.front().bFileSupport;
        return commands;
    }
    // An empty selection reaches this loop too; the loop does nothing and all three stay false.
    for (const TSelectedRowState& row : selected)
        commands.bSend = commands.bSend || row.bMessage;
    return commands;
}

// Builds two parallel lists, so the i-th machine and the i-th discrimination name the same row.
// Rows A (message), B (other kind), C (message) give machines A and C joined by the field
// separator, and bSkipped true; an empty selection gives two empty strings and bSkipped false.
TSendTargets SendTargets(const std::vector<TSendTargetRow>& selected)
{
    QStringList slMachines, slDiscriminations;
    TSendTargets targets;
    for (const TSendTargetRow& row : selected) {
        if (row.sKind != RowKindMessage) {
            targets.bSkipped = true;
            continue;
        }
        slMachines << row.sMachine;
        slDiscriminations << row.sDiscrimination;
    }
    targets.sMachines = slMachines.join(TParvaneNetwork::FieldSeparator);
    targets.sDiscriminations = slDiscriminations.join(TParvaneNetwork::FieldSeparator);
    return targets;
}

// The raw names, not the display text; this string is the key that UserMenuTarget matches a
// clicked item against.
QString UserMenuCaption(const TPVN_LoginUserInformation& user)
{
    return user.Profile.Peer.HandleName + u'<' + user.Profile.Peer.MachineName + u'>';
}

// Each name goes through PeerTextInLine on its own, so the shown text can differ from
// UserMenuCaption; entries keep both.
QString UserMenuShown(const TPVN_LoginUserInformation& user)
{
    return PeerTextInLine(user.Profile.Peer.HandleName) + u'<' +
           PeerTextInLine(user.Profile.Peer.MachineName) + u'>';
}

// One user can land in both lists: the menu flag only keeps a user out of the send list, and a
// nonzero file port alone puts a user in the file list.
TUserMenuEntries UserMenuEntries(const QList<TPVN_LoginUserInformation>& users)
{
    TUserMenuEntries entries;
    for (const TPVN_LoginUserInformation& user : users) {
        if (!user.Profile.Menu)
            entries.send.push_back({UserMenuCaption(user), UserMenuShown(user), user.Profile.Absence});
        if (user.Profile.FTPPort != 0)
            entries.file.push_back({UserMenuCaption(user), UserMenuShown(user), user.Profile.Absence});
    }
    return entries;
}

// Matches by caption text, so when two users share both handle and machine name, the earlier one
// in the list wins; the user is returned by value.
std::optional<TPVN_LoginUserInformation> UserMenuTarget(const QList<TPVN_LoginUserInformation>& users,
                                                        const QString& sCaption)
{
    for (const TPVN_LoginUserInformation& user : users)
        if (UserMenuCaption(user) == sCaption)
            return user;
    return std::nullopt;
}

// Each item's click calls onClick with its entry's caption, captured by value. A click after the
// list has changed still names that user, and the caller can resolve it again, for example with
// UserMenuTarget. Both menus get one item per entry, in entry order.
void UserMenuFill(QMenu* trayMenu, QMenu* hotKeyMenu, const std::vector<TUserMenuEntry>& entries,
                  int iToolbarImage, const std::function<void(const QString& sCaption)>& onClick)
{
    const QList<QIcon> userImages = ProjectImages::LoginUserImages();
    // QList::value gives an empty icon for an index out of range, so a bad image index leaves
    // items without an image instead of failing.
    const QIcon toolImage = ProjectImages::ToolbarImages().value(iToolbarImage);
    const QIcon toolImageAway(ProjectImages::ToolbarDisabledImage(iToolbarImage));
    // The old items go only after the new ones are in, as a menu that is open keeps its size.
    const QList<QAction*> oldTray = trayMenu->actions();
    const QList<QAction*> oldHotKey = hotKeyMenu->actions();
    for (QAction* a : oldTray + oldHotKey)
        a->setVisible(false);
    for (const TUserMenuEntry& entry : entries) {
        const QString sCaption = entry.sCaption;
        const QString sShown = MenuItemText(entry.sShown);
        // The tray marks the user's away state with the user-list images; the hot key menu uses
        // the command's image, or its disabled form for an away user.
        QAction* tray = trayMenu->addAction(userImages.value(LoginUserStateImage(entry.bAbsence)), sShown);
        QAction* hotKey = hotKeyMenu->addAction(entry.bAbsence ? toolImageAway : toolImage, sShown);
        // Both connections use trayMenu as the context object, so both end when trayMenu is
        // destroyed.
        for (QAction* a : {tray, hotKey})
            QObject::connect(a, &QAction::triggered, trayMenu, [onClick, sCaption] { onClick(sCaption); });
    }
    // With no entries, each menu holds only the disabled placeholder, which is itself deleted on
    // the next fill like any other old item.
    if (entries.empty()) {
        trayMenu->addAction(kNone)->setEnabled(false);
        hotKeyMenu->addAction(kNone)->setEnabled(false);
    }
    // Deleting a QAction removes it from every widget it was added to, which is what takes the
    // hidden items out of both menus.
    qDeleteAll(oldTray);
    qDeleteAll(oldHotKey);
}

// Stops at the first empty title, so kinds after a gap are never offered: titles A, B, empty, C
// give [A, B]. With no empty title, it reads all AbsenceMessageCount entries.
QStringList AbsenceKindTitles()
{
    QStringList slTitles;
    for (int i = 0; i < AbsenceMessageCount && !AbsenceMessage[i].sTitle.isEmpty(); ++i)
        slTitles << AbsenceMessage[i].sTitle;
    return slTitles;
}

void AbsenceMenuFill(QMenu* menu, const QStringList& slTitles, bool bAbsence, const QString& sCurrentTitle,
                     const std::function<void(int iTag)>& onChoice)
{
    // QMenu::clear deletes the actions the menu owns, but the previous fill's action group is a
    // child object of the menu and would stay, so it is deleted by hand.
    menu->clear();
    for (QActionGroup* old : menu->findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly))
        delete old;
    // A new QActionGroup is exclusive by default, so the release item and the kinds act as one
    // radio set.
    auto* group = new QActionGroup(menu);
    QAction* release = menu->addAction(slTitles.isEmpty() ? kAbsenceNone : kAbsenceRelease);
    release->setCheckable(true);
    release->setData(-1);
    group->addAction(release);
    // With no kinds, the menu ends with this one disabled item: no separator and no handler.
    if (slTitles.isEmpty()) {
        release->setEnabled(false);
        return;
    }
    // Release is checked while not away. While away, only a kind whose title equals sCurrentTitle
    // is checked; if none matches, nothing in the menu is checked.
    release->setChecked(!bAbsence);
    QObject::connect(release, &QAction::triggered, menu, [onChoice] { onChoice(-1); });
    menu->addSeparator();
    for (int i = 0; i < slTitles.size(); ++i) {
        QAction* item = menu->addAction(slTitles[i]);
        item->setCheckable(true);
        item->setData(i);
        item->setChecked(bAbsence && slTitles[i] == sCurrentTitle);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, menu, [onChoice, i] { onChoice(i); });
    }
}

TTaskMenuVisibility TaskMenuVisibility(const TTaskHideSettings& hide)
{
    TTaskMenuVisibility shown;
    shown.bLog = !hide.bLog;
    shown.bSend = !hide.bSend;
    shown.bFileSend = !hide.bFileSend;
    shown.bChat = !hide.bChat;
    shown.bGlobalChat = !hide.bGlobalChat;
    // The separator after the send, file, chat and global chat items stays while any of the four
    // shows: hiding send, file and chat but not global chat keeps it.
    shown.bLine4 = !(hide.bSend && hide.bFileSend && hide.bChat && hide.bGlobalChat);
    shown.bAbsence = !hide.bAbsence;
    // The separator after the away item depends on the away setting alone.
    shown.bLine3 = !hide.bAbsence;
    return shown;
}

TTaskHideSettings TaskHideSettingsCurrent()
{
    // The aggregate order matches the struct's fields: log, send, file send, chat, global chat,
    // away. Reordering either side swaps settings without any error.
    return {CustomizeTaskHideLog,  CustomizeTaskHideSend,       CustomizeTaskHideFileSend,
            CustomizeTaskHideChat, CustomizeTaskHideGlobalChat, CustomizeTaskHideAbsence};
}

TTaskMenu::TTaskMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("pmTaskMenu"));
    const QList<QIcon> images = ProjectImages::ToolbarImages();
    auto item = [this, &images](const QString& sCaption, int iImage) {
        QAction* a = addAction(sCaption);
        if (iImage >= 0)
            a->setIcon(images.value(iImage));
        return a;
    };
    miTaskOption = item(QStringLiteral("オプション(&O)"), -1);
    miTaskLog = item(QStringLiteral("ログビューア(&L)"), ProjectImages::ToolbarLog);
    miTaskLine1 = addSeparator();
    // Send, file send and away are sub-menus, so the menu keeps the QMenu and hides each one
    // through menuAction().
    miTaskSend = addMenu(images.value(ProjectImages::ToolbarSend), QStringLiteral("メッセージ送信(&S)"));
    miTaskFileSend =
        addMenu(images.value(ProjectImages::ToolbarFileSend), QStringLiteral("ファイル送信(&F)"));
    miTaskChat = item(QStringLiteral("チャット(&C)"), ProjectImages::ToolbarChat);
    miTaskGlobalChat = item(QStringLiteral("グローバル チャット(&G)"), ProjectImages::ToolbarGlobalChat);
    miTaskLine4 = addSeparator();
    miTaskAbsence = addMenu(images.value(ProjectImages::ToolbarAbsence), QStringLiteral("不在(&A)"));
    miTaskLine3 = addSeparator();
    miTaskHelp = item(QStringLiteral("ヘルプ(&H)"), -1);
    miTaskVersion = item(QStringLiteral("バージョン情報(&V)"), -1);
    miTaskLine2 = addSeparator();
    miTaskEnd = item(QStringLiteral("終了(&X)"), -1);
    // The send and file sub-menus hold a disabled placeholder until something refills them.
    for (QMenu* sub : {miTaskSend, miTaskFileSend})
        sub->addAction(kNone)->setEnabled(false);
}

// Only the log, send, file send, chat, global chat and away items and two separators follow the
// settings; option, help, version, end and the other two separators keep their state.
void TTaskMenu::pmTaskMenuPopup(const TTaskHideSettings& hide)
{
    const TTaskMenuVisibility shown = TaskMenuVisibility(hide);
    miTaskLog->setVisible(shown.bLog);
    miTaskSend->menuAction()->setVisible(shown.bSend);
    miTaskFileSend->menuAction()->setVisible(shown.bFileSend);
    miTaskChat->setVisible(shown.bChat);
    miTaskGlobalChat->setVisible(shown.bGlobalChat);
    miTaskLine4->setVisible(shown.bLine4);
    miTaskAbsence->menuAction()->setVisible(shown.bAbsence);
    miTaskLine3->setVisible(shown.bLine3);
}

// ---------------------------------------------------------------- the main window's menus

void TMainForm::CreateMenus()
{
    // Where a command stands in the menu bar (none: only on the bars and menus made below).
    enum class TMenu { None, Message, Show, Help };
    // What enables a command: anything but Always starts it disabled, until the
    // main window's state enables it (OwnCommandsEnable, SelectionCommandsUpdate,
    // UnreadStateShow).
    enum class TEnable { Always, Selection, OwnRow, Waiting };
    // One command: the member that keeps its action (none when only its menu
    // names it), its place in the menu bar and whether a line comes before it,
    // its caption, its image of the tool bar's strip (-1: none) and the hint it
    // shows there, whether it shows a check mark, what enables it, its handler.
    struct TCommand {
        // Pointer to the TMainForm member that receives the new action; null for commands reached
        // only through their menu item.
        QAction* TMainForm::*action;
        TMenu menu;
        bool bLineBefore;
        const char* sCaption;
        int iImage;
        const char* sHint;
        bool bCheckable;
        TEnable enable;
        // Plain function pointer: the table's lambdas capture nothing, so they convert to it, and
        // each action's connection captures it by value.
        void (*handler)(TMainForm&);
    };
    using F = TMainForm;
    using namespace ProjectImages;
    using enum TMenu;
    using enum TEnable;
    // In the order of the menus; the tool bar's hints name the commands without their access keys.
    static const TCommand kCommands[] = {
        {&F::miMessageSend, Message, false, "メッセージ送信(&S)", ToolbarSend, "メッセージ送信", false,
         Selection, [](F& f) { f.miMessageSendClick(); }},
        {&F::miToolFileSend, Message, false, "ファイル送信(&F)", ToolbarFileSend, "ファイル送信", false,
         Selection, [](F& f) { f.miToolFileSendClick(); }},
        {&F::miMessageRecv, Message, true, "受信メッセージ閲覧(&R)", ToolbarRecv, "受信メッセージ閲覧", false,
         Waiting, [](F& f) { f.miMessageRecvClick(); }},
        {&F::miToolAbsence, Message, false, "不在メッセージ取得(&A)", ToolbarAbsenceRequest,
         "不在メッセージ取得", false, Selection, [](F& f) { f.miToolAbsenceClick(); }},
        // The check mark follows the chat window, not the click.
        {&F::miToolChat, Message, true, "チャット(&C)", ToolbarChat, "チャット", true, OwnRow,
         [](F& f) {
             // QAction flips a checkable action's state before it emits triggered, so flipping it
             // back here undoes the click and leaves the mark to miToolChatClick.
             f.miToolChat->setChecked(!f.miToolChat->isChecked());
             f.miToolChatClick();
         }},
        {&F::miToolGlobalChat, Message, false, "グローバル チャット(&G)", ToolbarGlobalChat,
         "グローバル チャット", true, Always, [](F& f) { f.miToolGlobalChatClick(); }},
        // The command decides the check mark from the outcome, not the click.
        {&F::miMessageOnline, Message, true, "オンライン(&O)", -1, nullptr, true, Always,
         [](F& f) {
             // The same undo of the automatic toggle, so the check mark changes only if
             // miMessageOnlineClick changes it.
             f.miMessageOnline->setChecked(!f.miMessageOnline->isChecked());
             f.miMessageOnlineClick();
         }},
        {&F::miMessageEnd, Message, false, "終了(&X)", -1, nullptr, false, Always,
         [](F& f) { f.miMessageEndClick(); }},
        {&F::miToolLog, Show, false, "ログビューア(&L)", ToolbarLog, "ログビューア", false, Always,
         [](F& f) { f.miToolLogClick(); }},
        // Three toggles of each bar, one per menu that offers them; all share a handler.
        {&F::miShowMenubar, Show, true, "メニューバー(&E)", -1, nullptr, true, Always,
         [](F& f) { f.miRightMenubarClick(); }},
        {&F::miShowToolbar, Show, false, "ツールバー(&T)", -1, nullptr, true, Always,
         [](F& f) { f.miRightToolbarClick(); }},
        {&F::miShowStatusbar, Show, false, "ステータスバー(&B)", -1, nullptr, true, Always,
         [](F& f) { f.miRightStatusbarClick(); }},
        {nullptr, Show, true, "すべて選択(&U)", -1, nullptr, false, Always,
         [](F& f) { f.miOptionSelectAllClick(); }},
        {nullptr, Show, false, "選択の切り替え(&I)", -1, nullptr, false, Always,
         [](F& f) { f.miOptionSelectChangeClick(); }},
        {nullptr, Show, true, "最新の情報に更新(&R)", -1, nullptr, false, Always,
         [](F& f) { f.miOptionRefreshClick(); }},
        {&F::miOptionOption, Show, true, "オプション(&O)", -1, nullptr, false, Always,
         [](F& f) { f.Windows->OptionFormShow(f.OptionOwner()); }},
        {&F::miHelpTopic, Help, false, "ヘルプ(&C)", -1, nullptr, false, Always,
         [](F& f) { f.miHelpTopicClick(); }},
        {&F::miHelpUpdate, Help, false, "アップデートの確認(&U)", -1, nullptr, false, Always,
         [](F& f) { f.Windows->UpdateFormShow(); }},
        {&F::miHelpDonation, Help, true, "寄付について", -1, nullptr, false, Always,
         [](F& f) { f.Windows->DonationFormShow(); }},
        {&F::miHelpRequest, Help, false, "要望を送信する", -1, nullptr, false, Always,
         [](F& f) { f.Windows->RequestFormShow(); }},
        {&F::miHelpVersion, Help, true, "バージョン情報(&A)", -1, nullptr, false, Always,
         [](F& f) { f.Windows->VersionFormShow(); }},
        {&F::miRightMenubar, None, false, "メニューバー(&E)", -1, nullptr, true, Always,
         [](F& f) { f.miRightMenubarClick(); }},
        {&F::miRightToolbar, None, false, "ツールバー(&T)", -1, nullptr, true, Always,
         [](F& f) { f.miRightToolbarClick(); }},
        {&F::miRightStatusbar, None, false, "ステータスバー(&B)", -1, nullptr, true, Always,
         [](F& f) { f.miRightStatusbarClick(); }},
        {&F::miMenubar, None, false, "メニューバー(&E)", -1, nullptr, true, Always,
         [](F& f) { f.miRightMenubarClick(); }},
        {&F::miToolbar, None, false, "ツールバー(&T)", -1, nullptr, true, Always,
         [](F& f) { f.miRightToolbarClick(); }},
        {&F::miStatusbar, None, false, "ステータスバー(&B)", -1, nullptr, true, Always,
         [](F& f) { f.miRightStatusbarClick(); }},
        {&F::sbAbsence, None, false, "不在設定", ToolbarAbsence, "不在設定", true, OwnRow,
         [](F& f) { f.sbAbsenceClick(); }},
    };

    // The menu bar order is message, away, show, help. The away menu gets no command from the
    // table, and its menu action is kept as well.
    QMenu* miMessage = menuBar()->addMenu(QStringLiteral("メッセージ(&M)"));
    miOptionAbsence = menuBar()->addMenu(QStringLiteral("不在設定(&A)"));
    miOptionAbsenceAction = miOptionAbsence->menuAction();
    miShow = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    // miShowClick runs each time the show menu is about to open, as it also does for the
    // right-click and tool bar menus below.
    connect(miShow, &QMenu::aboutToShow, this, &TMainForm::miShowClick);
    QMenu* miHelp = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    const QList<QIcon> images = ToolbarImages();
    // Table order becomes menu order, since each command is appended to its menu as the loop
    // reaches it, after a separator when bLineBefore is set.
    for (const TCommand& command : kCommands) {
        auto* a = new QAction(QString::fromUtf8(command.sCaption), this);
        if (command.iImage >= 0)
            a->setIcon(images[command.iImage]);
        a->setIconVisibleInMenu(true);
        if (command.sHint != nullptr)
            a->setToolTip(QString::fromUtf8(command.sHint));
        a->setCheckable(command.bCheckable);
        a->setEnabled(command.enable == Always);
        connect(a, &QAction::triggered, this, [this, handler = command.handler] { handler(*this); });
        if (command.action != nullptr)
            this->*command.action = a;
        // Commands placed at None are only created and stored; the bars and menus built below add
        // them through their members.
        QMenu* menu = command.menu == Message ? miMessage
                      : command.menu == Show  ? miShow
                      : command.menu == Help  ? miHelp
                                              : nullptr;
        if (menu == nullptr)
            continue;
        if (command.bLineBefore)
            menu->addSeparator();
        menu->addAction(a);
    }

    pmAbsence = new QMenu(this);

    // The tool bar reuses the menu bar's actions, so enabling or checking one shows in both
    // places.
    tbMenu->addActions({miMessageSend, miMessageRecv, miToolAbsence});
    tbMenu->addSeparator();
    tbMenu->addAction(miToolFileSend);
    tbMenu->addSeparator();
    tbMenu->addActions({miToolChat, miToolGlobalChat});
    tbMenu->addSeparator();
    // The away button draws the arrow that says it opens a menu.
    sbAbsenceButton = new TDropArrowButton(TDropArrowButton::TPlacement::Fixed, tbMenu);
    sbAbsenceButton->setObjectName(QStringLiteral("sbAbsence"));
    // The default action gives the button sbAbsence's icon, hint and check state, and a click on
    // the button triggers sbAbsence.
    sbAbsenceButton->setDefaultAction(sbAbsence);
    sbAbsenceButton->setAutoRaise(true);
    sbAbsenceButton->setFocusPolicy(Qt::NoFocus);
    sbAbsenceButton->setIconSize(tbMenu->iconSize());
    sbAbsenceButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    tbMenu->addWidget(sbAbsenceButton);
    tbMenu->addSeparator();
    tbMenu->addAction(miToolLog);
    // The tool bar shows images only, with the commands' hints.
    for (QAction* a : tbMenu->actions())
        if (QWidget* button = tbMenu->widgetForAction(a); button && !a->isSeparator())
            button->setMinimumSize(kToolButtonSize);

    // The right-click menu shows the bar toggles through the miRight copies, which share their
    // handlers with the show menu's toggles.
    pmRight = new QMenu(this);
    pmRight->addActions({miMessageSend, miToolFileSend});
    pmRight->addSeparator();
    pmRight->addAction(miToolAbsence);
    pmRight->addSeparator();
    pmRight->addActions({miRightMenubar, miRightToolbar, miRightStatusbar});
    connect(pmRight, &QMenu::aboutToShow, this, &TMainForm::miShowClick);
    lvLoginUser->SetPopupMenu(pmRight);
    lvLoginUser->OnDblClick = [this](QObject*) { lvLoginUserDblClick(); };
    // Right-clicks on the status bar and the three other widgets all open the right-click menu
    // through PopupRight, with the point in the clicked widget's own coordinates.
    for (QWidget* source :
         std::initializer_list<QWidget*>{statusBar(), tbAlphaBlend, sbPanelPresent, sbPanelAway}) {
        source->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(source, &QWidget::customContextMenuRequested, this,
                [this, source](const QPoint& point) { PopupRight(source, point); });
    }

    // A separate toggle menu for the tool bar. The request gives a point in the bar's coordinates,
    // so it is mapped to the screen before the popup.
    pmToolbar = new QMenu(this);
    pmToolbar->addActions({miMenubar, miToolbar, miStatusbar});
    connect(pmToolbar, &QMenu::aboutToShow, this, &TMainForm::miShowClick);
    tbMenu->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tbMenu, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& point) { pmToolbar->popup(tbMenu->mapToGlobal(point)); });

    // The window keeps pointers to the tray's send, file and away sub-menus and to its chat item.
    pmTaskMenu = new TTaskMenu(this);
    miTaskSend = pmTaskMenu->miTaskSend;
    miTaskFileSend = pmTaskMenu->miTaskFileSend;
    miTaskAbsence = pmTaskMenu->miTaskAbsence;
    miTaskAbsenceAction = miTaskAbsence->menuAction();
    miTaskChat = pmTaskMenu->miTaskChat;
    // The tray's chat item is made checkable here. Like the tool bar's chat command, it undoes its
    // automatic toggle and leaves the mark to miToolChatClick.
    miTaskChat->setCheckable(true);
    connect(pmTaskMenu, &QMenu::aboutToShow, this, &TMainForm::pmTaskMenuPopup);
    connect(pmTaskMenu->miTaskLog, &QAction::triggered, this, &TMainForm::miToolLogClick);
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
    OwnCommandsEnable(false);
    // The tray's chat item starts on; it follows the own row from the first log-out on.
    miTaskChat->setEnabled(true);
    TaskMessageListUpdate();
}

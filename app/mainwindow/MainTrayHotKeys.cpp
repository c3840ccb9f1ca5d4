// The main window in the tray and on the hot keys: the tray icon, its menu and
// animation, minimising to the tray, and the global hot keys.

#include "HotKeyModifiers.h"
#include "MainMenus.h"
#include "MainUnit.h"
#include "ProjectImages.h"
#include "Settings.h"
#include "TaskIcon.h"
#include "WindowRoutines.h"

#include <QApplication>
#include <QCursor>

namespace {

// Pairs a hot-key id with the setting its shortcut is read from.
struct THotKeySetting {
    int iId;
    int* pSetting;
};
// HotKeyRegister walks this table; a setting of 0 registers no key for its id.
const THotKeySetting kHotKeys[] = {
    {TMainForm::HotKeyShow, &CustomizeHotKey1}, {TMainForm::HotKeySend, &CustomizeHotKey2},
    {TMainForm::HotKeyRecv, &CustomizeHotKey3}, {TMainForm::HotKeyFileSend, &CustomizeHotKey4},
    {TMainForm::HotKeyLog, &CustomizeHotKey5},
};

} // namespace

void TMainForm::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // Only with both tray and task-bar settings does a minimise become a hide to the tray. It is
    // queued so that the state change finishes first.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) &&
        CustomizeTaskTray && CustomizeTaskBar)
        QTimer::singleShot(0, this, [this] { WMSysCommand(SC_MINIMIZE); });
}

void TMainForm::WMSysCommand(int iCommand)
{
    if (iCommand == SC_MINIMIZE) {
        // The minimised state is cleared before hiding, so the window comes back from the tray in
        // its normal state. Without both settings, it is an ordinary minimise.
        if (CustomizeTaskTray && CustomizeTaskBar) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        } else {
            showMinimized();
        }
    } else if (iCommand == SC_RESTORE) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
}

bool TMainForm::ModalForward()
{
    QWidget* modal = QApplication::activeModalWidget();
    // Without a modal widget, the caller goes on. With one, it is brought forward and the caller
    // does nothing else.
    if (!modal)
        return false;
    WindowForeground(modal);
    return true;
}

void TMainForm::ShowFromTray()
{
    // The window is shown only when it has a task-bar entry; the minimised state is cleared either
    // way.
    if (CustomizeTaskBar)
        show();
    setWindowState(windowState() & ~Qt::WindowMinimized);
    WindowForeground(this);
}

void TMainForm::PopupAtCursor(QMenu* menu)
{
    // A pending table pass runs first, so the user menus of the popup are current.
    TableChangeFlush();
    WindowForeground(this);
    menu->popup(QCursor::pos());
}

void TMainForm::WMTaskTray(TTrayMouse mouse)
{
    // Over a modal box nothing else may open: the box comes forward instead.
    if (mouse != TTrayMouse::Other && ModalForward())
        return;
    switch (mouse) {
    case TTrayMouse::LeftDown:
        WindowForeground(this);
        // A left click opens the received message only while one waits, which is when the receive
        // command is enabled.
        if (miMessageRecv->isEnabled())
            miMessageRecvClick();
        break;
    case TTrayMouse::LeftDoubleClick:
        ShowFromTray();
        break;
    case TTrayMouse::RightUp:
        PopupAtCursor(pmTaskMenu);
        break;
    case TTrayMouse::Other:
        break;
    }
}

void TMainForm::WMHotKey(int iId)
{
    if (ModalForward())
        return;
    switch (iId) {
    // The show and receive keys take the tray's double-click and click paths.
    case HotKeyShow:
        WMTaskTray(TTrayMouse::LeftDoubleClick);
        break;
    case HotKeyRecv:
        WMTaskTray(TTrayMouse::LeftDown);
        break;
    case HotKeySend:
        PopupAtCursor(pmHotKeySend);
        break;
    case HotKeyFileSend:
        PopupAtCursor(pmHotKeyFileSend);
        break;
    case HotKeyLog:
        miToolLogClick();
        break;
    default:
        break;
    }
}

void TMainForm::HotKeyRegister()
{
    for (const THotKeySetting& hotKey : kHotKeys)
        if (*hotKey.pSetting != 0)
            PrHotKeys.Register(hotKey.iId, ShortCutToHotKeyModifiers(quint16(*hotKey.pSetting)),
                               unsigned(*hotKey.pSetting) & 0xFF);
}

void TMainForm::HotKeyUnregister()
{
    PrHotKeys.UnregisterAll();
}

void TMainForm::pmTaskMenuPopup()
{
    TableChangeFlush();
    // The global chat item is checked while the web chat window exists.
    pmTaskMenu->pmTaskMenuPopup(TaskHideSettingsCurrent());
    pmTaskMenu->miTaskGlobalChat->setCheckable(true);
    pmTaskMenu->miTaskGlobalChat->setChecked(Windows->GlobalChatFormExists());
}

void TMainForm::TaskMessageListUpdate()
{
    QList<TPVN_LoginUserInformation> users;
    // The users are copied from the engine in its log-in order. UserMenuSendClick builds the same
    // list, so a caption leads to the same first user the menu was filled from.
    for (int i = 0; i < PVN->LoginCount(); ++i)
        users << PVN->GetLoginUser(i);
    const TUserMenuEntries entries = UserMenuEntries(users);
    UserMenuFill(miTaskSend, pmHotKeySend, entries.send, ProjectImages::ToolbarSend,
                 [this](const QString& sCaption) { UserMenuSendClick(sCaption, false); });
    UserMenuFill(miTaskFileSend, pmHotKeyFileSend, entries.file, ProjectImages::ToolbarFileSend,
                 [this](const QString& sCaption) { UserMenuSendClick(sCaption, true); });
    sbInformationUpdate();
}

void TMainForm::UserMenuSendClick(const QString& sCaption, bool bFile)
{
    QList<TPVN_LoginUserInformation> users;
    for (int i = 0; i < PVN->LoginCount(); ++i)
        users << PVN->GetLoginUser(i);
    const std::optional<TPVN_LoginUserInformation> user = UserMenuTarget(users, sCaption);
    if (!user)
        return;
    const TPeer& peer = user->Profile.Peer;
    // A file send goes to the file window. For a user marked away, the away message is asked for
    // instead of opening the send window.
    if (bFile)
        Windows->FileSendFormShow(QString(), peer);
    else if (user->Profile.Absence)
        AbsenceRequest(peer.MachineName, peer.Discrimination);
    else
        Windows->SendFormShow(QString(), true, peer.MachineName, peer.Discrimination);
}

void TMainForm::SettingsEditing(bool bEditing)
{
    if (bEditing)
        HotKeyUnregister();
    // The window's own teardown releases the keys; an editor that goes before it registers them again.
    else if (!Closing())
        HotKeyRegister();
}

void TMainForm::TrayRestyle()
{
    // The tray in charge of a minimised window takes it; otherwise a window hidden
    // in the tray comes back minimised on the task bar.
    if (CustomizeTaskTray && CustomizeTaskBar) {
        // A window minimised on the task bar is hidden to the tray. A window hidden in the tray
        // reappears minimised when the tray takes charge no more.
        if (isMinimized()) {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        }
    } else if (!isVisible()) {
        showMinimized();
    }
}

void TMainForm::TaskIconStateShow()
{
    // While the message animation runs, its frames are the image.
    if (!tmTaskAnimation.isActive())
        TaskIconSet(CustomizeTaskTray, TaskIconTip, TaskStateIcon(PVN->LoginStates(), PVN->Absence()));
}

void TMainForm::tmTaskAnimationTimer()
{
    // TaskAnimationTick advances the frame using tmTaskAnimationTag, the log-in states and the
    // away state. The tray shows the frame only when CustomizeTaskTray is on.
    const int iIcon =
        TaskAnimationTick(AnimationTaskTrayIcon, tmTaskAnimationTag, PVN->LoginStates(), PVN->Absence());
    TaskIconSet(CustomizeTaskTray, TaskIconTip, iIcon);
}

// The main window follows the settings store: the engine, stays on top, a new
// log-in to a changed address list, the tray, and the end of a removed away kind.

#include "AppTexts.h"
#include "CurrentAbsence.h"
#include "MainUnit.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "TaskIcon.h"

namespace {

const QString kReloginNotice =
    QStringLiteral("直接メッセージを送るアドレスが変更されたため、自動的にParvaneNetworkへ再ログインされます"
                   "。\rチャットにログ"
                   "インしていた場合は、再度、チャットへログインし直してください。");
const QString kAbsenceCleared =
    QStringLiteral("現在選択中の不在の種類が変更、または削除された為、不在設定が自動的に解除されました。");

} // namespace

// Runs on every settings change. The handle name, security data, broadcast address, published
// information, away menus and tray icon state are pushed each time, while the top-most flag, a
// relogin and the tray restyle happen only when their setting is part of the change.
void TMainForm::SettingsApplied(const TSettingsChange& change)
{
    PVN->SetHandleName(HandleName);
    PVN->SetSecurity(CustomizeSecurityData);
    if (change.Has(CustomizeShowTopMost)) {
        const bool bVisible = isVisible();
        // setWindowFlag hides a visible window, so the window is shown again only if it was
        // visible before.
        setWindowFlag(Qt::WindowStaysOnTopHint, CustomizeShowTopMost);
        if (bVisible)
            show();
    }
    // A changed broadcast address while logged in needs a full log-out and log-in; otherwise the
    // address is only stored for the next log-in.
    if (PVN->LoginStates() && change.Has(NetworkBroadcast))
        BroadcastRelogin(NetworkBroadcast);
    else
        PVN->SetBroadcastIP(NetworkBroadcast);
    PVN->InformationUpdate();
    AbsenceSelectMenuUpdate();
    TaskIconStateShow();
    if (change.Has(CustomizeTaskTray) || change.Has(CustomizeTaskBar))
        TrayRestyle();
}

TOptionOwner TMainForm::OptionOwner()
{
    return {this, PVN->MachineName(), PVN->IPAddress()};
}

void TMainForm::BroadcastRelogin(const QString& sBroadcastIP)
{
    // Chat is released before the log-out, and the window enters its logged-out state first. A
    // failed log-in leaves it logged out with a warning; only a successful log-in checks the
    // online command.
    if (PVN->Chat())
        Windows->ChatFormRelease();
    PVN->Logout();
    LoggedOutState();
    if (CustomizeReloginMessage)
        MessageBoxShow(kReloginNotice, ApplicationTitle, MessageBox::MB_ICONINFORMATION);
    // The program's end may have come while the notice was open: it stays logged out.
    if (PrClosing)
        return;
    PVN->SetBroadcastIP(sBroadcastIP);
    if (!LoginOrUndo()) {
        MessageBoxShow(MainLoginErrorText, ApplicationTitle, MessageBox::MB_ICONWARNING);
        return;
    }
    miMessageOnline->setChecked(true);
    AbsenceSelectMenuUpdate();
}

void TMainForm::AbsenceKindCheck()
{
    // Only an away state can be cleared. The away flag is turned off and published before the
    // notice, so the message box opens on a state that is already updated.
    if (!PVN->Absence())
        return;
    const bool bKindThere =
        std::any_of(AbsenceMessage.begin(), AbsenceMessage.end(),
                    [](const TAbsenceMessageSub& kind) { return kind.sTitle == CurrentAbsenceTitle; });
    if (bKindThere)
        return;
    PVN->SetAbsence(false);
    PVN->InformationUpdate();
    TaskIconStateShow();
    AbsenceSelectMenuUpdate();
    MessageBoxShow(kAbsenceCleared, ApplicationTitle, MessageBox::MB_ICONINFORMATION);
}

// The options window's apply: the entries checked, the files moved when the
// multi-user mode changes, every value put into effect through the settings
// store and the [Option] section written.

#include "CommandLine.h"
#include "IniFile.h"
#include "LivenessToken.h"
#include "MessageBoxes.h"
#include "OptionControls.h"
#include "OptionUnit.h"
#include "PageControlEx.h"
#include "ParvaneNetwork.h"
#include "SettingsStore.h"
#include "UnsendableText.h"
#include "UserName.h"
#include "WindowRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace OptionControls;

namespace {

const QString kPortNote = QStringLiteral("ポート番号の設定は、Parvane 2を再起動後に有効になります。");

} // namespace

QWidget* TOptionForm::EntryShow(TOptionPage page, int iAbsenceIndex, const QString& sControl)
{
    QWidget* pages[] = {tsProfile, tsAbsence, tsEvent, tsSound, tsCustomize, tsNetwork, tsPassword};
    pcOption->setCurrentWidget(pages[int(page)]);
    if (iAbsenceIndex >= 0) {
        cbAbsence->setCurrentIndex(iAbsenceIndex);
        cbAbsenceClick();
    }
    return findChild<QWidget*>(sControl);
}

void TOptionForm::RefusalShow(const TOptionRefusal& refusal)
{
    QWidget* control = EntryShow(refusal.Page, refusal.iAbsenceIndex, refusal.sControl);
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->selectAll();
    if (control)
        control->setFocus();
    Warn(refusal.sText);
}

bool TOptionForm::UnsendableSettled(const TOptionEntries& entries)
{
    for (const TOptionUnsendable& entry : OptionUnsendableEntries(entries)) {
        QWidget* control = EntryShow(entry.Page, entry.iAbsenceIndex, entry.sControl);
        if (auto* line = qobject_cast<QLineEdit*>(control); line && !UnsendableSettle(line, entry.sWhere))
            return false;
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control);
            memo && !UnsendableSettle(memo, entry.sWhere))
            return false;
    }
    return true;
}

void TOptionForm::btUpdateClick()
{
    // Each box below, and the followers of the settings store, run the program's loop.
    const TLivenessWatch alive(this);
    PrClose = false;
    // Ports from the command line are shown, not the user's to fix: only edited ones are checked.
    const TOptionEntries entries{edHandleName->text(), &PrAbsenceMessage,
                                 PortOverrideMsg == -1 && cbNetworkPort->isChecked(), edNetworkPortNo->text(),
                                 edNetworkFTPPortNo->text()};
    if (const auto refusal = OptionApplyCheck(entries)) {
        RefusalShow(*refusal);
        return;
    }
    // Stored as they go out: the peers and the settings file hold "?" for them.
    if (!UnsendableSettled(entries))
        return;

    const bool bMultiUser = cbCustomizeMultiUser->isChecked();
    if (bMultiUser != !WindowsUserName.isEmpty()) {
        // Records still on their way go into the log before it moves.
        SettingsStore().FilesMoveAnnounce();
        if (const auto warning = MultiUserSwitch(bMultiUser, LoginUserName())) {
            Warn(*warning);
            if (!alive)
                return;
            PrMultiUserQuiet = true;
            cbCustomizeMultiUser->setChecked(!bMultiUser);
            PrMultiUserQuiet = false;
            return;
        }
    }
    if (!SettingsWriteMultiUser(bMultiUser)) {
        SettingsSaveErrorTell(SharedSettingsFileName());
        return;
    }

    PrClose = true;
    TSettingsStore& store = SettingsStore();
    store.Set(AbsenceMessage, PrAbsenceMessage);
    for (const TOptionControlRow& row : OptionControlRows())
        OptionControlTake(*this, row);
    const bool bWritePorts = PortOverrideMsg == -1;
    QStringList slBroadcast;
    for (int i = 0; i < lbNetworkList->count(); ++i)
        slBroadcast << lbNetworkList->item(i)->text();
    store.Set(NetworkBroadcast, slBroadcast.join(TParvaneNetwork::FieldSeparator));
    WindowForeground(this);

    // This window follows the store too, for its own stays on top (SettingsApplied).
    const TSettingsChange change = store.Publish();
    // What the main window changed of its place stays behind this window. The
    // settings taken are written whether the window is still there or not.
    if (alive &&
        (change.Has(CustomizeTaskTray) || change.Has(CustomizeTaskBar) || change.Has(CustomizeShowTopMost)))
        WindowForeground(this);

    IniFile ini(SettingsFileName());
    if (!SettingsWriteOption(ini, slBroadcast, bWritePorts))
        SettingsSaveErrorTell(SettingsFileName());

    if (bWritePorts && (change.Has(NetworkPort) ||
                        (NetworkPort && (change.Has(NetworkPortNo) || change.Has(NetworkFTPPortNo)))))
        Inform(kPortNote);
    store.End();
    if (!alive)
        return;
    btUpdate->setEnabled(false);
}

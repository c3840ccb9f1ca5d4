/*
 * Builds and drives the send window. SendFormShow opens one with its targets and opening text, and
 * TargetSet looks up each target's handle name in the services' user table. Each edit change
 * refreshes the byte counter in the status bar. A click on either send button gathers each
 * target's peer version and runs SendCheck; it then sends the checked text to every target through
 * the engine, warns once per failed target, logs the targets that were reached and closes the
 * window. The edit holds LF line breaks, and MessageText and SetMessageText convert to and from
 * the wire's CR LF each time text crosses.
 */
#include "SendUnit.h"

#include "AppTexts.h"
#include "LivenessToken.h"
#include "LoginUserTable.h"
#include "MainWindowEvents.h"
#include "MemoEx.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "ParvaneNetwork.h"
#include "PeerText.h"
#include "ProgramWindows.h"
#include "Settings.h"
#include "StatusPanelBar.h"
#include "UnsendableText.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QSize kDesignSize(304, 142);
const QSize kMinimumSize(320, 180);
const QString kCaption = QStringLiteral("メッセージ送信 - Parvane 2");
const QString kTitle = QStringLiteral("メッセージ送信");
const QColor kOverColor(Qt::red);

// The handle names of the listed targets, as the header and the log name them; an unlisted target has none.
QStringList HandleNames(const std::vector<std::optional<QString>>& handles)
{
    // Keeps the targets' order and drops each unlisted one, so three targets of which the second
    // is unlisted give two names.
    QStringList slNamed;
    for (const std::optional<QString>& sHandle : handles)
        if (sHandle)
            slNamed << *sHandle;
    return slNamed;
}

QString HandleNamesText(const std::vector<std::optional<QString>>& handles)
{
    return HandleNames(handles).join(QStringLiteral(", "));
}

} // namespace

TSendForm* SendFormShow(const QString& sMessage, bool bQuote, const QString& sMachine,
                        const QString& sDiscrimination, const TWindowServicesRef& services)
{
    return SeveralFormShow<TSendForm>(
        0,
        [&](TSendForm* form) {
            form->TargetSet(sMachine, sDiscrimination);
            const QString sText = SendOpeningText(sMessage, bQuote);
            // An empty opening text leaves the edit as constructed; any other text is put in with
            // the cursor at its end, so typing continues after a quoted message.
            if (sText.isEmpty())
                return;
            form->SetMessageText(sText);
            form->mmSendMessage->moveCursor(QTextCursor::End);
            form->mmSendMessage->ensureCursorVisible();
        },
        services);
}

TSendForm::TSendForm(const TWindowServicesRef& services)
    : TCommonForm(TWindowKind::Send, kDesignSize), PrServices(services)
{
    setWindowTitle(kCaption);
    PrTitle = kTitle;
    laTitle->setText(PrTitle);
    WindowMinimumSizeSet(this, kMinimumSize);

    // The edit holds at most as many characters as the wire could take bytes.
    auto* memo = new TMemoEx(pnClient);
    memo->SetMaxLength(MaxMessageByte);
    mmSendMessage = memo;
    mmSendMessage->setObjectName(QStringLiteral("mmSendMessage"));
    mmSendMessage->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves the focus on to the buttons instead of typing a tab character into the message.
    mmSendMessage->setTabChangesFocus(true);
    connect(mmSendMessage, &QPlainTextEdit::textChanged, this, &TSendForm::mmSendMessageChange);

    btSend = AutoDefaultButton(QStringLiteral("送信(&S)"), pnClient);
    btLetterSend = AutoDefaultButton(QStringLiteral("封書送信(&L)"), pnClient);
    btCancel = AutoDefaultButton(QStringLiteral("キャンセル(&C)"), pnClient);
    connect(btSend, &QPushButton::clicked, this, [this] { btSendClick(false); });
    connect(btLetterSend, &QPushButton::clicked, this, [this] { btSendClick(true); });
    connect(btCancel, &QPushButton::clicked, this, &TSendForm::btCancelClick);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(btSend);
    buttons->addWidget(btLetterSend);
    buttons->addStretch(1);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(pnClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mmSendMessage, 1);
    layout->addLayout(buttons);

    // The counter is filled for the empty text at once, since textChanged only fires on a later
    // edit.
    sbInformation->SetPanelText(0, ByteCounterText(QString()).sText);
    mmSendMessage->setFocus();
}

TSendForm::~TSendForm()
{
    FormDestroy();
}

void TSendForm::TargetSet(const QString& sMachine, const QString& sDiscrimination)
{
    PrTargets = SendTargetsSplit(sMachine, sDiscrimination);
    // The names are rebuilt in full, so PrTargetHandles stays index-parallel with PrTargets;
    // btSendClick reads both by the same index.
    PrTargetHandles.clear();
    for (const TSendTarget& target : PrTargets) {
        // A target that the list does not show is still sent to; it only has no name here.
        const TLoginUserTable* users = PrServices->Users;
        const TLoginUserTable::TEntry* user =
            users != nullptr ? users->Find(target.sMachine, target.sDiscrimination) : nullptr;
        PrTargetHandles.push_back(user != nullptr ? std::optional(user->Report.Profile.Peer.HandleName)
                                                  : std::nullopt);
    }
    PrHandleName = HandleNamesText(PrTargetHandles);
    PeerHeaderSet(laTitle, PrTitle, QStringLiteral("送信先"), HandleNames(PrTargetHandles));
}

QString TSendForm::MessageText() const
{
    return EditTextToWire(mmSendMessage->toPlainText());
}

void TSendForm::SetMessageText(const QString& sWire)
{
    mmSendMessage->setPlainText(WireTextToEdit(sWire));
}

void TSendForm::mmSendMessageChange()
{
    // Counted on the wire form, so each line break in the edit counts as the two characters CR LF.
    const TByteCounter counter = ByteCounterText(MessageText());
    sbInformation->SetPanelText(0, counter.sText);
    sbInformation->SetPanelColor(0, counter.bOver ? kOverColor : QColor());
}

void TSendForm::btSendClick(bool bLetter)
{
    TParvaneNetwork* pvn = PrServices->Engine;
    TTargetVersions versions;
    for (const TSendTarget& target : PrTargets) {
        // Each target's version comes from a linear search of the engine's logged-in users by
        // machine name and discrimination; without an engine or a match it stays -1, the value
        // SendCheck takes as unlisted.
        int iVersion = -1;
        for (int i = 0; pvn != nullptr && i < pvn->LoginCount(); ++i) {
            const TPVNProfile user = pvn->GetLoginUser(i).Profile;
            if (user.Peer.MachineName == target.sMachine &&
                user.Peer.Discrimination == target.sDiscrimination) {
                iVersion = user.Version;
                break;
            }
        }
        versions.push_back(iVersion);
    }
    // The check's boxes and the failures' run the program's loop, whose end frees this window.
    const TLivenessWatch alive(this);
    const TSendCheckResult check = SendCheck(
        pvn != nullptr && pvn->LoginStates(), MessageText(), bLetter, versions,
        [](const QString& sText, int iFlags) { return MessageBoxShow(sText, ApplicationTitle, iFlags); });
    // The window was freed while a box was up: no member may be touched, so nothing more happens.
    if (!alive)
        return;
    // A text that was cut or had characters replaced goes back into the edit, both before a
    // refusal is handled and before the text is sent.
    if (check.bChanged)
        SetMessageText(check.sText);
    if (check.Result != TSendCheck::Send) {
        if (check.Result == TSendCheck::UnsendableKept)
            UnsendableSelect(mmSendMessage);
        else if (check.bFocusEdit)
            mmSendMessage->setFocus();
        return;
    }
    // The log names only the targets the message went out to; what went out is logged
    // also when the window goes while a failure is told.
    const std::vector<TSendTarget> targets = PrTargets;
    const std::vector<std::optional<QString>> handles = PrTargetHandles;
    const TWindowServicesRef services = PrServices;
    std::vector<std::optional<QString>> sentHandles;
    for (size_t i = 0; i < targets.size(); ++i) {
        const TSendTarget& target = targets[i];
        // An empty return from MessageSend means this target failed: it gets its own warning, is
        // left out of the log, and the loop goes on to the next target.
        if (pvn->MessageSend(check.sText, target.sMachine, target.sDiscrimination, bLetter).isEmpty()) {
            MessageBoxShow(SendFailedText(target.sMachine, target.sDiscrimination), ApplicationTitle,
                           MessageBox::MB_ICONWARNING);
            continue;
        }
        sentHandles.push_back(handles[i]);
    }
    // Nothing went out, and the boxes said why: the window keeps the text for another try.
    if (sentHandles.empty() && !targets.empty())
        return;
    // Example: three targets, the second failing and the third unlisted, give one warning, and the
    // log names only the first target's handle.
    if (CustomizeLog && !sentHandles.empty() && services->Windows)
        services->Windows->LogWrite(LogKindMessageSend, pvn->HandleName(), HandleNamesText(sentHandles),
                                    check.sText);
    // The log is written before this test, so what went out is recorded even when the window has
    // gone; only the steps after it need the window.
    if (!alive)
        return;
    if (CustomizeSendHide && PrServices->Main)
        emit PrServices->Main->HideAfterSendAsked();
    close();
}

void TSendForm::btCancelClick()
{
    close();
}

/*
 * Builds and fills the away-message window. AbsenceFormShow gets a window from SeveralFormShow and
 * fills it with the peer's machine, discrimination and handle name, the message turned from wire
 * form to edit form, and the time it came. The window keeps the peer and the services it was made
 * with, so its send button opens the send window addressed to that peer. Its right-click menu
 * gains a sender toggle whose state lives in the view flags for this kind of window, written
 * through WriteVisibilityFlag and then applied by BroadcastPanelVisibleSet.
 */
#include "AbsenceUnit.h"

#include "PeerText.h"
#include "SendRules.h"
#include "SendUnit.h"
#include "Settings.h"
#include "StatusPanelBar.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QSize kDesignSize(354, 162);
const QSize kMinimumSize(370, 200);
const QString kCaption = QStringLiteral("不在メッセージ - Parvane 2");
const QString kTitle = QStringLiteral("不在メッセージ");

} // namespace

TAbsenceForm* AbsenceFormShow(const TPeer& peer, const QString& sAbsenceMessage, const QString& sRecvTime,
                              const TWindowServicesRef& services)
{
    // The peer and the texts are captured by reference, so the fill is only valid while this call
    // is running.
    const auto fill = [&](TAbsenceForm* window) {
        window->PrMachine = peer.MachineName;
        window->PrDiscrimination = peer.Discrimination;
        PeerHeaderSet(window->laTitle, kTitle, QStringLiteral("不在者"), {peer.HandleName});
        window->mmAbsenceMessage->setPlainText(WireTextToEdit(sAbsenceMessage));
        // Panel 0 of the status bar shows the time with " 受信" after it: "10:15" becomes "10:15
        // 受信".
        window->sbInformation->SetPanelText(0, sRecvTime + QStringLiteral(" 受信"));
    };
    return SeveralFormShow<TAbsenceForm>(0, fill, services);
}

TAbsenceForm::TAbsenceForm(const TWindowServicesRef& services)
    : TCommonForm(TWindowKind::Absence, kDesignSize), PrServices(services)
{
    setWindowTitle(kCaption);
    laTitle->setText(kTitle);
    WindowMinimumSizeSet(this, kMinimumSize);

    mmAbsenceMessage = MessageViewCreate(QStringLiteral("mmAbsenceMessage"), pnClient);
    // This filter lets eventFilter below see Ctrl+A before the view or a window shortcut does.
    mmAbsenceMessage->installEventFilter(this);

    btSend = AutoDefaultButton(QStringLiteral("メッセージ送信(&S)"), pnClient);
    btClose = AutoDefaultButton(QStringLiteral("閉じる(&C)"), pnClient);
    connect(btSend, &QPushButton::clicked, this, &TAbsenceForm::btSendClick);
    connect(btClose, &QPushButton::clicked, this, &TAbsenceForm::btCloseClick);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(btSend);
    buttons->addStretch(1);
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(pnClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mmAbsenceMessage, 1);
    layout->addLayout(buttons);

    // The sender toggle sits between the other two.
    miSend = new QAction(QStringLiteral("送信元表示(&T)"), pmRight);
    miSend->setCheckable(true);
    pmRight->insertAction(miStatus, miSend);
    // By the time triggered fires, QAction has already flipped its check. The slot flips it back,
    // so miSendClick reads the state from before the click and inverts that.
    connect(miSend, &QAction::triggered, this, [this](bool checked) {
        miSend->setChecked(!checked);
        miSendClick();
    });
    btSend->setFocus();
}

TAbsenceForm::~TAbsenceForm()
{
    FormDestroy();
}

void TAbsenceForm::pmRightPopup()
{
    TCommonForm::pmRightPopup();
    // The base fills the menu first. The toggle then shows the flag for this window kind, which
    // any window of the same kind may have changed.
    miSend->setChecked(ViewFlags(Kind()).ShowSend);
}

void TAbsenceForm::miSendClick()
{
    bool& bShowSend = ViewFlags(Kind()).ShowSend;
    // The check was put back to its state before the click, so this is the new value: shown
    // becomes hidden and the other way round.
    bShowSend = !miSend->isChecked();
    WriteVisibilityFlag(KeyShowSend, bShowSend);
    BroadcastPanelVisibleSet();
}

void TAbsenceForm::btSendClick()
{
    // Opens with empty text and quoting on, addressed to the peer this window was filled with, and
    // hands the send window the same services.
    SendFormShow(QString(), true, PrMachine, PrDiscrimination, PrServices);
}

void TAbsenceForm::btCloseClick()
{
    close();
}

bool TAbsenceForm::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl+A alone selects the message; with Shift or Alt it does nothing.
    // Taken as a shortcut would be (accepted), and as the key press that follows.
    if (watched == mmAbsenceMessage &&
        (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier)) {
            // The exact comparison lets plain Ctrl+A select, while Ctrl+Shift+A or Ctrl+Alt+A is
            // only swallowed.
            if (key->modifiers() == Qt::ControlModifier)
                mmAbsenceMessage->selectAll();
            // Accepting the override keeps a window shortcut on Ctrl+A from firing. Returning true
            // keeps the view from acting on the key itself.
            if (event->type() == QEvent::ShortcutOverride)
                event->accept();
            return true;
        }
    }
    return TCommonForm::eventFilter(watched, event);
}

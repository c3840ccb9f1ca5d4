/*
 * The file send window: the user picks a file and writes a comment, and the send button checks
 * them, may ask about an absent peer, and hands both to the engine. The engine answers with a
 * transfer number, which the window keeps with TransferSet. From then on, only the engine's events
 * for the number the window holds reach it: started, progress, ended, failed, and moved, which
 * renumbers the transfer. Closing while a transfer is held asks first, then cancels that transfer
 * through the engine.
 */
#include "FileSendUnit.h"

#include "AppTexts.h"
#include "BitmapResources.h"
#include "EditEx.h"
#include "EngineEvents.h"
#include "FileTransferEngine.h"
#include "FileWindowRules.h"
#include "LivenessToken.h"
#include "MarkLabel.h"
#include "MemoEx.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "OpenDialogEx.h"
#include "SendRules.h"
#include "Settings.h"
#include "UnsendableText.h"
#include "WidgetHelpers.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

namespace {

const QSize kDesignSize(384, 232);
const QSize kMinimumSize(400, 270);

const QString kCaption = QStringLiteral("ファイル送信 - Parvane 2");
const QString kTitle = QStringLiteral("ファイル送信");
const QString kStatusChoose = QStringLiteral("送信するファイルを選択してください");
const QString kStatusRequested = QStringLiteral("ファイルの送信要求を行っています...");
const QString kStatusStart = QStringLiteral("ファイルの送信を開始します");
const QString kStatusSending = QStringLiteral("ファイル送信中 ");
const QString kCaptionSending = QStringLiteral("% 送信完了 - Parvane 2");
const QString kStatusEnd = QStringLiteral("ファイルの送信が完了しました");
const QString kCaptionEnd = QStringLiteral("ファイル送信完了 - Parvane 2");
const QString kEndText = QStringLiteral("ファイルの送信が完了しました。");
const QString kStatusFailed = QStringLiteral("ファイルの送信が中断されました");
const QString kCancelQuestion = QStringLiteral("ファイルの送信をキャンセルしますか？");
const QString kDialogTitle = QStringLiteral("Parvane 2 -送信ファイル選択-");
const QString kDialogFilter = QStringLiteral("すべてのファイル(*.*)|*.*");

} // namespace

// Each call passes 0 as the transfer: a send has no number until btSendClick gets one from the
// engine.
TFileSendForm* FileSendFormShow(const QString& sFileName, const TPeer& peer,
                                const TWindowServicesRef& services)
{
    return SeveralFormShow<TFileSendForm>(
        0,
        [&](TFileSendForm* form) {
            form->PeerSet(peer, QStringLiteral("送信先"));
            form->mmSendFile->setText(sFileName);
        },
        services);
}

TFileSendForm::TFileSendForm(const TWindowServicesRef& services)
    : TFileTransferForm(TWindowKind::FileSend, kDesignSize, kStatusChoose, services)
{
    setWindowTitle(kCaption);
    laTitle->setText(kTitle);
    WindowMinimumSizeSet(this, kMinimumSize);

    MarkLabel1 = new TMarkLabel(QStringLiteral("送信するファイル"), pnClient);
    MarkLabel1->SetMarkColor(Qt::red);
    mmSendFile = new TEditEx(pnClient);
    mmSendFile->setObjectName(QStringLiteral("mmSendFile"));
    mmSendFile->setPlaceholderText(QStringLiteral("送信するファイルを選択してください。"));
    sbFileSearch = new QToolButton(pnClient);
    sbFileSearch->setAutoRaise(true);
    sbFileSearch->setIcon(QIcon(BitmapResource(QStringLiteral("BUTTON_ICON_SEARCH"))));
    sbFileSearch->setToolTip(QStringLiteral("ファイル参照"));
    MarkLabel2 = new TMarkLabel(QStringLiteral("コメント"), pnClient);
    MarkLabel2->SetMarkColor(Qt::red);
    // Its paste survives another program that holds the clipboard and never answers.
    mmSendComment = new TMemoEx(pnClient);
    mmSendComment->setObjectName(QStringLiteral("mmSendComment"));
    mmSendComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmSendComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmSendComment->setTabChangesFocus(true);
    btSend = AutoDefaultButton(QStringLiteral("送信(&S)"), pnClient);
    btCancel = AutoDefaultButton(QStringLiteral("キャンセル(&C)"), pnClient);

    auto* layout = new QGridLayout(pnClient);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(MarkLabel1, 0, 0, 1, 2);
    layout->addWidget(mmSendFile, 1, 0);
    layout->addWidget(sbFileSearch, 1, 1);
    layout->addWidget(MarkLabel2, 2, 0, 1, 2);
    layout->addWidget(mmSendComment, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btSend);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons, 4, 0, 1, 2);
    layout->setRowStretch(3, 1);
    setTabOrder(mmSendFile, mmSendComment);
    setTabOrder(mmSendComment, btSend);
    setTabOrder(btSend, btCancel);
    FlatButtonsAfter(btCancel, {sbFileSearch});

    NOpenDialog = new TOpenDialogEx(this);
    NOpenDialog->SetTitle(kDialogTitle);
    NOpenDialog->SetFilter(kDialogFilter);
    NOpenDialog->setFileMode(QFileDialog::ExistingFile);

    connect(sbFileSearch, &QToolButton::clicked, this, &TFileSendForm::sbFileSearchClick);
    connect(btSend, &QPushButton::clicked, this, &TFileSendForm::btSendClick);
    connect(btCancel, &QPushButton::clicked, this, &TFileSendForm::btCancelClick);
    // Return in the path sends too, so this path goes through the same checks as the button.
    connect(mmSendFile, &QLineEdit::returnPressed, this, &TFileSendForm::btSendClick);
    EditMenuSet(mmSendFile);
    EditMenuSet(mmSendComment);
    mmSendFile->setFocus();

    if (const TEngineEvents* events = services->Events) {
        connect(events, &TEngineEvents::FileSendStarted, this, [this](int iTransfer) {
            if (Holds(iTransfer))
                TransferStarted();
        });
        connect(events, &TEngineEvents::FileSendProgress, this, [this](int iTransfer, int iPercent) {
            if (Holds(iTransfer))
                TransferProgress(iPercent);
        });
        connect(events, &TEngineEvents::FileSendEnded, this, [this](int iTransfer) {
            if (Holds(iTransfer))
                TransferEnded();
        });
        connect(events, &TEngineEvents::FileSendFailed, this, [this](int iTransfer, int iError) {
            if (Holds(iTransfer))
                TransferFailed(iError);
        });
        // The engine may renumber a transfer; the window follows from iBefore to iAfter so that
        // the events that come later, under the new number, still match it.
        connect(events, &TEngineEvents::FileSendMoved, this, [this](int iBefore, int iAfter) {
            if (Holds(iBefore))
                TransferSet(iAfter);
        });
    }
}

TFileSendForm::~TFileSendForm()
{
    FormDestroy();
}

void TFileSendForm::sbFileSearchClick()
{
    // The dialog opens where the path typed so far points.
    NOpenDialog->SetInitialDir(mmSendFile->text());
    const TLivenessWatch alive(this);
    // The dialog runs the event loop, and the window may be freed meanwhile; alive is checked
    // after it returns and before any member is touched.
    if (!NOpenDialog->ExecuteEx(CustomizeShowTopMost) || !alive)
        return;
    mmSendFile->setText(NOpenDialog->FileName());
    mmSendFile->setFocus();
}

void TFileSendForm::btSendClick()
{
    // The Return connection reaches here even after a send has begun; the disabled button is what
    // marks a send under way.
    if (!btSend->isEnabled())
        return;
    TFileTransferEngine& engine = Engine();
    const TFileSendRefusal refusal =
        FileSendRefusal(engine.LoginStates(), mmSendFile->text(), mmSendComment->toPlainText());
    // An empty text means nothing refuses the send; otherwise Focus says which input to put the
    // user back in before the warning shows.
    if (!refusal.sText.isEmpty()) {
        if (refusal.Focus == TFileSendFocus::File)
            mmSendFile->setFocus();
        else if (refusal.Focus == TFileSendFocus::Comment)
            mmSendComment->setFocus();
        MessageBoxShow(refusal.sText, ApplicationTitle, MessageBox::MB_ICONWARNING);
        return;
    }
    // The questions run the event loop: the program's close may free the window meanwhile.
    const TLivenessWatch alive(this);
    if (!UnsendableSettle(mmSendComment, QStringLiteral("コメント")) || !alive)
        return;
    // With an absent peer, the send goes on only on Yes and only while the window still lives; by
    // short-circuit, a present peer is never asked about.
    if (engine.PeerAbsent(PrMachine, PrMachineDiscrimination) &&
        (MessageBoxShow(FileSendAbsenceQuestion(), ApplicationTitle,
                        MessageBox::MB_YESNO | MessageBox::MB_ICONINFORMATION) != MessageBox::IDYES ||
         !alive))
        return;
    // Focus moves to cancel before the inputs are disabled, as the focused edit is one of them,
    // and the inputs stay off so that no second send can start while the engine works.
    btCancel->setFocus();
    InputsEnable(false);
    const int iTransfer = engine.FileSend(mmSendFile->text(), EditTextToWire(mmSendComment->toPlainText()),
                                          PrMachine, PrMachineDiscrimination);
    // 0 from the engine means no transfer was made; the inputs come back only if the window
    // outlived the message box.
    if (iTransfer == 0) {
        MessageBoxShow(FileSendFailedText(), ApplicationTitle, MessageBox::MB_ICONWARNING);
        if (alive)
            InputsEnable(true);
        return;
    }
    // The number is kept right after FileSend returns, so the events the engine sends for it from
    // now on match this window.
    TransferSet(iTransfer);
    StatusTextSet(kStatusRequested);
}

void TFileSendForm::btCancelClick()
{
    close();
}

void TFileSendForm::InputsEnable(bool bEnabled)
{
    mmSendFile->setEnabled(bEnabled);
    sbFileSearch->setEnabled(bEnabled);
    mmSendComment->setEnabled(bEnabled);
    btSend->setEnabled(bEnabled);
}

// The peer has taken the offer; the progress events follow.
void TFileSendForm::TransferStarted()
{
    StatusTextSet(kStatusStart);
}

void TFileSendForm::TransferProgress(int iPercent)
{
    ProgressSet(iPercent, kStatusSending, kCaptionSending);
}

void TFileSendForm::TransferEnded()
{
    // Pending progress is shown before the number is cleared; with 0 held, later events for the
    // old number pass the window by.
    ProgressFlush();
    TransferSet(0);
    setWindowTitle(kCaptionEnd);
    LastWordShow(kStatusEnd, kEndText, MessageBox::MB_ICONINFORMATION);
}

void TFileSendForm::TransferFailed(int iError)
{
    ProgressFlush();
    TransferSet(0);
    // An error with no text closes the window without a message, while any other error is shown as
    // the window's last word.
    const QString sText = FileSendErrorText(iError);
    if (sText.isEmpty()) {
        close();
        return;
    }
    LastWordShow(kStatusFailed, sText, MessageBox::MB_ICONWARNING);
}

void TFileSendForm::WindowMessageReceived(WindowMessage::Event& message)
{
    // A request to close the file windows ends this one as a cancelled send, through the same path
    // as an engine failure.
    if (message.Msg == WM_FILEWINDOWCLOSE)
        TransferFailed(FileSendErrorCancelled);
    else
        TFileTransferForm::WindowMessageReceived(message);
}

void TFileSendForm::closeEvent(QCloseEvent* event)
{
    // TransferKept asks kCancelQuestion while a transfer is held; a true result keeps the window
    // and its transfer.
    if (TransferKept(kCancelQuestion)) {
        event->ignore();
        return;
    }
    // A window that never sent, or whose transfer has ended, only closes; nothing is cancelled.
    if (const int iTransfer = Transfer(); iTransfer != 0) {
        // The entry is cleared first: the cancel's report then finds no window, and
        // the close it would ask for is this one.
        TransferSet(0);
        Engine().FileSendCancel(iTransfer);
    }
    event->accept();
}

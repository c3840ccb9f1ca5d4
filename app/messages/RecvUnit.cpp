/*
 * Shows received messages one at a time in a single receive window. RecvFormShow takes the head of
 * the global receive queue, makes the window when RecvForm is null, fills it, and picks a view
 * through RecvViewChoice. A message is opened either at once, when it is plain, or through the
 * letter buttons, when it is sealed. Opening goes through MessageOpen, which emits the main
 * window's MessageWasRead and then sets the caption and the next button from the queue. Arrivals
 * reach Unread through the engine events' MessageArrived. The free routines at the top keep the
 * choices and the texts apart from the widgets.
 */
#include "RecvUnit.h"

#include "AppTexts.h"
#include "EditEx.h"
#include "EngineEvents.h"
#include "LivenessToken.h"
#include "LoginUserTable.h"
#include "MainWindowEvents.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "MessageRecvQueue.h"
#include "PeerText.h"
#include "SendRules.h"
#include "SendUnit.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "StatusPanelBar.h"
#include "TaskIcon.h"
#include "WindowRoutines.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {

const QSize kDesignSize(354, 162);
const QSize kMinimumSize(370, 200);
const QString kTitle = QStringLiteral("メッセージ受信");

} // namespace

TRecvView RecvViewChoice(bool bLetter, bool bCustomizeLetter, bool bSecurityLetter)
{
    // With CustomizeLetter off, a plain message is Open. A letter, or any message while
    // CustomizeLetter is on, becomes SealedPassword when SecurityLetter is on and SealedNoPassword
    // when it is off.
    if (!bLetter && !bCustomizeLetter)
        return TRecvView::Open;
    return bSecurityLetter ? TRecvView::SealedPassword : TRecvView::SealedNoPassword;
}

bool LetterPasswordRight(bool bSecurityLetter, const QString& sTyped, const QString& sStored)
{
    // With no password asked, any typed text opens, even empty text. Otherwise the two texts must
    // match exactly, case included.
    return !bSecurityLetter || sTyped == sStored;
}

QString ReplyQuoteSource(bool bRecvWithMessage, const QString& sSelected, const QString& sWhole)
{
    // With the setting off the reply starts empty, even when text is selected.
    if (!bRecvWithMessage)
        return QString();
    return sSelected.isEmpty() ? sWhole : sSelected;
}

QString RecvWindowCaptionText(int iWaiting)
{
    QString sCaption = QStringLiteral("受信メッセージ - Parvane 2");
    // Zero or a negative count leaves the plain caption; 3 adds " <未読メッセージ 3>".
    if (iWaiting > 0)
        sCaption += QStringLiteral(" <未読メッセージ %1>").arg(iWaiting);
    return sCaption;
}

// ---------------------------------------------------------------- the shared routines

void RecvFormShow(const TWindowServicesRef& services)
{
    // Without the main window nothing could take the read receipt, and an empty queue has nothing
    // to show, so no window is made in either case.
    if (services->Main == nullptr || MessageRecvQueue.Empty())
        return;
    const bool bCreated = RecvForm == nullptr;
    if (bCreated) {
        RecvForm = new TRecvForm(services);
        TRecvForm* created = RecvForm;
        // The clear checks that RecvForm is still the window it was made for, so a later window
        // stored in RecvForm is not cleared when this one goes.
        created->SetReferenceClear([created] {
            if (RecvForm == created)
                RecvForm = nullptr;
        });
    }
    TRecvForm* window = RecvForm;
    // The head is copied, so PrShown keeps this message even if the queue moves before the letter
    // is opened.
    const TMessageRecvSub head = MessageRecvQueue.Head();
    window->PrShown = head;
    window->PrMachine = head.Sender.MachineName;
    window->PrDiscrimination = head.Sender.Discrimination;
    // A sender no longer listed leaves the title as it was.
    if (const TLoginUserTable::TEntry* user =
            services->Users ? services->Users->Find(head.Sender.MachineName, head.Sender.Discrimination)
                            : nullptr)
        PeerHeaderSet(window->laTitle, kTitle, QStringLiteral("送信元"),
                      {user->Report.Profile.Peer.HandleName});
    const TRecvView view = RecvViewChoice(head.bLetter, CustomizeLetter, SecurityLetter);
    // MessageSet also empties the password box and picks which panel shows.
    window->MessageSet(head.sMessage, head.sRecvTime, view);
    // A plain message counts as read the moment it is shown.
    if (view == TRecvView::Open)
        window->MessageOpen(head);
    // An existing window is reused: each call shows it, takes it out of the minimised state and
    // brings it forward.
    window->show();
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Focus goes where the user acts next: Next while it is enabled, else Close; the password box
    // for a guarded letter; the single open button otherwise.
    if (view == TRecvView::Open)
        (window->btNext->isEnabled() ? window->btNext : window->btClose)->setFocus();
    else if (view == TRecvView::SealedPassword)
        window->neLetterPassword->setFocus();
    else
        window->btLetterOpen2->setFocus();
    WindowForeground(window);
}

void RecvFormRelease()
{
    WindowRelease(RecvForm);
}

// ---------------------------------------------------------------- the window

TRecvForm::TRecvForm(const TWindowServicesRef& services)
    : TCommonForm(TWindowKind::Recv, kDesignSize), PrServices(services)
{
    // The caption is the window's own; the header keeps the sender.
    disconnect(this, &QWidget::windowTitleChanged, laTitle, &QLabel::setText);
    setWindowTitle(RecvWindowCaptionText(0));
    laTitle->setText(kTitle);
    WindowMinimumSizeSet(this, kMinimumSize);

    mmRecvMessage = MessageViewCreate(QStringLiteral("mmRecvMessage"), pnClient);
    // The selection stays visible when the focus goes to the reply button.
    QPalette palette = mmRecvMessage->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight,
                     palette.color(QPalette::Active, QPalette::Highlight));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                     palette.color(QPalette::Active, QPalette::HighlightedText));
    mmRecvMessage->setPalette(palette);

    pnLetterBack = new QWidget(pnClient);
    pnLetterBack->setObjectName(QStringLiteral("pnLetterBack"));
    // The back panel paints its own background, so the message view, which shares its grid cell,
    // does not show through.
    pnLetterBack->setAutoFillBackground(true);
    pnLetter = new QWidget(pnLetterBack);
    laLetter = new QLabel(QStringLiteral("このメッセージを開封するにはパスワードが必要です"), pnLetter);
    neLetterPassword = new TEditEx(pnLetter);
    neLetterPassword->SetPasswordChar(PasswordMaskChar);
    btLetterOpen = AutoDefaultButton(QStringLiteral("開封(&O)"), pnLetter);
    btLetterOpen->setDefault(true);
    auto* letterLayout = new QGridLayout(pnLetter);
    letterLayout->addWidget(laLetter, 0, 0, 1, 2);
    letterLayout->addWidget(neLetterPassword, 1, 0);
    letterLayout->addWidget(btLetterOpen, 1, 1);
    pnLetterNoPassword = new QWidget(pnLetterBack);
    laLetterNoPassword = new QLabel(QStringLiteral("封書メッセージ"), pnLetterNoPassword);
    laLetterNoPassword->setAlignment(Qt::AlignCenter);
    btLetterOpen2 = AutoDefaultButton(QStringLiteral("開封(&O)"), pnLetterNoPassword);
    btLetterOpen2->setDefault(true);
    auto* noPasswordLayout = new QVBoxLayout(pnLetterNoPassword);
    noPasswordLayout->addWidget(laLetterNoPassword);
    noPasswordLayout->addWidget(btLetterOpen2, 0, Qt::AlignCenter);
    // Both panels stay centred in the sealed view as the window changes size.
    auto* backLayout = new QGridLayout(pnLetterBack);
    backLayout->addWidget(pnLetter, 0, 0, Qt::AlignCenter);
    // Both letter panels share one cell, and MessageSet makes at most one of them visible.
    backLayout->addWidget(pnLetterNoPassword, 0, 0, Qt::AlignCenter);
    connect(btLetterOpen, &QPushButton::clicked, this, &TRecvForm::btLetterOpenClick);
    connect(btLetterOpen2, &QPushButton::clicked, this, &TRecvForm::btLetterOpenClick);
    // Enter in the password box and both open buttons all lead to one handler, which reads PrView
    // to know whether a password is asked.
    connect(neLetterPassword, &QLineEdit::returnPressed, this, &TRecvForm::btLetterOpenClick);

    btReturn = AutoDefaultButton(QStringLiteral("返信(&R)"), pnClient);
    btNext = AutoDefaultButton(QStringLiteral("次のメッセージ(&N)"), pnClient);
    btClose = AutoDefaultButton(QStringLiteral("閉じる(&C)"), pnClient);
    connect(btReturn, &QPushButton::clicked, this, &TRecvForm::btReturnClick);
    connect(btNext, &QPushButton::clicked, this, &TRecvForm::btNextClick);
    connect(btClose, &QPushButton::clicked, this, &TRecvForm::btCloseClick);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(btReturn);
    buttons->addWidget(btNext);
    buttons->addStretch(1);
    buttons->addWidget(btClose);

    auto* layout = new QGridLayout(pnClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(mmRecvMessage, 0, 0);
    // The message view and the letter panel share cell 0,0, and MessageSet shows exactly one of
    // them.
    layout->addWidget(pnLetterBack, 0, 0);
    layout->addLayout(buttons, 1, 0);
    // The message, or the letter's panel in its place, then the buttons under it.
    setTabOrder(mmRecvMessage, neLetterPassword);
    setTabOrder(neLetterPassword, btLetterOpen);
    setTabOrder(btLetterOpen, btLetterOpen2);
    setTabOrder(btLetterOpen2, btReturn);
    setTabOrder(btReturn, btNext);
    setTabOrder(btNext, btClose);

    // Starts in the open view with no text, so every widget is in a known state before
    // RecvFormShow fills it.
    MessageSet(QString(), QString(), TRecvView::Open);
    // Without an events object the window never hears of arrivals, and Next keeps whatever
    // MessageOpen last set.
    if (const TEngineEvents* events = PrServices->Events)
        connect(events, &TEngineEvents::MessageArrived, this, &TRecvForm::Unread);
    // A letter waiting behind its panel asks for the password exactly while the applied settings say so.
    connect(&SettingsStore(), &TSettingsStore::Applied, this, [this] {
        // An open message, or a letter already opened, is left alone; only a sealed view follows
        // the new setting.
        if (!pnLetterBack->isVisible())
            return;
        pnLetter->setVisible(SecurityLetter);
        pnLetterNoPassword->setVisible(!SecurityLetter);
    });
}

TRecvForm::~TRecvForm()
{
    FormDestroy();
}

void TRecvForm::Unread(int iWaiting)
{
    // Any arrival enables Next, and the caption shows the count it is given.
    btNext->setEnabled(true);
    setWindowTitle(RecvWindowCaptionText(iWaiting));
}

void TRecvForm::MessageOpen(const TMessageRecvSub& message)
{
    TMainWindowEvents* main = PrServices->Main;
    // Without the main window nothing is marked read, and the caption and Next keep their state.
    if (main == nullptr)
        return;
    emit main->MessageWasRead(message);
    // The queue is read after the signal, so Next and the caption follow whatever the signal's
    // receivers changed.
    if (MessageRecvQueue.Empty())
        btNext->setEnabled(false);
    setWindowTitle(RecvWindowCaptionText(MessageRecvQueue.Count()));
}

void TRecvForm::MessageSet(const QString& sWire, const QString& sRecvTime, TRecvView view)
{
    PrView = view;
    mmRecvMessage->setPlainText(WireTextToEdit(sWire));
    // An empty time leaves panel 0 empty, rather than showing " 受信" on its own.
    sbInformation->SetPanelText(0, sRecvTime.isEmpty() ? QString() : sRecvTime + QStringLiteral(" 受信"));
    const bool bOpen = view == TRecvView::Open;
    mmRecvMessage->setVisible(bOpen);
    btReturn->setVisible(bOpen);
    btNext->setVisible(bOpen);
    // The box is cleared for each message, so a password typed for one letter never carries over
    // to the next.
    neLetterPassword->clear();
    pnLetterBack->setVisible(!bOpen);
    pnLetter->setVisible(view == TRecvView::SealedPassword);
    pnLetterNoPassword->setVisible(view == TRecvView::SealedNoPassword);
}

QString TRecvForm::MessageText() const
{
    return EditTextToWire(mmRecvMessage->toPlainText());
}

void TRecvForm::btLetterOpenClick()
{
    if (PrView == TRecvView::Open)
        return;
    // For SealedNoPassword the first argument is false, so any text opens.
    if (!LetterPasswordRight(PrView == TRecvView::SealedPassword, neLetterPassword->text(),
                             SecurityLetterPassword)) {
        // The box may run while this window is closed and freed, and the watch tells whether the
        // window still exists before it takes the focus.
        const TLivenessWatch alive(this);
        MessageBoxShow(WrongPasswordText, ApplicationTitle, MessageBox::MB_ICONWARNING);
        if (alive)
            neLetterPassword->setFocus();
        return;
    }
    // The open view is set by hand rather than through MessageSet, which would reload the text
    // already in the view.
    PrView = TRecvView::Open;
    btReturn->show();
    btNext->show();
    mmRecvMessage->show();
    pnLetterBack->hide();
    // Opens PrShown, the message the window was filled with, not the queue's head at this moment.
    MessageOpen(PrShown);
    (btNext->isEnabled() ? btNext : btClose)->setFocus();
}

void TRecvForm::btReturnClick()
{
    // A selection from QTextCursor holds U+2029 at line breaks. These become \n and then CR LF, so
    // the quote is in the same form as MessageText.
    const QString sSelected =
        EditTextToWire(mmRecvMessage->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n'));
    const QString sQuote = ReplyQuoteSource(CustomizeRecvWithMessage, sSelected, MessageText());
    SendFormShow(sQuote, true, PrMachine, PrDiscrimination, PrServices);
    // With CustomizeReplyHide on, this window closes once the send window has opened.
    if (CustomizeReplyHide)
        close();
}

void TRecvForm::btNextClick()
{
    // RecvFormShow finds this window in RecvForm and refills it with the new head.
    RecvFormShow(PrServices);
}

void TRecvForm::btCloseClick()
{
    close();
}

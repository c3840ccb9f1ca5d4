#include "FileRecvUnit.h"

#include "AppTexts.h"
#include "BitmapResources.h"
#include "EditEx.h"
#include "EngineEvents.h"
#include "FileTransferEngine.h"
#include "FileWindowRules.h"
#include "IniFile.h"
#include "LivenessToken.h"
#include "MarkLabel.h"
#include "MemoEx.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "SaveDialogEx.h"
#include "Settings.h"
#include "WidgetHelpers.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <deque>

namespace {

const QSize kDesignSize(384, 312);
const QSize kMinimumSize(400, 350);

const QString kPathKey = QStringLiteral("Path");
const QString kCaption = QStringLiteral("ファイル受信 - Parvane 2");
const QString kTitle = QStringLiteral("ファイル受信");
const QString kStatusWaiting = QStringLiteral("保存先ファイル名を指定してください");
const QString kStatusStart = QStringLiteral("ファイルの受信を開始します");
const QString kStatusRecving = QStringLiteral("ファイル受信中 ");
const QString kCaptionRecving = QStringLiteral("% 受信完了 - Parvane 2");
const QString kStatusEnd = QStringLiteral("ファイルの受信が完了しました");
const QString kCaptionEnd = QStringLiteral("ファイル受信完了 - Parvane 2");
const QString kEndText = QStringLiteral("ファイルの受信が完了しました。");
const QString kStatusFailed = QStringLiteral("ファイルの受信が中断されました");
const QString kCancelQuestion = QStringLiteral("ファイルの受信をキャンセルしますか？");
const QString kNotFullPath = QStringLiteral("保存先はフルパスで指定する必要があります。");
const QString kCreateFolder = QStringLiteral("指定されたフォルダが存在しません。作成しますか？");
const QString kOverwrite = QStringLiteral("指定されたファイルは既に存在します。上書きしてもよろしいですか？");
const QString kDialogTitle = QStringLiteral("Parvane 2 -ファイル保存先-");
const QString kDialogFilter = QStringLiteral("すべてのファイル(*.*)|*.*");
const QString kCaptionGaveWay = QStringLiteral("ファイル受信中断 - Parvane 2");
const QString kGaveWayNotice = QStringLiteral("このファイルの受信要求は自動的に取り消されました。");
const QString kGaveWayHint = QStringLiteral(
    "受信を待っているファイルが多すぎたためです。受信するには、送信元にもう一度送信してもらってください。");
// Windows of offers that gave way stay until the user closes them, but a flood
// of offers that keep giving way must not pile them up: past so many, the oldest
// of them goes as a newer one comes. The latest few say what happened.
constexpr std::size_t kGaveWayShownMax = 8;
// The read-only edits start this far right of the widest of their labels.
constexpr int kEditGap = 10;

QLineEdit* ReadOnlyEdit(QWidget* parent)
{
    auto* edit = new TEditEx(parent);
    edit->setReadOnly(true);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    edit->setPalette(palette);
    return edit;
}

QLabel* BlueLabel(const QString& sText, QWidget* parent)
{
    auto* label = new QLabel(sText, parent);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ReadableOnLabel(QColor(Qt::blue), label));
    label->setPalette(palette);
    return label;
}

// Keeps the window among those that say their offer gave way; the oldest beyond the bound close.
void GaveWayShownKeep(QWidget* window)
{
    static std::deque<QPointer<QWidget>> shown;
    std::erase_if(shown, [](const QPointer<QWidget>& w) { return w.isNull(); });
    shown.emplace_back(window);
    while (shown.size() > kGaveWayShownMax) {
        const QPointer<QWidget> oldest = shown.front();
        shown.pop_front();
        if (oldest)
            oldest->close();
    }
}

} // namespace

void FileRecvFormShow(const QString& sFileName, qint64 iFileByte, const QString& sComment, int iTransfer,
                      const TPeer& peer, const TWindowServicesRef& services)
{
    SeveralFormShow<TFileRecvForm>(
        iTransfer,
        [&](TFileRecvForm* created) {
            created->PeerSet(peer, QStringLiteral("送信元"));
            created->mmSendFile->setText(sFileName);
            created->mmSendFileSize->setText(FileSizeText(iFileByte));
            created->mmComment->setPlainText(sComment);
            const IniFile ini(SettingsFileName());
            created->mmRecvFile->setText(
                FileRecvProposedPath(CustomizeFileSave, ReceiveFolder(),
                                     ini.ReadString(created->SettingsSection(), kPathKey, ReceiveFolder()),
                                     CustomizeFileSaveSetPath, sFileName));
        },
        services);
}

TFileRecvForm::TFileRecvForm(const TWindowServicesRef& services)
    : TFileTransferForm(TWindowKind::FileRecv, kDesignSize, kStatusWaiting, services)
{
    setWindowTitle(kCaption);
    laTitle->setText(kTitle);
    WindowMinimumSizeSet(this, kMinimumSize);

    Label2 = BlueLabel(QStringLiteral("以下のファイルの受信要求が届いています。"), pnClient);
    laHint = BlueLabel(QStringLiteral("ファイルを受信する場合は保存先を指定して受信ボタンを押してください。"),
                       pnClient);
    laHint->setWordWrap(true);
    MarkLabel1 = new TMarkLabel(QStringLiteral("送信されようとしているファイル"), pnClient);
    MarkLabel1->SetMarkColor(Qt::red);
    Label13 = new QLabel(QStringLiteral("ファイル名"), pnClient);
    mmSendFile = ReadOnlyEdit(pnClient);
    laFileSize = new QLabel(QStringLiteral("ファイルサイズ"), pnClient);
    mmSendFileSize = ReadOnlyEdit(pnClient);
    Label4 = new QLabel(QStringLiteral("コメント"), pnClient);
    mmComment = new TMemoEx(pnClient);
    mmComment->setReadOnly(true);
    // Read-only, but its text is read and selected by the keys too, as a peer's
    // comment may be longer than the box.
    mmComment->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    mmComment->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmComment->setTabChangesFocus(true);
    QPalette commentPalette = mmComment->palette();
    commentPalette.setColor(QPalette::Base, commentPalette.color(QPalette::Window));
    mmComment->setPalette(commentPalette);
    MarkLabel2 = new TMarkLabel(QStringLiteral("保存先ファイル名"), pnClient);
    MarkLabel2->SetMarkColor(Qt::red);
    mmRecvFile = new TEditEx(pnClient);
    mmRecvFile->setObjectName(QStringLiteral("mmRecvFile"));
    sbFileSearch = new QToolButton(pnClient);
    sbFileSearch->setAutoRaise(true);
    sbFileSearch->setIcon(QIcon(BitmapResource(QStringLiteral("BUTTON_ICON_SEARCH"))));
    sbFileSearch->setToolTip(QStringLiteral("ファイル参照"));
    btRecv = AutoDefaultButton(QStringLiteral("受信(&R)"), pnClient);
    btCancel = AutoDefaultButton(QStringLiteral("キャンセル(&C)"), pnClient);

    auto* layout = new QGridLayout(pnClient);
    // Rows close enough that at the design size the comment keeps two lines and
    // the hint both of its lines, in fonts with a tall line as well.
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setVerticalSpacing(4);
    layout->addWidget(Label2, 0, 0, 1, 3);
    layout->addWidget(laHint, 1, 0, 1, 3);
    layout->addWidget(MarkLabel1, 2, 0, 1, 3);
    layout->addWidget(Label13, 3, 0);
    layout->addWidget(mmSendFile, 3, 1, 1, 2);
    layout->addWidget(laFileSize, 4, 0);
    layout->addWidget(mmSendFileSize, 4, 1, 1, 2);
    layout->addWidget(Label4, 5, 0, Qt::AlignTop);
    layout->addWidget(mmComment, 5, 1, 1, 2);
    layout->addWidget(MarkLabel2, 6, 0, 1, 3);
    layout->addWidget(mmRecvFile, 7, 0, 1, 2);
    layout->addWidget(sbFileSearch, 7, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btRecv);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons, 8, 0, 1, 3);
    layout->setRowStretch(5, 1);
    layout->setColumnStretch(1, 1);
    layout->setColumnMinimumWidth(0, laFileSize->sizeHint().width() + kEditGap);
    setTabOrder(mmRecvFile, btRecv);
    setTabOrder(btRecv, btCancel);
    FlatButtonsAfter(btCancel, {sbFileSearch});

    NSaveDialog = new TSaveDialogEx(this);
    NSaveDialog->SetTitle(kDialogTitle);
    NSaveDialog->SetFilter(kDialogFilter);

    connect(sbFileSearch, &QToolButton::clicked, this, &TFileRecvForm::sbFileSearchClick);
    // Only the button accepts, never Return in the path: the window comes to the front
    // by itself, and a key typed for another window must not accept a file.
    connect(btRecv, &QPushButton::clicked, this, &TFileRecvForm::btRecvClick);
    connect(btCancel, &QPushButton::clicked, this, &TFileRecvForm::btCancelClick);
    mmRecvFile->setFocus();
    // The window comes to the front by itself, so holding the focus says nothing;
    // a key or a click in it does.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
    if (const TEngineEvents* events = services->Events) {
        connect(events, &TEngineEvents::FileRecvProgress, this, [this](int iTransfer, int iPercent) {
            if (Holds(iTransfer))
                TransferProgress(iPercent);
        });
        connect(events, &TEngineEvents::FileRecvEnded, this, [this](int iTransfer) {
            if (Holds(iTransfer))
                TransferEnded();
        });
        connect(events, &TEngineEvents::FileRecvFailed, this, [this](int iTransfer, int iError) {
            if (Holds(iTransfer))
                TransferFailed(iError);
        });
    }
}

TFileRecvForm::~TFileRecvForm()
{
    FormDestroy();
}

void TFileRecvForm::sbFileSearchClick()
{
    const TLivenessWatch alive(this);
    NSaveDialog->SetFileName(mmRecvFile->text());
    if (NSaveDialog->ExecuteEx(CustomizeShowTopMost) && alive) {
        mmRecvFile->setText(NSaveDialog->FileName());
        mmRecvFile->setFocus();
    }
    // The offer ended while the dialog was open; its error waited for the dialog to close.
    // One that gave way has said so already.
    if (!alive || Transfer() != 0 || PrGaveWay)
        return;
    StatusTextSet(kStatusFailed);
    MessageBoxShow(FileRecvErrorText(FileRecvErrorClosed), ApplicationTitle, MessageBox::MB_ICONWARNING);
    if (!alive)
        return;
    close();
}

void TFileRecvForm::btRecvClick()
{
    if (!btRecv->isEnabled())
        return;
    const QString sPath = mmRecvFile->text();
    if (!FileRecvFullPathOk(sPath)) {
        mmRecvFile->setFocus();
        MessageBoxShow(kNotFullPath, ApplicationTitle, MessageBox::MB_ICONWARNING);
        return;
    }
    // A question runs the event loop: an error may end and free the window meanwhile.
    const TLivenessWatch alive(this);
    const QString sFolder = FileRecvFolder(sPath);
    if (!QFileInfo(sFolder).isDir()) {
        // An offer that ended while the question was open needs no folder.
        if (MessageBoxShow(kCreateFolder, ApplicationTitle,
                           MessageBox::MB_YESNO | MessageBox::MB_ICONINFORMATION) != MessageBox::IDYES ||
            !alive || Transfer() == 0)
            return;
        // A folder that cannot be made shows as the engine's file error when the reception starts.
        QDir().mkpath(sFolder);
    }
    // The offer may have ended while a question was open.
    if (!alive || Transfer() == 0 || PrAccepted)
        return;
    // The engine makes the file new and says when something is there already: the
    // question is asked about what is there now, a reception that ended meanwhile included.
    using TResult = TParvaneNetwork::TFileRecvAcceptResult;
    TResult result = Engine().FileRecvAccept(Transfer(), sPath, false);
    if (result == TResult::Exists) {
        if (MessageBoxShow(kOverwrite, ApplicationTitle,
                           MessageBox::MB_YESNO | MessageBox::MB_ICONWARNING | MessageBox::MB_DEFBUTTON2) !=
                MessageBox::IDYES ||
            !alive || Transfer() == 0)
            return;
        result = Engine().FileRecvAccept(Transfer(), sPath, true);
    }
    // Not accepted: the offer has gone, and its error, if any, has reached this window.
    if (result != TResult::Accepted || !alive)
        return;
    PrAccepted = true;
    {
        // The next offer proposes this folder again; a failed write only loses that.
        IniFile ini(SettingsFileName());
        ini.WriteString(SettingsSection(), kPathKey, sFolder);
    }
    btCancel->setFocus();
    mmRecvFile->setEnabled(false);
    sbFileSearch->setEnabled(false);
    btRecv->setEnabled(false);
    StatusTextSet(kStatusStart);
}

void TFileRecvForm::btCancelClick()
{
    close();
}

void TFileRecvForm::TransferProgress(int iPercent)
{
    ProgressSet(iPercent, kStatusRecving, kCaptionRecving);
}

void TFileRecvForm::TransferEnded()
{
    ProgressFlush();
    TransferSet(0);
    setWindowTitle(kCaptionEnd);
    LastWordShow(kStatusEnd, kEndText, MessageBox::MB_ICONINFORMATION);
}

void TFileRecvForm::TransferFailed(int iError)
{
    ProgressFlush();
    TransferSet(0);
    if (iError == FileRecvErrorCancelled) {
        close();
        return;
    }
    if (iError == FileRecvErrorGaveWay) {
        GaveWayShow();
        return;
    }
    // Told when the save dialog closes.
    if (NSaveDialog->DialogOpen())
        return;
    LastWordShow(kStatusFailed, FileRecvErrorText(iError), MessageBox::MB_ICONWARNING);
}

void TFileRecvForm::GaveWayShow()
{
    PrGaveWay = true;
    // No box and no coming to the front: nothing waits for the user, and offers that
    // give way one after another must not take the screen.
    setWindowTitle(kCaptionGaveWay);
    StatusTextSet(kStatusFailed);
    Label2->setText(kGaveWayNotice);
    laHint->setText(kGaveWayHint);
    mmRecvFile->setEnabled(false);
    sbFileSearch->setEnabled(false);
    btRecv->setEnabled(false);
    btCancel->setFocus();
    GaveWayShownKeep(this);
}

bool TFileRecvForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool bUser = event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress;
    if (bUser && !PrAnsweringTold && !PrAccepted && Transfer() != 0) {
        PrAnsweringTold = true;
        Engine().FileRecvAnswering(Transfer());
    }
    return TFileTransferForm::eventFilter(watched, event);
}

void TFileRecvForm::WindowMessageReceived(WindowMessage::Event& message)
{
    if (message.Msg == WM_FILEWINDOWCLOSE)
        TransferFailed(FileRecvErrorCancelled);
    else
        TFileTransferForm::WindowMessageReceived(message);
}

void TFileRecvForm::closeEvent(QCloseEvent* event)
{
    if (TransferKept(kCancelQuestion)) {
        event->ignore();
        return;
    }
    // The entry is cleared first, so the cancel's report finds no window: this close is the
    // one. An offer not answered yet is refused by the same cancel.
    const int iTransfer = Transfer();
    TransferSet(0);
    if (iTransfer != 0)
        Engine().FileRecvCancel(iTransfer);
    event->accept();
}

#include "LogUnit.h"

#include "AppTexts.h"
#include "EditEx.h"
#include "LivenessToken.h"
#include "LogFile.h"
#include "LogIndex.h"
#include "LogTableView.h"
#include "LogWriter.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "SettingsStore.h"
#include "StatusPanelBar.h"
#include "SystemClock.h"
#include "WidgetHelpers.h"

#include <QAction>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

const QSize kDesignSize(687, 438);
const QSize kMinimumSize(380, 210);

const QString kCaption = QStringLiteral("ログビューア - Parvane 2");
const QString kTitle = QStringLiteral("ログビューア");
const QString kSaveError =
    QStringLiteral("ログを保存中にエラーが発生しました。ログファイルがロックされているか、"
                   "書き込み禁止になっている可能性があります。\rログを保存することが出来ませ"
                   "んでした。");
const QString kSaveErrorKind = QStringLiteral("LogSaveError");
const QString kReadError =
    QStringLiteral("ログファイルの読み込みに失敗しました。ログファイルが手動で改変されたか、"
                   "ファイルが壊れている可能性があります。");
const QString kReadErrorStatus = QStringLiteral("ログファイルが不正です。");
const QString kReadingStatus = QStringLiteral("ログを読み込んでいます...");
const QString kCopyTooLarge =
    QStringLiteral("選択された範囲が大きすぎるため、クリップボードにコピーできませんでした。");
const QString kPasswordStatus = QStringLiteral("パスワードを入力してください");
const QString kDeleteQuestion =
    QStringLiteral("保存されているログを全て消去します。\r一度消去したログを元に戻すこと"
                   "はできませんのでご注意ください。\r\rログを全て消去してもよろしいです"
                   "か？");
const QString kDeleteError =
    QStringLiteral("ログを削除することができませんでした。\rログファイルが存在する場合は、"
                   "読み込み専用になっていないか、ロックされていないかを確認してください。");

} // namespace

QString LogFileName()
{
    return FileBaseName + LogExtension;
}

namespace {

// Made by the first record, on the program's thread, which hears of every record lost.
TLogWriter& LogWriter()
{
    // Records arrive with the engine's events; their losses must not stack boxes there.
    static TLogWriter writer([](const QString& sFileName) {
        WarningShow(kSaveErrorKind, FileWriteErrorText(kSaveError, QStringLiteral("ログファイル"), sFileName),
                    MessageBox::MB_ICONWARNING);
    });
    return writer;
}

} // namespace

void LogWrite(TLogKind iKind, const QString& sFrom, const QString& sTo, const QString& sText)
{
    // The time is the time of the call, however long the record waits for the disk.
    LogWriter().Add(LogFileName(), LogRecordBytes(iKind, sFrom, sTo, sText, SystemClock::Now()));
}

void LogWriteWait()
{
    LogWriter().Wait();
}

bool LogWriteThen(QObject* context, std::function<void()> done)
{
    return LogWriter().WhenWritten(context, std::move(done));
}

void LogFormShow()
{
    SingleFormShow(LogForm);
}

void LogFormRelease()
{
    WindowRelease(LogForm);
}

TLogForm::TLogForm() : TCommonForm(TWindowKind::Log, kDesignSize)
{
    setWindowTitle(kCaption);
    laTitle->setText(kTitle);
    WindowMinimumSizeSet(this, kMinimumSize);

    wbLog = new TLogTableView(pnClient);
    wbLog->setObjectName(QStringLiteral("wbLog"));
    pmBrowser = new QMenu(this);
    pmBrowserAllSelect = pmBrowser->addAction(QStringLiteral("すべてを選択(&A)"));
    pmBrowserCopy = pmBrowser->addAction(QStringLiteral("コピー(&C)"));
    connect(pmBrowserAllSelect, &QAction::triggered, this, &TLogForm::pmBrowserAllSelectClick);
    connect(pmBrowserCopy, &QAction::triggered, this, &TLogForm::pmBrowserCopyClick);
    wbLog->SetPopupMenu(pmBrowser);
    connect(wbLog, &TLogTableView::CopyEnded, this, [](bool bCopied) {
        if (!bCopied)
            MessageBoxShow(kCopyTooLarge, ApplicationTitle, MessageBox::MB_ICONWARNING);
    });

    // The lock covers the table; its panel stays centred as the window changes size.
    pnPasswordBack = new QWidget(pnClient);
    pnPasswordBack->setObjectName(QStringLiteral("pnPasswordBack"));
    pnPasswordBack->setAutoFillBackground(true);
    pnPassword = new QWidget(pnPasswordBack);
    Label2 = new QLabel(QStringLiteral("ログビューアを開くにはパスワードが必要です。"), pnPassword);
    auto* password = new TEditEx(pnPassword);
    password->SetPasswordChar(PasswordMaskChar);
    edPassword = password;
    btPasswordOk = AutoDefaultButton(QStringLiteral("OK(&O)"), pnPassword);
    btPasswordOk->setDefault(true);
    auto* passwordLayout = new QGridLayout(pnPassword);
    passwordLayout->addWidget(Label2, 0, 0, 1, 2);
    passwordLayout->addWidget(edPassword, 1, 0);
    passwordLayout->addWidget(btPasswordOk, 1, 1);
    auto* backLayout = new QGridLayout(pnPasswordBack);
    backLayout->addWidget(pnPassword, 0, 0, Qt::AlignCenter);
    connect(btPasswordOk, &QPushButton::clicked, this, &TLogForm::btPasswordOkClick);
    connect(edPassword, &QLineEdit::returnPressed, this, &TLogForm::btPasswordOkClick);

    pnFooter = new QWidget(pnClient);
    btAllDelete = AutoDefaultButton(QStringLiteral("ログ全消去"), pnFooter);
    btRefresh = AutoDefaultButton(QStringLiteral("最新の情報に更新(&R)"), pnFooter);
    btClose = AutoDefaultButton(QStringLiteral("閉じる(&C)"), pnFooter);
    auto* footerLayout = new QHBoxLayout(pnFooter);
    footerLayout->setContentsMargins(4, 4, 4, 4);
    footerLayout->addWidget(btAllDelete);
    footerLayout->addStretch(1);
    footerLayout->addWidget(btRefresh);
    footerLayout->addWidget(btClose);
    connect(btAllDelete, &QPushButton::clicked, this, &TLogForm::btAllDeleteClick);
    connect(btRefresh, &QPushButton::clicked, this, &TLogForm::btRefreshClick);
    connect(btClose, &QPushButton::clicked, this, &TLogForm::btCloseClick);

    auto* clientLayout = new QGridLayout(pnClient);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);
    clientLayout->addWidget(wbLog, 0, 0);
    clientLayout->addWidget(pnPasswordBack, 0, 0);
    clientLayout->addWidget(pnFooter, 1, 0);

    // The table is built behind the lock; the lock only covers it.
    PrLocked = SecurityLog;
    LogLoad();
    PanelVisibleSet();
    if (PrLocked) {
        btAllDelete->hide();
        btRefresh->hide();
        pnPasswordBack->raise();
        pnPasswordBack->show();
        // Nor can the keyboard reach the table behind the lock to select and copy it.
        wbLog->setEnabled(false);
        StatusTextSet(kPasswordStatus);
        edPassword->setFocus();
    } else {
        pnPasswordBack->hide();
        // The keys move through the log from the start.
        wbLog->setFocus();
    }
    // A viewer waiting for its password opens once the applied settings lift the
    // lock, as the right password would.
    connect(&SettingsStore(), &TSettingsStore::Applied, this, [this] {
        if (SecurityLog || !pnPasswordBack->isVisible())
            return;
        edPassword->setText(SecurityLogPassword);
        btPasswordOkClick();
    });
}

TLogForm::~TLogForm()
{
    FormDestroy();
}

QString TLogForm::StatusText() const
{
    return sbInformation->PanelText(0);
}

void TLogForm::StatusTextSet(const QString& sText)
{
    sbInformation->SetPanelText(0, sText);
}

void TLogForm::LogLoad()
{
    const int load = ++PrLoad;
    PrReading = true;
    PrLoadedStatus = kReadingStatus;
    if (!PrLocked)
        StatusTextSet(PrLoadedStatus);
    // What was written before the load is in it. While records are still on their
    // way to a long log, the file as it stands shows at once, and the file they
    // land in takes its place once they are there.
    PrLanding = true;
    if (!LogWriteThen(this, [this, load] { LogLanded(load); }))
        LogRead(load);
}

void TLogForm::LogLanded(int iLoad)
{
    if (iLoad != PrLoad || !PrReading)
        return;
    PrLanding = false;
    // A user already looking through the file as it stood goes on with it: what
    // landed since shows at the next refresh, as records written later do.
    if (PrIndexLoad == iLoad && PrIndexShown && !wbLog->AtStart()) {
        if (PrIndex->Done())
            LogEnded(PrIndex.get(), true);
        return;
    }
    LogRead(iLoad);
}

void TLogForm::LogRead(int iLoad)
{
    PrIndex = std::make_shared<TLogIndex>();
    PrIndexLoad = iLoad;
    PrIndexShown = false;
    const TLogIndex* index = PrIndex.get();
    connect(PrIndex.get(), &TLogIndex::Found, this, [this, index] { LogFound(index); });
    connect(PrIndex.get(), &TLogIndex::Ended, this, [this, index](bool bRead) { LogEnded(index, bRead); });
    PrIndex->Open(LogFileName());
}

void TLogForm::LogFound(const TLogIndex* index)
{
    if (index != PrIndex.get())
        return;
    if (PrIndexShown) {
        wbLog->RecordsAdded();
    } else {
        wbLog->SetSource(PrIndex);
        PrIndexShown = true;
    }
    PrRecordCount = PrIndex->Count();
    btAllDelete->setEnabled(PrRecordCount > 0);
}

void TLogForm::LogEnded(const TLogIndex* index, bool bRead)
{
    // The count waits while the file that records are landing in may yet take this one's place.
    if (index != PrIndex.get() || (bRead && PrLanding))
        return;
    PrReading = false;
    if (bRead) {
        if (!PrIndexShown)
            wbLog->SetSource(PrIndex);
        PrIndexShown = true;
        PrRecordCount = PrIndex->Count();
        PrLoadedStatus = LogCountText(PrRecordCount, SystemClock::Now());
    } else {
        // Nothing of a file that cannot be read is shown, not even what was read of it.
        wbLog->SetRecords({});
        PrIndexShown = false;
        PrRecordCount = -1;
        PrLoadedStatus = kReadErrorStatus;
    }
    btAllDelete->setEnabled(PrRecordCount > 0);
    if (!PrLocked)
        StatusTextSet(PrLoadedStatus);
    if (!bRead)
        MessageBoxShow(kReadError, ApplicationTitle, MessageBox::MB_ICONWARNING);
}

void TLogForm::LogShowNone()
{
    ++PrLoad;
    PrIndex.reset();
    PrIndexShown = false;
    PrReading = false;
    PrLanding = false;
    wbLog->SetRecords({});
    PrRecordCount = 0;
    btAllDelete->setEnabled(false);
}

void TLogForm::btPasswordOkClick()
{
    if (edPassword->text() != SecurityLogPassword) {
        edPassword->selectAll();
        edPassword->setFocus();
        MessageBoxShow(WrongPasswordText, ApplicationTitle, MessageBox::MB_ICONWARNING);
        return;
    }
    pnPasswordBack->hide();
    PrLocked = false;
    wbLog->setEnabled(true);
    btAllDelete->show();
    btRefresh->show();
    btClose->setFocus();
    // The prompt had taken the place of what the load found.
    StatusTextSet(PrLoadedStatus);
}

void TLogForm::btRefreshClick()
{
    LogLoad();
}

void TLogForm::btAllDeleteClick()
{
    const TLivenessWatch alive(this);
    if (!AskYes(kDeleteQuestion, YesNoQuestionNoDefault) || !alive)
        return;
    // The records written before the question go with the rest.
    LogWriteThen(this, [this] { LogDelete(); });
}

void TLogForm::LogDelete()
{
    if (!LogFileDelete(LogFileName())) {
        MessageBoxShow(kDeleteError, ApplicationTitle, MessageBox::MB_ICONWARNING);
        return;
    }
    LogShowNone();
    PrLoadedStatus = LogDeletedText(SystemClock::Now());
    StatusTextSet(PrLoadedStatus);
}

void TLogForm::btCloseClick()
{
    close();
}

void TLogForm::pmBrowserAllSelectClick()
{
    wbLog->SelectAll();
}

void TLogForm::pmBrowserCopyClick()
{
    wbLog->Copy();
}

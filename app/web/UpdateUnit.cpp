/*
 * Checks the program's version against the server's version page and shows the outcome in a
 * browser view. VersionAnswerLines and VersionCheckEvaluate turn the page text into HTML blocks, a
 * download address and flags without touching a window; TUpdateForm fetches the text and displays
 * the result. The form makes its browser in BrowserStart, after its first visible exposure or
 * directly when started hidden, then navigates. The page load, a navigation error or the timeout,
 * whichever comes first, reaches Check, which PrChecked lets run once. Check records the day in
 * the settings and then, by puAuto, keeps the window, shows it or deletes it.
 */
#include "UpdateUnit.h"

#include "IniFile.h"
#include "LastCheck.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "TimeText.h"
#include "WebBasePage.h"
#include "WebBrowserSp.h"
#include "WebServer.h"
#include "WidgetHelpers.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWindow>

namespace {

const QSize kDesignSize(334, 165);
const QSize kMinimumSize(350, 200);
const QString kCaption = QStringLiteral("アップデート - Parvane 2");
const QString kLoadingStatus = QStringLiteral("アップデート情報を取得中...");
const QString kLoadingNotice = QStringLiteral("バージョン情報を取得しています...");

const QString kOwnVersionBlock = QStringLiteral(
    "<div style=\"margin-bottom: 5px; padding: 0px 10px; font-size: 12px; font-weight: bold; color: #884444; "
    "border-top: 2px solid #bb8888; border-bottom: 2px solid #bb8888; background-color: #ffeeee;\">"
    "現在のバージョン：%1</div>");
const QString kFailedBlock =
    QStringLiteral("<div style=\"margin-bottom: 20px; margin-left: 10px; color: #ff0000; "
                   "font-weight: bold;\">最新バージョンのチェックができませんでした。</div>");
const QString kSameBlocks[] = {
    QStringLiteral("<div style=\"margin-left: 10px;\">最新のバージョンを使用中です。</div>"),
    QStringLiteral(
        "<div style=\"margin-bottom: 20px; margin-left: 10px;\">バージョンアップの必要はありません。</div>")};
const QString kOtherBlock = QStringLiteral(
    "<div style=\"margin-bottom: 20px; margin-left: 10px; color: #0000ff; font-weight: bold;\">"
    "以下の最新バージョンをダウンロードすることができます。</div>");
const QString kLatestBlock = QStringLiteral(
    "<div style=\"margin-bottom: 5px; padding: 0px 10px; font-size: 12px; font-weight: bold; color: #448844; "
    "border-top: 2px solid #88bb88; border-bottom: 2px solid #88bb88; background-color: #eeffee;\">"
    "最新のバージョン：%1</div>");
const QString kUnknownAdvice = QStringLiteral(
    "<div style=\"margin-left: 10px;\">時間を置いてから再度試すか、以下の「ダウンロード ページへ」"
    "のボタンを押して直接 Brenmoor のホームページへアクセスしてください。</div>");
// Without a server the button has no page to open: the advice names none.
const QString kRetryAdvice =
    QStringLiteral("<div style=\"margin-left: 10px;\">時間を置いてから再度試してください。</div>");
const QString kNoteBlock = QStringLiteral("<div style=\"margin-left: 10px;\">%1</div>");

} // namespace

// Only one trailing break is removed, so a doubled break keeps an empty last line: "a\nb\n" gives
// two lines, "a\n\n" gives "a" and "". Empty text gives no lines rather than one empty line, which
// keeps the three-line test below honest.
QStringList VersionAnswerLines(const QString& sText)
{
    if (sText.isEmpty())
        return {};
    QString sBody = sText;
    if (sBody.endsWith(QStringLiteral("\r\n")))
        sBody.chop(2);
    else if (sBody.endsWith(QLatin1Char('\n')) || sBody.endsWith(QLatin1Char('\r')))
        sBody.chop(1);
    // The CR LF alternative comes first, so a CR LF pair splits once, not twice.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return sBody.split(lineBreak);
}

// The first answer line is the download address, the second the latest version and each further
// line a note; fewer than three lines counts as a failed load.
TVersionCheckResult VersionCheckEvaluate(const QString& sOwnVersion, const QString& sAnswer, bool bError)
{
    TVersionCheckResult result;
    const QStringList slLines = VersionAnswerLines(sAnswer);
    result.bError = bError || slLines.size() < 3;
    // The own-version block comes first whether the check succeeded or not.
    result.slBlocks << kOwnVersionBlock.arg(sOwnVersion);
    if (result.bError) {
        // On failure the button offers the home page instead of a download address, and the advice
        // block matches whether that button is usable.
        result.sURL = WebServer::HomePage();
        // Without a server there is no home page to send the user to.
        result.bAccessEnabled = WebAddressForDesktop(QUrl(result.sURL));
        result.slBlocks << kFailedBlock << kLatestBlock.arg(QStringLiteral("不明"))
                        << (result.bAccessEnabled ? kUnknownAdvice : kRetryAdvice);
        return result;
    }
    // The button opens the desktop's browser: anything but a web page is not opened.
    const bool bWebPage = WebAddressForDesktop(QUrl(slLines[0]));
    // Versions compare as exact text: "2.530" or " 2.53" against "2.53" counts as another version
    // and can enable the download button.
    if (slLines[1] == sOwnVersion) {
        result.slBlocks << kSameBlocks[0] << kSameBlocks[1];
    } else {
        result.slBlocks << kOtherBlock;
        result.bOtherVersion = true;
        // With the same version the button stays disabled even for a web page; sURL is still set
        // below.
        result.bAccessEnabled = bWebPage;
    }
    result.slBlocks << kLatestBlock.arg(slLines[1]);
    // Every line from the third on becomes its own note block, in the answer's order.
    for (int i = 2; i < slLines.size(); ++i)
        result.slBlocks << kNoteBlock.arg(slLines[i]);
    // On success sURL stays empty unless the first line passed WebAddressForDesktop.
    if (bWebPage)
        result.sURL = slLines[0];
    return result;
}

// Date, then TimeText's AM/PM mark, the 12-hour hour unpadded here, zero-padded minutes and
// seconds, and the received mark.
QString UpdateStatusText(const QDateTime& when)
{
    const QTime time = when.time();
    return when.date().toString(QStringLiteral("yyyy年MM月dd日 ")) + TimeText::AmPmMark(time) +
           QStringLiteral(" %1時").arg(TimeText::Hour12(time)) + time.toString(QStringLiteral("mm分ss秒")) +
           QStringLiteral(" 受信");
}

TUpdateForm::TUpdateForm() : TCommonForm(TWindowKind::Update, kDesignSize)
{
    setWindowTitle(kCaption);
    laTitle->setText(QStringLiteral("アップデート"));
    WindowMinimumSizeSet(this, kMinimumSize);

    auto* layout = new QVBoxLayout(pnClient);
    // Kept so that BrowserStart can replace the stretch at index 0 with the browser view.
    PrLayout = layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The browser view comes above the buttons once it is made.
    layout->addStretch(1);

    auto* footer = new QWidget(pnClient);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(6, 6, 6, 6);
    btAccess = AutoDefaultButton(QStringLiteral("ダウンロード ページへ(&A)"), footer);
    // Stays disabled until Check decides whether there is a page to open.
    btAccess->setEnabled(false);
    btClose = AutoDefaultButton(QStringLiteral("閉じる(&C)"), footer);
    btClose->setDefault(true);
    footerLayout->addWidget(btAccess);
    footerLayout->addStretch(1);
    footerLayout->addWidget(btClose);
    layout->addWidget(footer);
    sbText = new QLabel(kLoadingStatus, pnClient);
    sbText->setFrameShape(QFrame::StyledPanel);
    sbText->setContentsMargins(4, 1, 4, 1);
    layout->addWidget(sbText);
    connect(btAccess, &QPushButton::clicked, this, &TUpdateForm::btAccessClick);
    connect(btClose, &QPushButton::clicked, this, &TUpdateForm::btCloseClick);
    // Single-shot and started only in BrowserStart, which runs once, so it fires CheckFail at most
    // once.
    tmCheck.setSingleShot(true);
    tmCheck.setInterval(CheckTimeoutMs);
    connect(&tmCheck, &QTimer::timeout, this, &TUpdateForm::CheckFail);
}

// The filter goes on the native window handle, which can be null before the window exists; once
// the browser is made, later shows add no filter.
void TUpdateForm::showEvent(QShowEvent* event)
{
    TCommonForm::showEvent(event);
    // Started after the window's first exposure, which paints it and puts it on screen.
    if (wbBrowser == nullptr && windowHandle() != nullptr)
        windowHandle()->installEventFilter(this);
}

bool TUpdateForm::eventFilter(QObject* watched, QEvent* event)
{
    // Expose also arrives for a window being hidden, hence isExposed; the filter removes itself so
    // only the first visible exposure starts the browser.
    if (event->type() == QEvent::Expose && watched == windowHandle() && windowHandle()->isExposed()) {
        watched->removeEventFilter(this);
        // After this exposure has been painted.
        QTimer::singleShot(0, this, &TUpdateForm::BrowserStart);
    }
    return TCommonForm::eventFilter(watched, event);
}

// Reached from that first exposure or directly from UpdateFormStartCheck; the guard makes a second
// call do nothing.
void TUpdateForm::BrowserStart()
{
    if (wbBrowser != nullptr)
        return;
    wbBrowser = new TWebBrowserSp(pnClient);
    wbBrowser->SetPopupMenu(WebBrowserPopupMenu(this, wbBrowser));
    // takeAt(0) returns the stretch the constructor added; the view replaces it with stretch 1,
    // keeping footer and status label below.
    delete PrLayout->takeAt(0);
    PrLayout->insertWidget(0, wbBrowser, 1);
    WebBasePageShow(wbBrowser, kLoadingNotice);
    // This handler must return a value, so it asks FAlive itself; after the destructor's Clear
    // every navigation is refused.
    wbBrowser->OnBeforeNavigate2 = [this](const TWebNavigation& navigation) {
        return FAlive.Alive() && wbBrowserBeforeNavigate2(navigation);
    };
    wbBrowser->OnDocumentComplete = FAlive.Guard([this](const QUrl& url) { wbBrowserLoaded(url, true); });
    wbBrowser->OnNavigateError = FAlive.Guard([this](const QUrl& url) { wbBrowserLoaded(url, false); });
    const QString sVersionPage = WebServer::Address(WebServer::VersionPath);
    // This failure reaches Check synchronously, so the caller must already have set puAuto.
    if (sVersionPage.isEmpty()) {
        prError = true;
        Check(QString());
        return;
    }
    // After the opener has said how the window was opened, which decides how the check ends.
    if (wbBrowser->EngineMissing()) {
        QTimer::singleShot(0, this, &TUpdateForm::CheckFail);
        return;
    }
    // Started before navigating, so a load that never reports still ends the check after
    // CheckTimeoutMs.
    tmCheck.start();
    wbBrowser->Navigate(sVersionPage);
}

TUpdateForm::~TUpdateForm()
{
    // The page's answer to a check still waiting must not reach the window from here on.
    FAlive.Clear();
    FormDestroy();
}

QString TUpdateForm::StatusText() const
{
    return sbText->text();
}

// Subframes, the blank page and the version page always pass. A main-frame redirect away from the
// version page before the check ends is followed, and its target is kept so that page's load
// counts as the answer. Any other main-frame navigation passes only when the user started it.
bool TUpdateForm::wbBrowserBeforeNavigate2(const TWebNavigation& navigation)
{
    const QString sVersionPage = WebServer::Address(WebServer::VersionPath);
    if (!navigation.bMainFrame || navigation.URL == QUrl(TWebBrowserSp::BlankPage) ||
        WebServer::AddressMatches(navigation.URL, sVersionPage))
        return true;
    if (!PrChecked && WebServer::AddressMatches(navigation.RedirectFrom, sVersionPage)) {
        FAnswerUrl = navigation.URL;
        return true;
    }
    // A link of a note that the user follows; the page does not go elsewhere by itself.
    return navigation.bUserStarted;
}

// Only the version page or its recorded redirect target counts, and only before the check; the
// blank base page and followed note links stop here.
void TUpdateForm::wbBrowserLoaded(const QUrl& url, bool bOk)
{
    if (PrChecked)
        return;
    if (!WebServer::AddressMatches(url, WebServer::Address(WebServer::VersionPath)) &&
        (FAnswerUrl.isEmpty() || url != FAnswerUrl))
        return;
    // A failed load still reads the body; the error flag makes VersionCheckEvaluate report failure
    // whatever the text holds.
    if (!bOk)
        prError = true;
    // The text arrives later through the callback, which is why Check tests PrChecked again.
    wbBrowser->BodyText(FAlive.Guard([this](const QString& sText) { Check(sText); }));
}

// Reached from the timeout or, queued, when the browser engine is missing.
void TUpdateForm::CheckFail()
{
    if (PrChecked)
        return;
    prError = true;
    // Whatever still loads would replace the result.
    wbBrowser->Stop();
    Check(QString());
}

void TUpdateForm::Check(const QString& sAnswer)
{
    if (PrChecked)
        return;
    // Set first, so a late load, the timer or CheckFail arriving afterwards returns at once.
    PrChecked = true;
    tmCheck.stop();
    const TVersionCheckResult result = VersionCheckEvaluate(ProductVersion, sAnswer, prError);
    // Takes the evaluated flag, which also counts answers shorter than three lines.
    prError = result.bError;
    WebBasePageShow(wbBrowser, QString());
    for (const QString& sBlock : result.slBlocks)
        wbBrowser->InnerHTMLAdd(sBlock);
    btAccess->setEnabled(result.bAccessEnabled);
    prURL = result.sURL;
    sbText->setText(UpdateStatusText(QDateTime::currentDateTime()));

    IniFile ini(SettingsFileName());
    // Taken before the settings write and its error report, so nothing below touches a form that
    // no longer exists.
    const TLivenessWatch alive(this);
    // The day is recorded on failure as well, so the start check does not repeat that day.
    if (!SettingsWriteLastCheck(ini, QDate::currentDate()))
        SettingsSaveErrorShow();
    if (!alive)
        return;

    // stShow keeps the window as it is. stAuto shows it only when the server names another
    // version, and otherwise deletes it, failures included. stCheckedToClose always deletes it.
    switch (puAuto) {
    case TUpdateFormShowType::stShow:
        break;
    case TUpdateFormShowType::stAuto:
        if (result.bOtherVersion) {
            show();
            break;
        }
        deleteLater();
        break;
    case TUpdateFormShowType::stCheckedToClose:
        deleteLater();
        break;
    }
}

void TUpdateForm::btAccessClick()
{
    // prURL is empty when no web page was found; this test then opens nothing.
    if (WebAddressForDesktop(QUrl(prURL)))
        QDesktopServices::openUrl(QUrl(prURL));
}

void TUpdateForm::btCloseClick()
{
    close();
}

void UpdateFormShow()
{
    // Read before SingleFormShow makes the window visible.
    const bool bHidden = UpdateForm != nullptr && !UpdateForm->isVisible();
    SingleFormShow(UpdateForm);
    // The user asked to see the check the start made hidden; it stays open now.
    if (bHidden)
        UpdateForm->puAuto = TUpdateFormShowType::stShow;
}

void UpdateFormStartCheck()
{
    if (UpdateForm != nullptr || !WebServer::Configured())
        return;
    UpdateForm = new TUpdateForm();
    TUpdateForm* created = UpdateForm;
    // Clears the global only while it still names this form, so a later window is not cleared by
    // this one's end.
    created->SetReferenceClear([created] {
        if (UpdateForm == created)
            UpdateForm = nullptr;
    });
    // Must precede BrowserStart, which can reach Check directly.
    created->puAuto = TUpdateFormShowType::stAuto;
    // Hidden, nothing waits for it to show.
    created->BrowserStart();
}

void UpdateFormRelease()
{
    WindowRelease(UpdateForm);
}

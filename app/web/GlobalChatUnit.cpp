/*
 * Runs the web chat window. It logs in by posting the date to the lobby and judges every
 * navigation with GlobalChatNavigation. When the user follows a link out, it becomes a plain
 * browser and hands the chat to a new window, which takes the GlobalChatForm pointer. Closing asks
 * first, then loads the log-out page and starts a time-out. The window goes when the sentinel page
 * is reached, when a navigation fails during the time-out, or when the time-out ends. Windows that
 * became browsers are kept as guarded pointers, so GlobalChatFormRelease reaches them too.
 */
#include "GlobalChatUnit.h"

#include "AppTexts.h"
#include "EditEx.h"
#include "IniFile.h"
#include "LivenessToken.h"
#include "MainWindowEvents.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "StatusPanelBar.h"
#include "WebBasePage.h"
#include "WebBrowserSp.h"
#include "WebServer.h"
#include "WidgetHelpers.h"
#include "WindowRoutines.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QSize kDesignSize(516, 384);
const QSize kMinimumSize(320, 220);
const QString kCaption = QStringLiteral("グローバル チャット - Parvane 2");
const QString kBrowserCaption = QStringLiteral("ブラウザ - Parvane 2");
const QString kBrowserSection = QStringLiteral("BrowserWindow");
const QString kConnectingNotice = QStringLiteral("サーバーに接続しています...");
const QString kNoAnswerNotice =
    QStringLiteral("サーバーが応答しませんでした。<br />暫く時間を置いてから再度試してください。");
const QString kLogoutQuestion = QStringLiteral("グローバル チャットからログアウトしますか？");
// The chat page's log keeps its newest lines only: a long session would lay out
// an ever longer page with every line that comes.
constexpr int kLineLimit = 250;
constexpr int kPageFlags =
    TWebBrowserSp::navNoHistory | TWebBrowserSp::navNoReadFromCache | TWebBrowserSp::navNoWriteToCache;

// An empty part never matches, so an empty advertising host cannot let every address through.
bool Contains(const QString& sURL, const QString& sPart)
{
    return !sPart.isEmpty() && sURL.contains(sPart);
}

// Only the login, lobby and log-out pages; the sentinel is checked on its own.
bool ChatPage(const TGlobalChatPages& pages, const QUrl& url)
{
    return WebServer::AddressMatches(url, pages.sLogin) || WebServer::AddressMatches(url, pages.sLobby) ||
           WebServer::AddressMatches(url, pages.sLogout);
}

// The windows that have become browsers; they live without a reference of their own.
QList<QPointer<TGlobalChatForm>> BrowserWindows;

} // namespace

void TGlobalChatForm::MainWindowCheck(bool bChecked)
{
    if (TMainWindowEvents* main = PrServices->Main)
        emit main->GlobalChatWindowShown(bChecked);
}

TGlobalChatPages GlobalChatPages()
{
    return {WebServer::Address(WebServer::LoginPath), WebServer::Address(WebServer::LobbyPath),
            WebServer::Address(WebServer::LogoutPath), WebServer::Address(WebServer::SentinelPath),
            WebServer::AdvertisingHosts()};
}

TGlobalChatNavigation GlobalChatNavigation(const TGlobalChatPages& pages, const TWebNavigation& navigation,
                                           bool bBrowser)
{
    const QUrl& url = navigation.URL;
    const bool bChatPage = ChatPage(pages, url);
    // A browser window may go anywhere except into the chat pages.
    if (bBrowser)
        return bChatPage ? TGlobalChatNavigation::Cancel : TGlobalChatNavigation::Proceed;
    if (url == QUrl(TWebBrowserSp::BlankPage))
        return TGlobalChatNavigation::Proceed;
    // The sentinel is checked before the chat pages, so it releases the window even if its address
    // also matches one of them.
    if (WebServer::AddressMatches(url, pages.sSentinel))
        return TGlobalChatNavigation::Release;
    if (bChatPage)
        return TGlobalChatNavigation::Proceed;
    // Advertising hosts match as substrings of the whole address, so a host named anywhere in it,
    // a query included, passes.
    const QString sURL = url.toString();
    for (const QString& sHost : pages.slAdvertisingHosts)
        if (Contains(sURL, sHost))
            return TGlobalChatNavigation::Proceed;
    // The engine names no frame targets; a navigation inside a frame stands for one.
    if (!navigation.bMainFrame)
        return TGlobalChatNavigation::Proceed;
    // A maintenance page or a portal that a chat page leads to is shown as that page.
    if (ChatPage(pages, navigation.RedirectFrom))
        return TGlobalChatNavigation::Proceed;
    if (navigation.bUserStarted)
        return TGlobalChatNavigation::BecomeBrowser;
    // A page may not send the window elsewhere by itself: each window that went
    // would make a new chat window, whose page would do the same.
    return TGlobalChatNavigation::Cancel;
}

// Month and day are zero-padded, so a four-digit year always gives eight digits.
QString GlobalChatLobbyPostData(const QDate& date)
{
    return QStringLiteral("adsence=") + date.toString(QStringLiteral("yyyyMMdd"));
}

TGlobalChatForm::TGlobalChatForm(const TWindowServicesRef& services)
    : TCommonForm(TWindowKind::GlobalChat, kDesignSize), PrServices(services)
{
    setWindowTitle(kCaption);
    laTitle->setText(QStringLiteral("グローバル チャット"));
    WindowMinimumSizeSet(this, kMinimumSize);

    auto* layout = new QVBoxLayout(pnClient);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The address bar is built hidden; only a window that has become a browser shows it.
    pnURL = new QWidget(pnClient);
    auto* urlLayout = new QHBoxLayout(pnURL);
    urlLayout->setContentsMargins(2, 2, 2, 2);
    edURL = new TEditEx(pnURL);
    edURL->setReadOnly(true);
    edURL->setStyleSheet(QStringLiteral("color: grey;"));
    sbBrowser = new QToolButton(pnURL);
    sbBrowser->setAutoRaise(true);
    sbBrowser->setText(QStringLiteral("開く"));
    sbBrowser->setToolTip(QStringLiteral("デフォルトのブラウザで開く"));
    urlLayout->addWidget(edURL, 1);
    urlLayout->addWidget(sbBrowser);
    pnURL->hide();
    layout->addWidget(pnURL);

    wbLog = new TWebBrowserSp(pnClient);
    wbLog->SetPopupMenu(WebBrowserPopupMenu(this, wbLog));
    layout->addWidget(wbLog, 1);

    pnFooter = new QWidget(pnClient);
    auto* footerLayout = new QHBoxLayout(pnFooter);
    footerLayout->setContentsMargins(6, 6, 6, 6);
    // Reload is hidden and disabled on error; it navigates to the address last completed, as shown
    // in edURL.
    btReload = AutoDefaultButton(QStringLiteral("最新の情報に更新"), pnFooter);
    btReload->hide();
    btLogout = AutoDefaultButton(QStringLiteral("ログアウト"), pnFooter);
    footerLayout->addWidget(btReload);
    footerLayout->addStretch(1);
    footerLayout->addWidget(btLogout);
    layout->addWidget(pnFooter);

    // Both timers are single-shot. The release time-out ends a log-out the server does not finish.
    // The ad delay posts to the lobby again after a page opened a new window.
    tmRelease.setSingleShot(true);
    tmRelease.setInterval(ReleaseTimeoutMs);
    tmAdHide.setSingleShot(true);
    tmAdHide.setInterval(AdHideMs);
    connect(&tmRelease, &QTimer::timeout, this, &TGlobalChatForm::Release);
    connect(&tmAdHide, &QTimer::timeout, this, &TGlobalChatForm::LobbyPost);
    connect(btLogout, &QPushButton::clicked, this, &TGlobalChatForm::btLogoutClick);
    connect(btReload, &QPushButton::clicked, this, [this] { wbLog->Navigate(edURL->text()); });
    connect(sbBrowser, &QToolButton::clicked, this, &TGlobalChatForm::sbBrowserClick);

    wbLog->OnBeforeNavigate2 = [this](const TWebNavigation& navigation) {
        return wbLogBeforeNavigate2(navigation);
    };
    wbLog->OnDocumentComplete = [this](const QUrl& url) { edURL->setText(url.toString()); };
    wbLog->OnNavigateError = [this](const QUrl&) { wbLogNavigateError(); };
    // Each new window restarts the delay, so a burst of them leads to a single lobby post.
    wbLog->OnNewWindow2 = [this] {
        if (!prBrowser)
            tmAdHide.start();
    };

    wbLog->SetLineLimit(kLineLimit);
    WebBasePageShow(wbLog, kConnectingNotice);
    // With no lobby address there is nothing to post to, so the error shows at once.
    if (GlobalChatPages().sLobby.isEmpty())
        ErrorShow();
    else
        LobbyPost();
    PanelVisibleSet();
}

TGlobalChatForm::~TGlobalChatForm()
{
    // Its reference is cleared as it begins to go.
    const bool bCurrent = GlobalChatForm == this;
    // Only the window that was still the current chat window, and not a browser, unchecks the main
    // window's command.
    FormDestroy();
    if (!prBrowser && bCurrent)
        MainWindowCheck(false);
}

void TGlobalChatForm::PanelVisibleSet()
{
    if (!prBrowser) {
        TCommonForm::PanelVisibleSet();
        return;
    }
    // A browser shows neither the header nor the status bar with its transparency slider.
    pnHeader->hide();
    sbInformation->hide();
}

void TGlobalChatForm::LobbyPost()
{
    // No history and no cache, so each login post reaches the server afresh.
    wbLog->NavigatePost(GlobalChatPages().sLobby, GlobalChatLobbyPostData(QDate::currentDate()), QString(),
                        kPageFlags);
}

bool TGlobalChatForm::wbLogBeforeNavigate2(const TWebNavigation& navigation)
{
    switch (GlobalChatNavigation(GlobalChatPages(), navigation, prBrowser)) {
    case TGlobalChatNavigation::Proceed:
        return true;
    case TGlobalChatNavigation::Cancel:
        return false;
    case TGlobalChatNavigation::Release:
        // Not from inside the engine's own call.
        QTimer::singleShot(0, this, &TGlobalChatForm::Release);
        return false;
    case TGlobalChatNavigation::BecomeBrowser:
        // Set at once, so any further navigation is judged as a browser's; the hand-over itself
        // waits for the event loop.
        prBrowser = true;
        QTimer::singleShot(0, this, &TGlobalChatForm::BrowserBecome);
        return true;
    }
    return true;
}

void TGlobalChatForm::wbLogNavigateError()
{
    // Errors after becoming a browser change nothing.
    if (prBrowser)
        return;
    // During a log-out, a failed page ends it at once instead of waiting for the time-out.
    if (tmRelease.isActive()) {
        Release();
        return;
    }
    ErrorShow();
}

void TGlobalChatForm::ErrorShow()
{
    WebBasePageShow(wbLog, QString());
    wbLog->SetInnerHTML(WebNoticeHtml(kNoAnswerNotice));
    // The error state lets the window close without the question, and the log-out button now reads
    // as close.
    prError = true;
    btReload->setEnabled(false);
    btLogout->setText(QStringLiteral("閉じる"));
}

void TGlobalChatForm::BrowserBecome()
{
    // The new chat window opens where this one is, as this one is.
    IniFile ini(SettingsFileName());
    // Writing may show an error box, during which the window can be destroyed; if it was, the work
    // stops there.
    const TLivenessWatch alive(this);
    if (!(WindowPlacementWrite(ini, SettingsSection(), this) &&
          AlphaBlendWrite(ini, SettingsSection(), tbAlphaBlend->value())))
        SettingsSaveErrorShow();
    if (!alive)
        return;
    // Drops the entries of browsers already destroyed before adding this one.
    BrowserWindows.removeAll(nullptr);
    BrowserWindows.append(this);

    auto* successor = new TGlobalChatForm(PrServices);
    // The successor takes the global pointer, and clears it only if it still holds it when it
    // goes.
    GlobalChatForm = successor;
    successor->SetReferenceClear([successor] {
        if (GlobalChatForm == successor)
            GlobalChatForm = nullptr;
    });
    successor->show();
    MainWindowCheck(true);

    // This window then takes the browser placement and settings section, so its later saves do not
    // overwrite the chat window's.
    WindowPlacementApply(this,
                         WindowPlacementRead(IniFile(SettingsFileName()), kBrowserSection, kDesignSize));
    SetSettingsSection(kBrowserSection);
    setWindowTitle(kBrowserCaption);
    setWindowOpacity(1.0);
    // The slider goes with the status bar; the chat window's transparency is no longer this window's.
    tbAlphaBlend = nullptr;
    PanelVisibleSet();
    pnFooter->hide();
    pnURL->show();
    wbLog->SetPopupMenu(nullptr);
    WindowForeground(this);
}

void TGlobalChatForm::btLogoutClick()
{
    close();
}

void TGlobalChatForm::sbBrowserClick()
{
    const QUrl url(edURL->text());
    if (WebAddressForDesktop(url))
        QDesktopServices::openUrl(url);
}

void TGlobalChatForm::closeEvent(QCloseEvent* event)
{
    // Windows that are releasing, are browsers or show an error close without asking.
    if (PrReleasing || prBrowser || prError) {
        event->accept();
        return;
    }
    // Refused first: the question runs its own event loop, and the close is decided after it.
    event->ignore();
    FAsking = true;
    const TLivenessWatch alive(this);
    const int iAnswer =
        MessageBoxShow(kLogoutQuestion, ApplicationTitle, MessageBox::MB_YESNO | MessageBox::MB_ICONQUESTION);
    // The window may have been destroyed while the question was open.
    if (!alive)
        return;
    FAsking = false;
    // The time-out came while the question was open, and the log-out is over.
    if (PrReleasing) {
        event->accept();
        return;
    }
    // Any answer but Yes keeps the window open.
    if (iAnswer != MessageBox::IDYES)
        return;
    // A second Yes while the log-out runs keeps the first time-out.
    if (!tmRelease.isActive())
        tmRelease.start();
    // The close now waits for the server: the sentinel page, an error or the time-out calls
    // Release, which closes again with PrReleasing set.
    wbLog->Navigate(GlobalChatPages().sLogout, kPageFlags);
}

void TGlobalChatForm::Release()
{
    // Set first, so the close it causes, or the one after the question ends, is accepted.
    PrReleasing = true;
    // A close asked for from inside the question's close would be refused: the
    // question ends instead, and its close lets the window go.
    if (FAsking) {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Only a box showing the log-out question is rejected; closeEvent then accepts because
        // PrReleasing is set.
        if (box != nullptr && box->text() == kLogoutQuestion)
            box->reject();
        return;
    }
    close();
}

void GlobalChatFormShow(const TWindowServicesRef& services)
{
    SingleFormShow(GlobalChatForm, services)->MainWindowCheck(true);
}

void GlobalChatFormClose()
{
    if (GlobalChatForm != nullptr)
        GlobalChatForm->close();
}

bool GlobalChatFormExists()
{
    return GlobalChatForm != nullptr;
}

void GlobalChatFormRelease()
{
    WindowRelease(GlobalChatForm);
    // The list is emptied before any window is released, and pointers to windows already destroyed
    // are null.
    for (const QPointer<TGlobalChatForm>& browser : std::exchange(BrowserWindows, {}))
        WindowRelease(browser.data());
}

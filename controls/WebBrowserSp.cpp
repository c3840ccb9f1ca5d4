/*
 * A web view that a widget wraps around an engine from BrowserEngineCreate, and a line-by-line log
 * pane. When no engine can be made, a label takes the view's place. The engine's navigation, load
 * and new-window callbacks route into BeforeNavigate, LoadFinished and NewWindow. Every request to
 * the page passes through Run, which holds it in FPending until the first load, of the blank page,
 * finishes, then runs them in order. An event filter on the view and each widget later added
 * inside it marks the time of the user's clicks and keys, drops chosen keys and refuses file
 * drags. The first link navigation or new window inside UserStartMs uses up that mark.
 */
#include "WebBrowserSp.h"

#include "BrowserEngine.h"

#include <QChildEvent>
#include <QDesktopServices>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

const QString kEngineMissingNotice = QStringLiteral("ブラウザ エンジンを読み込むことができませんでした。");

// A text as a script literal.
QString ScriptString(const QString& sText)
{
    // Wrapping the text in a one-element JSON array and indexing [0] gives a script literal for
    // any text, since JSON escapes quotes, backslashes and control characters: a"b becomes
    // ["a\"b"][0].
    const QByteArray json = QJsonDocument(QJsonArray{sText}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(json) + QStringLiteral("[0]");
}

// A click or a key that follows a link or sends a form.
bool UserInput(QEvent* event)
{
    switch (event->type()) {
    // Only the release of a left or middle button counts, so a press, or a right-click for the
    // menu, starts nothing.
    case QEvent::MouseButtonRelease: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        return button == Qt::LeftButton || button == Qt::MiddleButton;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }
    default:
        return false;
    }
}

bool FileDrag(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    // Drags that carry URLs are caught in all three phases, so the view never accepts a file
    // dropped on it.
    case QEvent::Drop: {
        const QMimeData* data = static_cast<QDropEvent*>(event)->mimeData();
        return data != nullptr && data->hasUrls();
    }
    default:
        return false;
    }
}

} // namespace

bool WebBrowserKeySwallowed(int key, Qt::KeyboardModifiers modifiers)
{
    // The function keys are dropped with any modifier. With Ctrl, every key but V, C, X, A and
    // Ctrl alone is dropped, so Ctrl+F returns true and Ctrl+C false.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return true;
    if (modifiers & Qt::ControlModifier)
        return key != Qt::Key_V && key != Qt::Key_C && key != Qt::Key_X && key != Qt::Key_A &&
               key != Qt::Key_Control;
    if (key == Qt::Key_Back || key == Qt::Key_Forward || key == Qt::Key_Refresh)
        return true;
    return (modifiers & Qt::AltModifier) && (key == Qt::Key_Left || key == Qt::Key_Right);
}

std::optional<QByteArray> NavigatePostBody(const QString& sPostData)
{
    QByteArray body;
    body.reserve(sPostData.size());
    // Each character becomes the byte of its code: "é" (U+00E9) gives 0xE9, while any character
    // above 0xFF gives nullopt.
    for (const QChar c : sPostData) {
        if (c.unicode() > 0xFF)
            return std::nullopt;
        body.append(static_cast<char>(c.unicode()));
    }
    return body;
}

QList<QPair<QByteArray, QByteArray>> NavigatePostHeaders()
{
    const QByteArray text = "Content-Type: application/x-www-form-urlencoded\r\n";
    QList<QPair<QByteArray, QByteArray>> headers;
    // Splitting on LF leaves a trailing CR, which is chopped, and a last empty piece with no
    // colon, which is skipped. The result is one pair: Content-Type and
    // application/x-www-form-urlencoded.
    for (const QByteArray& line : text.split('\n')) {
        const QByteArray trimmed = line.endsWith('\r') ? line.chopped(1) : line;
        const qsizetype colon = trimmed.indexOf(':');
        if (colon > 0)
            headers.append({trimmed.left(colon), trimmed.mid(colon + 1).trimmed()});
    }
    return headers;
}

bool WebAddressForDesktop(const QUrl& url)
{
    const QString sScheme = url.scheme().toLower();
    // An address without a host, such as "http:foo", is refused, as is any other scheme.
    return url.isValid() && !url.host().isEmpty() &&
           (sScheme == QStringLiteral("http") || sScheme == QStringLiteral("https"));
}

TWebBrowserSp::TWebBrowserSp(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setAcceptDrops(false);
    // The default guard is set before the engine exists, so it is in place for the first
    // navigation.
    OnBeforeNavigate2 = [this](const TWebNavigation& Navigation) { return SelfBeforeNavigate2(Navigation); };
    FEngine = BrowserEngineCreate(this);
    // Without an engine, Run drops every request and StringRead answers at once with an empty
    // string.
    if (FEngine == nullptr) {
        auto* notice = new QLabel(kEngineMissingNotice, this);
        notice->setTextFormat(Qt::PlainText);
        notice->setAlignment(Qt::AlignCenter);
        layout->addWidget(notice);
        return;
    }
    QWidget* view = FEngine->View();
    layout->addWidget(view);
    setFocusProxy(view);
    // This covers the view and its present widget children. Children the engine adds later are
    // caught by eventFilter on ChildAdded.
    FilterInstall(view);
    // FPopupMenu is a QPointer, so a menu deleted elsewhere simply pops up nothing.
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& point) {
        if (FPopupMenu)
            FPopupMenu->popup(view->mapToGlobal(point));
    });
    FEngine->OnBeforeNavigate = [this](const QUrl& url, bool bMainFrame, TNavigationCause cause) {
        return BeforeNavigate(url, bMainFrame, cause);
    };
    FEngine->OnLoadFinished = [this](const QUrl& url, bool bOk) { LoadFinished(url, bOk); };
    FEngine->OnNewWindow = [this](const QUrl& url) { NewWindow(url); };
    // This first load, not a post and through the cache, is the blank page whose LoadFinished sets
    // FReady.
    FEngine->Load(QUrl(BlankPage), false, {}, {}, false);
}

TWebBrowserSp::~TWebBrowserSp()
{
    // The view and its engine go with this widget, and the page answers the scripts
    // still waiting as it goes: no answer and no event may reach a half-destroyed owner.
    FAlive.Clear();
    if (FEngine != nullptr) {
        FEngine->OnBeforeNavigate = nullptr;
        FEngine->OnLoadFinished = nullptr;
        FEngine->OnNewWindow = nullptr;
    }
}

QWidget* TWebBrowserSp::View() const
{
    return FEngine != nullptr ? FEngine->View() : nullptr;
}

void TWebBrowserSp::SetPopupMenu(QMenu* Value)
{
    FPopupMenu = Value;
    // Without an engine there is no view, and the menu is only stored.
    if (QWidget* view = View())
        view->setContextMenuPolicy(Value != nullptr ? Qt::CustomContextMenu : Qt::DefaultContextMenu);
}

bool TWebBrowserSp::SelfBeforeNavigate2(const TWebNavigation& Navigation)
{
    // The blank page always passes, so DocumentClear works whatever the mode.
    return FBrowserMode || Navigation.URL == QUrl(BlankPage);
}

bool TWebBrowserSp::UserStartTake()
{
    // The mark is invalidated whether it was fresh or not, so one input authorises at most one
    // navigation. For a click at t, a link at t+2 s gets true and a second one at t+3 s gets
    // false.
    const bool bWaiting = FUserInput.isValid() && !FUserInput.hasExpired(UserStartMs);
    FUserInput.invalidate();
    return bWaiting;
}

bool TWebBrowserSp::BeforeNavigate(const QUrl& url, bool bMainFrame, TNavigationCause cause)
{
    // The mode check runs before any owner handler, which cannot let such a navigation through.
    if (!FBrowserMode && url != QUrl(BlankPage))
        return false;
    TWebNavigation navigation{url, bMainFrame, {}, false};
    // A frame's own navigations (advertisements reload by themselves) leave the user's input waiting.
    if (bMainFrame && cause == TNavigationCause::Redirect) {
        // A redirect takes the start address and user flag of the main-frame load it continues,
        // without using up a waiting input.
        navigation.RedirectFrom = FLoadStart;
        navigation.bUserStarted = FLoadUserStarted;
    } else if (bMainFrame && cause == TNavigationCause::Link) {
        navigation.bUserStarted = UserStartTake();
    }
    if (OnBeforeNavigate2 && !OnBeforeNavigate2(navigation))
        return false;
    // Only allowed, non-redirect main-frame navigations start a new load record. A chain of
    // redirects therefore keeps reporting the first address.
    if (bMainFrame && cause != TNavigationCause::Redirect) {
        FLoadStart = url;
        FLoadUserStarted = navigation.bUserStarted;
    }
    return true;
}

void TWebBrowserSp::NewWindow(const QUrl& url)
{
    // A request for a new window without a fresh input is dropped. OnNewWindow2 fires before the
    // address check, so it also fires for addresses that are not web pages.
    if (!UserStartTake())
        return;
    if (OnNewWindow2)
        OnNewWindow2();
    if (WebAddressForDesktop(url))
        QDesktopServices::openUrl(url);
}

void TWebBrowserSp::LoadFinished(const QUrl& url, bool bOk)
{
    if (!FReady) {
        // The first load is the blank page that everything asked before it waited for.
        FReady = true;
        // std::exchange empties FPending before the steps run. With FReady already true, any step
        // that calls Run executes at once rather than queueing.
        const QList<std::function<void()>> pending = std::exchange(FPending, {});
        for (const auto& step : pending)
            step();
    }
    if (bOk) {
        if (OnDocumentComplete)
            OnDocumentComplete(url);
    } else if (OnNavigateError) {
        OnNavigateError(url);
    }
}

void TWebBrowserSp::Run(std::function<void()> step)
{
    // Without an engine the step is dropped, and nothing is queued.
    if (FEngine == nullptr)
        return;
    if (FReady)
        step();
    else
        FPending.append(std::move(step));
}

void TWebBrowserSp::Script(const QString& sScript, std::function<void(const QVariant&)> result)
{
    Run([this, sScript, result] {
        // The page may answer after its owner has begun to go.
        FEngine->RunScript(sScript, FAlive.Guard([result](const QVariant& value) {
            if (result)
                result(value);
        }));
    });
}

void TWebBrowserSp::StringRead(const QString& sExpression, std::function<void(const QString&)> result)
{
    if (FEngine == nullptr) {
        result(QString());
        return;
    }
    // The expression is pasted in as is and may use b, the body. String() turns numbers into text,
    // so a scrollTop of 120 arrives as "120".
    Script(QStringLiteral("(function(){ var b = document.body; return b ? String(%1) : ''; })()")
               .arg(sExpression),
           [result](const QVariant& value) { result(value.toString()); });
}

void TWebBrowserSp::Navigate(const QString& URL, int Flags)
{
    // Either cache flag turns on the no-cache load.
    const bool bNoCache = (Flags & (navNoReadFromCache | navNoWriteToCache)) != 0;
    Run([this, URL, bNoCache] { FEngine->Load(QUrl(URL), false, {}, {}, bNoCache); });
}

void TWebBrowserSp::Stop()
{
    Run([this] { FEngine->Stop(); });
}

bool TWebBrowserSp::NavigatePost(const QString& URL, const QString& PostData, const QString& Target,
                                 int Flags)
{
    Q_UNUSED(Target);
    // The body is checked before queueing, so a character beyond one byte is reported at once,
    // even while the page is not ready.
    const std::optional<QByteArray> body = NavigatePostBody(PostData);
    if (!body)
        return false;
    const bool bNoCache = (Flags & (navNoReadFromCache | navNoWriteToCache)) != 0;
    Run([this, URL, body, bNoCache] {
        FEngine->Load(QUrl(URL), true, *body, NavigatePostHeaders(), bNoCache);
    });
    return true;
}

void TWebBrowserSp::DocumentWrite(const QString& HTML)
{
    Script(QStringLiteral("document.open(); document.write(%1);").arg(ScriptString(HTML)));
}

void TWebBrowserSp::DocumentClear()
{
    Navigate(BlankPage);
}

void TWebBrowserSp::InnerHTMLClear()
{
    SetInnerHTML(QString());
}

void TWebBrowserSp::SetInnerHTML(const QString& HTML)
{
    Script(QStringLiteral("if (document.body) document.body.innerHTML = %1;").arg(ScriptString(HTML)));
}

void TWebBrowserSp::InnerHTMLAdd(const QString& HTML)
{
    FHTML.append(HTML);
    // With a limit of 1 or more, the oldest lines are dropped and the whole body is rewritten:
    // with limit 3 and lines a, b, c, adding d keeps b, c, d. Without a limit, lines still
    // accumulate in FHTML.
    if (FLineLimit >= 1) {
        while (FHTML.size() > FLineLimit)
            FHTML.removeFirst();
        LinesShow();
        return;
    }
    // Only the new line is parsed: what the body holds stays as it is, however long it has grown.
    Script(QStringLiteral("if (document.body) document.body.insertAdjacentHTML('beforeend', %1);")
               .arg(ScriptString(HTML)));
}

void TWebBrowserSp::SetLineLimit(int Value)
{
    FLineLimit = Value;
    // A Value of 0 or less makes the bound 0, which empties the kept lines, and LinesShow then
    // clears the body.
    while (!FHTML.isEmpty() && FHTML.size() > qMax(0, Value))
        FHTML.removeFirst();
    LinesShow();
}

void TWebBrowserSp::LinesShow()
{
    QString sHTML;
    for (const QString& sLine : FHTML)
        sHTML += sLine + QStringLiteral("\r\n");
    SetInnerHTML(sHTML);
}

void TWebBrowserSp::SetScrollTop(int Value)
{
    Script(QStringLiteral("if (document.body) document.body.scrollTop = %1;").arg(Value));
}

void TWebBrowserSp::ScrollTo(int X, int Y)
{
    Script(QStringLiteral("window.scrollTo(%1, %2);").arg(X).arg(Y));
}

void TWebBrowserSp::SelectAll()
{
    Run([this] { FEngine->SelectAll(); });
}

void TWebBrowserSp::Copy()
{
    Run([this] { FEngine->Copy(); });
}

void TWebBrowserSp::Body(std::function<void(const QString&)> result)
{
    StringRead(QStringLiteral("b.outerHTML"), std::move(result));
}

void TWebBrowserSp::BodyText(std::function<void(const QString&)> result)
{
    StringRead(QStringLiteral("b.outerText"), std::move(result));
}

void TWebBrowserSp::InnerHTML(std::function<void(const QString&)> result)
{
    StringRead(QStringLiteral("b.innerHTML"), std::move(result));
}

void TWebBrowserSp::ScrollTop(std::function<void(int)> result)
{
    // Text that is not a number, including the empty answer without a body, becomes 0.
    StringRead(QStringLiteral("b.scrollTop"), [result](const QString& s) { result(s.toInt()); });
}

void TWebBrowserSp::ScrollHeight(std::function<void(int)> result)
{
    StringRead(QStringLiteral("b.scrollHeight"), [result](const QString& s) { result(s.toInt()); });
}

void TWebBrowserSp::FilterInstall(QObject* object)
{
    object->installEventFilter(this);
    // Only widget children are followed, down through every level.
    for (QObject* child : object->children())
        if (child->isWidgetType())
            FilterInstall(child);
}

bool TWebBrowserSp::eventFilter(QObject* watched, QEvent* event)
{
    // The engine puts the widget that takes the keys and drops inside its view later.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildPolished) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType())
            FilterInstall(child);
    }
    // The mark only starts the timer here. The navigation that follows is what uses it up.
    if (UserInput(event))
        FUserInput.start();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Returning true keeps the view and its children from ever seeing a dropped key.
        if (WebBrowserKeySwallowed(key->key(), key->modifiers()))
            return true;
    }
    if (FileDrag(event)) {
        // ignore tells the drag source the drop is refused, and returning true keeps the view from
        // handling it.
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

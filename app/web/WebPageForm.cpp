/*
 * Builds a window that shows one server page in a browser under the common header, taking caption,
 * title, size, path and loading notice from the kind record. Without a base address it shows the
 * no-server notice and sends no request.
 */
#include "WebPageForm.h"

#include "WebBasePage.h"
#include "WebBrowserSp.h"
#include "WebServer.h"

#include <QLabel>
#include <QVBoxLayout>

QString WebPageNoServerNotice()
{
    return QStringLiteral("サーバーが応答しませんでした。<br />暫く時間を置いてから再度試してください。");
}

TWebPageForm::TWebPageForm(const TWebPageKind& kind) : TCommonForm(kind.Kind, kind.DesignSize)
{
    setWindowTitle(kind.sCaption);
    laTitle->setText(kind.sTitle);
    auto* layout = new QVBoxLayout(pnClient);
    layout->setContentsMargins(0, 0, 0, 0);
    wbBrowser = new TWebBrowserSp(pnClient);
    wbBrowser->SetPopupMenu(WebBrowserPopupMenu(this, wbBrowser));
    layout->addWidget(wbBrowser);

    const QString sPage = WebServer::Address(kind.sPath);
    if (sPage.isEmpty()) {
        WebBasePageShow(wbBrowser, WebPageNoServerNotice());
        return;
    }
    WebBasePageShow(wbBrowser, kind.sLoadingNotice);
    // Loaded without history and without reading or writing the cache, so each new window fetches
    // the page afresh.
    wbBrowser->Navigate(sPage, TWebBrowserSp::navNoHistory | TWebBrowserSp::navNoReadFromCache |
                                   TWebBrowserSp::navNoWriteToCache);
}

TWebPageForm::~TWebPageForm()
{
    // Runs the common form's teardown, as the update window's destructor does.
    FormDestroy();
}

/*
 * Builds the request window as a web page form on the server's request path; showing and releasing
 * go through the single RequestForm pointer.
 */
#include "RequestUnit.h"

#include "MessageBoxes.h"
#include "WebServer.h"

TRequestForm::TRequestForm()
    : TWebPageForm({TWindowKind::Request, QStringLiteral("リクエスト - Parvane 2"),
                    QStringLiteral("リクエスト"), QSize(380, 335), WebServer::RequestPath,
                    QStringLiteral("リクエスト フォームへ接続しています...")})
{
}

void RequestFormShow()
{
    SingleFormShow(RequestForm);
}

void RequestFormRelease()
{
    WindowRelease(RequestForm);
}

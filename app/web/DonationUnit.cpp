/*
 * The donation window: a web page form that loads the server's donation path, shown as a single
 * window and released through its global pointer.
 */
#include "DonationUnit.h"

#include "MessageBoxes.h"
#include "WebServer.h"

TDonationForm::TDonationForm()
    : TWebPageForm({TWindowKind::Donation, QStringLiteral("寄付について - Parvane 2"),
                    QStringLiteral("寄付について"), QSize(516, 335), WebServer::DonationPath,
                    QStringLiteral("アクセスしています...")})
{
}

void DonationFormShow()
{
    SingleFormShow(DonationForm);
}

void DonationFormRelease()
{
    WindowRelease(DonationForm);
}

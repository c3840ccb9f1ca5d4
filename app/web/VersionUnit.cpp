/*
 * Shows a fixed-size about dialog with the logo, name, version and a clickable home-page label.
 * VersionFormShow creates the single dialog, places it with VersionFormPlacement from the main
 * window's screen and runs it modally. The dialog deletes itself on close, and its destructor
 * clears VersionForm. Clicks on the label reach nlURLClick through the dialog's event filter: a
 * left-button release.
 */
#include "VersionUnit.h"

#include "BitmapResources.h"
#include "LabelEx.h"
#include "Settings.h"
#include "UpdateUnit.h"
#include "WebServer.h"
#include "WindowRoutines.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

const QSize kClientSize(313, 131);

} // namespace

// A 313x131 window over a visible main frame at (100,100) sized 600x400 goes to (243,234), the
// integer halves of 287 and 269 being 143 and 134. A main frame at x -200 gives left -57, which
// the monitor clamp raises to its left edge.
QPoint VersionFormPlacement(const QSize& size, const QRect& mainFrame, bool bMainVisible,
                            const QRect& monitor, const QRect& workArea)
{
    const int w = size.width();
    const int h = size.height();
    // A hidden main window's frame is ignored, and no clamping is done.
    if (!bMainVisible)
        return QPoint(monitor.left() + (monitor.width() - w) / 2, monitor.top() + (monitor.height() - h) / 2);
    int left = mainFrame.left() + (mainFrame.width() - w) / 2;
    int top = mainFrame.top() + (mainFrame.height() - h) / 2;
    if (left < monitor.left())
        left = monitor.left();
    if (top < monitor.top())
        top = monitor.top();
    // Right and bottom are clamped last, so for a window larger than the work area they win over
    // the left and top clamps.
    if (left + w > workArea.left() + workArea.width())
        left = workArea.left() + workArea.width() - w;
    if (top + h > workArea.top() + workArea.height())
        top = workArea.top() + workArea.height() - h;
    return QPoint(left, top);
}

// All child geometry is absolute within the 313x131 client: a black band 89 pixels high above the
// OK button.
TVersionForm::TVersionForm()
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    // Together with the destructor clearing VersionForm, closing the dialog ends the single
    // instance.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("バージョン情報 - Parvane 2"));
    setFixedSize(kClientSize);
    // A fixed border with the close button alone, as the options' dialogs have.
    SystemMenuTrim(this);

    pnBack = new QWidget(this);
    pnBack->setGeometry(0, 0, 313, 89);
    pnBack->setAutoFillBackground(true);
    QPalette palette = pnBack->palette();
    palette.setColor(QPalette::Window, Qt::black);
    pnBack->setPalette(palette);

    imLogo = new QLabel(pnBack);
    imLogo->setGeometry(24, 12, 32, 32);
    imLogo->setPixmap(BitmapResource(QStringLiteral("HEADER_ICON_MAIN"))
                          .scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    imTitle = new QLabel(QStringLiteral("Parvane 2"), pnBack);
    imTitle->setGeometry(66, 10, 167, 43);
    QFont titleFont(QStringLiteral("serif"), 22);
    titleFont.setItalic(true);
    titleFont.setBold(true);
    imTitle->setFont(titleFont);
    imTitle->setStyleSheet(QStringLiteral("color: rgb(255, 150, 40);"));
    laVersion = new QLabel(QStringLiteral("Ver") + ProductVersion, pnBack);
    QFont versionFont = laVersion->font();
    versionFont.setBold(true);
    laVersion->setFont(versionFont);
    laVersion->setStyleSheet(QStringLiteral("color: white;"));
    laVersion->move(239, 30);
    laVersion->adjustSize();

    nlURL = new TLabelEx(WebServer::HomePage(), pnBack);
    QFont linkFont = nlURL->font();
    linkFont.setBold(true);
    nlURL->setFont(linkFont);
    nlURL->SetFontColor(QColor(170, 170, 255));
    nlURL->SetHoverColor(QColor(255, 185, 185));
    nlURL->SetHoverStyle(fsBold | fsUnderline);
    nlURL->setCursor(Qt::PointingHandCursor);
    nlURL->setAlignment(Qt::AlignCenter);
    // Across the band's full width, 22 pixels above its bottom edge.
    nlURL->setGeometry(0, 89 - 22, 313, 18);
    // Hidden without a server; nlURLClick tests the address again before opening.
    nlURL->setVisible(!WebServer::HomePage().isEmpty());
    nlURL->installEventFilter(this);

    btClose = new QPushButton(QStringLiteral("OK"), this);
    btClose->setGeometry(107, 95, 99, 28);
    btClose->setDefault(true);
    btClose->setFocus();
    connect(btClose, &QPushButton::clicked, this, &QDialog::accept);
}

TVersionForm::~TVersionForm()
{
    // Only the dialog the global names clears it.
    if (VersionForm == this)
        VersionForm = nullptr;
}

void TVersionForm::nlURLClick()
{
    const QString sHome = WebServer::HomePage();
    if (!sHome.isEmpty())
        QDesktopServices::openUrl(QUrl(sHome));
}

bool TVersionForm::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the left button's release, and still passes the event on.
    if (watched == nlURL && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        nlURLClick();
    return QDialog::eventFilter(watched, event);
}

void VersionFormShow(const TWindowServicesRef& services)
{
    // exec below blocks while the dialog is open, so a second call can only bring it forward.
    if (VersionForm != nullptr) {
        WindowForeground(VersionForm);
        return;
    }
    VersionForm = new TVersionForm();
    const QWidget* main = services->MainWindow;
    // With neither a main window nor a primary screen the dialog keeps its default position.
    const QScreen* screen = main != nullptr ? main->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect mainFrame = main != nullptr ? main->frameGeometry() : QRect();
        VersionForm->move(VersionFormPlacement(VersionForm->frameGeometry().size(), mainFrame,
                                               main != nullptr && main->isVisible(), screen->geometry(),
                                               screen->availableGeometry()));
    }
    // Set before exec, so the dialog comes up already on top.
    if (CustomizeShowTopMost)
        VersionForm->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    VersionForm->exec();
}

/*
 * Base of the send and receive windows. It builds the status bar's text panel and a hand-placed
 * progress bar, keeps the window's transfer number in the window registry, and throttles the
 * percentage shown. ProgressSet stores the newest values and shows them at once or arms a
 * single-shot timer, so repaints come at most once per 40 ms; ProgressFlush forces a waiting value
 * out before an end or error. TransferKept asks about closing while watching whether the window
 * survives, and LastWordShow shows a final box, closing the window once it is answered.
 */
#include "FileTransferForm.h"

#include "FileTransferEngine.h"
#include "FileWindowRules.h"
#include "LivenessToken.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "PeerText.h"
#include "StatusPanelBar.h"
#include "WindowRoutines.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <algorithm>

namespace {

// Often enough to look smooth, seldom enough to cost nothing beside the transfer.
constexpr int kProgressIntervalMs = 40;
// The first panel is as wide as its first text and this much more.
constexpr int kStatusPanelExtra = 12;
// The progress bar's inset from its panel: 8 pixels to each side, 4 from the top and 3 from the bottom.
constexpr int kBarInsetLeft = 8;
constexpr int kBarInsetWidth = 16;
constexpr int kBarInsetTop = 4;
constexpr int kBarInsetHeight = 7;
// The last words' boxes, one kind per window.
const QString kLastWordKind = QStringLiteral("FileLastWord ");

} // namespace

TFileTransferForm::TFileTransferForm(TWindowKind kind, const QSize& designSize, const QString& sInitialStatus,
                                     const TWindowServicesRef& services)
    : TCommonForm(kind, designSize), PrEngine(services)
{
    // Never reset, so each window made gets its own last-word kind, e.g. "FileLastWord 1", then
    // "FileLastWord 2"; two windows' final boxes never share a kind.
    static quint64 iWindowsMade = 0;
    PrLastWordKind = kLastWordKind + QString::number(++iWindowsMade);
    // The caption tells the percentage; the header keeps its own title.
    disconnect(this, &QWidget::windowTitleChanged, laTitle, &QLabel::setText);
    sbInformation->SetPanelWidth(0, QFontMetrics(sbInformation->font()).horizontalAdvance(sInitialStatus) +
                                        kStatusPanelExtra);
    sbInformation->SetPanelText(0, sInitialStatus);
    // A child of the status bar rather than a panel, so ProgressLayout places it again each time
    // the bar reports Resized.
    pbProgress = new QProgressBar(sbInformation);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setValue(0);
    pbProgress->setTextVisible(false);
    connect(sbInformation, &TStatusPanelBar::Resized, this, &TFileTransferForm::ProgressLayout);
    StatusBarLayout();
    ProgressLayout();
    PrProgressTimer.setSingleShot(true);
    connect(&PrProgressTimer, &QTimer::timeout, this, &TFileTransferForm::ProgressApply);
}

void TFileTransferForm::TransferSet(int iTransfer)
{
    Registry(Kind()).TransferSet(Handle(), iTransfer);
}

int TFileTransferForm::Transfer() const
{
    // Any negative answer from the registry is read as 0, so callers see only 0 for no transfer.
    return std::max(Registry(Kind()).TransferOf(Handle()), 0);
}

bool TFileTransferForm::Holds(int iTransfer) const
{
    // 0 is refused before the registry is asked, so no window claims a transfer numbered 0.
    return iTransfer != 0 && Registry(Kind()).WindowOf(iTransfer) == Handle();
}

QString TFileTransferForm::StatusText() const
{
    return sbInformation->PanelText(0);
}

int TFileTransferForm::ProgressShown() const
{
    return pbProgress->value();
}

void TFileTransferForm::StatusTextSet(const QString& sText)
{
    sbInformation->SetPanelText(0, sText);
}

void TFileTransferForm::ProgressLayout()
{
    // Laid out first so that the panel rectangles read next are current.
    StatusBarLayout();
    const QRect panel = sbInformation->PanelRect(1);
    // x is the first panel's width plus 8; width is the middle panel's width less 16; height is
    // the bar's less 7. A 200-pixel panel on a 22-pixel bar gives 184 by 15 at y 4, and qMax keeps
    // a cramped bar at zero size rather than negative.
    pbProgress->setGeometry(sbInformation->PanelWidth(0) + kBarInsetLeft, kBarInsetTop,
                            qMax(0, panel.width() - kBarInsetWidth),
                            qMax(0, sbInformation->height() - kBarInsetHeight));
}

void TFileTransferForm::ProgressSet(int iPercent, const QString& sStatusLead, const QString& sCaptionTail)
{
    PrPendingPercent = iPercent;
    PrStatusLead = sStatusLead;
    PrCaptionTail = sCaptionTail;
    // An armed timer will show the newest stored values when it fires, so a burst of reports
    // between repaints costs one repaint only.
    if (PrProgressTimer.isActive())
        return;
    // Before the first showing the clock is invalid and counts as a full interval, so the first
    // percentage appears at once; shown 15 ms ago, the timer is armed for 25 ms.
    const qint64 since = PrShownAt.isValid() ? PrShownAt.elapsed() : kProgressIntervalMs;
    if (since >= kProgressIntervalMs)
        ProgressApply();
    else
        PrProgressTimer.start(static_cast<int>(kProgressIntervalMs - since));
}

void TFileTransferForm::ProgressFlush()
{
    PrProgressTimer.stop();
    ProgressApply();
}

void TFileTransferForm::ProgressApply()
{
    // Nothing waiting (-1) or the same percentage as shown means no repaint, which also makes
    // ProgressFlush harmless when nothing waits.
    if (PrPendingPercent < 0 || PrPendingPercent == PrShownPercent) {
        PrPendingPercent = kNoPercent;
        return;
    }
    const QString percent = QString::number(PrPendingPercent);
    pbProgress->setValue(PrPendingPercent);
    StatusTextSet(PrStatusLead + percent + QStringLiteral("% 完了"));
    setWindowTitle(percent + PrCaptionTail);
    PrShownPercent = PrPendingPercent;
    PrPendingPercent = kNoPercent;
    // Restarted only after a real repaint, so the interval counts from the last percentage
    // actually shown.
    PrShownAt.start();
}

void TFileTransferForm::Foreground()
{
    // Clears only the minimised bit, keeping any other state such as maximised.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    WindowForeground(this);
}

void TFileTransferForm::PeerSet(const TPeer& peer, const QString& sLead)
{
    PrMachine = peer.MachineName;
    PrMachineDiscrimination = peer.Discrimination;
    // The handle comes from the main user list, not the engine's login table; an empty one leaves
    // the header's title untouched.
    const QString sHandle = Engine().UserHandle(peer.MachineName, peer.Discrimination);
    if (!sHandle.isEmpty())
        PeerHeaderSet(laTitle, laTitle->text(), sLead, {sHandle});
}

bool TFileTransferForm::TransferKept(const QString& sQuestion)
{
    // No transfer: nothing to keep, so the close goes ahead without asking.
    if (Transfer() == 0)
        return false;
    // While the question waits, the window may be destroyed or its transfer may end; the watch
    // tells whether this object still exists.
    const TLivenessWatch alive(this);
    const bool bCancel = AskYes(sQuestion, YesNoQuestionNoDefault);
    // Gone meanwhile, the window leaves its close nothing to do.
    if (!alive)
        return true;
    // A transfer that ended while the question was open leaves nothing to keep the window for.
    return !bCancel && Transfer() != 0;
}

void TFileTransferForm::LastWordShow(const QString& sStatus, const QString& sText, int iIcon)
{
    Foreground();
    StatusTextSet(sStatus);
    // An empty text, such as that of a send cancel, closes the window at once with no box.
    if (sText.isEmpty()) {
        close();
        return;
    }
    // The box is not waited on here; its callback closes the window once answered, and
    // PrLastWordKind keeps this window's box apart from other windows' boxes.
    WarningShow(PrLastWordKind, sText, iIcon, this, [this] { close(); });
}

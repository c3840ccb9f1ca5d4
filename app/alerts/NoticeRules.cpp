/*
 * Decides whether a notice shows and whether it closes by itself, runs its fade as a small state
 * machine, and computes its height and place in the work area. TNoticeFade goes from fade-in to
 * wait to fade-out. Each Tick adds or removes Step alpha. The wait begins at the first tick in the
 * wait phase with auto close on, and lasts a base time plus a share per added character, capped.
 * Tick returns false once the fade-out reaches zero.
 */
#include "NoticeRules.h"

#include <algorithm>

namespace {

bool KeptOpenWhileAway(const TNoticeSettings& settings)
{
    // Away notices are kept open only when both auto close and the cancel while away are on.
    return settings.bAutoClose && settings.bAutoCloseAbsenceCancel;
}

} // namespace

bool NoticeSuppressed(const TNoticeSettings& settings, bool bAbsence)
{
    return settings.bAbsenceHide && bAbsence && !KeptOpenWhileAway(settings);
}

bool NoticeMessageAutoClose(const TNoticeSettings& settings, bool bAbsence)
{
    // For example, with auto close and cancel both on, a notice closes by itself only when not
    // away. With auto close off, it never does.
    if (KeptOpenWhileAway(settings) && bAbsence)
        return false;
    return settings.bAutoClose;
}

void TNoticeFade::AddLine(qsizetype iCharacters)
{
    // The sum is computed in 64 bits so that a huge character count cannot overflow before the
    // cap. For example, a 12-character line adds 1200 ms to the base 500.
    const qint64 iWait = qint64(FWaitCount) + qint64(PerCharacterMs) * iCharacters;
    FWaitCount = int(std::min<qint64>(iWait, MaxWaitMs));
    // Back from where it stands; the wait keeps its start.
    if (FPhase == TNoticeFadeAnimation::faOut)
        FPhase = TNoticeFadeAnimation::faIn;
}

bool TNoticeFade::Tick(quint32 iNowMs, bool bAutoClose)
{
    switch (FPhase) {
    case TNoticeFadeAnimation::faIn:
        FAlpha += Step;
        // Starting from 0 in steps of 5, alpha passes 192 on the 39th tick (195) and is clamped.
        if (FAlpha >= MaxAlpha) {
            FAlpha = MaxAlpha;
            FPhase = TNoticeFadeAnimation::faWait;
        }
        return true;
    case TNoticeFadeAnimation::faWait:
        // With auto close off, the notice waits without limit and the wait clock does not start.
        // If auto close is turned on later, the wait starts counting from then.
        if (!bAutoClose)
            return true;
        if (!FWaitStarted) {
            FWaitStarted = true;
            FWaitStart = iNowMs;
        }
        // Elapsed is capped at FWaitCount, so this comparison holds exactly when the wait is over.
        if (Elapsed(iNowMs) >= FWaitCount)
            FPhase = TNoticeFadeAnimation::faOut;
        return true;
    case TNoticeFadeAnimation::faOut:
        // From 192, fade-out takes 39 ticks and returns false on the tick that reaches 0.
        FAlpha -= Step;
        if (FAlpha <= 0) {
            FAlpha = 0;
            return false;
        }
        return true;
    }
    return true;
}

int TNoticeFade::Elapsed(quint32 iNowMs) const
{
    if (!FWaitStarted)
        return 0;
    // A signed difference, so the clock's wrap after 49 days does not matter.
    const qint64 iDifference = std::abs(qint64(qint32(iNowMs - FWaitStart)));
    return int(std::min<qint64>(iDifference, FWaitCount));
}

int NoticeHeight(int iLines)
{
    return iLines * NoticeLineHeight + NoticeChromeHeight;
}

int NoticeLinesThatFit(int iWorkHeight)
{
    // At least one line, even on a tiny work area. For example, a height of 1040 gives
    // (1040-10-64)/14 = 69 lines.
    return std::max(1, (iWorkHeight - 2 * NoticeMargin - NoticeChromeHeight) / NoticeLineHeight);
}

QRect NoticePlacement(int iPosition, QSize size, const QRect& workArea)
{
    // The size is first cut to the work area less a margin on each side.
    const int W = std::min(size.width(), workArea.width() - 2 * NoticeMargin);
    const int H = std::min(size.height(), workArea.height() - 2 * NoticeMargin);
    const int L = workArea.left();
    const int T = workArea.top();
    const int WW = workArea.width();
    const int WH = workArea.height();
    // The centred column takes a further 15 pixels off before halving. For example, left 0, width
    // 1920 and W 300 give 802.
    const int iCentreLeft = L + (WW - W - 15) / 2;
    const int iRight = L + WW - W - NoticeMargin;
    const int iBottom = T + WH - H - NoticeMargin;
    switch (iPosition) {
    case npTopLeft:
        return {L + NoticeMargin, T + NoticeMargin, W, H};
    case npTopCenter:
        return {iCentreLeft, T + NoticeMargin, W, H};
    case npTopRight:
        return {iRight, T + NoticeMargin, W, H};
    case npCenter:
        return {iCentreLeft, T + (WH - H - 15) / 2, W, H};
    case npBottomLeft:
        return {L + NoticeMargin, iBottom, W, H};
    case npBottomCenter:
        return {iCentreLeft, iBottom, W, H};
    // Any position not listed above, including out-of-range values, goes to the bottom right.
    default:
        return {iRight, iBottom, W, H};
    }
}

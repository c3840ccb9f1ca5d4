/*
 * Reads a window's stored frame from its settings section, brings it whole into the screens' work
 * areas and applies it to the widget; WindowPlacementWrite stores the frame again, taking the
 * normal geometry of a minimised, maximised or full-screen window. CentredPosition, HoldOnMonitor
 * and PlacementOnScreens work on rectangles only, and the widget functions build on them. The
 * window manager may report a window's frame only once it shows, so TOnceFramed holds a correcting
 * step until the first Show, Move or Resize that finds a frame.
 */
#include "WindowPlacement.h"

#include "IniFile.h"

#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QWidget>
#include <functional>

namespace {

const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
// A stored place beyond this lies on no screen there could be; held within it,
// the sums of place and size stay in range.
constexpr int kFarAway = 1000000;

// Squared distance from the point to the nearest point of the rectangle, 0 inside it. Example:
// point (0,0) and a rectangle whose left is 3 and top 4 give 9 + 16 = 25. The qint64 keeps the
// squares of large offsets from overflowing.
qint64 DistanceToRect(const QPoint& point, const QRect& rect)
{
    const qint64 dx = point.x() < rect.left() ? rect.left() - point.x() : qMax(0, point.x() - rect.right());
    const qint64 dy = point.y() < rect.top() ? rect.top() - point.y() : qMax(0, point.y() - rect.bottom());
    return dx * dx + dy * dy;
}

} // namespace

QPoint CentredPosition(const QSize& clientSize, const QRect& primaryScreen)
{
    // Example: a 400x300 client on a 1920x1080 screen at (0,0) gives (760,390); a client larger
    // than the screen gets a negative offset and starts left of or above the screen.
    return QPoint(primaryScreen.left() + (primaryScreen.width() - clientSize.width()) / 2,
                  primaryScreen.top() + (primaryScreen.height() - clientSize.height()) / 2);
}

QPoint HoldOnMonitor(QRect frame, const QRect& monitor, const QRect& workArea)
{
    if (frame.left() < monitor.left())
        frame.moveLeft(monitor.left());
    if (frame.top() < monitor.top())
        frame.moveTop(monitor.top());
    // QRect::right() is left() + width() - 1, hence the + 1, so a frame may end exactly on the
    // work area's edge. These checks come after the left and top ones, so a frame wider than the
    // work area ends flush with its right edge.
    if (frame.left() + frame.width() > workArea.right() + 1)
        frame.moveLeft(workArea.right() + 1 - frame.width());
    if (frame.top() + frame.height() > workArea.bottom() + 1)
        frame.moveTop(workArea.bottom() + 1 - frame.height());
    return frame.topLeft();
}

QRect PlacementOnScreens(const QRect& frame, const QList<QRect>& workAreas)
{
    // With no work area or an empty frame there is nothing to measure, and the frame comes back
    // unchanged.
    if (workAreas.isEmpty() || frame.isEmpty())
        return frame;
    // What of the window shows, counted once where work areas overlap.
    QRegion shown;
    for (const QRect& area : workAreas)
        shown += area.intersected(frame);
    // Nothing of the frame lies outside the union of the work areas.
    if ((QRegion(frame) - shown).isEmpty())
        return frame;
    // The work area that holds most of it, else the one nearest to it.
    const QRect* chosen = nullptr;
    qint64 iMost = 0;
    for (const QRect& area : workAreas) {
        const QRect part = area.intersected(frame);
        // Areas are counted in qint64, since width times height can pass the range of int.
        const qint64 iPart = qint64(part.width()) * part.height();
        // The strict comparison keeps the first of equal areas, and since iMost starts at 0 an
        // area that does not touch the frame never wins.
        if (iPart > iMost) {
            iMost = iPart;
            chosen = &area;
        }
    }
    // No area touches the frame: the one nearest its centre is taken, the first on ties.
    if (chosen == nullptr) {
        chosen = &workAreas.front();
        for (const QRect& area : workAreas) {
            if (DistanceToRect(frame.center(), area) < DistanceToRect(frame.center(), *chosen))
                chosen = &area;
        }
    }
    // Example: a 2000x500 frame at (100,100) and a chosen area (0,0,1920,1040) give 1920x500, its
    // left bounded between 0 and 0, so 0, and its top kept at 100.
    const QSize size = frame.size().boundedTo(chosen->size());
    const int left = qBound(chosen->left(), frame.left(), chosen->right() + 1 - size.width());
    const int top = qBound(chosen->top(), frame.top(), chosen->bottom() + 1 - size.height());
    return QRect(QPoint(left, top), size);
}

TWindowPlacement WindowPlacementRead(const IniFile& ini, const QString& sSection, const QSize& designSize)
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen a rectangle of the design size at the origin is used, so the
    // default place is (0,0).
    const QRect primaryRect = primary != nullptr ? primary->geometry() : QRect(QPoint(0, 0), designSize);
    const QPoint centre = CentredPosition(designSize, primaryRect);
    QList<QRect> workAreas;
    // The bounding rectangle of all screens, which limits the stored size.
    QRect desktop = primaryRect;
    for (const QScreen* screen : QGuiApplication::screens()) {
        workAreas.append(screen->availableGeometry());
        desktop = desktop.united(screen->geometry());
    }
    // Far-off places would overflow the rectangle arithmetic; they are pulled back anyway.
    const int left = qBound(-kFarAway, ini.ReadInteger(sSection, kLeft, centre.x()), kFarAway);
    const int top = qBound(-kFarAway, ini.ReadInteger(sSection, kTop, centre.y()), kFarAway);
    // Width and Height default to 0, so a section without them opens at the design size.
    int width = ini.ReadInteger(sSection, kWidth, 0);
    int height = ini.ReadInteger(sSection, kHeight, 0);
    // A size of nothing would leave a window that cannot be seen or grabbed, and one
    // larger than all screens together only costs memory.
    const bool bDesignSize = width < 1 || height < 1;
    if (bDesignSize) {
        width = designSize.width();
        height = designSize.height();
    }
    width = qMin(width, desktop.width());
    height = qMin(height, desktop.height());
    return {PlacementOnScreens(QRect(left, top, width, height), workAreas), bDesignSize};
}

namespace {

// What the frame adds to the client size; null while the window manager has not framed the window
// yet.
QSize FrameExtra(const QWidget* window)
{
    return window->frameGeometry().size() - window->size();
}

// Runs a step once, as soon as the window manager has put the frame around the window.
class TOnceFramed : public QObject {
public:
    TOnceFramed(QWidget* window, std::function<void(QWidget*)> step) : QObject(window), FStep(std::move(step))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::Move && type != QEvent::Resize)
            return false;
        auto* window = static_cast<QWidget*>(watched);
        // Events before the window shows or before its frame is known pass on, and the filter
        // keeps waiting.
        if (!window->isVisible() || FrameExtra(window).isNull())
            return false;
        // Taken out before the step runs, so the step's own move or resize does not run it again;
        // deleteLater, as the object is still inside its own eventFilter.
        window->removeEventFilter(this);
        FStep(window);
        deleteLater();
        return false;
    }

private:
    std::function<void(QWidget*)> FStep;
};

} // namespace

void HoldOnMonitorWhenFramed(QWidget* window, const QRect& monitor, const QRect& workArea)
{
    // A frame already known made the first hold exact, so nothing is deferred.
    if (!FrameExtra(window).isNull())
        return;
    // The frame it was placed by was only a guess.
    new TOnceFramed(window, [monitor, workArea](QWidget* framed) {
        const QPoint held = HoldOnMonitor(framed->frameGeometry(), monitor, workArea);
        // Moves only when the hold changes the place, sparing a needless Move.
        if (held != framed->frameGeometry().topLeft())
            framed->move(held);
    });
}

void WindowPlacementApply(QWidget* window, const TWindowPlacement& placement)
{
    const QSize extra = FrameExtra(window);
    // A design size is the client's and is used as it is; a stored size is the frame's, less the
    // frame, which is null before framing, so the client first takes the whole stored size.
    window->resize(placement.bDesignSize ? placement.frame.size() : placement.frame.size() - extra);
    window->move(placement.frame.topLeft());
    // The client size that makes the frame the stored size.
    if (!placement.bDesignSize && extra.isNull())
        new TOnceFramed(window, [frameSize = placement.frame.size()](QWidget* framed) {
            framed->resize(frameSize - FrameExtra(framed));
        });
}

void WindowMinimumSizeSet(QWidget* window, const QSize& minimumWindowSize)
{
    // Example: a layout minimum of 400x300 gives a client minimum of 384x262.
    window->setMinimumSize(minimumWindowSize - WindowLayoutFrame);
}

bool WindowPlacementWrite(IniFile& ini, const QString& sSection, const QWidget* window)
{
    QRect frame = window->frameGeometry();
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)) {
        // pos() is the frame's corner and geometry() the client's, so this is the offset from
        // client to frame, applied to the normal client corner.
        const QPoint frameOffset = window->pos() - window->geometry().topLeft();
        frame = QRect(window->normalGeometry().topLeft() + frameOffset,
                      window->normalGeometry().size() + FrameExtra(window));
    }
    // The && stops at the first failed write, leaving the later keys unwritten, and the result is
    // then false.
    return ini.WriteInteger(sSection, kLeft, frame.left()) && ini.WriteInteger(sSection, kTop, frame.top()) &&
           ini.WriteInteger(sSection, kWidth, frame.width()) &&
           ini.WriteInteger(sSection, kHeight, frame.height());
}

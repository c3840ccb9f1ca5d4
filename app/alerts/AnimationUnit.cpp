/*
 * Computes the frames of the circle and square pointer animations as window shapes, and runs them
 * in frameless windows that take no input. AnimationFrame is a pure function of kind and frame
 * index. On each timer tick, a TAnimationForm asks it for the next frame, picks a random colour,
 * applies the shape and moves to the pointer. MouseAnimationStart creates a form, or the comet
 * window for kind 3, unless the running slots have reached the limit. A form closes itself after
 * its last frame and is then deleted.
 */
#include "AnimationUnit.h"

#include "ExtraAnimationUnit.h"

#include <QApplication>
#include <QCursor>
#include <QPalette>
#include <QPolygon>
#include <QRandomGenerator>

namespace {

constexpr int kCentre = 125;
constexpr int kShapeFrames = 5;
constexpr int kGrowFrames = 10;
// The line of the gap frames is as long as the grown line's last step allows.
const QRect kFullLine(85, kCentre, 80, 1);

// A rectangle given by its corners as the region calls take them: the right
// and bottom edges are outside.
QRect Corners(int iLeft, int iTop, int iRight, int iBottom)
{
    // Converts corners to origin plus size. For example, (100,100,150,150) gives a 50 x 50
    // rectangle covering x 100..149.
    return QRect(iLeft, iTop, iRight - iLeft, iBottom - iTop);
}

} // namespace

TAnimationFrame AnimationFrame(int iKind, int iFrame)
{
    if (iFrame < 0 || iFrame >= AnimationFrameCount)
        return {TAnimationFrame::Close, QRegion()};
    // Frames 0 to 4 shrink a 50-pixel square by 5 pixels per side each frame. Frame 4 has s=20 and
    // corners (120,120,130,130), a 10-pixel square around 125.
    if (iFrame < kShapeFrames) {
        const int s = 5 * iFrame;
        const QRect square = Corners(100 + s, 100 + s, 150 - s, 150 - s);
        if (iKind == AnimationKindCircle)
            return {TAnimationFrame::Shape, QRegion(square, QRegion::Ellipse)};
        // A kind that is neither circle nor square gets no region, and the form then clears its
        // mask.
        if (iKind != AnimationKindSquare)
            return {TAnimationFrame::Whole, QRegion()};
        // Even frames show the square. Odd frames show a diamond whose corners lie on the
        // midpoints of that square's edges.
        if (iFrame % 2 == 0)
            return {TAnimationFrame::Shape, QRegion(square)};
        const QPolygon diamond({QPoint(100 + s, kCentre), QPoint(kCentre, 100 + s), QPoint(150 - s, kCentre),
                                QPoint(kCentre, 150 - s)});
        return {TAnimationFrame::Shape, QRegion(diamond, Qt::WindingFill)};
    }
    if (iFrame < kGrowFrames) {
        // Frames 5 to 9 grow a one-pixel line from the centre by 8 pixels each way per frame.
        // Frame 9 has t=32 and covers x 93..157.
        const int t = 8 * (iFrame - kShapeFrames);
        return {TAnimationFrame::Shape, QRegion(Corners(kCentre - t, kCentre, kCentre + 1 + t, kCentre + 1))};
    }
    // Frames 10 to 14 cut a widening gap out of the fixed line at x 85..164. Frame 10 has t=0 and
    // shows the whole line. Frame 14 has t=32, removes x 93..156 and leaves 85..92 and 157..164.
    const int t = 8 * (iFrame - kGrowFrames);
    return {TAnimationFrame::Shape,
            QRegion(kFullLine).subtracted(QRegion(Corners(kCentre - t, kCentre, kCentre + t, kCentre + 1)))};
}

QPoint AnimationWindowPosition(const QPoint& cursor)
{
    // Subtracting (124,125) puts the shape centre (125,125) one pixel right of the pointer, on the
    // same row.
    return cursor - QPoint(kCentre - 1, kCentre);
}

TAnimationForm::TAnimationForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput)
{
    setObjectName(QStringLiteral("AnimationForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setEnabled(false);
    setAutoFillBackground(true);
    setFixedSize(AnimationClientSize);
    AnimationTimer.setInterval(AnimationIntervalMs);
    connect(&AnimationTimer, &QTimer::timeout, this, &TAnimationForm::AnimationTimerTimer);
}

void TAnimationForm::AnimationTimerTimer()
{
    // The counter advances before the Close check, so frame 15 stops the timer and closes the
    // form. WA_DeleteOnClose then deletes it, and its slot gives up its place.
    const TAnimationFrame frame = AnimationFrame(PuAnimationType, PrAnimationCounter);
    ++PrAnimationCounter;
    if (frame.Kind == TAnimationFrame::Close) {
        AnimationTimer.stop();
        close();
        return;
    }
    QPalette colours = palette();
    // A random RGB value below 0xFFFFFF as the background, which shows through the shape each
    // frame.
    colours.setColor(QPalette::Window, QColor::fromRgb(QRandomGenerator::global()->bounded(0xFFFFFF)));
    setPalette(colours);
    if (frame.Kind == TAnimationFrame::Shape)
        setMask(frame.Region);
    else
        clearMask();
    // The frame's new shape repaints the window, which follows the pointer there.
    Placement();
}

void TAnimationForm::Placement()
{
    move(AnimationWindowPosition(QCursor::pos()));
    if (!isVisible())
        show();
}

void MouseAnimationStart(int iKind)
{
    // Every live form of both kinds holds a slot. At the limit the request is dropped, not queued.
    if (TAnimationSlot::Running() >= AnimationRunningLimit)
        return;
    if (iKind == AnimationKindComet) {
        // The comet starts its own timer in its constructor and is deleted on close, so no pointer
        // to it is kept.
        new TExtraAnimationForm();
        return;
    }
    auto* form = new TAnimationForm();
    form->PuAnimationType = iKind;
    // The timer starts, then frame 0 runs at once, so the window appears now instead of after the
    // first 50 ms interval.
    form->AnimationTimer.start();
    form->AnimationTimerTimer();
}

void MouseAnimationsRelease()
{
    // Direct deletion frees each form, and its slot, at once rather than through a close.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<TAnimationForm*>(window) != nullptr ||
            qobject_cast<TExtraAnimationForm*>(window) != nullptr)
            delete window;
}

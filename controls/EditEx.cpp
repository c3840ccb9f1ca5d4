/*
 * A line edit that can pin itself to an edge of its parent or fill it, refuses keys typed with
 * Alt, and can mask its text with a chosen character. Realign does the placing, and three paths
 * call it: SetAlign, the edit's own ParentChange event, and a Resize of the parent, which the edit
 * watches through an event filter. Realign also keeps that filter on whichever widget is the
 * current parent, moving it when the parent changes.
 */
#include "EditEx.h"

#include "AltKey.h"

#include <QEvent>
#include <QKeyEvent>

TEditEx::TEditEx(QWidget* parent) : QLineEdit(parent) {}

// A null character gives normal echo and clears the style sheet. Any other character goes into the
// style sheet by its code, so '*' becomes "lineedit-password-character: 42;". Setting the sheet
// replaces any sheet the edit had before.
void TEditEx::SetPasswordChar(QChar cChar)
{
    FPasswordChar = cChar;
    setEchoMode(cChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    // The style's own mask character differs between styles; this one is asked for.
    setStyleSheet(cChar.isNull() ? QString()
                                 : QStringLiteral("lineedit-password-character: %1;").arg(cChar.unicode()));
}

void TEditEx::keyPressEvent(QKeyEvent* event)
{
    // Accepting the key without passing it to the line edit means it neither types nor travels on
    // to the parent.
    if (TypedWithAlt(*event)) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TEditEx::SetAlign(TAlign align)
{
    FAlign = align;
    Realign();
}

bool TEditEx::event(QEvent* event)
{
    // After a reparent, Realign moves the resize filter to the new parent and places the edit
    // within it.
    if (event->type() == QEvent::ParentChange)
        Realign();
    return QLineEdit::event(event);
}

bool TEditEx::eventFilter(QObject* watched, QEvent* event)
{
    // Only the parent recorded in FWatched counts, so a filter left on an earlier parent has no
    // effect.
    if (watched == FWatched && event->type() == QEvent::Resize)
        Realign();
    return QLineEdit::eventFilter(watched, event);
}

void TEditEx::Realign()
{
    QWidget* parent = parentWidget();
    // The filter is moved even when the alignment is alNone, so a later SetAlign still follows
    // resizes of the right parent.
    if (FWatched != parent) {
        if (FWatched != nullptr)
            FWatched->removeEventFilter(this);
        FWatched = parent;
        if (FWatched != nullptr)
            FWatched->installEventFilter(this);
    }
    if (parent == nullptr || FAlign == TAlign::alNone)
        return;
    const QRect area = parent->contentsRect();
    const QRect own = geometry();
    switch (FAlign) {
    case TAlign::alTop:
        setGeometry(area.left(), area.top(), area.width(), own.height());
        break;
    case TAlign::alBottom:
        // contentsRect's bottom is inclusive: with top 0 and height 100, bottom is 99, so an edit
        // 20 high goes at y = 99 + 1 - 20 = 80.
        setGeometry(area.left(), area.bottom() + 1 - own.height(), area.width(), own.height());
        break;
    case TAlign::alLeft:
        setGeometry(area.left(), area.top(), own.width(), area.height());
        break;
    case TAlign::alRight:
        setGeometry(area.right() + 1 - own.width(), area.top(), own.width(), area.height());
        break;
    case TAlign::alClient:
        setGeometry(area);
        break;
    case TAlign::alNone:
        break;
    }
}

#include "AltKey.h"

#include <QKeyEvent>

bool TypedWithAlt(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (!(modifiers & Qt::AltModifier) || (modifiers & (Qt::ControlModifier | Qt::GroupSwitchModifier)))
        return false;
    // Keys that only move or edit (Alt+Backspace, Alt with an arrow) carry no printable text.
    const QString sText = event.text();
    return !sText.isEmpty() && sText.at(0).isPrint();
}

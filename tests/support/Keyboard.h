#pragma once

// What a user does with the keyboard in an edit, sent as the key events that do it.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <QWidget>

namespace TestSupport {

inline void KeyPress(QWidget* target, int iKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     const QString& sText = QString())
{
    QKeyEvent press(QEvent::KeyPress, iKey, modifiers, sText);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, iKey, modifiers, sText);
    QApplication::sendEvent(target, &release);
}

// The widgets the focus goes to, Tab after Tab, from the window's focus widget
// until it is back there (which ends the list), or 100 of them.
inline QList<QWidget*> TabCycle(QWidget* window)
{
    QList<QWidget*> visited;
    QWidget* start = window->focusWidget();
    for (QWidget* focused = start; focused != nullptr && visited.size() < 100;) {
        KeyPress(focused, Qt::Key_Tab);
        focused = window->focusWidget();
        visited << focused;
        if (focused == start)
            break;
    }
    return visited;
}

// Each character as the key that types it.
inline void TypeText(QWidget* target, const QString& sText)
{
    for (const QChar c : sText)
        KeyPress(target, c.toUpper().unicode(), Qt::NoModifier, QString(c));
}

// The text through the clipboard and Ctrl+V.
inline void PasteText(QWidget* target, const QString& sText)
{
    QApplication::clipboard()->setText(sText);
    KeyPress(target, Qt::Key_V, Qt::ControlModifier);
}

} // namespace TestSupport

/*
 * Passes a widget, or the widget WindowMessage::WindowOf finds for a handle, on to WindowManager.
 */
#include "WindowRoutines.h"

#include "WindowManager.h"

#include <QWidget>

void WindowForeground(QWidget* hWindow)
{
    WindowManager::BringToFront(hWindow);
}

void WindowForeground(WindowMessage::HWND hWindow)
{
    WindowManager::BringToFront(qobject_cast<QWidget*>(WindowMessage::WindowOf(hWindow)));
}

void SystemMenuTrim(QWidget* hWindow)
{
    WindowManager::KeepOnlyClose(hWindow);
}

#pragma once

// Small routines on a window's place among the others and its frame.

#include "WindowMessage.h"

class QWidget;

// Brings the window to the front even while another program is active.
void WindowForeground(QWidget* hWindow);
void WindowForeground(WindowMessage::HWND hWindow);
// The window keeps only its close command: it can no longer be resized, minimised or maximised.
void SystemMenuTrim(QWidget* hWindow);

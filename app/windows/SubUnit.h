#pragma once

// The application's private window messages, which the windows of a kind send
// each other; they find one another in their kind's registry (WindowKinds.h).

#include "WindowMessage.h"

using WindowMessage::HWND;
using WindowMessage::LPARAM;
using WindowMessage::WPARAM;

// ---- The application's private window messages

using WindowMessage::WM_APP;
using WindowMessage::WM_CLOSE;
// wParam 4: take the slider position in lParam; wParam 0: re-apply the own position.
inline constexpr unsigned WM_ALPHABLENDSET = WM_APP + 100;
// Re-apply the kind's header and status visibility flags.
inline constexpr unsigned WM_PANELVISIBLESET = WM_APP + 101;
// The program's end to a file window: it goes silently, as the window of a
// cancelled transfer does. What the engine tells the file windows is no message:
// they hear it through the engine's events (EngineEvents.h).
inline constexpr unsigned WM_FILEWINDOWCLOSE = WM_APP + 112;

inline constexpr WPARAM AlphaBlendSetPosition = 4;
inline constexpr WPARAM AlphaBlendSetReapply = 0;

// Delivered before it returns; a handle that names no window any more is dropped.
qintptr SendMessageW(HWND hWindow, unsigned uMsg, WPARAM wParam, LPARAM lParam);

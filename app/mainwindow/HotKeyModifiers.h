#pragma once

#include <QtGlobal>

// The modifiers of a global hot key.
inline constexpr unsigned MOD_ALT = 1;
inline constexpr unsigned MOD_CONTROL = 2;
inline constexpr unsigned MOD_SHIFT = 4;
// The modifier bits of a shortcut value (0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt)
// as hot-key modifiers; the key itself is the low byte.
unsigned ShortCutToHotKeyModifiers(quint16 ShortCut);

/*
 * Maps the Shift, Ctrl and Alt bits of a shortcut to hot-key flags; e.g. 0x6000 gives 4 + 2 = 6.
 */
#include "HotKeyModifiers.h"

unsigned ShortCutToHotKeyModifiers(quint16 ShortCut)
{
    unsigned modifiers = 0;
    if (ShortCut & 0x2000)
        modifiers += MOD_SHIFT;
    if (ShortCut & 0x4000)
        modifiers += MOD_CONTROL;
    if (ShortCut & 0x8000)
        modifiers += MOD_ALT;
    return modifiers;
}

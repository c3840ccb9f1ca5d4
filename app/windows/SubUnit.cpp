/*
 * Sends the private messages through WindowMessage::Send under the Win32 name.
 */
#include "SubUnit.h"

qintptr SendMessageW(HWND hWindow, unsigned uMsg, WPARAM wParam, LPARAM lParam)
{
    return WindowMessage::Send(hWindow, uMsg, wParam, lParam);
}

#pragma once

class QKeyEvent;

// On the desktop the program was made for, Alt with a key chooses an accelerator
// or the menu and never types into an edit: a key pressed with Alt that no
// accelerator took types nothing. AltGr's characters still type; keyboard drivers
// report them with Ctrl and Alt both held, with a modifier of their own, or with
// neither.
bool TypedWithAlt(const QKeyEvent& event);

#pragma once

// The program's message boxes, all under ApplicationTitle.

#include "MessageBox.h"

#include <QString>
#include <functional>

class QObject;

// Shows a modal box; top-most when CustomizeShowTopMost is on. Gives back the
// button pressed (IDYES 6, IDNO 7, IDOK 1). The program always passes ApplicationTitle.
int MessageBoxShow(const QString& sText, const QString& sCaption, int iFlags);
// A question answered yes or no; in YesNoQuestionNoDefault, No is the button Enter presses.
inline constexpr int YesNoQuestion = MessageBox::MB_YESNO | MessageBox::MB_ICONQUESTION;
inline constexpr int YesNoQuestionNoDefault = YesNoQuestion | MessageBox::MB_DEFBUTTON2;
// Asks under ApplicationTitle; true when the user answers yes.
bool AskYes(const QString& sText, int iFlags = YesNoQuestion);
// A warning raised from an engine event, which must not wait for the user there:
// one box of each kind at most, as MessageBox::ShowUnstacked says; top-most as above.
// With an owner, answered runs once the box is answered, while the owner is there.
void WarningShow(const QString& sKind, const QString& sText, int iFlags, QObject* owner = nullptr,
                 std::function<void()> answered = {});
// The warning that a write of the settings file failed, naming it: once while
// the cause lasts, so that the windows that save their places as the program
// ends do not repeat it; once the file has been saved, a new failure is told.
void SettingsSaveErrorShow();
// The same warning for a save the user asked for (the options), told each time.
void SettingsSaveErrorTell(const QString& sFileName);
// Forgets what was told, as at the program's start (tests).
void SettingsSaveErrorsForget();
// Frees a window for its release (the program's end frees them so): at once, or,
// while a box's loop runs, hidden now and freed once the boxes have returned, so
// that neither the window's routine waiting for the answer nor the toolkit's code
// under that routine runs on a freed window.
void WindowRelease(QObject* window);

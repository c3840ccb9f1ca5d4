#pragma once

// Texts that go out in the code page (a message, a chat line, a file's comment,
// the handle name, an away kind and its message): before one goes, the user is
// told which of its characters the code page lacks, since each would arrive as
// "?". Yes lets them go so; No goes back to the text, at the first of them.

#include "MessageBox.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;

// No is the button Enter presses: the text stays as typed.
inline constexpr int UnsendableQuestionFlags =
    MessageBox::MB_YESNO | MessageBox::MB_ICONWARNING | MessageBox::MB_DEFBUTTON2;

// The question about sText (sWhere names it, such as "メッセージ"): the characters
// the code page lacks, each once, a line of them at most; empty when it lacks none.
QString UnsendableQuestion(const QString& sText, const QString& sWhere);

// Asks about the edit's text when it needs it. Yes: the edit holds the text as it
// goes out, and the answer is true; No: the first such character is selected and
// the edit has the focus, false. A text that goes out as it stands: true, unasked.
bool UnsendableSettle(QLineEdit* edit, const QString& sWhere);
bool UnsendableSettle(QPlainTextEdit* edit, const QString& sWhere);
// The first character of the edit's text that the code page lacks selected, the edit focused.
void UnsendableSelect(QPlainTextEdit* edit);

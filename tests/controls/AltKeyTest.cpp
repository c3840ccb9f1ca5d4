/*
 * Checks that TEditEx and TMemoEx, including a memo with a length limit, drop a key pressed with
 * Alt alone or with Alt and Shift. They still insert the character of an AltGr combination,
 * however the driver reports it: as Ctrl and Alt, as GroupSwitch, as Alt with GroupSwitch, or with
 * no modifier at all. Each case sends a press and then a release to a fresh widget and compares
 * the text left in it.
 */
#include "AltKey.h"

#include "EditEx.h"
#include "MemoEx.h"
#include "QtPrinters.h"

#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

// A key as the keyboard's driver reports it, and what an edit then holds.
struct TypedKeyCase {
    const char* sCase;
    int iKey;
    Qt::KeyboardModifiers modifiers;
    const char* sText;
    const char* sTyped;
};

// An empty sTyped means the key must leave the widget empty. The text of the last three cases
// differs from the key's own letter, as AltGr produces.
const TypedKeyCase kTypedKeyCases[] = {
    {"a letter", Qt::Key_M, Qt::NoModifier, "m", "m"},
    {"a capital", Qt::Key_M, Qt::ShiftModifier, "M", "M"},
    {"Alt with a letter", Qt::Key_M, Qt::AltModifier, "m", ""},
    {"Alt and Shift with a letter", Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier, "Q", ""},
    {"Alt with a digit", Qt::Key_1, Qt::AltModifier, "1", ""},
    {"Alt with the space bar", Qt::Key_Space, Qt::AltModifier, " ", ""},
    {"Alt with a sign", Qt::Key_Minus, Qt::AltModifier, "-", ""},
    {"AltGr as Ctrl and Alt", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", "@"},
    {"AltGr as a modifier of its own", Qt::Key_E, Qt::GroupSwitchModifier, "€", "€"},
    {"AltGr with Alt beside it", Qt::Key_E, Qt::AltModifier | Qt::GroupSwitchModifier, "€", "€"},
    {"AltGr reported as no modifier", Qt::Key_E, Qt::NoModifier, "€", "€"},
};

// Lets gtest print a failing parameter by its description instead of its raw bytes.
void PrintTo(const TypedKeyCase& c, std::ostream* out)
{
    *out << c.sCase;
}

class TypedKey : public testing::TestWithParam<TypedKeyCase> {
protected:
    static void Press(QWidget* edit, const TypedKeyCase& c)
    {
        const QString sText = QString::fromUtf8(c.sText);
        // The character travels as the event's text, which is what the widgets insert, not the key
        // code.
        QKeyEvent press(QEvent::KeyPress, c.iKey, c.modifiers, sText);
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, c.iKey, c.modifiers, sText);
        QApplication::sendEvent(edit, &release);
    }
};

TEST_P(TypedKey, TypesInTheEditAndTheMemoAsOnTheDesktopOfTheProgram)
{
    const TypedKeyCase& c = GetParam();
    TEditEx edit;
    Press(&edit, c);
    EXPECT_EQ(edit.text(), QString::fromUtf8(c.sTyped)) << c.sCase;
    TMemoEx memo;
    Press(&memo, c);
    EXPECT_EQ(memo.toPlainText(), QString::fromUtf8(c.sTyped)) << c.sCase;
    // A memo with a limit too.
    TMemoEx limited;
    limited.SetMaxLength(10);
    Press(&limited, c);
    EXPECT_EQ(limited.toPlainText(), QString::fromUtf8(c.sTyped)) << c.sCase;
}

// Tests are named by their index because the descriptions contain spaces, which gtest does not
// accept in test names.
INSTANTIATE_TEST_SUITE_P(AltKey, TypedKey, testing::ValuesIn(kTypedKeyCases),
                         [](const testing::TestParamInfo<TypedKeyCase>& info) {
                             return std::to_string(info.index);
                         });

} // namespace

// What a user meets in every window's edits from the keyboard: Alt with a key that
// chooses no accelerator types nothing, and a password shows a star per character.
#include "CatalogueFixture.h"
#include "HotKeyEx.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QValidator>
#include <map>
#include <set>

// The toolkit's own first step for a typed key: the window's accelerators may
// take it before the focused widget sees it. True when one did.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text = QString(), bool autorep = false,
                                               ushort count = 1);

namespace {

using TestSupport::WaitUntil;

// A key typed into the focused widget as the toolkit delivers it: to the window's
// accelerators first, then to the widget.
void Typed(QWidget* focused, int iKey, Qt::KeyboardModifiers modifiers, const QString& sText)
{
    QKeyEvent press(QEvent::KeyPress, iKey, modifiers, sText);
    if (qt_sendShortcutOverrideEvent(focused, press.timestamp(), iKey, modifiers, sText))
        return;
    QApplication::sendEvent(focused, &press);
    QKeyEvent release(QEvent::KeyRelease, iKey, modifiers, sText);
    QApplication::sendEvent(focused, &release);
}

// The letters of the window's accelerators, which Alt with them chooses.
std::set<QChar> AcceleratorLetters(QWidget* window)
{
    QStringList texts;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
        texts << button->text();
    for (const QLabel* label : window->findChildren<QLabel*>())
        texts << label->text();
    for (const QGroupBox* box : window->findChildren<QGroupBox*>())
        texts << box->title();
    for (const QTabBar* tabs : window->findChildren<QTabBar*>())
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
        for (const QAction* action : bar->actions())
            texts << action->text();
    std::set<QChar> letters;
    for (const QString& text : texts) {
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        if (!mnemonic.isEmpty())
            letters.insert(QChar(mnemonic[0].key()).toLower());
    }
    return letters;
}

QString TextOf(QWidget* edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        return line->text();
    return static_cast<QPlainTextEdit*>(edit)->toPlainText();
}

void SelectAll(QWidget* edit)
{
    if (auto* line = qobject_cast<QLineEdit*>(edit))
        line->selectAll();
    else
        static_cast<QPlainTextEdit*>(edit)->selectAll();
}

// The edits and memos a user can type into, now or once the options allow it.
QList<QWidget*> TypableEdits(QWidget* window)
{
    QList<QWidget*> edits;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || qobject_cast<THotKeyEx*>(widget))
            continue;
        auto* line = qobject_cast<QLineEdit*>(widget);
        auto* memo = qobject_cast<QPlainTextEdit*>(widget);
        if ((line && !line->isReadOnly()) || (memo && !memo->isReadOnly()))
            edits << widget;
    }
    return edits;
}

using WindowKeyboardTest = CatalogueFixture;

// A user who misses an accelerator sends no stray letters: in every edit and memo
// of every window, Alt with a letter, a digit or a sign that is no accelerator
// types nothing, and nothing else happens; the same key without Alt types.
TEST_F(WindowKeyboardTest, AltWithAKeyThatIsNoAcceleratorTypesNothingInAnyEdit)
{
    std::set<QString> reached;
    for (const TestSupport::TCatalogueWindow& entry : TestSupport::WindowCatalogue()) {
        SCOPED_TRACE(entry.sName.toStdString());
        QWidget* window = entry.open();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(WaitUntil([window] { return window->isVisible(); }));
        QApplication::setActiveWindow(window);
        QCoreApplication::processEvents();
        const std::set<QChar> accelerators = AcceleratorLetters(window);
        for (QWidget* edit : TypableEdits(window)) {
            SCOPED_TRACE(edit->objectName().toStdString());
            const auto* line = qobject_cast<QLineEdit*>(edit);
            // A field for digits takes digits only.
            const QString sKeys =
                line && line->validator() ? QStringLiteral("1234567890") : QStringLiteral("mqwzjkxvy1-");
            QString sFree;
            for (const QChar c : sKeys)
                if (!accelerators.count(c) && sFree.size() < 3)
                    sFree += c;
            ASSERT_EQ(sFree.size(), 3);
            // A field the options enable only with its switch on is tried as it is then.
            edit->setEnabled(true);
            edit->setFocus();
            SelectAll(edit);
            const QString sBefore = TextOf(edit);
            for (const QChar c : sFree) {
                Typed(edit, c.toUpper().unicode(), Qt::AltModifier, QString(c));
                ASSERT_TRUE(window->isVisible());
                EXPECT_EQ(window->focusWidget(), edit);
            }
            EXPECT_EQ(TextOf(edit), sBefore) << "Alt with " << sFree.toStdString();
            EXPECT_TRUE(FBoxes.empty());
            SelectAll(edit);
            Typed(edit, sFree[0].toUpper().unicode(), Qt::NoModifier, QString(sFree[0]));
            EXPECT_NE(TextOf(edit), sBefore) << "without Alt";
            reached.insert(entry.sName + u'/' + edit->objectName());
        }
        entry.close();
        QCoreApplication::processEvents();
    }
    // Among them the message and the chat line, and the fields of each kind.
    for (const char* sEdit : {"send/mmSendMessage", "chat/mmSendMessage", "filesend/mmSendFile",
                              "filesend/mmSendComment", "filerecv/mmRecvFile", "option-profile/edHandleName",
                              "option-absence/mmAbsenceMessage", "option-sound/edCustomizeSoundFile8",
                              "option-customize/edSecurityLogPassword", "option-network/edNetworkPortNo",
                              "option-absence-add/edAbsenceAdd", "option-network-add/edNetworkAdd"})
        EXPECT_TRUE(reached.count(QString::fromLatin1(sEdit))) << sEdit;
}

// Return presses the button that has the focus, in every window as in a dialog:
// the toolkit does so for a button that is its window's default or stands in for it
// while it has the focus.
TEST_F(WindowKeyboardTest, ReturnPressesEveryButtonWhileItHasTheFocus)
{
    int iButtons = 0;
    for (const TestSupport::TCatalogueWindow& entry : TestSupport::WindowCatalogue()) {
        SCOPED_TRACE(entry.sName.toStdString());
        QWidget* window = entry.open();
        ASSERT_NE(window, nullptr);
        for (const QPushButton* button : window->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(window) || button->focusPolicy() == Qt::NoFocus)
                continue;
            EXPECT_TRUE(button->autoDefault() || button->isDefault()) << button->text().toStdString();
            ++iButtons;
        }
        entry.close();
        QCoreApplication::processEvents();
    }
    EXPECT_GT(iButtons, 0);
}

// The Parts name "*" for each character of a password, wherever one is typed.
TEST_F(WindowKeyboardTest, EveryPasswordFieldShowsAStarForEachCharacter)
{
    const std::map<QString, int> expected = {{QStringLiteral("option-customize"), 3},
                                             {QStringLiteral("option-password"), 1},
                                             {QStringLiteral("log-locked"), 1},
                                             {QStringLiteral("recv-letter-password"), 1}};
    std::map<QString, int> found;
    for (const TestSupport::TCatalogueWindow& entry : TestSupport::WindowCatalogue()) {
        SCOPED_TRACE(entry.sName.toStdString());
        QWidget* window = entry.open();
        ASSERT_NE(window, nullptr);
        for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
            if (edit->echoMode() == QLineEdit::Normal || !edit->isVisibleTo(window))
                continue;
            edit->setText(QStringLiteral("秘密pw"));
            EXPECT_EQ(edit->displayText(), QStringLiteral("****")) << edit->objectName().toStdString();
            ++found[entry.sName];
        }
        entry.close();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(found, expected);
}

} // namespace

/*
 * Finds the characters of a text that the ANSI code page cannot carry, through
 * AnsiCodePage::Unmapped, and builds the yes/no question that lists them. Settle puts the question
 * for a line edit or a plain-text edit. On yes it replaces the edit's text with
 * AnsiCodePage::AsSent; on no it selects the first such character. The TextOf, TextSet and
 * SelectIn overloads let one template serve both kinds of edit.
 */
#include "UnsendableText.h"

#include "AnsiCodePage.h"
#include "AppTexts.h"
#include "LivenessToken.h"
#include "MessageBoxes.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStringList>
#include <QTextCursor>

namespace {

// A line of them in the box; the rest are counted.
constexpr qsizetype kListedMax = 10;
// Longer than this (marks piled on a letter), a character shows its first code point.
constexpr qsizetype kShownUnitsMax = 16;
const QString kListSeparator = QStringLiteral("　");

// A character that draws nothing (a space, a format mark, a mark without its
// letter) is named by its code, so that the box shows what it is about.
bool DrawsNothing(char32_t point)
{
    switch (QChar::category(point)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

QString Shown(QStringView character)
{
    // A surrogate pair makes the first code point two units long; a lone or reversed surrogate is
    // taken as a single unit.
    const qsizetype firstUnits =
        character.size() >= 2 && character[0].isHighSurrogate() && character[1].isLowSurrogate() ? 2 : 1;
    const char32_t first =
        firstUnits == 2 ? QChar::surrogateToUcs4(character[0], character[1]) : character[0].unicode();
    if (DrawsNothing(first))
        return QStringLiteral("U+%1").arg(uint(first), 4, 16, QLatin1Char('0')).toUpper();
    // A cluster of more than 16 units shows only its first code point, so one piled-up character
    // cannot stretch the box.
    if (character.size() > kShownUnitsMax)
        return character.left(firstUnits).toString();
    return character.toString();
}

void SelectIn(QLineEdit* edit, const AnsiCodePage::TUnmapped& first)
{
    edit->setSelection(int(first.iStart), int(first.iLength));
}

void SelectIn(QPlainTextEdit* edit, const AnsiCodePage::TUnmapped& first)
{
    QTextCursor cursor = edit->textCursor();
    // Anchor at the start, position at the end: the range is selected with the cursor after it.
    cursor.setPosition(int(first.iStart));
    cursor.setPosition(int(first.iStart + first.iLength), QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
}

QString TextOf(const QLineEdit* edit)
{
    return edit->text();
}

QString TextOf(const QPlainTextEdit* edit)
{
    return edit->toPlainText();
}

void TextSet(QLineEdit* edit, const QString& sText)
{
    edit->setText(sText);
}

void TextSet(QPlainTextEdit* edit, const QString& sText)
{
    edit->setPlainText(sText);
}

template <class Edit> void Select(Edit* edit)
{
    const std::vector<AnsiCodePage::TUnmapped> unmapped = AnsiCodePage::Unmapped(TextOf(edit));
    if (!unmapped.empty())
        SelectIn(edit, unmapped.front());
    // The edit takes the focus even when nothing is unmapped, so the user is back at the text in
    // every case.
    edit->setFocus();
}

template <class Edit> bool Settle(Edit* edit, const QString& sWhere)
{
    const QString sText = TextOf(edit);
    const QString sQuestion = UnsendableQuestion(sText, sWhere);
    if (sQuestion.isEmpty())
        return true;
    // The box runs the event loop: the edit's window may go meanwhile.
    const TLivenessWatch alive(edit);
    const bool bYes =
        MessageBoxShow(sQuestion, ApplicationTitle, UnsendableQuestionFlags) == MessageBox::IDYES;
    // The edit was freed while the box was up: it is neither selected nor changed, and the caller
    // sees a refusal.
    if (!alive)
        return false;
    if (!bYes) {
        Select(edit);
        return false;
    }
    TextSet(edit, AnsiCodePage::AsSent(sText));
    return true;
}

} // namespace

QString UnsendableQuestion(const QString& sText, const QString& sWhere)
{
    const std::vector<AnsiCodePage::TUnmapped> unmapped = AnsiCodePage::Unmapped(sText);
    if (unmapped.empty())
        return QString();
    QStringList slShown;
    for (const AnsiCodePage::TUnmapped& character : unmapped) {
        const QString sShown = Shown(QStringView(sText).mid(character.iStart, character.iLength));
        // Duplicates are found by their shown form, so a character typed five times is listed
        // once, in the order of its first appearance.
        if (!slShown.contains(sShown))
            slShown << sShown;
    }
    QString sList = QStringList(slShown.mid(0, kListedMax)).join(kListSeparator);
    // Example: 13 distinct shown forms list the first 10, then a note counting the other 3.
    if (slShown.size() > kListedMax)
        sList += kListSeparator + QStringLiteral("ほか%1文字").arg(slShown.size() - kListedMax);
    return sWhere + QStringLiteral("に送信できない文字が含まれています。\r\r") + sList +
           QStringLiteral("\r\rこれらの文字を「?」に置き換えてよろしいですか？");
}

bool UnsendableSettle(QLineEdit* edit, const QString& sWhere)
{
    return Settle(edit, sWhere);
}

bool UnsendableSettle(QPlainTextEdit* edit, const QString& sWhere)
{
    return Settle(edit, sWhere);
}

void UnsendableSelect(QPlainTextEdit* edit)
{
    Select(edit);
}

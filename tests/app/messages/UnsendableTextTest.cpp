// The question asked before a text with characters the code page lacks goes out.
#include "UnsendableText.h"

#include "UnsendableAsked.h"

#include <gtest/gtest.h>

namespace {

// Each character once, as typed, in the order of the text; one that draws nothing
// by its code; a line of them at most.
TEST(UnsendableQuestion, NamesEachCharacterOnceAndBoundsTheList)
{
    QString sMany;
    for (char16_t c = u'가'; c < u'가' + 14; ++c)
        sMany += QChar(c) + QString(QChar(c));
    // Exactly a line of them, and one more: only what does not fit the line is counted.
    const auto distinct = [](int iCount) {
        QString sText;
        for (char16_t c = u'가'; c < u'가' + iCount; ++c)
            sText += QChar(c);
        return sText;
    };
    QString sPiled = QStringLiteral("a");
    for (int i = 0; i < 40; ++i)
        sPiled += QChar(0x0301);
    const struct {
        const char* sName;
        QString sText;
        QString sExpected;
    } cases[] = {
        {"NothingLacking", QStringLiteral("日本語 ｶﾅ ① ～ abc\r\n"), QString()},
        {"Empty", QString(), QString()},
        {"EmojiKoreanAccent", QString::fromUtf8("絵文字\U0001F600 한국어 café \U0001F600é"),
         UnsendableAsked("メッセージ", "\U0001F600　한　국　어　é")},
        {"LetterWithItsMark", QString::fromUtf8("cafe\u0301"), UnsendableAsked("メッセージ", "e\u0301")},
        {"JoinedEmoji", QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
         UnsendableAsked("メッセージ", "\U0001F468\u200D\U0001F469\u200D\U0001F467")},
        {"DrawsNothing", QString::fromUtf8("\u0301a\u00A0b\u200Bc"),
         UnsendableAsked("メッセージ", "U+0301　U+00A0　U+200B")},
        // The code page's own private characters go out; the others are named by their code.
        {"PrivateUse", QString::fromUtf8("\uE000\U000F0000"), UnsendableAsked("メッセージ", "U+F0000")},
        {"TenThenCounted", sMany,
         UnsendableAsked("メッセージ", "가　각　갂　갃　간　갅　갆　갇　갈　갉　ほか4文字")},
        {"ExactlyTen", distinct(10), UnsendableAsked("メッセージ", "가　각　갂　갃　간　갅　갆　갇　갈　갉")},
        {"Eleven", distinct(11),
         UnsendableAsked("メッセージ", "가　각　갂　갃　간　갅　갆　갇　갈　갉　ほか1文字")},
        {"MarksPiledHigh", sPiled, UnsendableAsked("メッセージ", "a")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnsendableQuestion(c.sText, QStringLiteral("メッセージ")).toStdString(),
                  c.sExpected.toStdString())
            << c.sName;
    EXPECT_EQ(UnsendableQuestion(QString::fromUtf8("名前\U0001F600"), QStringLiteral("ハンドル名")),
              UnsendableAsked("ハンドル名", "\U0001F600"));
}

} // namespace

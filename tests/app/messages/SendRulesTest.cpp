// The send window's rules without the window: counter, checks, cut, quoting, targets.
#include "SendRules.h"

#include "AnsiCodePage.h"
#include "BoxFlags.h"
#include "MessageBox.h"

#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// One character of one byte and one of two bytes in the code page: 2048 of kA or 1024 of kKana
// fill the limit exactly.
const QString kA = QStringLiteral("a");
const QString kKana = QStringLiteral("あ");

// One counter case: the text as it goes on the wire, the status panel's expected wording, and
// whether the panel should report an overrun.
struct CounterCase {
    QString sText;
    QString sExpected;
    bool bOver;
};

TEST(SendRulesTest, CounterCountsBytesOfTheWireText)
{
    // The overrun is reported in bytes, not characters. 1025 kana take 2050 bytes, 2 over. "a\nb"
    // becomes "a\r\nb", 4 bytes, leaving 2044.
    const CounterCase cases[] = {
        {QString(), QStringLiteral("残り送信可能バイト数：2048 Byte"), false},
        {kA.repeated(2048), QStringLiteral("残り送信可能バイト数：0 Byte"), false},
        {kA.repeated(2049), QStringLiteral("送信可能バイト数が 1 Byte 超えています"), true},
        {kKana.repeated(1024), QStringLiteral("残り送信可能バイト数：0 Byte"), false},
        {kKana.repeated(1025), QStringLiteral("送信可能バイト数が 2 Byte 超えています"), true},
        // A line break of the edit counts the two bytes it takes on the wire.
        {EditTextToWire(QStringLiteral("a\nb")), QStringLiteral("残り送信可能バイト数：2044 Byte"), false},
    };
    for (const CounterCase& c : cases) {
        const TByteCounter counter = ByteCounterText(c.sText);
        // The size is streamed with each failure because the texts are too long to tell the cases
        // apart by printing them.
        EXPECT_EQ(counter.sText, c.sExpected) << c.sText.size();
        EXPECT_EQ(counter.bOver, c.bOver) << c.sText.size();
    }
}

TEST(SendRulesTest, EditAndWireBreakLinesTheirOwnWay)
{
    // Every bare LF becomes CR LF, including a trailing one.
    EXPECT_EQ(EditTextToWire(QStringLiteral("a\nb\n")), QStringLiteral("a\r\nb\r\n"));
    // A text that already holds CR LF is not doubled.
    EXPECT_EQ(EditTextToWire(QStringLiteral("a\r\nb")), QStringLiteral("a\r\nb"));
    // The way back turns each CR LF into a single LF, so the edit never shows a CR.
    EXPECT_EQ(WireTextToEdit(QStringLiteral("a\r\nb\r\n")), QStringLiteral("a\nb\n"));
}

struct CutCase {
    const char* sName;
    QString sText;
    QString sExpected;
};

TEST(SendRulesTest, CutKeepsWholeCharactersThenTrims)
{
    // In the blanks case, the two leading spaces and 2040 letters make 2042 bytes. The cut at 2048
    // keeps the next six bytes " \r\n\t  ", all blanks. Trimming both ends then leaves the 2040
    // letters.
    const CutCase cases[] = {
        {"single bytes", kA.repeated(3000), kA.repeated(2048)},
        {"double bytes", kKana.repeated(1500), kKana.repeated(1024)},
        // The 2048th byte would be the first half of "あ": it goes whole.
        {"half a character", kA.repeated(2047) + kKana + kA, kA.repeated(2047)},
        {"blanks at the cut",
         QStringLiteral("  ") + kA.repeated(2040) + QStringLiteral(" \r\n\t  x").repeated(9),
         kA.repeated(2040)},
    };
    for (const CutCase& c : cases) {
        const QString sCut = MessageByteCut(c.sText);
        EXPECT_EQ(sCut, c.sExpected) << c.sName;
        // Whatever the input, the cut never exceeds MaxMessageByte bytes in the code page.
        EXPECT_LE(AnsiCodePage::ByteLength(sCut), MaxMessageByte) << c.sName;
        // Every character survives the round trip through the code page.
        EXPECT_EQ(AnsiCodePage::Decode(AnsiCodePage::Encode(sCut)), sCut) << c.sName;
    }
}

TEST(SendRulesTest, QuotingPrefixesEveryLine)
{
    // A last line without a break still gets its own CR LF after the quote.
    EXPECT_EQ(QuoteText(QStringLiteral("a\r\nb\r\nc\r\nd")), QStringLiteral("> a\r\n> b\r\n> c\r\n> d\r\n"));
    // A trailing CR LF leaves an empty last line, which is quoted too, as a bare "> ".
    EXPECT_EQ(QuoteText(QStringLiteral("abc\r\n")), QStringLiteral("> abc\r\n> \r\n"));
    // Quoting an empty text yields nothing, not a lone "> " line.
    EXPECT_EQ(SendOpeningText(QString(), true), QString());
    // With quoting off, the opening text passes through unchanged.
    EXPECT_EQ(SendOpeningText(QStringLiteral("x\r\n"), false), QStringLiteral("x\r\n"));
    // Cut to the edit's 2048 characters: the added line break goes with the cut.
    const QString sLong = SendOpeningText(kA.repeated(2046), true);
    // "> " plus 2046 letters already make 2048 characters, so the whole line break added by
    // quoting falls past the cut.
    EXPECT_EQ(sLong.size(), 2048);
    EXPECT_EQ(sLong, QStringLiteral("> ") + kA.repeated(2046));
}

TEST(SendRulesTest, TargetListsEndAtTheFirstEmptyMachineName)
{
    // Two empty lists give no targets at all.
    EXPECT_TRUE(SendTargetsSplit(QString(), QString()).empty());
    // Machines and ids are split on "&|" and paired by position.
    const std::vector<TSendTarget> two = SendTargetsSplit(QStringLiteral("A&|B"), QStringLiteral("x&|y"));
    EXPECT_EQ(two, (std::vector<TSendTarget>{{"A", "x"}, {"B", "y"}}));
    // The empty second machine name ends the list after "A", even though ids remain for later
    // entries.
    EXPECT_EQ(SendTargetsSplit(QStringLiteral("A&|&|B"), QStringLiteral("x&|y&|z")).size(), 1u);
    // A list beyond an 8-bit field number keeps every entry, none twice.
    QStringList slMachines, slIds;
    // 300 entries, more than an 8-bit count can hold. Entries 256 and 299 would be lost or
    // repeated if the index wrapped.
    for (int i = 0; i < 300; ++i) {
        slMachines << QStringLiteral("M%1").arg(i);
        slIds << QStringLiteral("Parvane2");
    }
    const std::vector<TSendTarget> many = SendTargetsSplit(slMachines.join("&|"), slIds.join("&|"));
    ASSERT_EQ(many.size(), 300u);
    EXPECT_EQ(many[256].sMachine, QStringLiteral("M256"));
    EXPECT_EQ(many[299].sMachine, QStringLiteral("M299"));
}

// One run of SendCheck, with its scripted answers, the refusal or Send expected, and the start of
// each box's text that must appear.
struct CheckCase {
    const char* sName;
    bool bLoggedIn;
    QString sText;
    bool bLetter;
    TTargetVersions versions;
    std::vector<int> answers; // for the questions, in order
    TSendCheck expected;
    QStringList slBoxStarts; // the beginning of each box shown, in order
    bool bChanged;           // the text to send is cut or has "?" for what the code page lacks
};

TEST(SendRulesTest, ChecksRunInOrderAndStopAtTheFirstRefusal)
{
    using MessageBox::IDNO;
    using MessageBox::IDYES;
    // One byte over the limit, so the length question is asked.
    const QString sLong = kA.repeated(2049);
    // In "forbidden after the cut", "&|" plus 2049 letters is 2051 bytes. Cutting to 2048 keeps
    // the "&|" at the front, so the forbidden check, which runs after the cut, still refuses.
    // Versions 2109 and below are asked about letters, 2110 is not, and -1 marks an unlisted peer
    // that is skipped.
    const CheckCase cases[] = {
        {"offline before empty",
         false,
         QString(),
         false,
         {},
         {},
         TSendCheck::Offline,
         {"オフライン状態"},
         false},
        {"empty", true, QString(), false, {}, {}, TSendCheck::Empty, {"メッセージを入力"}, false},
        {"exactly 2048 bytes", true, kA.repeated(2048), false, {}, {}, TSendCheck::Send, {}, false},
        {"too long, kept", true, sLong, false, {}, {IDNO}, TSendCheck::TooLongKept, {"一度に送信"}, false},
        {"too long, cut", true, sLong, false, {}, {IDYES}, TSendCheck::Send, {"一度に送信"}, true},
        {"characters the code page lacks, kept",
         true,
         QString::fromUtf8("a\U0001F600"),
         false,
         {},
         {IDNO},
         TSendCheck::UnsendableKept,
         {"メッセージに送信できない文字"},
         false},
        {"offline before the characters the code page lacks",
         false,
         QString::fromUtf8("a\U0001F600"),
         false,
         {},
         {},
         TSendCheck::Offline,
         {"オフライン状態"},
         false},
        {"characters the code page lacks before the length",
         true,
         QString::fromUtf8("\U0001F600") + sLong,
         false,
         {},
         {IDYES, IDYES},
         TSendCheck::Send,
         {"メッセージに送信できない文字", "一度に送信"},
         true},
        {"characters the code page lacks, then the letter",
         true,
         QString::fromUtf8("\U0001F600"),
         true,
         {2100},
         {IDYES, IDNO},
         TSendCheck::OldPeerKept,
         {"メッセージに送信できない文字", "送信先に封書"},
         true},
        {"forbidden after the cut",
         true,
         QStringLiteral("&|") + sLong,
         false,
         {},
         {IDYES},
         TSendCheck::Forbidden,
         {"一度に送信", "メッセージ内に「&|」"},
         true},
        {"&| before &:",
         true,
         QStringLiteral("a&:b&|c"),
         false,
         {},
         {},
         TSendCheck::Forbidden,
         {"メッセージ内に「&|」"},
         false},
        {"&:",
         true,
         QStringLiteral("a&:b"),
         false,
         {},
         {},
         TSendCheck::Forbidden,
         {"メッセージ内に「&:」"},
         false},
        {"\\|",
         true,
         QStringLiteral("a\\|b"),
         false,
         {},
         {},
         TSendCheck::Forbidden,
         {"メッセージ内に「\\|」"},
         false},
        {"old peers asked once",
         true,
         kA,
         true,
         {2100, 2100},
         {IDYES},
         TSendCheck::Send,
         {"送信先に封書"},
         false},
        {"old peer refused",
         true,
         kA,
         true,
         {2200, 2100},
         {IDNO},
         TSendCheck::OldPeerKept,
         {"送信先に封書"},
         false},
        {"the first version with letters not asked", true, kA, true, {2110}, {}, TSendCheck::Send, {}, false},
        {"the last version without letters asked",
         true,
         kA,
         true,
         {2109},
         {IDYES},
         TSendCheck::Send,
         {"送信先に封書"},
         false},
        {"unlisted peer not asked", true, kA, true, {-1}, {}, TSendCheck::Send, {}, false},
        {"a message is not asked", true, kA, false, {2100}, {}, TSendCheck::Send, {}, false},
    };
    for (const CheckCase& c : cases) {
        // A copy of the answers, so the lambda can consume them without touching the case table.
        std::vector<int> answers = c.answers;
        QStringList slBoxes;
        const TSendCheckResult result =
            SendCheck(c.bLoggedIn, c.sText, c.bLetter, c.versions, [&](const QString& sText, int iFlags) {
                slBoxes << sText;
                if (!(iFlags & MessageBox::MB_YESNO))
                    return MessageBox::IDOK;
                // A question beyond the scripted answers fails the case and is answered No, so the
                // run still ends.
                EXPECT_FALSE(answers.empty()) << c.sName;
                const int iAnswer = answers.empty() ? IDNO : answers.front();
                if (!answers.empty())
                    answers.erase(answers.begin());
                return iAnswer;
            });
        EXPECT_EQ(result.Result, c.expected) << c.sName;
        EXPECT_EQ(result.bChanged, c.bChanged) << c.sName;
        ASSERT_EQ(slBoxes.size(), c.slBoxStarts.size()) << c.sName;
        for (qsizetype i = 0; i < slBoxes.size(); ++i)
            EXPECT_TRUE(slBoxes[i].startsWith(c.slBoxStarts[i])) << c.sName << ": " << qPrintable(slBoxes[i]);
        // An unchanged result must be the input itself. A changed one must measure the input's
        // byte length capped at MaxMessageByte, since each "?" stands in for one character counted
        // as one byte.
        if (!c.bChanged)
            EXPECT_EQ(result.sText, c.sText) << c.sName;
        else
            EXPECT_EQ(AnsiCodePage::ByteLength(result.sText),
                      std::min<qsizetype>(AnsiCodePage::ByteLength(c.sText), MaxMessageByte))
                << c.sName;
        // What is sent is the text as it goes out.
        EXPECT_TRUE(result.Result != TSendCheck::Send || AnsiCodePage::Unmapped(result.sText).empty())
            << c.sName;
    }
}

// Answering No by default means a stray Enter on the length question keeps the text rather than
// cutting it.
TEST(SendRulesTest, TheLengthQuestionDefaultsToNo)
{
    int iFlags = 0;
    SendCheck(true, kA.repeated(2049), false, {}, [&](const QString&, int i) {
        iFlags = i;
        return MessageBox::IDNO;
    });
    // BoxShapeMask keeps only the button, icon and default-button bits, so the check ignores any
    // other flags the box carries.
    EXPECT_EQ(iFlags & TestSupport::BoxShapeMask,
              MessageBox::MB_YESNO | MessageBox::MB_ICONWARNING | MessageBox::MB_DEFBUTTON2);
}

} // namespace

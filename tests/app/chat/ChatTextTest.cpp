// The chat room's HTML and texts.
#include "ChatText.h"

#include "AnsiCodePage.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

// The four cases cross bOwn with bLocate. bOwn picks the name's class, MyName or OtherName. With
// bLocate true the text sits in a OneLine span beside the name; with it false the text goes in a
// MultiLine div after a <br>.
TEST(ChatLineHtml, OwnAndOtherOneLineAndMultiLine)
{
    const struct {
        const char* sName;
        bool bOwn, bLocate;
        const char* sExpected;
    } cases[] = {
        {"OwnOneLine", true, true,
         "<div class=\"MessageLine\"><span class=\"MyName\">太郎</span><span "
         "class=\"OneLine\">こんにちは</span></div>"},
        {"OtherOneLine", false, true,
         "<div class=\"MessageLine\"><span class=\"OtherName\">太郎</span><span "
         "class=\"OneLine\">こんにちは</span></div>"},
        {"OwnMultiLine", true, false,
         "<div class=\"MessageLine\"><span class=\"MyName\">太郎</span><br><div "
         "class=\"MultiLine\">こんにちは</div></div>"},
        {"OtherMultiLine", false, false,
         "<div class=\"MessageLine\"><span class=\"OtherName\">太郎</span><br><div "
         "class=\"MultiLine\">こんにちは</div></div>"},
    };
    // Each failure message carries the case's name, so a mismatch points at the combination that
    // broke.
    for (const auto& c : cases)
        EXPECT_EQ(ChatLineHtml("こんにちは", "太郎", c.bOwn, c.bLocate), QString::fromUtf8(c.sExpected))
            << c.sName;
}

// Qt's rich text form of the lines: the name a block of its own, the text a block
// with the indent and the space below as margins; in the one-line form the
// space after the name's last letter, a link's or an escape; links, escapes and
// line breaks of a peer's text kept; event lines unchanged.
TEST(ChatRichText, NamesBecomeBlocksAndPaddingsMargins)
{
    // An own multi-line line whose text holds "<", a CRLF and an address, under a name holding
    // "&". This checks that the rich text form keeps escapes, the line break and the link
    // together.
    const QString sMulti = ChatLineHtml("a<b\r\nhttp://h/x", "花&子", true, false);
    // The name's span becomes a div of its own and the outer MessageLine div with its <br> is
    // dropped. The MultiLine padding turns into a 10px left margin plus the 5px space below.
    const QString sMultiForm =
        QStringLiteral("<div class=\"MyName\">花&amp;子</div><div class=\"MultiLine\" style=\"margin-left: "
                       "10px; margin-bottom: 5px;\">a&lt;b\r\n<a href=\"http://h/x\" >http://h/x</a></div>");
    // A peer's one-line line whose name is itself an address, so the name arrives as a link.
    const QString sOne = ChatLineHtml("c", "http://n", false, true);
    // Only the name's last letter "n" gets the 5px letter-spacing, inside the link, so the gap
    // before the text falls after the link. MessageLine takes the 10px space above as a top
    // margin.
    const QString sOneForm =
        QStringLiteral("<div class=\"MessageLine\" style=\"margin-top: 10px;\"><span "
                       "class=\"OtherName\"><a href=\"http://n\" >http://<span style=\"letter-spacing: "
                       "5px;\">n</span></a></span><span class=\"OneLine\">c</span></div>");
    const QString sEvent = ChatEventHtml("a&lt;b");
    EXPECT_EQ(ChatRichText(sMulti), sMultiForm);
    EXPECT_EQ(ChatRichText(sOne), sOneForm);
    // Here the name ends in the escape "&amp;", and the spacing span wraps the whole entity rather
    // than its final ";".
    EXPECT_EQ(
        ChatRichText(ChatLineHtml("c", "<花&", true, true)),
        QStringLiteral("<div class=\"MessageLine\" style=\"margin-top: 10px;\"><span "
                       "class=\"MyName\">&lt;花<span style=\"letter-spacing: 5px;\">&amp;</span></span><span "
                       "class=\"OneLine\">c</span></div>"));
    // Event lines pass through ChatRichText untouched.
    EXPECT_EQ(ChatRichText(sEvent), sEvent);
    // Concatenated pieces convert exactly as each piece converted on its own, so a line's form
    // never depends on its neighbours.
    EXPECT_EQ(ChatRichText(sMulti + sEvent + sOne + sMulti), sMultiForm + sEvent + sOneForm + sMultiForm);
}

TEST(ChatLineHtml, TextAndNameAreEscapedAmpersandFirstQuotesKept)
{
    // "&" is escaped first, so an already written "&lt;" turns into "&amp;lt;" instead of staying
    // an entity. Double and single quotes are left as typed.
    EXPECT_EQ(ChatEscape("a&lt;b <c> \"d\" 'e'"), QStringLiteral("a&amp;lt;b &lt;c&gt; \"d\" 'e'"));
    // The name goes through the same escaping as the text.
    EXPECT_EQ(ChatLineHtml("1 < 2 & 3 > 0", "<花&子>", false, true),
              QStringLiteral("<div class=\"MessageLine\"><span class=\"OtherName\">&lt;花&amp;子&gt;</span>"
                             "<span class=\"OneLine\">1 &lt; 2 &amp; 3 &gt; 0</span></div>"));
}

TEST(UrlLinkify, AddressesEndWhereThePatternSaysAndOnlyLowerCaseSchemes)
{
    const struct {
        const char* sText;
        const char* sExpected;
    } cases[] = {
        {"see http://example.org/a.html now",
         "see <a href=\"http://example.org/a.html\" >http://example.org/a.html</a> now"},
        {"https://h/p?q=1", "<a href=\"https://h/p?q=1\" >https://h/p?q=1</a>"},
        {"http://h/a%20b~u+v", "<a href=\"http://h/a%20b~u+v\" >http://h/a%20b~u+v</a>"},
        {"HTTP://h/", "HTTP://h/"},
        {"http://h/#x!y:z-_", "<a href=\"http://h/#x!y:z-_\" >http://h/#x!y:z-_</a>"},
        {"a http://x b https://y",
         "a <a href=\"http://x\" >http://x</a> b <a href=\"https://y\" >https://y</a>"},
        // Word characters are ASCII only: a Japanese letter ends the address.
        {"http://h/あ", "<a href=\"http://h/\" >http://h/</a>あ"},
        // A quote would end the link's attribute: it ends the address.
        {"http://h/\"x", "<a href=\"http://h/\" >http://h/</a>\"x"},
        {"no address", "no address"},
    };
    // An empty second argument still leaves the space after href, giving `<a href="..." >`.
    for (const auto& c : cases)
        EXPECT_EQ(UrlLinkify(QString::fromUtf8(c.sText), QString()), QString::fromUtf8(c.sExpected))
            << c.sText;
    // The extra attribute text is inserted literally; "$1" is not replaced by any part of the
    // address.
    EXPECT_EQ(UrlLinkify("http://x", "target=\"_blank\" data-$1"),
              QStringLiteral("<a href=\"http://x\" target=\"_blank\" data-$1>http://x</a>"));
}

// What the view makes of a line: its text as said, and each link's text and the
// address it opens. A link covers what a web address may hold, escaped "&" and
// all, and stops at markup; a full stop or comma that ends the line is the
// sentence's.
TEST(UrlLinkify, ALinkShowsAndOpensTheAddressAsSaid)
{
    const struct {
        const char* sSaid;
        std::vector<const char*> links;
    } cases[] = {
        {"http://intra.example/docs?id=12", {"http://intra.example/docs?id=12"}},
        {"見て http://h/a?x=1&y=2 ね", {"http://h/a?x=1&y=2"}},
        {"http://h/%7Eu/100%25?a=b+c;d,e", {"http://h/%7Eu/100%25?a=b+c;d,e"}},
        {"http://u@h/~x/$y/'z'/(1)*", {"http://u@h/~x/$y/'z'/(1)*"}},
        // Typed as it stands, an entity's spelling is part of the address.
        {"http://h/?a&lt;b", {"http://h/?a&lt;b"}},
        {"http://h/a<b>c", {"http://h/a"}},
        {"http://h/a&<b", {"http://h/a&"}},
        {"これ http://h/a.", {"http://h/a"}},
        {"http://h/a,", {"http://h/a"}},
        {"http://h/a.,.", {"http://h/a"}},
        {"http://h/a.b,c と http://h/d", {"http://h/a.b,c", "http://h/d"}},
        {"http://...", {}},
    };
    for (const auto& c : cases) {
        const QString sSaid = QString::fromUtf8(c.sSaid);
        // Both layouts, text beside the name and text below it, must give the same text and links.
        for (const bool bLocate : {true, false}) {
            QTextDocument view;
            view.setHtml(ChatLineHtml(sSaid, QStringLiteral("花子"), false, bLocate));
            // With block breaks removed, the plain text must equal the name followed by the line
            // exactly as said. So a typed "&lt;" shows as "&lt;" and not as "<".
            EXPECT_EQ(view.toPlainText().remove(u'\n').toStdString(),
                      (QStringLiteral("花子") + sSaid).toStdString());
            QStringList shown, opened;
            // Every fragment of every block is visited. A link is a fragment whose char format is
            // an anchor: its text is what shows and anchorHref is what it opens.
            for (QTextBlock block = view.begin(); block.isValid(); block = block.next())
                for (auto it = block.begin(); !it.atEnd(); ++it)
                    if (it.fragment().charFormat().isAnchor()) {
                        shown << it.fragment().text();
                        opened << it.fragment().charFormat().anchorHref();
                    }
            QStringList expected;
            for (const char* sLink : c.links)
                expected << QString::fromUtf8(sLink);
            // Joining with spaces compares the count, order and content of the links in one
            // comparison. Comparing both lists against the same expected list proves each link
            // shows exactly the address it opens.
            EXPECT_EQ(shown.join(u' ').toStdString(), expected.join(u' ').toStdString()) << c.sSaid;
            EXPECT_EQ(opened.join(u' ').toStdString(), expected.join(u' ').toStdString()) << c.sSaid;
        }
    }
}

// 500 addresses, each followed by a space. Every one must become a link, and the space after the
// last one stays.
TEST(UrlLinkify, LongTextIsReplacedWhole)
{
    QString sText;
    for (int i = 0; i < 500; ++i)
        sText += QStringLiteral("http://h/%1 ").arg(i);
    const QString sOut = UrlLinkify(sText, QString());
    EXPECT_EQ(sOut.count(QStringLiteral("<a href=")), 500);
    EXPECT_TRUE(sOut.endsWith(QStringLiteral(">http://h/499</a> ")));
}

// Own event texts (first argument true) leave out the name. A peer's texts name the peer, escaped.
// An own rename shows only the new name, and a peer's rename shows both.
TEST(ChatEvents, TextsForOwnAndOtherWithEscapedNames)
{
    EXPECT_EQ(ChatLoginText(true, "x"), QStringLiteral("チャットへログインしました。"));
    EXPECT_EQ(ChatLoginText(false, "a<b"), QStringLiteral("a&lt;bがチャットへログインしました。"));
    EXPECT_EQ(ChatLogoutText("a&b"), QStringLiteral("a&amp;bがチャットからログアウトしました。"));
    EXPECT_EQ(ChatNameChangeText(true, "old", "n>w"),
              QStringLiteral("ハンドル名を「n&gt;w」へ変更しました。"));
    EXPECT_EQ(ChatNameChangeText(false, "o<", "n"),
              QStringLiteral("「o&lt;」がハンドル名を「n」へ変更しました。"));
    EXPECT_EQ(ChatAbsenceText(true, "x", true), QStringLiteral("不在状態に設定しました。"));
    EXPECT_EQ(ChatAbsenceText(true, "x", false), QStringLiteral("不在状態を解除しました。"));
    EXPECT_EQ(ChatAbsenceText(false, "花子", true), QStringLiteral("「花子」が不在状態になりました。"));
    EXPECT_EQ(ChatAbsenceText(false, "花子", false), QStringLiteral("「花子」の不在状態が解除されました。"));
    EXPECT_EQ(ChatEventHtml("t"), QStringLiteral("<div class=\"Event\">t</div>"));
}

// The rules in the order the sheet must hold them.
TEST(ChatStyleSheet, SevenRulesJoinedByTwoBlanks)
{
    const std::pair<const char*, const char*> rules[] = {
        {"body", "background-color: #ffffff; color: #000000; font-size: 12px; margin: 3px; "
                 "font-family: 'Meiryo UI', 'メイリオ', 'MS UI Gothic', 'ＭＳ Ｐゴシック';"},
        {".Event",
         "margin-bottom: 5px; padding: 0px 10px; font-size: 12px; font-weight: bold; color: #448844; "
         "border-top: 2px solid #88bb88; border-bottom: 2px solid #88bb88; background-color: #eeffee;"},
        {".MessageLine", "margin-bottom: 5px;"},
        {".MyName", "margin-top: 10px; font-weight: bold; color: red"},
        {".OtherName", "margin-top: 10px; font-weight: bold; color: blue"},
        {".OneLine", "padding-left: 5px;"},
        {".MultiLine", "padding-left: 10px;"},
    };
    QStringList written;
    // Each rule is written as selector, " { ", declarations, " }", and the seven are joined by two
    // spaces.
    for (const auto& [sSelector, sDeclarations] : rules)
        written << QString::fromUtf8(sSelector) + QStringLiteral(" { ") + QString::fromUtf8(sDeclarations) +
                       QStringLiteral(" }");
    EXPECT_EQ(ChatStyleSheet(), written.join(QStringLiteral("  ")));
}

// The limit is 255 bytes of the code page. 255 "a" is not over, while 128 "あ" at two bytes each
// make 256, one byte over.
TEST(ChatInput, CounterCountsBytesOfTheCodePage)
{
    EXPECT_EQ(ChatByteCounter("").sText, QStringLiteral("残り送信可能バイト数：255 Byte"));
    EXPECT_FALSE(ChatByteCounter(QString(255, u'a')).bOver);
    const TChatByteCounter over = ChatByteCounter(QString(128, u'あ'));
    EXPECT_TRUE(over.bOver);
    EXPECT_EQ(over.sText, QStringLiteral("送信可能バイト数が 1 Byte 超えています"));
}

// Blanks and control characters go from both ends, while a tab between letters stays. The cut
// never splits a double-byte character: "a" plus 128 "あ" is 257 bytes, and keeping 1 + 127×2 gives
// 255.
TEST(ChatInput, CutKeepsWholeCharactersAndTrimsControlAndBlanks)
{
    const struct {
        const char* sName;
        QString sInput;
        QString sExpected;
    } cases[] = {
        // 128 double-byte characters are 256 bytes: 127 whole ones stay.
        {"DoubleByte", QString(128, u'あ'), QString(127, u'あ')},
        {"SingleThenDouble", QString("a") + QString(128, u'あ'), QString("a") + QString(127, u'あ')},
        {"Single", QString(300, u'b'), QString(255, u'b')},
        {"BlanksAtTheEnds", QString("  x") + QString(260, u' '), QString("x")},
        {"TabsInside", QString("\tx\ty\t") + QString(255, u' '), QString("x\ty")},
    };
    for (const auto& c : cases) {
        const QString sCut = ChatInputCut(c.sInput);
        EXPECT_EQ(sCut, c.sExpected) << c.sName;
        // Every result fits 255 bytes by the same byte count the counter uses.
        EXPECT_LE(AnsiCodePage::ByteLength(sCut), 255) << c.sName;
    }
}

// The refusal follows a fixed order of checks, not the position in the text. "&|" is checked
// before "&:", and "&:" before "\|". That is why "\| and &:" reports "&:" although "\|" comes
// first.
TEST(ChatInput, SeparatorsOfTheWireAreRefusedInOrder)
{
    EXPECT_EQ(ChatInputRefusal("fine"), QString());
    EXPECT_EQ(ChatInputRefusal("a&|b&:"), QStringLiteral("メッセージ内に「&|」を含めることはできません。"));
    EXPECT_EQ(ChatInputRefusal("\\| and &:"),
              QStringLiteral("メッセージ内に「&:」を含めることはできません。"));
    EXPECT_EQ(ChatInputRefusal("a\\|"), QStringLiteral("メッセージ内に「\\|」を含めることはできません。"));
    // "|", "&" and "\" on their own, or followed by a letter, are accepted; only the listed pairs
    // are refused.
    EXPECT_EQ(ChatInputRefusal("a|b&c\\"), QString());
}

} // namespace

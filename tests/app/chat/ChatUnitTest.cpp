// The chat window on its own (no main window): members, lines, the input and
// closing; then as the program reaches it, through the main window's engine.
#include "ChatUnit.h"

#include "AnsiCodePage.h"
#include "BoxFlags.h"
#include "ChatText.h"
#include "EngineEvents.h"
#include "IEViewer.h"
#include "IEViewerCore.h"
#include "IniFile.h"
#include "Keyboard.h"
#include "LogFile.h"
#include "LogUnit.h"
#include "MainFormFixture.h"
#include "MessageBox.h"
#include "OwnProcess.h"
#include "PeerProcess.h"
#include "SmallDisk.h"
#include "StatusPanelBar.h"
#include "SystemClock.h"
#include "UnsendableAsked.h"
#include "WaitUntil.h"
#include "WindowServices.h"
#include "WindowTest.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>

namespace {

// The chat window made as the program makes it, hearing the room through the
// engine's events and their signals; the engine is its events alone.
class ChatFormTest : public TestSupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTestOn::SetUp();
        if (HasFatalFailure())
            return;
        ChatWindowShowHeader = ChatWindowShowStatus = true;
        CustomizeChatLocate = false;
        FEvents.Bind(FEngine);
        FServices = std::make_shared<TWindowServices>();
        FServices->Events = &FEvents;
        Reopen();
        ASSERT_NE(ChatForm, nullptr);
    }

    void TearDown() override
    {
        ChatFormRelease();
        WindowTestOn::TearDown();
    }

    // OK to every box, a question too, unless the test says otherwise.
    int DefaultAnswer(const MessageBox::Request&) const override { return MessageBox::IDOK; }

    // A new chat window in place of the one open, made as the program makes it.
    void Reopen()
    {
        ChatFormRelease();
        ChatFormShow(TWindowServicesRef(FServices));
    }
    // A line said in the room, as the engine hears it.
    void Say(const QString& sText, const TPeer& peer)
    {
        ASSERT_TRUE(FEngine.OnChatMessage);
        FEngine.OnChatMessage(nullptr, sText, QStringLiteral("id"), peer, QStringLiteral("t"));
    }
    // Said, and waited for until the view shows it last.
    void SayAndShow(const QString& sText, const TPeer& peer)
    {
        Say(sText, peer);
        ASSERT_TRUE(TestSupport::WaitUntil([&] {
            return ChatForm->wbLog->Core()->toPlainText().endsWith(sText);
        })) << qPrintable(sText);
    }
    // The lines said iPerTurn in a turn of the loop, each turn's shown before the next.
    void SayInTurns(const QStringList& lines, const TPeer& peer, int iPerTurn)
    {
        for (qsizetype i = 0; i < lines.size(); i += iPerTurn) {
            const QStringList turn = lines.mid(i, iPerTurn);
            for (const QString& sLine : turn.first(turn.size() - 1))
                Say(sLine, peer);
            SayAndShow(turn.last(), peer);
        }
    }

    TPVNEvents FEngine;
    TEngineEvents FEvents;
    std::shared_ptr<TWindowServices> FServices;

    static QStringList Members()
    {
        QStringList sl;
        for (int i = 0; i < ChatForm->tvUser->topLevelItemCount(); ++i)
            sl << ChatForm->tvUser->topLevelItem(i)->text(0);
        return sl;
    }
};

// A line the engine hears goes to the open window by the signal the windows
// connect to, and shows when the loop comes round.
TEST_F(ChatFormTest, ALineTheEngineHearsShowsInTheOpenWindow)
{
    QStringList heard;
    QObject::connect(&FEvents, &TEngineEvents::ChatLineSaid, [&](const QString& sText, const TPeer& peer) {
        heard << peer.HandleName + u':' + sText;
    });
    Say(QStringLiteral("三時に集合です"), {"花子", "PVHOST2", "Parvane2"});
    EXPECT_EQ(heard, QStringList{QStringLiteral("花子:三時に集合です")});
    EXPECT_TRUE(TestSupport::WaitUntil(
        [] { return ChatForm->wbLog->HTML() == ChatLineHtml("三時に集合です", "花子", false, false); }));
}

TEST_F(ChatFormTest, MembersAreKeptSortedOneNodePerMachineAndIdentifier)
{
    emit FEvents.ChatMemberLogin({"花子", "PVHOST2", "Parvane2"}, false);
    emit FEvents.ChatMemberLogin({"Bob", "PVHOST3", "Parvane2"}, true);
    emit FEvents.ChatMemberLogin({"Alice", "PVHOST2", "Other"}, false);
    // The same member again: its event line, but neither a second node nor a rename.
    emit FEvents.ChatMemberLogin({"改名", "PVHOST2", "Parvane2"}, false);
    EXPECT_EQ(Members(), (QStringList{"Alice", "Bob", "花子"}));
    EXPECT_EQ(ChatForm->wbLog->HTML().count(QStringLiteral("がチャットへログインしました。")), 4);

    emit FEvents.ChatMemberRenamed({"Zed", "PVHOST3", "Parvane2"}, "Bob");
    EXPECT_EQ(Members(), (QStringList{"Alice", "Zed", "花子"}));
    emit FEvents.ChatMemberAbsenceChanged({"Alice", "PVHOST2", "Other"}, true);
    EXPECT_TRUE(ChatForm->UserFind("PVHOST2", "Other")->data(0, Qt::UserRole + 2).toBool());
    emit FEvents.ChatMemberLogout({"花子", "PVHOST2", "Parvane2"});
    EXPECT_EQ(ChatForm->UserFind("PVHOST2", "Parvane2"), nullptr);
    EXPECT_NE(ChatForm->UserFind("PVHOST2", "Other"), nullptr);
    // Leaving twice or leaving unknown changes nothing but adds the line.
    emit FEvents.ChatMemberLogout({"x", "PVHOST7", "Parvane2"});
    EXPECT_EQ(ChatForm->tvUser->topLevelItemCount(), 2);
}

// A member's long handle shows in the list cut to the bound of a line, also after a rename.
TEST_F(ChatFormTest, AMembersLongHandleIsCutInTheList)
{
    const QString sLong = QStringLiteral("長").repeated(10000);
    emit FEvents.ChatMemberLogin({sLong, "PVHOST2", "Parvane2"}, false);
    EXPECT_EQ(Members(), QStringList{PeerTextInLine(sLong)});
    emit FEvents.ChatMemberRenamed({QStringLiteral("短") + sLong, "PVHOST2", "Parvane2"}, sLong);
    EXPECT_EQ(Members(), QStringList{PeerTextInLine(QStringLiteral("短") + sLong)});
    EXPECT_LE(Members()[0].size(), PeerTextLineMaxBytes);
}

TEST_F(ChatFormTest, EventLineComesBeforeTheMemberChangeAndNamesStayUnescapedInTheTree)
{
    emit FEvents.ChatMemberLogin({"a<b>&c", "PVHOST2", "Parvane2"}, false);
    EXPECT_EQ(Members(), QStringList{"a<b>&c"});
    EXPECT_EQ(ChatForm->wbLog->HTML(),
              QStringLiteral("<div class=\"Event\">a&lt;b&gt;&amp;cがチャットへログインしました。</div>"));
    EXPECT_TRUE(ChatForm->wbLog->Core()->toPlainText().contains(QStringLiteral("a<b>&cがチャットへ")));
}

// A link with a query opens the page that it shows: under the pointer on any of
// its characters is the whole address.
TEST_F(ChatFormTest, ALinkWithAQueryIsOneLinkToTheWholeAddress)
{
    const QString sAddress = QStringLiteral("http://intra.example/docs?id=12&lang=ja");
    SayAndShow(QStringLiteral("資料は ") + sAddress + QStringLiteral(" です。"),
               {"花子", "PVHOST2", "Parvane2"});
    ChatForm->resize(451, 277);
    ChatForm->show();
    QCoreApplication::processEvents();
    const QTextDocument* view = ChatForm->wbLog->Core()->document();
    EXPECT_TRUE(
        view->toPlainText().contains(QStringLiteral("資料は ") + sAddress + QStringLiteral(" です。")));
    for (const QString& sPart : {QStringLiteral("http"), QStringLiteral("id=12"), QStringLiteral("ja")}) {
        QTextCursor cursor = view->find(sPart);
        ASSERT_FALSE(cursor.isNull()) << qPrintable(sPart);
        cursor.setPosition(cursor.selectionEnd() - 1);
        const QRect at = ChatForm->wbLog->Core()->cursorRect(cursor);
        EXPECT_EQ(ChatForm->wbLog->Core()->anchorAt(at.center() + QPoint(2, 0)), sAddress)
            << qPrintable(sPart);
    }
}

TEST_F(ChatFormTest, ReceivedLinesAppendAndTheWholeConversationStaysInHTML)
{
    SayAndShow("一行目", {"花子", "PVHOST2", "Parvane2"});
    emit FEvents.ChatEventLine("event");
    SayAndShow("<b>not bold</b> http://h/x?y=1", {"花子", "PVHOST2", "Parvane2"});
    const QString sExpected = ChatLineHtml("一行目", "花子", false, false) + ChatEventHtml("event") +
                              ChatLineHtml("<b>not bold</b> http://h/x?y=1", "花子", false, false);
    EXPECT_EQ(ChatForm->wbLog->HTML(), sExpected);
    // Appended piece by piece, the page reads as the whole of it laid out at once.
    TIEViewer whole;
    whole.SetRichTextForm(ChatRichText);
    whole.SetStyle(ChatStyleSheet());
    whole.SetHTML(sExpected);
    EXPECT_EQ(ChatForm->wbLog->Core()->toPlainText(), whole.Core()->toPlainText());
    EXPECT_TRUE(ChatForm->wbLog->Core()->toPlainText().contains(QStringLiteral("<b>not bold</b>")));
    const QTextDocument* appended = ChatForm->wbLog->Core()->document();
    ASSERT_EQ(appended->blockCount(), whole.Core()->document()->blockCount());
    // Each block keeps the band and the weight of its class.
    for (QTextBlock a = appended->begin(), b = whole.Core()->document()->begin(); a.isValid();
         a = a.next(), b = b.next()) {
        EXPECT_EQ(a.blockFormat().background(), b.blockFormat().background()) << qPrintable(a.text());
        EXPECT_EQ(a.charFormat().fontWeight(), b.charFormat().fontWeight()) << qPrintable(a.text());
    }
}

// Lines said in one turn of the loop go into the view together: one change of
// its document adds them, whatever their number (the oldest going past the
// view's limit is a change of its own), and the page reads as the same lines
// said and shown one by one make it, past the limit too.
TEST_F(ChatFormTest, LinesThatComeTogetherAreAppendedOnceAndReadAsSingleOnes)
{
    const struct {
        const char* sName;
        int iBefore; // lines added one by one first
        int iLines;  // lines that come together
        int iLimit;  // the view's limit
    } cases[] = {
        {"one line", 0, 1, ChatViewLineLimit},
        {"three lines", 2, 3, ChatViewLineLimit},
        {"forty lines", 1, 40, ChatViewLineLimit},
        {"past the view's limit", 45, 30, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sName);
        QList<TChatLine> lines;
        for (int i = 0; i < c.iBefore + c.iLines; ++i) {
            const bool bFirst = i % 3 != 2;
            lines.append({QStringLiteral("行%1 <b>x</b> http://h/%1").arg(i),
                          {bFirst ? QStringLiteral("花子") : QStringLiteral("太郎"),
                           bFirst ? QStringLiteral("PVHOST2") : QStringLiteral("PVHOST3"),
                           QStringLiteral("Parvane2")}});
        }
        const auto fresh = [&] {
            Reopen();
            ChatForm->wbLog->SetLineLimit(c.iLimit);
            emit FEvents.ChatEventLine(QStringLiteral("event"));
            for (const TChatLine& line : lines.mid(0, c.iBefore))
                SayAndShow(line.sMessage, line.peer);
        };
        fresh();
        // One by one: each line shown before the next is said.
        for (const TChatLine& line : lines.mid(c.iBefore))
            SayAndShow(line.sMessage, line.peer);
        const QString sHtml = ChatForm->wbLog->HTML();
        const QString sText = ChatForm->wbLog->Core()->toPlainText();
        const int iBlocks = ChatForm->wbLog->Core()->document()->blockCount();

        fresh();
        int iAdding = 0;
        QObject::connect(ChatForm->wbLog->Core()->document(), &QTextDocument::contentsChange,
                         [&](int, int iRemoved, int iAdded) { iAdding += iAdded > iRemoved; });
        // Together: said in one turn of the loop.
        for (const TChatLine& line : lines.mid(c.iBefore))
            Say(line.sMessage, line.peer);
        ASSERT_TRUE(TestSupport::WaitUntil(
            [&] { return ChatForm->wbLog->Core()->toPlainText().endsWith(lines.last().sMessage); }));
        EXPECT_EQ(iAdding, 1);
        EXPECT_EQ(ChatForm->wbLog->HTML(), sHtml);
        EXPECT_EQ(ChatForm->wbLog->Core()->toPlainText(), sText);
        EXPECT_EQ(ChatForm->wbLog->Core()->document()->blockCount(), iBlocks);
    }
}

// Judged before the line is added, so lines taller than the band (a name with
// its text below it) are followed too.
TEST_F(ChatFormTest, AViewAtItsEndFollowsNewLines)
{
    ChatForm->resize(451, 277);
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    SayInTurns(lines, {"花子", "PVHOST2", "Parvane2"}, 7);
    TIEViewer* view = ChatForm->wbLog;
    const int iClient = view->Core()->viewport()->height();
    EXPECT_GT(view->ScrollHeight(), iClient);
    EXPECT_GE(view->ScrollTop() + iClient, view->ScrollHeight() - 50);
    view->SetScrollTop(0);
    SayAndShow("more", {"花子", "PVHOST2", "Parvane2"});
    EXPECT_EQ(view->ScrollTop(), 0);
}

// A peer can send lines without end; the view keeps the newest, at the narrowest
// window too, and its end stays where the newest line is.
TEST_F(ChatFormTest, TheViewKeepsTheNewestLinesAndFollowsThemToTheEnd)
{
    ChatForm->resize(320, 220);
    const auto line = [](int i) {
        // 255 bytes, as long as a line from the network gets.
        QString s = QStringLiteral("行%1 ").arg(i, 5, 10, QChar(u'0'));
        while (AnsiCodePage::ByteLength(s) < ChatMessageByteLimit - 1)
            s += QStringLiteral("あ");
        return s;
    };
    const int iLines = ChatViewLineLimit + 20;
    QStringList lines;
    for (int i = 0; i < iLines; ++i)
        lines << line(i);
    SayInTurns(lines, {"花子", "PVHOST2", "Parvane2"}, 100);
    TIEViewer* view = ChatForm->wbLog;
    const int iKept = int(view->HTML().count(QStringLiteral("class=\"MessageLine\"")));
    EXPECT_LE(iKept, ChatViewLineLimit);
    EXPECT_GE(iKept, ChatViewLineLimit * 9 / 10);
    // The oldest go, and the newest are all there in order.
    const int iOldest = iLines - iKept;
    EXPECT_TRUE(view->HTML().startsWith(ChatLineHtml(line(iOldest), "花子", false, false)));
    const QString sText = view->Core()->toPlainText();
    EXPECT_FALSE(sText.contains(line(iOldest - 1)));
    // The name, and the text in a block below it.
    EXPECT_TRUE(sText.startsWith(QStringLiteral("花子\n") + line(iOldest)));
    EXPECT_TRUE(sText.endsWith(line(iLines - 1)));
    // The newest line is in sight.
    QTextCursor end(view->Core()->document());
    end.movePosition(QTextCursor::End);
    EXPECT_TRUE(view->Core()->viewport()->rect().contains(view->Core()->cursorRect(end)));
}

// Tab goes through the window as its controls stand: the members, the
// conversation, the input and its buttons, then the transparency bar.
TEST_F(ChatFormTest, TabGoesThroughTheControlsInTheOrderTheyStand)
{
    QApplication::setActiveWindow(ChatForm);
    ChatForm->mmSendMessage->setFocus();
    EXPECT_EQ(TestSupport::TabCycle(ChatForm),
              (QList<QWidget*>{ChatForm->btSend, ChatForm->btLogout, ChatForm->tbAlphaBlend, ChatForm->tvUser,
                               ChatForm->wbLog->Core(), ChatForm->mmSendMessage}));
}

// Without a mouse: Tab from the input reaches the conversation, whose keys scroll
// back, and select-all and copy take the conversation to the clipboard.
TEST_F(ChatFormTest, TabReachesTheConversationToScrollBackAndCopy)
{
    ChatForm->resize(451, 277);
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    SayInTurns(lines, {"花子", "PVHOST2", "Parvane2"}, 60);
    TIEViewer* view = ChatForm->wbLog;
    const auto press = [](int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(ChatForm->focusWidget(), &event);
    };
    ChatForm->mmSendMessage->setFocus();
    ASSERT_EQ(ChatForm->focusWidget(), ChatForm->mmSendMessage);
    for (int i = 0; i < 8 && ChatForm->focusWidget() != view->Core(); ++i)
        press(Qt::Key_Tab);
    ASSERT_EQ(ChatForm->focusWidget(), view->Core());

    const int iEnd = view->ScrollTop();
    ASSERT_GT(iEnd, 0);
    press(Qt::Key_PageUp);
    EXPECT_LT(view->ScrollTop(), iEnd);
    press(Qt::Key_Home);
    EXPECT_EQ(view->ScrollTop(), 0);
    press(Qt::Key_Down);
    EXPECT_GT(view->ScrollTop(), 0);

    QApplication::clipboard()->clear();
    press(Qt::Key_A, Qt::ControlModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    const QString sCopied = QApplication::clipboard()->text();
    EXPECT_TRUE(sCopied.startsWith(QStringLiteral("花子\nline 0"))) << qPrintable(sCopied.left(20));
    EXPECT_TRUE(sCopied.endsWith(QStringLiteral("line 59")));
    // And on from the view to the input again.
    for (int i = 0; i < 8 && ChatForm->focusWidget() != ChatForm->mmSendMessage; ++i)
        press(Qt::Key_Tab);
    EXPECT_EQ(ChatForm->focusWidget(), ChatForm->mmSendMessage);
}

// As the style sheet has it: space above each name, the text right below the name
// (no empty line between), indented, and the line's space below its text. The
// viewer's rich text keeps neither a span's margin nor a block's padding, so the
// view is measured as drawn.
TEST_F(ChatFormTest, ANameStandsAboveItsIndentedTextWithTheSpaceAboveIt)
{
    ChatForm->resize(451, 277);
    const QTextDocument* document = ChatForm->wbLog->Core()->document();
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const auto block = [&](const QString& sText) {
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            if (b.text() == sText)
                return b;
        ADD_FAILURE() << "no block " << qPrintable(sText);
        return QTextBlock();
    };
    emit FEvents.ChatEventLine("event");
    SayAndShow("一行目の本文", {"花子", "PVHOST2", "Parvane2"});
    SayAndShow("二つ目", {"太郎", "PVHOST3", "Parvane2"});
    EXPECT_EQ(ChatForm->wbLog->Core()->toPlainText(),
              QStringLiteral("event\n花子\n一行目の本文\n太郎\n二つ目"));
    const QTextBlock name = block(QStringLiteral("花子"));
    const QTextBlock text = block(QStringLiteral("一行目の本文"));
    const QTextBlock next = block(QStringLiteral("太郎"));
    ASSERT_TRUE(name.isValid() && text.isValid() && next.isValid());
    const QRectF nameRect = layout->blockBoundingRect(name);
    const QRectF textRect = layout->blockBoundingRect(text);
    const QRectF nextRect = layout->blockBoundingRect(next);
    EXPECT_EQ(name.layout()->lineCount(), 1);
    EXPECT_EQ(name.blockFormat().topMargin(), 10);
    EXPECT_EQ(text.blockFormat().leftMargin() - name.blockFormat().leftMargin(), 10);
    EXPECT_EQ(text.blockFormat().bottomMargin(), 5);
    // Right below the name; the space above the next name is its own 10 pixels,
    // which take in the 5 below the text before it.
    EXPECT_NEAR(textRect.top(), nameRect.bottom(), 1);
    EXPECT_NEAR(nextRect.top() - textRect.bottom(), 10, 1);
    EXPECT_NEAR(nameRect.top() - layout->blockBoundingRect(block(QStringLiteral("event"))).bottom(), 10, 1);
    // Bold, in the own and the other colour.
    EXPECT_EQ(QTextCursor(name).charFormat().fontWeight(), QFont::Bold);

    // With the text on the name's line: one block, the space above it all the same.
    CustomizeChatLocate = true;
    SayAndShow("横に", {"花子", "PVHOST2", "Parvane2"});
    const QTextBlock one = document->lastBlock();
    EXPECT_EQ(one.text(), QStringLiteral("花子横に"));
    // The text stands 5 pixels after the name's last letter.
    QTextCursor first(one);
    first.setPosition(one.position() + 1);
    const QFontMetricsF bold(first.charFormat().font());
    const QTextLine line = one.layout()->lineAt(0);
    EXPECT_NEAR(line.cursorToX(2) - line.cursorToX(1) - bold.horizontalAdvance(u'子'), 5, 1);
    EXPECT_EQ(one.blockFormat().topMargin(), 10);
    EXPECT_EQ(one.blockFormat().bottomMargin(), 5);
    EXPECT_NEAR(layout->blockBoundingRect(one).top() -
                    layout->blockBoundingRect(block(QStringLiteral("二つ目"))).bottom(),
                10, 1);
}

// At the design size the input shows a typed sentence whole, beside its label and both buttons.
TEST_F(ChatFormTest, TheInputShowsATypedSentenceAtTheDesignSize)
{
    ChatForm->resize(451, 277);
    ChatForm->show();
    QCoreApplication::processEvents();
    const QString sSentence = QStringLiteral("了解です、すぐに行きます。");
    ChatForm->mmSendMessage->setText(sSentence);
    const QFontMetrics metrics(ChatForm->mmSendMessage->font());
    // What the edit draws its text in: its width less the frame and the text margins.
    const int iTextWidth = ChatForm->mmSendMessage->width() - 2 * 2 - 2 * 2;
    EXPECT_GE(iTextWidth, metrics.horizontalAdvance(sSentence));
    EXPECT_GE(iTextWidth, 20 * metrics.averageCharWidth());
    for (const QPushButton* button : {ChatForm->btSend, ChatForm->btLogout})
        EXPECT_GE(button->width(), button->sizeHint().width()) << qPrintable(button->text());
}

TEST_F(ChatFormTest, InputChecksRefuseInOrderAndKeepTheText)
{
    ChatForm->btSendClick();
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].sText, QStringLiteral("メッセージを入力してください。"));
    ChatForm->mmSendMessage->setText("a&:b");
    ChatForm->btSendClick();
    ASSERT_EQ(FBoxes.size(), 2u);
    EXPECT_EQ(FBoxes[1].sText, QStringLiteral("メッセージ内に「&:」を含めることはできません。"));
    EXPECT_EQ(ChatForm->mmSendMessage->text(), QStringLiteral("a&:b"));
    // Over the limit: asked, No the default; No keeps the input.
    ChatForm->mmSendMessage->setText(QString(128, u'あ'));
    EXPECT_EQ(ChatForm->sbInformation->PanelText(0),
              QStringLiteral("送信可能バイト数が 1 Byte 超えています"));
    FAnswers = {MessageBox::IDNO};
    ChatForm->btSendClick();
    ASSERT_EQ(FBoxes.size(), 3u);
    EXPECT_EQ(FBoxes[2].iFlags & TestSupport::BoxShapeMask,
              MessageBox::MB_YESNO | MessageBox::MB_ICONWARNING | MessageBox::MB_DEFBUTTON2);
    EXPECT_EQ(ChatForm->mmSendMessage->text(), QString(128, u'あ'));
    // Yes: the cut text is sent (nowhere here) and the input emptied.
    FAnswers = {MessageBox::IDYES};
    ChatForm->btSendClick();
    EXPECT_TRUE(ChatForm->mmSendMessage->text().isEmpty());
    EXPECT_EQ(ChatForm->sbInformation->PanelText(0), QStringLiteral("残り送信可能バイト数：255 Byte"));
}

TEST_F(ChatFormTest, AnsweringNoKeepsTheWindowYesWritesItsSection)
{
    emit FEvents.ChatMemberLogin({"花子", "PVHOST2", "Parvane2"}, false);
    FAnswers = {MessageBox::IDNO};
    EXPECT_FALSE(ChatForm->close());
    ASSERT_NE(ChatForm, nullptr);
    EXPECT_EQ(FBoxes.back().sText, QStringLiteral("チャットからログアウトしますか？"));
    EXPECT_EQ(FBoxes.back().iFlags & TestSupport::BoxButtonsAndIconMask,
              MessageBox::MB_YESNO | MessageBox::MB_ICONQUESTION);
    EXPECT_EQ(ChatForm->tvUser->topLevelItemCount(), 1);
    ChatForm->Splitter1->setSizes({90, 300});
    FAnswers = {MessageBox::IDYES};
    EXPECT_TRUE(ChatForm->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(ChatForm, nullptr);
    IniFile ini(FileBaseName + ".INI");
    EXPECT_EQ(ini.ReadInteger("ChatWindow", "Splitter", -1), 90);
    EXPECT_TRUE(ini.ValueExists("ChatWindow", "AlphaBlend"));
    // Entering again starts with an empty view and the stored member width.
    ChatFormShow();
    EXPECT_TRUE(ChatForm->wbLog->HTML().isEmpty());
    EXPECT_EQ(ChatForm->Splitter1->sizes().value(0), 90);
}

TEST_F(ChatFormTest, ShrinkingTheWindowLeavesTheConversationFiftyPixels)
{
    ChatForm->resize(600, 300);
    ChatForm->Splitter1->setSizes({540, 60});
    QCoreApplication::processEvents();
    ChatForm->resize(320, 300);
    QCoreApplication::processEvents();
    ASSERT_EQ(ChatForm->Splitter1->sizes().size(), 2);
    EXPECT_GE(ChatForm->Splitter1->sizes()[1], 50);
    EXPECT_LT(ChatForm->tvUser->width(), 320 - 50);
}

TEST_F(ChatFormTest, MemberMenuFollowsTheMemberUnderThePointer)
{
    emit FEvents.ChatMemberLogin({"Away", "PVHOST2", "Parvane2"}, true);
    emit FEvents.ChatMemberLogin({"Here", "PVHOST3", "Parvane2"}, false);
    ChatForm->resize(451, 277);
    QCoreApplication::processEvents();
    QWidget* viewport = ChatForm->tvUser->viewport();
    const QPoint awayPoint =
        ChatForm->tvUser->visualItemRect(ChatForm->UserFind("PVHOST2", "Parvane2")).center();
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(awayPoint), viewport->mapToGlobal(QPointF(awayPoint)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &right);
    ChatForm->pmUserListPopup();
    EXPECT_TRUE(ChatForm->pmUserListAbsence->isEnabled());
    // The send and file-send windows are not there to be opened.
    EXPECT_FALSE(ChatForm->pmUserListMessage->isEnabled());

    ChatForm->tvUser->setCurrentItem(ChatForm->UserFind("PVHOST3", "Parvane2"));
    ChatForm->pmUserListPopup();
    EXPECT_FALSE(ChatForm->pmUserListAbsence->isEnabled());

    const QPoint empty(5, viewport->height() - 3);
    QMouseEvent below(QEvent::MouseButtonPress, QPointF(empty), viewport->mapToGlobal(QPointF(empty)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &below);
    EXPECT_TRUE(ChatForm->tvUser->selectedItems().isEmpty());
    ChatForm->pmUserListPopup();
    EXPECT_FALSE(ChatForm->pmUserListAbsence->isEnabled());
}

// The chat of a main window in host 1 of the test LAN, with a colleague in the room.
class ChatColleagueTest : public MainFormLanFixture {
protected:
    void CloseWindows() override { ChatFormRelease(); }
};

// Characters the code page lacks are named before a line goes out. No goes back to
// the input with the first of them selected; Yes says "?" in their places, which
// the colleague, the own view and the log all show.
TEST_F(ChatColleagueTest, CharactersTheCodePageLacksAreAskedAboutBeforeALineGoesOut)
{
    WriteIni("[Option]\r\nHandleName=" + AnsiCodePage::Encode(u"太郎") + "\r\n");
    TMainForm& form = Start();
    ASSERT_TRUE(OwnRowListed());
    TestSupport::PeerProcess peer;
    ASSERT_TRUE(peer.StartLoggedIn(*FLan, 1, QStringLiteral("花子")));
    ASSERT_EQ(peer.Call(QStringLiteral("ChatLogin")), QStringLiteral("1"));
    form.miToolChatClick();
    ASSERT_TRUE(WaitUntil([&] { return ChatForm != nullptr && form.PVN->Chat(); }));

    const QString sTyped = QString::fromUtf8("絵文字\U0001F600 한국어 café");
    ChatForm->mmSendMessage->setText(sTyped);
    EXPECT_EQ(ChatForm->sbInformation->PanelText(0), QStringLiteral("残り送信可能バイト数：239 Byte"));
    FAnswers = {MessageBox::IDNO};
    ChatForm->btSend->click();
    ASSERT_EQ(FBoxes.size(), 1u);
    EXPECT_EQ(FBoxes[0].sText, UnsendableAsked("メッセージ", "\U0001F600　한　국　어　é"));
    EXPECT_EQ(FBoxes[0].iFlags & TestSupport::BoxShapeMask,
              MessageBox::MB_YESNO | MessageBox::MB_ICONWARNING | MessageBox::MB_DEFBUTTON2);
    EXPECT_EQ(ChatForm->mmSendMessage->text(), sTyped);
    EXPECT_EQ(ChatForm->mmSendMessage->selectionStart(), 3);
    EXPECT_EQ(ChatForm->mmSendMessage->selectedText(), QString::fromUtf8("\U0001F600"));
    EXPECT_EQ(ChatForm->focusWidget(), ChatForm->mmSendMessage);

    FAnswers = {MessageBox::IDYES};
    ChatForm->btSend->click();
    const QString sSaid = QString::fromUtf8("絵文字? ??? caf?");
    // The first line the colleague hears is the one agreed to.
    const std::optional<QStringList> heard = peer.WaitEvent(QStringLiteral("OnChatMessage"));
    ASSERT_TRUE(heard.has_value());
    EXPECT_EQ(heard->value(0), sSaid);
    ASSERT_TRUE(WaitUntil([] { return ChatForm->wbLog->HTML().contains(QStringLiteral("MessageLine")); }));
    EXPECT_TRUE(ChatForm->wbLog->HTML().contains(sSaid));
    EXPECT_FALSE(ChatForm->wbLog->HTML().contains(sTyped));
    LogWriteWait();
    QFile log(LogFileName());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<TLogRecord> records = LogRecordsRead(log.readAll());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].sText, sSaid);
    EXPECT_TRUE(ChatForm->mmSendMessage->text().isEmpty());
}

// While no chat window is open the room's events reach nothing: a window opened
// after them starts with an empty conversation and none of the members they named.
TEST_F(ChatFormTest, TheRoomsEventsWhileNoWindowIsOpenLeaveNoTrace)
{
    ChatFormRelease();
    ASSERT_EQ(ChatForm, nullptr);
    Say("x", {"h", "m", "d"});
    emit FEvents.ChatMemberLogin({"h", "m", "d"}, false);
    emit FEvents.ChatMemberRenamed({"i", "m", "d"}, "h");
    emit FEvents.ChatMemberAbsenceChanged({"i", "m", "d"}, true);
    emit FEvents.ChatEventLine("x");
    EXPECT_EQ(ChatForm, nullptr);
    ChatFormShow(TWindowServicesRef(FServices));
    ASSERT_NE(ChatForm, nullptr);
    EXPECT_FALSE(TestSupport::WaitUntil([] { return !ChatForm->wbLog->HTML().isEmpty(); }, 100));
    EXPECT_EQ(ChatForm->tvUser->topLevelItemCount(), 0);
}

// The chat window the main window's command opened, fed by the main window's
// engine as it raises its events; what it logs is read from the file.
class ChatRoadTest : public MainFormFixture {
protected:
    void CloseWindows() override { ChatFormRelease(); }

    TMainForm& StartInTheChat()
    {
        WriteIni("[Option]\r\nHandleName=Taro\r\n");
        TMainForm& form = Start();
        EXPECT_TRUE(OwnRowListed());
        form.miToolChatClick();
        EXPECT_TRUE(WaitUntil([&] { return form.PVN->Chat() && ChatForm != nullptr; }));
        return form;
    }

    // A line said in the room by the colleague at sMachine, or by the user.
    void Say(const QString& sText, const QString& sMachine = QStringLiteral("PVHOST2"))
    {
        FForm->PVN->OnChatMessage(FForm->PVN.get(), sText, QStringLiteral("c%1").arg(++FIds),
                                  {Handle(sMachine), sMachine, QStringLiteral("Parvane2")},
                                  QStringLiteral("t"));
    }
    void SayOwn(const QString& sText) { Say(sText, FForm->PVN->MachineName()); }
    void Arrive(const QString& sText)
    {
        FForm->PVNMessage(FForm->PVN.get(), sText, QStringLiteral("m%1").arg(++FIds), false,
                          {QStringLiteral("花子"), QStringLiteral("PVHOST2"), QStringLiteral("Parvane2")},
                          QStringLiteral("t"));
    }
    QString Handle(const QString& sMachine) const
    {
        return sMachine == FForm->PVN->MachineName() ? QStringLiteral("Taro") : QStringLiteral("花子");
    }

    static QString Shown() { return ChatForm->wbLog->Core()->toPlainText(); }
    // The log's records as "kind text", newest first, once every record written has landed.
    static QStringList Logged()
    {
        LogWriteWait();
        QFile file(LogFileName());
        QStringList records;
        if (file.open(QIODevice::ReadOnly))
            for (const TLogRecord& record : LogRecordsRead(file.readAll()))
                records << record.sKind + u' ' + record.sText;
        return records;
    }
    static QByteArray LogBytes()
    {
        LogWriteWait();
        QFile file(LogFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    int FIds = 0;
};

// Chat lines and messages that come in one turn of the loop are logged in the
// order they came, whatever kind each is: the newest on top.
TEST_F(ChatRoadTest, TheLogKeepsTheOrderOfArrivalAcrossChatLinesAndMessages)
{
    StartInTheChat();
    const struct {
        const char* sCase;
        const char* sArrivals; // 'c' a colleague's chat line, 'o' the user's own, 'm' a message
    } cases[] = {{"line, message, line", "cmc"},
                 {"message, line, message", "mcm"},
                 {"lines around two messages", "ccmomc"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        QFile::remove(LogFileName());
        QStringList expected;
        QString sLast;
        for (const char* p = c.sArrivals; *p != 0; ++p) {
            sLast = QStringLiteral("%1 #%2").arg(QLatin1String(c.sCase)).arg(p - c.sArrivals);
            if (*p == 'm') {
                Arrive(sLast);
                expected.prepend(QStringLiteral("メッセージ受信 ") + sLast);
            } else {
                *p == 'o' ? SayOwn(sLast) : Say(sLast);
                expected.prepend(
                    (*p == 'o' ? QStringLiteral("チャット送信 ") : QStringLiteral("チャット受信 ")) + sLast);
            }
        }
        // The lines are shown by now, whenever they went to the log.
        const QString sLastLine = expected.filter(QStringLiteral("チャット")).value(0).section(u' ', 1);
        ASSERT_TRUE(WaitUntil([&] { return Shown().contains(sLastLine); }));
        EXPECT_EQ(Logged(), expected);
    }
}

// Lines that came just before the chat window goes are in the log all the
// same, whether the user closes the window or the program ends with it open.
TEST_F(ChatRoadTest, LinesThatCameJustBeforeTheWindowWentAreLogged)
{
    const struct {
        const char* sCase;
        std::function<void(TMainForm&)> end;
    } cases[] = {{"the user closes the window",
                  [](TMainForm&) {
                      ASSERT_TRUE(ChatForm->close());
                      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                  }},
                 {"the program ends", [](TMainForm& form) { ASSERT_TRUE(form.close()); }}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        TMainForm& form = StartInTheChat();
        QFile::remove(LogFileName());
        Say(QStringLiteral("閉じる直前 1"));
        SayOwn(QStringLiteral("閉じる直前 2"));
        Say(QStringLiteral("閉じる直前 3"));
        c.end(form);
        EXPECT_EQ(ChatForm, nullptr);
        EXPECT_EQ(Logged(), QStringList({QStringLiteral("チャット受信 閉じる直前 3"),
                                         QStringLiteral("チャット送信 閉じる直前 2"),
                                         QStringLiteral("チャット受信 閉じる直前 1")}));
        ChatFormRelease();
        FForm.reset();
    }
}

// A burst of lines reaches the log as the same bytes as lines written one by one.
TEST_F(ChatRoadTest, LinesOfOneTurnLandExactlyAsLinesWrittenOneByOne)
{
    SystemClock::SetNowSource([] { return QDateTime(QDate(2026, 3, 4), QTime(10, 20, 30)); });
    StartInTheChat();
    const QStringList lines = {QStringLiteral("一つ目"), QStringLiteral("二つ目 <b>&"),
                               QStringLiteral("三つ目")};
    int iRound = 0;
    const auto sayAll = [&](bool bWaitEach) {
        ++iRound;
        QFile::remove(LogFileName());
        const auto shown = [&](const QString& sLine) {
            return WaitUntil([&] { return Shown().count(sLine) == iRound; });
        };
        for (int i = 0; i < lines.size(); ++i) {
            i == 1 ? SayOwn(lines[i]) : Say(lines[i]);
            if (bWaitEach) {
                EXPECT_TRUE(shown(lines[i]));
                LogWriteWait();
            }
        }
        EXPECT_TRUE(shown(lines.last()));
        return LogBytes();
    };
    const QByteArray oneByOne = sayAll(true);
    EXPECT_EQ(LogRecordsRead(oneByOne).size(), 3);
    EXPECT_EQ(sayAll(false), oneByOne);
}

// Lines and a member's event that come in one turn show in the order they came.
TEST_F(ChatRoadTest, LinesAndAMembersEventInOneTurnShowInTheOrderTheyCame)
{
    TMainForm& form = StartInTheChat();
    const auto member = [&form](bool bAbsence) {
        form.PVNInfoChange(form.PVN.get(),
                           {{QStringLiteral("次郎"), QStringLiteral("PVHOST3"), QStringLiteral("Parvane2")},
                            2200,
                            bAbsence,
                            QString(),
                            false,
                            true,
                            0},
                           QStringLiteral("198.18.0.3"));
    };
    const struct {
        const char* sCase;
        std::function<void()> event;
        QString sEventLine;
    } cases[] = {
        {"log-in",
         [&form] {
             form.PVNLogin(form.PVN.get(),
                           {{QStringLiteral("次郎"), QStringLiteral("PVHOST3"), QStringLiteral("Parvane2")},
                            2200,
                            false,
                            QString(),
                            false,
                            true,
                            0},
                           QStringLiteral("198.18.0.3"));
         },
         QStringLiteral("次郎がチャットへログインしました。")},
        {"away", [&member] { member(true); }, QStringLiteral("「次郎」が不在状態になりました。")},
        {"back", [&member] { member(false); }, QStringLiteral("「次郎」の不在状態が解除されました。")},
        {"log-out",
         [&form] {
             form.PVNLogout(form.PVN.get(),
                            {QStringLiteral("次郎"), QStringLiteral("PVHOST3"), QStringLiteral("Parvane2")},
                            QStringLiteral("198.18.0.3"));
         },
         QStringLiteral("次郎がチャットからログアウトしました。")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        const QString sBefore1 = QStringLiteral("%1の前 1").arg(QLatin1String(c.sCase));
        const QString sBefore2 = QStringLiteral("%1の前 2").arg(QLatin1String(c.sCase));
        const QString sAfter = QStringLiteral("%1の後").arg(QLatin1String(c.sCase));
        Say(sBefore1);
        SayOwn(sBefore2);
        c.event();
        Say(sAfter);
        ASSERT_TRUE(WaitUntil([&] { return Shown().contains(sAfter); }));
        const QString sShown = Shown();
        const qsizetype iBefore1 = sShown.indexOf(sBefore1);
        const qsizetype iBefore2 = sShown.indexOf(sBefore2);
        const qsizetype iEvent = sShown.lastIndexOf(c.sEventLine);
        const qsizetype iAfter = sShown.indexOf(sAfter);
        EXPECT_GE(iBefore1, 0);
        EXPECT_LT(iBefore1, iBefore2);
        EXPECT_LT(iBefore2, iEvent);
        EXPECT_LT(iEvent, iAfter);
    }
}

// The disk is full: a burst of lines that could not be logged is told once, with
// the file and where it lies, and every line is still shown. The small disk is seen by the threads made after
// it, so the log writer's thread must be made in here: the test runs in a process of its own.
TEST_F(ChatRoadTest, ABurstLostOnAFullDiskIsToldOnceAndEveryLineIsShown)
{
    if (!TestSupport::InOwnProcess()) {
        EXPECT_TRUE(TestSupport::RunInOwnProcess());
        return;
    }
    SmallDisk disk;
    ASSERT_TRUE(disk.IsReady()) << disk.Error().toStdString();
    StartInTheChat();
    const QString sBaseName = FileBaseName;
    FileBaseName = disk.FilePath(QStringLiteral("Parvane2"));
    ASSERT_TRUE(disk.Fill());
    constexpr int kLines = 20;
    for (int i = 0; i < kLines; ++i)
        Say(QStringLiteral("満杯 %1").arg(i));
    ASSERT_TRUE(WaitUntil([] { return Shown().contains(QStringLiteral("満杯 %1").arg(kLines - 1)); }));
    LogWriteWait();
    FileBaseName = sBaseName;
    EXPECT_EQ(BoxTexts().filter(QStringLiteral("ログを保存中にエラーが発生しました。")).size(), 1);
    EXPECT_TRUE(BoxTexts().join(u'\n').contains(disk.FilePath(QStringLiteral("Parvane2.LOG"))));
    for (int i = 0; i < kLines; ++i)
        EXPECT_TRUE(Shown().contains(QStringLiteral("満杯 %1").arg(i))) << i;
    EXPECT_FALSE(QFile::exists(disk.FilePath(QStringLiteral("Parvane2.LOG"))));
}

} // namespace

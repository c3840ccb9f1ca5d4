// The receive window: its rules without the window, and the window over the
// main window's unread queue.
#include "RecvUnit.h"

#include "EditEx.h"
#include "Keyboard.h"
#include "MainFormFixture.h"
#include "OptionUnit.h"
#include "PeerProcess.h"
#include "SendUnit.h"
#include "StatusPanelBar.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <functional>

namespace {

// Per the table, a message is sealed when it is a letter or when the setting that seals every
// message is on, and the security-letter setting only decides which sealed view is used; it has no
// effect on an open message.
TEST(RecvRulesTest, ViewByLetterAndSettings)
{
    struct {
        bool bLetter, bCustomizeLetter, bSecurityLetter;
        TRecvView expected;
    } const cases[] = {
        {false, false, false, TRecvView::Open},
        {false, false, true, TRecvView::Open},
        {true, false, false, TRecvView::SealedNoPassword},
        {true, false, true, TRecvView::SealedPassword},
        {false, true, false, TRecvView::SealedNoPassword},
        {false, true, true, TRecvView::SealedPassword},
    };
    // All three flags are streamed with the failure, so a failing row of the table can be told
    // apart from the others.
    for (const auto& c : cases)
        EXPECT_EQ(RecvViewChoice(c.bLetter, c.bCustomizeLetter, c.bSecurityLetter), c.expected)
            << c.bLetter << c.bCustomizeLetter << c.bSecurityLetter;
}

// With the first flag off any pair of strings passes; with it on the two strings must match
// exactly, case included, so "abc" against "Abc" fails and two empty strings pass.
TEST(RecvRulesTest, PasswordAndQuoteSource)
{
    EXPECT_TRUE(LetterPasswordRight(false, QStringLiteral("x"), QStringLiteral("y")));
    EXPECT_TRUE(LetterPasswordRight(true, QString(), QString()));
    EXPECT_TRUE(LetterPasswordRight(true, QStringLiteral("Abc"), QStringLiteral("Abc")));
    EXPECT_FALSE(LetterPasswordRight(true, QStringLiteral("abc"), QStringLiteral("Abc")));
    EXPECT_FALSE(LetterPasswordRight(true, QString(), QStringLiteral("Abc")));
    // With the first flag on, a non-empty selection ("b") is quoted and an empty one falls back to
    // the whole text ("a b"); with it off nothing is quoted even when a selection exists.
    EXPECT_EQ(ReplyQuoteSource(true, QStringLiteral("b"), QStringLiteral("a b")), QStringLiteral("b"));
    EXPECT_EQ(ReplyQuoteSource(true, QString(), QStringLiteral("a b")), QStringLiteral("a b"));
    EXPECT_EQ(ReplyQuoteSource(false, QStringLiteral("b"), QStringLiteral("a b")), QString());
    // A count of 0 leaves the unread part off the caption; any other count, here 3, is appended in
    // angle brackets.
    EXPECT_EQ(RecvWindowCaptionText(0), QStringLiteral("受信メッセージ - Parvane 2"));
    EXPECT_EQ(RecvWindowCaptionText(3), QStringLiteral("受信メッセージ - Parvane 2 <未読メッセージ 3>"));
}

// Drives the real receive window over the main window's unread queue; each test writes its
// settings, starts the main form, feeds messages through Arrive and inspects the window and queue.
class RecvWindowTest : public MainFormFixture {
protected:
    void CloseWindows() override
    {
        // Every send window opened by a reply is closed before the receive form is released, so no
        // window outlives the test.
        for (const HWND hWindow : SendWindowList.Windows())
            SendMessageW(hWindow, WM_CLOSE, 0, 0);
        RecvFormRelease();
    }

    void Arrive(const QString& sText, bool bLetter = false)
    {
        // Feeds a message straight into the main form's handler as if from the network: fixed id,
        // sender 花子 on PVHOST2 and a fixed time, which later tests expect in the status bar,
        // PrMachine and the reply targets.
        FForm->PVNMessage(FForm->PVN.get(), sText, QStringLiteral("000000000001"), bLetter,
                          {QStringLiteral("花子"), QStringLiteral("PVHOST2"), QStringLiteral("Parvane2")},
                          QStringLiteral("2026年01月02日 午後 3時04分05秒"));
    }

    // The send window opened last.
    static TSendForm* LastSendForm()
    {
        // Null when no send window is open, so callers can assert on it.
        if (SendWindowList.isEmpty())
            return nullptr;
        return qobject_cast<TSendForm*>(WindowMessage::WindowOf(SendWindowList.last().Window));
    }

    static void Shot(QWidget* window, const QString& sName)
    {
        // A screenshot is written only when PARVANE_SHOTS names a folder; otherwise Shot does
        // nothing.
        const QString sFolder = qEnvironmentVariable("PARVANE_SHOTS");
        if (!sFolder.isEmpty())
            window->grab().save(QDir(sFolder).filePath(sName + QStringLiteral(".png")));
    }
};

// Two arrivals before the window opens: it shows the first and leaves the second queued, so the
// caption counts 1 unread.
TEST_F(RecvWindowTest, TwoPlainMessagesOneAfterTheOther)
{
    WriteIni("[Option]\r\nCustomizeStartLogin=0\r\n");
    TMainForm& form = Start();
    Arrive(QStringLiteral("一行目\r\n二行目"));
    Arrive(QStringLiteral("second"));
    form.miMessageRecvClick();
    ASSERT_NE(RecvForm, nullptr);
    EXPECT_EQ(RecvForm->View(), TRecvView::Open);
    // A received CR LF is one line break of the edit.
    EXPECT_EQ(RecvForm->mmRecvMessage->toPlainText(), QStringLiteral("一行目\n二行目"));
    // Two blocks prove the CR LF became a single break and not two.
    EXPECT_EQ(RecvForm->mmRecvMessage->document()->blockCount(), 2);
    // MessageText gives the text back with CR LF, as it arrived.
    EXPECT_EQ(RecvForm->MessageText(), QStringLiteral("一行目\r\n二行目"));
    EXPECT_EQ(RecvForm->windowTitle(), QStringLiteral("受信メッセージ - Parvane 2 <未読メッセージ 1>"));
    EXPECT_EQ(RecvForm->sbInformation->PanelText(0), QStringLiteral("2026年01月02日 午後 3時04分05秒 受信"));
    EXPECT_EQ(RecvForm->PrMachine, QStringLiteral("PVHOST2"));
    // While something waits in the queue, focus starts on the next button.
    EXPECT_EQ(RecvForm->focusWidget(), RecvForm->btNext);
    EXPECT_EQ(MessageRecvQueue.Count(), 1);
    Shot(RecvForm, QStringLiteral("recv-open"));

    // Kept to prove that the next button reuses the same window rather than opening another.
    TRecvForm* window = RecvForm;
    RecvForm->btNextClick();
    EXPECT_EQ(RecvForm, window);
    EXPECT_EQ(RecvForm->MessageText(), QStringLiteral("second"));
    EXPECT_EQ(RecvForm->windowTitle(), QStringLiteral("受信メッセージ - Parvane 2"));
    EXPECT_FALSE(RecvForm->btNext->isEnabled());
    // With the queue empty, the next button is disabled and focus moves to close.
    EXPECT_EQ(RecvForm->focusWidget(), RecvForm->btClose);
    EXPECT_TRUE(MessageRecvQueue.Empty());
    // The task animation stops once nothing is unread.
    EXPECT_FALSE(form.tmTaskAnimation.isActive());

    // A message that arrives while the window is open enables the next button again.
    Arrive(QStringLiteral("third"));
    EXPECT_TRUE(RecvForm->btNext->isEnabled());
    EXPECT_EQ(RecvForm->windowTitle(), QStringLiteral("受信メッセージ - Parvane 2 <未読メッセージ 1>"));
    // The window is not opened again by itself: it is already there.
    EXPECT_EQ(RecvForm->MessageText(), QStringLiteral("second"));
}

// Tab goes through what the window shows in the order it stands: the message or
// the letter's panel, the buttons, then the transparency bar.
TEST_F(RecvWindowTest, TabGoesThroughTheViewItsButtonsAndTheTransparencyBarInTheirOrder)
{
    // Each list ends with the widget that has focus when its view opens (the sealed views open on
    // neLetterPassword and btLetterOpen2), so it reads as the widgets reached by successive Tabs.
    const struct {
        const char* sView;
        bool bLetter;
        bool bSecurityLetter;
        std::function<QList<QWidget*>(TRecvForm&)> expected; // from the focus it opens with
    } cases[] = {
        {"open", false, false,
         [](TRecvForm& f) {
             return QList<QWidget*>{f.tbAlphaBlend, f.mmRecvMessage, f.btReturn, f.btClose};
         }},
        {"sealed", true, false,
         [](TRecvForm& f) {
             return QList<QWidget*>{f.btClose, f.tbAlphaBlend, f.btLetterOpen2};
         }},
        {"sealed with its password", true, true,
         [](TRecvForm& f) {
             return QList<QWidget*>{f.btLetterOpen, f.btClose, f.tbAlphaBlend, f.neLetterPassword};
         }},
    };
    WriteIni("[Option]\r\nCustomizeStartLogin=0\r\n");
    Start();
    for (const auto& c : cases) {
        // Set directly rather than through the ini, before the arrival, so the window opens in the
        // matching view.
        SecurityLetter = c.bSecurityLetter;
        Arrive(QStringLiteral("三時に会議です。"), c.bLetter);
        FForm->miMessageRecvClick();
        ASSERT_NE(RecvForm, nullptr);
        // Made active so the Tab presses act on this window.
        QApplication::setActiveWindow(RecvForm);
        EXPECT_EQ(TestSupport::TabCycle(RecvForm), c.expected(*RecvForm)) << c.sView;
        // Released and the queue cleared so each case starts with one message and a new window.
        RecvFormRelease();
        MessageRecvQueue.Clear();
    }
}

struct LetterCase {
    const char* sName;
    bool bLetter;
    bool bCustomizeLetter;
    bool bSecurityLetter;
    // The stored password placed in SecurityLetterPassword.
    const char* sStored;
    // The text typed into the password edit before opening.
    const char* sTyped;
    // Whether the letter is expected to open.
    bool bOpens;
};

class LetterViews : public RecvWindowTest, public testing::WithParamInterface<LetterCase> {};

TEST_P(LetterViews, SealedUntilOpened)
{
    const LetterCase& c = GetParam();
    // The ini is built from the case's two settings, "1" or "0" each.
    WriteIni(QByteArray("[Option]\r\nCustomizeStartLogin=0\r\nCustomizeLetter=") +
             (c.bCustomizeLetter ? "1" : "0") + "\r\nSecurityLetter=" + (c.bSecurityLetter ? "1" : "0") +
             "\r\n");
    Start();
    SecurityLetterPassword = QString::fromUtf8(c.sStored);
    Arrive(QStringLiteral("sealed text"), c.bLetter);
    FForm->miMessageRecvClick();
    ASSERT_NE(RecvForm, nullptr);
    // Nothing is read yet: the message waits, the caption has no count of it.
    EXPECT_EQ(MessageRecvQueue.Count(), 1);
    EXPECT_EQ(RecvForm->windowTitle(), QStringLiteral("受信メッセージ - Parvane 2"));
    EXPECT_TRUE(RecvForm->pnLetterBack->isVisibleTo(RecvForm));
    EXPECT_FALSE(RecvForm->mmRecvMessage->isVisibleTo(RecvForm));
    EXPECT_FALSE(RecvForm->btReturn->isVisibleTo(RecvForm));
    EXPECT_EQ(RecvForm->pnLetter->isVisibleTo(RecvForm), c.bSecurityLetter);
    EXPECT_EQ(RecvForm->pnLetterNoPassword->isVisibleTo(RecvForm), !c.bSecurityLetter);
    EXPECT_EQ(RecvForm->focusWidget(), c.bSecurityLetter ? static_cast<QWidget*>(RecvForm->neLetterPassword)
                                                         : RecvForm->btLetterOpen2);
    Shot(RecvForm, QStringLiteral("recv-sealed-") + QString::fromUtf8(c.sName));

    // Typed even in the no-password view, where the open button is clicked instead and the typed
    // text plays no part.
    RecvForm->neLetterPassword->setText(QString::fromUtf8(c.sTyped));
    if (c.bSecurityLetter)
        emit RecvForm->neLetterPassword->returnPressed();
    else
        RecvForm->btLetterOpen2->click();
    if (c.bOpens) {
        EXPECT_TRUE(BoxTexts().isEmpty());
        // Opening a letter removes it from the queue.
        EXPECT_TRUE(MessageRecvQueue.Empty());
        EXPECT_EQ(RecvForm->View(), TRecvView::Open);
        EXPECT_TRUE(RecvForm->mmRecvMessage->isVisibleTo(RecvForm));
        EXPECT_FALSE(RecvForm->pnLetterBack->isVisibleTo(RecvForm));
        EXPECT_EQ(RecvForm->focusWidget(), RecvForm->btClose);
    } else {
        // A wrong password shows a single box, keeps the letter queued and sealed, keeps what was
        // typed and returns focus to the edit.
        EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("パスワードが違います。")});
        EXPECT_EQ(MessageRecvQueue.Count(), 1);
        EXPECT_NE(RecvForm->View(), TRecvView::Open);
        EXPECT_EQ(RecvForm->neLetterPassword->text(), QString::fromUtf8(c.sTyped));
        EXPECT_EQ(RecvForm->focusWidget(), RecvForm->neLetterPassword);
    }
    // Cleared so later tests do not inherit the stored password.
    SecurityLetterPassword.clear();
}

// EmptyStoredPassword opens with nothing typed, matching the empty pair accepted by
// LetterPasswordRight; EveryMessageSealed shows an ordinary message sealed by the setting alone.
INSTANTIATE_TEST_SUITE_P(RecvWindow, LetterViews,
                         testing::Values(LetterCase{.sName = "NoPassword",
                                                    .bLetter = true,
                                                    .bCustomizeLetter = false,
                                                    .bSecurityLetter = false,
                                                    .sStored = "pw",
                                                    .sTyped = "",
                                                    .bOpens = true},
                                         LetterCase{.sName = "RightPassword",
                                                    .bLetter = true,
                                                    .bCustomizeLetter = false,
                                                    .bSecurityLetter = true,
                                                    .sStored = "pw",
                                                    .sTyped = "pw",
                                                    .bOpens = true},
                                         LetterCase{.sName = "WrongPassword",
                                                    .bLetter = true,
                                                    .bCustomizeLetter = false,
                                                    .bSecurityLetter = true,
                                                    .sStored = "pw",
                                                    .sTyped = "PW",
                                                    .bOpens = false},
                                         LetterCase{.sName = "EmptyStoredPassword",
                                                    .bLetter = true,
                                                    .bCustomizeLetter = false,
                                                    .bSecurityLetter = true,
                                                    .sStored = "",
                                                    .sTyped = "",
                                                    .bOpens = true},
                                         LetterCase{.sName = "EveryMessageSealed",
                                                    .bLetter = false,
                                                    .bCustomizeLetter = true,
                                                    .bSecurityLetter = false,
                                                    .sStored = "",
                                                    .sTyped = "",
                                                    .bOpens = true}),
                         [](const testing::TestParamInfo<LetterCase>& info) {
                             // Instances are named after sName.
                             return std::string(info.param.sName);
                         });

// A letter waiting behind its panel asks for the password exactly while the
// applied options say so, without being reopened.
TEST_F(RecvWindowTest, TheOptionsApplySwitchesTheWaitingLettersPasswordPanel)
{
    WriteIni("[Option]\r\nCustomizeStartLogin=0\r\n");
    Start();
    Arrive(QStringLiteral("letter"), true);
    FForm->miMessageRecvClick();
    ASSERT_NE(RecvForm, nullptr);
    ASSERT_FALSE(RecvForm->pnLetter->isVisibleTo(RecvForm));
    // The option window is opened over the waiting letter, whose password panel starts hidden.
    OptionFormShow();
    ASSERT_NE(OptionForm, nullptr);
    // Applying with the setting on and then off switches the panels each time; the letter stays
    // behind its panel throughout.
    for (const bool bSecurityLetter : {true, false}) {
        SCOPED_TRACE(bSecurityLetter);
        OptionForm->cbSecurityLetter->setChecked(bSecurityLetter);
        OptionForm->btUpdateClick();
        EXPECT_TRUE(RecvForm->pnLetterBack->isVisibleTo(RecvForm));
        EXPECT_EQ(RecvForm->pnLetter->isVisibleTo(RecvForm), bSecurityLetter);
        EXPECT_EQ(RecvForm->pnLetterNoPassword->isVisibleTo(RecvForm), !bSecurityLetter);
    }
    OptionFormRelease();
    // Switching options never opened the letter, so it is still queued.
    EXPECT_EQ(MessageRecvQueue.Count(), 1);
}

TEST_F(RecvWindowTest, ClosingASealedLetterLeavesItUnread)
{
    WriteIni("[Option]\r\nCustomizeStartLogin=0\r\n");
    Start();
    Arrive(QStringLiteral("letter"), true);
    FForm->miMessageRecvClick();
    ASSERT_NE(RecvForm, nullptr);
    RecvForm->btCloseClick();
    // RecvForm becomes null only once the close has been processed, so the test waits for it.
    ASSERT_TRUE(WaitUntil([] { return RecvForm == nullptr; }));
    EXPECT_EQ(MessageRecvQueue.Count(), 1);
    FForm->miMessageRecvClick();
    ASSERT_NE(RecvForm, nullptr);
    // Reopening shows the same letter sealed again, since closing never read it.
    EXPECT_EQ(RecvForm->View(), TRecvView::SealedNoPassword);
}

// The header names the sender of the message shown, while the caption counts the
// unread ones: a change of the caption leaves the header alone.
TEST_F(RecvWindowTest, TheHeaderNamesTheSenderWhileTheCaptionCountsTheUnread)
{
    TMainForm& form = Start();
    // The own row must be listed, or the LoginUserFind below would not find the sender.
    ASSERT_TRUE(OwnRowListed());
    const QString sMachine = form.PVN->MachineName();
    const QString sSender = form.LoginUserFind(sMachine, QStringLiteral("Parvane2"))->Caption();
    for (const char* sText : {"one", "two"})
        form.PVNMessage(form.PVN.get(), QString::fromLatin1(sText), QStringLiteral("000000000001"), false,
                        {form.PVN->HandleName(), sMachine, QStringLiteral("Parvane2")},
                        QStringLiteral("2026年01月02日 午後 3時04分05秒"));
    form.miMessageRecvClick();
    ASSERT_NE(RecvForm, nullptr);
    // The header is built from the caption of the sender's row, not from the handle sent with the
    // message.
    const QString sHeader = QStringLiteral("メッセージ受信 (送信元:") + sSender + u')';
    EXPECT_EQ(RecvForm->laTitle->text(), sHeader);
    EXPECT_EQ(RecvForm->windowTitle(), QStringLiteral("受信メッセージ - Parvane 2 <未読メッセージ 1>"));
    RecvForm->btNextClick();
    EXPECT_EQ(RecvForm->windowTitle(), QStringLiteral("受信メッセージ - Parvane 2"));
    // Reading the next message changed the caption's count but not the header.
    EXPECT_EQ(RecvForm->laTitle->text(), sHeader);
}

// A sealed letter on show that later arrivals pushed out of the queue is still the
// one that opening acts on: its sender hears that it was read, and no other message
// is removed from the queue or reported read.
// The sender is a second program on the test LAN, which hears the read notices.
class RecvWindowLanTest : public MainFormLanFixture {
protected:
    // Only the receive form is released here; this test opens no send window.
    void CloseWindows() override { RecvFormRelease(); }
};

TEST_F(RecvWindowLanTest, OpeningALetterDroppedFromTheQueueActsOnThatLetterOnly)
{
    TMainForm& form = Start();
    TestSupport::PeerProcess peer;
    ASSERT_TRUE(peer.StartLoggedIn(*FLan, 1, QStringLiteral("花子")));
    // The message is sent only after the program sees the peer's login.
    ASSERT_TRUE(WaitUntil([&] { return form.LoginUserFind("PVHOST2", "Parvane2") != nullptr; }));
    // The last argument "1" sends it as a letter, hence the sealed view checked next.
    const QString sId = peer.Call("MessageSend", {"封書です", form.PVN->MachineName(), "Parvane2", "1"});
    ASSERT_FALSE(sId.isEmpty());
    ASSERT_TRUE(WaitUntil([] { return MessageRecvQueue.Count() == 1; }));
    form.miMessageRecvClick();
    ASSERT_NE(RecvForm, nullptr);
    ASSERT_EQ(RecvForm->View(), TRecvView::SealedNoPassword);
    // Capacity arrivals with distinct ids, e.g. i=3 gives "900000000003" (9 then 3 padded to
    // eleven digits), fill the queue and push the letter out; m0 heads it.
    for (int i = 0; i < TMessageRecvQueue::Capacity; ++i)
        form.PVNMessage(form.PVN.get(), QStringLiteral("m%1").arg(i),
                        QStringLiteral("9%1").arg(i, 11, 10, QChar(u'0')), false,
                        {QStringLiteral("次郎"), QStringLiteral("PVHOST2"), QStringLiteral("Parvane2")},
                        QStringLiteral("time"));
    ASSERT_EQ(MessageRecvQueue.Head().sMessage, QStringLiteral("m0"));

    // Opening the letter that left the queue still reports it to its sender.
    RecvForm->btLetterOpen2->click();
    const std::optional<QStringList> opened = peer.WaitEvent("OnMessageOpen");
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->value(0), sId);
    // After the first notice, no further OnMessageOpen event is counted, so only the letter was
    // reported read.
    EXPECT_EQ(peer.CountEvents("OnMessageOpen"), 0);
    EXPECT_EQ(RecvForm->MessageText(), QStringLiteral("封書です"));
    // The queue is still full with m0 at its head: opening removed nothing from it.
    EXPECT_EQ(MessageRecvQueue.Count(), TMessageRecvQueue::Capacity);
    EXPECT_EQ(MessageRecvQueue.Head().sMessage, QStringLiteral("m0"));
}

struct ReplyCase {
    const char* sName;
    bool bWithMessage;
    bool bSelectTwoLines;
    QString sExpected;
};

TEST_F(RecvWindowTest, ReplyQuotesTheSelectionOrTheWholeMessage)
{
    // In "a\nb\nc\nd", positions 2 to 5 select "b\nc", so only those two lines are quoted; with
    // the setting off, the reply is empty despite the selection.
    const ReplyCase cases[] = {
        {"selection", true, true, QStringLiteral("> b\n> c\n")},
        {"whole", true, false, QStringLiteral("> a\n> b\n> c\n> d\n")},
        {"setting off", false, true, QString()},
    };
    WriteIni("[Option]\r\nCustomizeStartLogin=0\r\n");
    Start();
    for (const ReplyCase& c : cases) {
        // A global setting, reset after the loop so later tests start with it off.
        CustomizeRecvWithMessage = c.bWithMessage;
        Arrive(QStringLiteral("a\r\nb\r\nc\r\nd"));
        FForm->miMessageRecvClick();
        ASSERT_NE(RecvForm, nullptr) << c.sName;
        if (c.bSelectTwoLines) {
            QTextCursor cursor(RecvForm->mmRecvMessage->document());
            cursor.setPosition(2);
            cursor.setPosition(5, QTextCursor::KeepAnchor);
            RecvForm->mmRecvMessage->setTextCursor(cursor);
        }
        RecvForm->btReturnClick();
        TSendForm* send = LastSendForm();
        ASSERT_NE(send, nullptr) << c.sName;
        EXPECT_EQ(send->mmSendMessage->toPlainText(), c.sExpected) << c.sName;
        // The reply is addressed to the sender's machine and program.
        EXPECT_EQ(send->Targets(), (std::vector<TSendTarget>{{"PVHOST2", "Parvane2"}})) << c.sName;
        // Each reply window is closed before the next case opens another.
        send->close();
    }
    CustomizeRecvWithMessage = false;
    // With the reply-hide setting the receive window goes with the reply.
    CustomizeReplyHide = true;
    Arrive(QStringLiteral("x"));
    FForm->miMessageRecvClick();
    // With the reply-hide setting on, replying closes the receive window, which the test waits
    // for.
    RecvForm->btReturnClick();
    EXPECT_TRUE(WaitUntil([] { return RecvForm == nullptr; }));
    CustomizeReplyHide = false;
}

} // namespace

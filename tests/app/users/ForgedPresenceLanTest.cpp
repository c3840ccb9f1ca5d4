// The program in host 1 of a test LAN with a colleague (a pvnpeer copy) in host 2,
// beside whom a machine gives its datagrams any source address: log-outs,
// changes, a flood of log-ins and read notices that the colleague never sent.
#include "EventSound.h"
#include "LoginUserRow.h"
#include "MainFormFixture.h"
#include "PeerProcess.h"
#include "RecordSender.h"
#include "RecordingWindows.h"
#include "RecvUnit.h"
#include "SendUnit.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <functional>

namespace {

const QString kColleague = QStringLiteral("PVHOST2");
const QString kId = QStringLiteral("Parvane2");
// An address no host of the LAN holds.
const QString kForeign = QStringLiteral("198.18.0.9");

QString LoginOf(const QString& sMachine, const QString& sHandle, const QString& sAddress);

class ForgedPresenceLanTest : public MainFormLanFixture {
protected:
    void SetUp() override
    {
        // Made first: making it leaves the thread outside the LAN, and the
        // fixture's set-up then moves it into host 1 for the program.
        if (LanReady())
            FForger = std::make_unique<TestSupport::RecordSender>(*FLan, 1, kForeign);
        MainFormLanFixture::SetUp();
    }

    void CloseWindows() override
    {
        for (const HWND hWindow : SendWindowList.Windows())
            SendMessageW(hWindow, WM_CLOSE, 0, 0);
        RecvFormRelease();
    }

    // The user 太郎 logged in, the notices recorded in place of shown.
    TMainForm& StartUser()
    {
        WriteIni("[Option]\r\nHandleName=Taro\r\nCustomizeStartVersionCheck=0\r\n");
        auto [windows, calls] = TestSupport::RecordingWindowsMade({"NoticeAdd", "EventSoundPlay"});
        FCalls = calls;
        TMainForm& form = Start(std::move(windows));
        EXPECT_TRUE(OwnRowListed());
        return form;
    }

    // The colleague 花子 logged in, listed by the user and listing the user in turn,
    // so that either may write to the other.
    void ColleagueListed()
    {
        ASSERT_TRUE(FColleague.StartLoggedIn(*FLan, 1, QStringLiteral("花子")));
        ASSERT_TRUE(WaitUntil([&] { return FForm->LoginUserFind(kColleague, kId) != nullptr; }, 10000));
        ASSERT_TRUE(WaitUntil([&] { return FColleague.Get("LoginCount") == "2"; }, 10000));
    }

    // The user and the colleague list each other, and the user's sText reaches the
    // colleague; its identifier lands in sId.
    void UserWritesToTheColleague(const QString& sText, QString& sId)
    {
        StartUser();
        ASSERT_NO_FATAL_FAILURE(ColleagueListed());
        ASSERT_TRUE(SendReachesTheColleague(SendFormShow(QString(), true, kColleague, kId, FForm->Services()),
                                            sText, &sId));
        ASSERT_FALSE(sId.isEmpty());
    }

    // The colleague writes to the user; true once it waits unread. Sent after a
    // forgery, it shows that the program has read the forgery too.
    bool ColleagueWrites(const QString& sText)
    {
        const int iBefore = MessageRecvQueue.Count();
        const QString sId = FColleague.Call("MessageSend", {sText, FLan->MachineName(0), kId, "0"});
        return !sId.isEmpty() && sId != QStringLiteral("?") &&
               WaitUntil([&] { return MessageRecvQueue.Count() > iBefore; }, 10000);
    }

    // The user opens the message and replies; the reply reaches the colleague.
    testing::AssertionResult ReplyReachesTheColleague(const QString& sText)
    {
        FForm->miMessageRecvClick();
        if (!RecvForm)
            return testing::AssertionFailure() << "no receive window";
        RecvForm->btReturnClick();
        if (SendWindowList.isEmpty())
            return testing::AssertionFailure() << "no send window";
        return SendReachesTheColleague(
            qobject_cast<TSendForm*>(WindowMessage::WindowOf(SendWindowList.last().Window)), sText);
    }

    // The user writes sText in the send window and sends it; it reaches the colleague,
    // whose identifier of it lands in pId when given.
    testing::AssertionResult SendReachesTheColleague(TSendForm* send, const QString& sText,
                                                     QString* pId = nullptr)
    {
        send->mmSendMessage->setPlainText(sText);
        FColleague.ForgetEvents();
        send->btSend->click();
        if (!FBoxes.empty())
            return testing::AssertionFailure() << "sending failed: " << qPrintable(FBoxes.back().sText);
        for (;;) {
            const auto shown = FColleague.WaitEvent(QStringLiteral("OnMessage"));
            if (!shown)
                return testing::AssertionFailure() << "the colleague never got it";
            if (shown->value(0) != sText)
                continue;
            if (pId)
                *pId = shown->value(1);
            return testing::AssertionSuccess();
        }
    }

    QStringList Notices() const { return FCalls->Firsts("NoticeAdd"); }

    // The user's program ends and starts again, as it does overnight.
    TMainForm& RestartUser()
    {
        CloseWindows();
        TProgramWindowUnits().SingleWindowsRelease();
        FForm.reset();
        return StartUser();
    }

    // The forger's mark: a message after everything it sent so far. Once the mark
    // waits unread, the program has read all that came before it.
    testing::AssertionResult ProgramHasRead()
    {
        const int iBefore = MessageRecvQueue.Count();
        const testing::AssertionResult sent =
            FForger->Send(QStringLiteral("PVMESSAGE:MESSAGE&|%1&|%2&|印&|印機&|%3&|%2&|MARK%4&|印&|0")
                              .arg(FLan->Address(0), kId, kForeign)
                              .arg(++FMarks, 8, 10, QLatin1Char('0')));
        if (!sent)
            return sent;
        if (!WaitUntil([&] { return MessageRecvQueue.Count() > iBefore; }, 10000))
            return testing::AssertionFailure() << "mark " << FMarks << " never read";
        return testing::AssertionSuccess();
    }

    // Log-ins of iCount made-up machines, sMachine and a number each, each from the
    // address source gives for its number; read by the program as they come, so its
    // socket keeps room.
    testing::AssertionResult MadeUpLogIns(const QString& sMachine, const QString& sHandle, int iCount,
                                          const std::function<QString(int)>& source)
    {
        for (int i = 0; i < iCount; ++i) {
            const testing::AssertionResult sent = FForger->Send(
                LoginOf(sMachine + QString::number(i), sHandle + QString::number(i), source(i)), source(i));
            if (!sent)
                return sent;
            if (i % 32 == 31) {
                const testing::AssertionResult read = ProgramHasRead();
                if (!read)
                    return read;
            }
        }
        return ProgramHasRead();
    }

    TestSupport::PeerProcess FColleague;
    std::shared_ptr<TestSupport::WindowCalls> FCalls;
    // A machine in host 2 that sends as kForeign unless a send says otherwise.
    std::unique_ptr<TestSupport::RecordSender> FForger;
    int FMarks = 0;
};

QString ColleagueProfile(const QString& sHandle, const QString& sAddress, const QString& sAbsence,
                         const QString& sTitle)
{
    return QStringLiteral("%1&|2200&|%2&|0&|0&|52000&|%3\r\n&|%4").arg(sHandle, sAbsence, sAddress, sTitle);
}

// The log-in of a copy on sMachine that announces sAddress.
QString LoginOf(const QString& sMachine, const QString& sHandle, const QString& sAddress)
{
    return QStringLiteral("PVMESSAGE:LOGIN&|%1&|%2&|%3&|").arg(sMachine, sAddress, kId) +
           ColleagueProfile(sHandle, sAddress, "0", QString());
}

// A log-out in the colleague's name from an address that is none of theirs
// leaves them listed, without a notice, and the user's reply reaches them.
TEST_F(ForgedPresenceLanTest, AForgedLogOutLeavesTheColleagueListedAndAnswered)
{
    TMainForm& form = StartUser();
    ASSERT_NO_FATAL_FAILURE(ColleagueListed());
    TestSupport::RecordSender& forger = *FForger;
    ASSERT_TRUE(forger.Send(QStringLiteral("PVMESSAGE:LOGOUT&|%1&|%2").arg(kColleague, kId)));
    ASSERT_TRUE(ColleagueWrites(QStringLiteral("お昼に行きませんか")));

    EXPECT_NE(form.LoginUserFind(kColleague, kId), nullptr);
    EXPECT_FALSE(Notices().contains(NoticeLogoutText(QStringLiteral("花子"))));
    EXPECT_TRUE(ReplyReachesTheColleague(QStringLiteral("行きましょう")));
}

// A change in the colleague's name from a foreign address changes neither their
// row nor anything the user hears; the colleague's own change still counts.
TEST_F(ForgedPresenceLanTest, AForgedChangeFromAForeignAddressChangesNothing)
{
    TMainForm& form = StartUser();
    ASSERT_NO_FATAL_FAILURE(ColleagueListed());
    const QString sCaption = form.LoginUserFind(kColleague, kId)->Caption();
    const QStringList slCells = form.LoginUserFind(kColleague, kId)->SubItems();

    TestSupport::RecordSender& forger = *FForger;
    ASSERT_TRUE(
        forger.Send(QStringLiteral("PVMESSAGE:INFO_CHANGE&|%1&|%2&|%3&|").arg(kColleague, kId, kForeign) +
                    ColleagueProfile(QStringLiteral("偽名"), kForeign, "1", QStringLiteral("帰宅"))));
    ASSERT_TRUE(ColleagueWrites(QStringLiteral("目印")));

    const TListItem* row = form.LoginUserFind(kColleague, kId);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Caption(), sCaption);
    EXPECT_EQ(row->SubItems(), slCells);
    EXPECT_EQ(form.LoginUserHandle(kColleague, kId), QStringLiteral("花子"));
    for (const QString& sNotice : Notices())
        EXPECT_FALSE(sNotice.contains(QStringLiteral("偽名"))) << qPrintable(sNotice);

    ASSERT_TRUE(FColleague.Set("AbsenceTitle", "電話中"));
    ASSERT_TRUE(FColleague.Set("Absence", "1"));
    ASSERT_EQ(FColleague.Call("InformationUpdate"), "1");
    EXPECT_TRUE(WaitUntil([&] {
        return form.LoginUserFind(kColleague, kId)->SubItems().value(0) == QStringLiteral("電話中");
    }));
}

// A log-in in the colleague's name from a new address is how a colleague whose
// address changed announces it: the row moves there, and from there their log-out counts.
TEST_F(ForgedPresenceLanTest, ALogInFromANewAddressMovesTheRowThere)
{
    TMainForm& form = StartUser();
    ASSERT_NO_FATAL_FAILURE(ColleagueListed());
    const QString sNew = QStringLiteral("198.18.0.77");
    ASSERT_TRUE(FForger->Send(QStringLiteral("PVMESSAGE:LOGIN&|%1&|%2&|%3&|").arg(kColleague, sNew, kId) +
                                  ColleagueProfile(QStringLiteral("花子"), sNew, "0", QString()),
                              sNew));
    EXPECT_TRUE(WaitUntil([&] { return form.LoginUserFind(kColleague, kId)->SubItems().value(6) == sNew; }));

    ASSERT_TRUE(FForger->Send(QStringLiteral("PVMESSAGE:LOGOUT&|%1&|%2").arg(kColleague, kId), sNew));
    EXPECT_TRUE(WaitUntil([&] { return form.LoginUserFind(kColleague, kId) == nullptr; }));
    EXPECT_EQ(Notices().last(), NoticeLogoutText(QStringLiteral("花子")));
}

// A branch office whose copies reach this one through one router address: every
// copy is listed, and nobody is told of a log-out that never happened.
TEST_F(ForgedPresenceLanTest, TwentyCopiesBehindOneAddressAreAllListedWithoutALogOutNotice)
{
    TMainForm& form = StartUser();
    const QString sRouter = QStringLiteral("198.18.0.60");
    constexpr int kBranch = 20;
    for (int i = 0; i < kBranch; ++i)
        ASSERT_TRUE(FForger->Send(LoginOf(QStringLiteral("支店%1").arg(i), QStringLiteral("支店員%1").arg(i),
                                          QStringLiteral("10.1.0.%1").arg(10 + i)),
                                  sRouter));
    ASSERT_TRUE(ProgramHasRead());
    QStringList slUnlisted;
    QStringList slToldGone;
    for (int i = 0; i < kBranch; ++i) {
        if (!form.LoginUserFind(QStringLiteral("支店%1").arg(i), kId))
            slUnlisted << QStringLiteral("支店%1").arg(i);
        if (Notices().contains(NoticeLogoutText(QStringLiteral("支店員%1").arg(i))))
            slToldGone << QStringLiteral("支店員%1").arg(i);
    }
    EXPECT_TRUE(slUnlisted.isEmpty()) << "not listed: " << qPrintable(slUnlisted.join(u' '));
    EXPECT_TRUE(slToldGone.isEmpty()) << "told gone: " << qPrintable(slToldGone.join(u' '));
    EXPECT_EQ(form.lvLoginUser->ItemCount(), 1 + kBranch);
}

// Log-ins of made-up machines from 64 addresses fill the table, before and after the
// user refreshes the list: a colleague who logs in later is listed and the user's
// reply reaches them; the table holds what it can and no more.
TEST_F(ForgedPresenceLanTest, AColleagueWhoLogsInDuringAFloodOfLogInsIsListedAndAnswered)
{
    TMainForm& form = StartUser();
    ASSERT_TRUE(FColleague.StartCopy(*FLan, 1, QStringLiteral("花子")));
    constexpr int kAddresses = 64;
    constexpr int kFull = TParvaneNetwork::LoginUserCapacity;
    int iSent = 0;
    auto flood = [&] {
        for (int i = 0; i < kFull; ++i, ++iSent) {
            const QString sSource = QStringLiteral("198.18.0.%1").arg(100 + iSent % kAddresses);
            ASSERT_TRUE(FForger->Send(
                LoginOf(QStringLiteral("偽機%1").arg(iSent), QStringLiteral("偽者%1").arg(iSent), sSource),
                sSource));
            // Read as they come, so the program's socket keeps room.
            if (i % 32 == 31) {
                ASSERT_TRUE(ProgramHasRead()) << iSent;
            }
        }
        ASSERT_TRUE(ProgramHasRead());
    };
    auto toColleague = [&] { return SendFormShow(QString(), true, kColleague, kId, form.Services()); };
    ASSERT_NO_FATAL_FAILURE(flood());
    ASSERT_EQ(form.lvLoginUser->ItemCount(), kFull);
    ASSERT_EQ(FColleague.Call("Login"), "1");
    EXPECT_TRUE(WaitUntil([&] { return form.LoginUserFind(kColleague, kId) != nullptr; }, 10000));
    EXPECT_EQ(form.lvLoginUser->ItemCount(), kFull);
    EXPECT_TRUE(SendReachesTheColleague(toColleague(), QStringLiteral("聞こえますか")));

    // The refresh empties the list; the colleague's answer comes amid the flood.
    form.miOptionRefreshClick();
    ASSERT_NO_FATAL_FAILURE(flood());
    EXPECT_TRUE(WaitUntil([&] { return form.LoginUserFind(kColleague, kId) != nullptr; }, 10000));
    EXPECT_EQ(form.lvLoginUser->ItemCount(), kFull);
    EXPECT_TRUE(SendReachesTheColleague(toColleague(), QStringLiteral("まだ聞こえますか")));
}

// The log-out sounds played so far.
int LogoutSounds(const TestSupport::WindowCalls& calls)
{
    return static_cast<int>(calls.Firsts("EventSoundPlay").count(QString::number(SoundLogout)));
}

// Made-up machines fill the table, one row per address beside the user's own and the
// colleague's: five new names from five new addresses then remove nobody, nobody is
// told of a log-out, and the user's reply still reaches the colleague.
TEST_F(ForgedPresenceLanTest, AFullTableOfEqualSharesKeepsTheColleagueWithoutALogOutNotice)
{
    TMainForm& form = StartUser();
    ASSERT_NO_FATAL_FAILURE(ColleagueListed());
    constexpr int kFull = TParvaneNetwork::LoginUserCapacity;
    const auto address = [](int i) {
        return QStringLiteral("198.18.%1.%2").arg(2 + i / 200).arg(1 + i % 200);
    };
    ASSERT_TRUE(MadeUpLogIns(QStringLiteral("他機"), QStringLiteral("他人"), kFull - 2 + 5, address));
    EXPECT_EQ(form.lvLoginUser->ItemCount(), kFull);
    EXPECT_NE(form.LoginUserFind(kColleague, kId), nullptr);
    for (int i = 0; i < kFull - 2; ++i)
        EXPECT_NE(form.LoginUserFind(QStringLiteral("他機%1").arg(i), kId), nullptr) << i;
    for (const QString& sNotice : Notices())
        EXPECT_FALSE(sNotice.contains(QStringLiteral("ログアウト"))) << qPrintable(sNotice);
    EXPECT_EQ(LogoutSounds(*FCalls), 0);
    EXPECT_TRUE(SendReachesTheColleague(SendFormShow(QString(), true, kColleague, kId, form.Services()),
                                        QStringLiteral("届きますか")));
}

// A table filled from one address takes a colleague who logs in later: that address's
// oldest row makes room, and leaves the list without a log-out notice or sound.
TEST_F(ForgedPresenceLanTest, ATableFilledFromOneAddressTakesALaterColleagueWithoutALogOutNotice)
{
    TMainForm& form = StartUser();
    ASSERT_TRUE(FColleague.StartCopy(*FLan, 1, QStringLiteral("花子")));
    constexpr int kFull = TParvaneNetwork::LoginUserCapacity;
    ASSERT_TRUE(MadeUpLogIns(QStringLiteral("偽機"), QStringLiteral("偽者"), kFull - 1,
                             [](int) { return QStringLiteral("198.18.0.100"); }));
    ASSERT_EQ(form.lvLoginUser->ItemCount(), kFull);
    ASSERT_EQ(FColleague.Call("Login"), "1");
    ASSERT_TRUE(WaitUntil([&] { return form.LoginUserFind(kColleague, kId) != nullptr; }, 10000));
    EXPECT_EQ(form.lvLoginUser->ItemCount(), kFull);
    EXPECT_EQ(form.LoginUserFind(QStringLiteral("偽機0"), kId), nullptr);
    for (const QString& sNotice : Notices())
        EXPECT_FALSE(sNotice.contains(QStringLiteral("ログアウト"))) << qPrintable(sNotice);
    EXPECT_EQ(LogoutSounds(*FCalls), 0);
    EXPECT_TRUE(SendReachesTheColleague(SendFormShow(QString(), true, kColleague, kId, form.Services()),
                                        QStringLiteral("聞こえますか")));
}

// A read notice in the colleague's name from an address that is none of theirs, or
// naming a machine that is not listed, shows nothing and leaves the colleague's real
// notice to show once, with the handle the list has for them.
TEST_F(ForgedPresenceLanTest, OnlyTheColleaguesOwnReadNoticeIsShownAndOnlyOnce)
{
    QString sSentId;
    ASSERT_NO_FATAL_FAILURE(UserWritesToTheColleague(QStringLiteral("資料を送ります"), sSentId));

    TestSupport::RecordSender& forger = *FForger;
    const QString sOwn = FLan->Address(0);
    for (const QString& sMachine : {QStringLiteral("PVHOST9"), kColleague})
        ASSERT_TRUE(forger.Send(QStringLiteral("PVMESSAGE:OPEN_CHECK&|%1&|%2&|社長&|%3&|%2&|%4")
                                    .arg(sOwn, kId, sMachine, sSentId)))
            << qPrintable(sMachine);
    ASSERT_EQ(FColleague.Call("MessageOpen", {sSentId, FLan->MachineName(0), kId}), "1");
    const QString sOpened = NoticeMessageOpenText(QStringLiteral("花子"));
    EXPECT_TRUE(WaitUntil([&] { return Notices().contains(sOpened); }));
    EXPECT_FALSE(Notices().contains(NoticeMessageOpenText(QStringLiteral("社長"))));
    // The same notice again, as a repeat would bring it, shows nothing more.
    ASSERT_EQ(FColleague.Call("MessageOpen", {sSentId, FLan->MachineName(0), kId}), "1");
    ASSERT_TRUE(ColleagueWrites(QStringLiteral("目印")));
    EXPECT_EQ(Notices().count(sOpened), 1);
}

// A letter sent on Monday, the user's program restarted overnight, opened on
// Wednesday: the colleague's read notice shows.
TEST_F(ForgedPresenceLanTest, AReadNoticeThatComesAfterTheProgramRestartedIsShown)
{
    QString sSentId;
    ASSERT_NO_FATAL_FAILURE(UserWritesToTheColleague(QStringLiteral("月曜の資料です"), sSentId));

    TMainForm& form = RestartUser();
    // Listed again from the colleague's answer, which it sends once it has listed the user.
    ASSERT_TRUE(WaitUntil([&] { return form.LoginUserFind(kColleague, kId) != nullptr; }, 10000));
    ASSERT_EQ(FColleague.Call("MessageOpen", {sSentId, FLan->MachineName(0), kId}), "1");
    EXPECT_TRUE(WaitUntil([&] { return Notices().contains(NoticeMessageOpenText(QStringLiteral("花子"))); }));
}

} // namespace

// A full office answers the program's refresh at once while a colleague writes to
// it: every answer is listed, every message is receipted and queued, and the
// kernel of the program's host drops nothing for a full receive buffer, with the
// receive buffer that a stock kernel gives the program.
#include "AnsweringPeers.h"
#include "MainFormFixture.h"
#include "MessageRecvQueue.h"
#include "NoticeUnit.h"
#include "PeerProcess.h"
#include "ProgramCopy.h"
#include "RecordingWindows.h"
#include "RecvUnit.h"
#include "WaitUntil.h"

#include <QTreeWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <sys/socket.h>

namespace {

// The program in host 1, the office in host 2, the colleague in host 3.
class LoginBurstLanTest : public MainFormFixtureOf<true, 3> {
protected:
    void CloseWindows() override
    {
        RecvFormRelease();
        delete NoticeForm;
    }
};

// A LAN as full as the user list can show: every copy answers the log-in.
constexpr int kOffice = 255;
constexpr int kMessages = 5;
// Between two of the colleague's messages: they arrive among the answers.
constexpr int kMessageGapMs = 10;
// Generous: a loaded machine takes its time, but a datagram the kernel dropped never comes.
constexpr int kSettleMs = 60000;
// A stock kernel caps what a socket asks for its receive buffer at net.core.rmem_max,
// 212992 bytes on a stock Debian, and doubles it for its own accounting. This
// machine may allow more.
constexpr int kStockReceiveBufferMax = 212992;

// Gives the socket what a stock kernel would have given its request: no more than the
// cap, doubled.
testing::AssertionResult StockReceiveBuffer(int iSocket)
{
    int iBuffer = 0;
    socklen_t iLength = sizeof iBuffer;
    if (getsockopt(iSocket, SOL_SOCKET, SO_RCVBUF, &iBuffer, &iLength) != 0)
        return testing::AssertionFailure() << "the receive buffer could not be read";
    if (iBuffer > 2 * kStockReceiveBufferMax &&
        setsockopt(iSocket, SOL_SOCKET, SO_RCVBUF, &kStockReceiveBufferMax, sizeof kStockReceiveBufferMax) !=
            0)
        return testing::AssertionFailure() << "the receive buffer could not be set";
    if (getsockopt(iSocket, SOL_SOCKET, SO_RCVBUF, &iBuffer, &iLength) != 0 ||
        iBuffer > 2 * kStockReceiveBufferMax)
        return testing::AssertionFailure() << "a receive buffer of " << iBuffer << " bytes";
    return testing::AssertionSuccess();
}

TEST_F(LoginBurstLanTest, ColleagueIsReceiptedWhileAFullOfficeAnswersTheRefresh)
{
    WriteIni("[Option]\r\nHandleName=Taro\r\n");
    // Sounds stand in; the notices of the log-ins are shown as a user sees them.
    [[maybe_unused]] auto [windows, calls] = TestSupport::RecordingWindowsMade({"EventSoundPlay"});
    TMainForm& form = Start(std::move(windows));
    ASSERT_TRUE(StockReceiveBuffer(form.PVN->SocketNo()));
    ASSERT_TRUE(OwnRowListed());
    TestSupport::PeerProcess colleague;
    ASSERT_TRUE(colleague.StartLoggedIn(*FLan, 2, QStringLiteral("花子")));
    ASSERT_TRUE(WaitUntil([&] { return form.LoginUserFind("PVHOST3", "Parvane2") != nullptr; }, kSettleMs));
    TestSupport::AnsweringPeers office(*FLan, 1, kOffice, FLan->Address(0));
    ASSERT_TRUE(office.Start());
    const qint64 iDroppedBefore = FLan->UdpReceiveBufferErrors(0);
    ASSERT_GE(iDroppedBefore, 0);

    form.miOptionRefreshClick();
    QStringList slSent;
    for (int i = 0; i < kMessages; ++i) {
        const QString sText = QStringLiteral("用件%1").arg(i);
        // Not waited for: the program's event loop keeps turning while the colleague writes.
        colleague.CallLater("MessageSend", {sText, "PVHOST1", "Parvane2", "0"});
        slSent << sText;
        TestSupport::PumpFor(kMessageGapMs);
    }

    EXPECT_TRUE(WaitUntil([&] { return colleague.EventsSoFar("OnMessageOk") == kMessages; }, kSettleMs))
        << colleague.EventsSoFar("OnMessageOk") << " of " << kMessages << " messages receipted";
    // The own row, the colleague's and the office's, as many as the user table holds.
    const int iListed = std::min(kOffice + 2, TParvaneNetwork::LoginUserCapacity);
    EXPECT_TRUE(WaitUntil([&] { return form.lvLoginUser->ItemCount() == iListed; }, kSettleMs))
        << form.lvLoginUser->ItemCount() << " rows listed";
    EXPECT_GE(office.Answered(), 1);
    QStringList slQueued;
    for (int i = 0; i < MessageRecvQueue.Count(); ++i)
        slQueued << MessageRecvQueue.Slot(i).sMessage;
    EXPECT_EQ(slQueued, slSent);
    EXPECT_EQ(FLan->UdpReceiveBufferErrors(0), iDroppedBefore);
}

// Taken in a turn of the event loop when the office's answers wait together in the
// socket: dozens, not one.
constexpr int kAnswersPerTurnAtLeast = 16;

// The office's answers wait together in the socket, as they do when the program was
// busy while the LAN answered: the buffer a stock kernel gives holds them all, and
// they are taken in a few turns of the event loop, the list sorted (and the user
// menus made) once a turn rather than once an answer.
TEST_F(LoginBurstLanTest, AnswersThatWaitTogetherAreTakenInAFewTurns)
{
    WriteIni("[Option]\r\nHandleName=Taro\r\n");
    [[maybe_unused]] auto [windows, calls] =
        TestSupport::RecordingWindowsMade({"EventSoundPlay", "NoticeAdd"});
    TMainForm& form = Start(std::move(windows));
    ASSERT_TRUE(StockReceiveBuffer(form.PVN->SocketNo()));
    ASSERT_TRUE(OwnRowListed());
    TestSupport::AnsweringPeers office(*FLan, 1, kOffice, FLan->Address(0));
    ASSERT_TRUE(office.Start());
    QTreeWidget* rows = form.lvLoginUser->findChild<QTreeWidget*>();
    ASSERT_NE(rows, nullptr);
    int iSorts = 0;
    QObject::connect(rows->model(), &QAbstractItemModel::layoutChanged, &form, [&] { ++iSorts; });
    const qint64 iDroppedBefore = FLan->UdpReceiveBufferErrors(0);
    ASSERT_GE(iDroppedBefore, 0);

    form.miOptionRefreshClick();
    // The program's loop stands still until the office has sent every answer.
    ASSERT_TRUE(TestSupport::PollFor([&] { return office.Answered() >= 1; }, kSettleMs, 1));
    const int iListed = std::min(kOffice + 1, TParvaneNetwork::LoginUserCapacity);
    ASSERT_TRUE(WaitUntil([&] { return form.lvLoginUser->ItemCount() == iListed; }, kSettleMs))
        << form.lvLoginUser->ItemCount() << " rows listed";

    EXPECT_LE(iSorts, kOffice / kAnswersPerTurnAtLeast);
    EXPECT_EQ(FLan->UdpReceiveBufferErrors(0), iDroppedBefore);
}

} // namespace

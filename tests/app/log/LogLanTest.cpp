// A whole copy of the program on a test LAN whose log has grown long over the
// years: messages that come in at a steady pace are all logged, newest first,
// and the program's memory does not take the log's size at any moment, also
// while the viewer shows that log.
#include "LogFile.h"
#include "PeakMemory.h"
#include "PeerProcess.h"
#include "ProgramCopy.h"
#include "TestLan.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QStandardPaths>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using TestSupport::PollFor;

constexpr qint64 kLogBytes = 100'000'000;
constexpr int kMessages = 100;
// Five a second for twenty seconds: a busy office, faster than one rewrite of a long log.
constexpr int kGapMs = 200;
// The program itself with its windows, far below the log it writes to. Under the
// sanitizers' allocator it measured 165 MiB: its red zones and what it keeps freed.
constexpr qint64 kPeakKiB = (TestSupport::AddressSanitized ? 200 : 120) * 1024;

QString Text(int i)
{
    return QStringLiteral("メッセージ %1").arg(i);
}

// The records at the top of the log, read no further than the new ones can reach.
QList<TLogRecord> TopRecords(const QString& sFileName)
{
    QFile file(sFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return LogRecordsRead(file.read(256 * 1024));
}

// A log of years: kLogBytes of old messages, "古いメッセージ 0" on top.
void LongLogWrite(const QString& sFileName)
{
    QByteArray piece;
    for (int i = 0; piece.size() < 1'000'000; ++i)
        piece += LogRecordBytes(LogKindMessageRecv, QStringLiteral("花子"), QStringLiteral("太郎"),
                                QStringLiteral("古いメッセージ %1").arg(i), QDateTime::currentDateTime());
    QFile file(sFileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (qint64 bytes = 0; bytes < kLogBytes; bytes += piece.size())
        ASSERT_EQ(file.write(piece), piece.size());
}

// The first iCount records of the log are the messages Text(iCount - 1) down to
// Text(0) from the peer, each once, and the old log follows them.
void ExpectLoggedOnceOnTop(const QString& sFileName, int iCount)
{
    const QList<TLogRecord> top = TopRecords(sFileName);
    ASSERT_GT(top.size(), iCount);
    for (int i = 0; i < iCount; ++i) {
        EXPECT_EQ(top[i].sText, Text(iCount - 1 - i));
        EXPECT_EQ(top[i].sFrom, QStringLiteral("Peer"));
    }
    EXPECT_EQ(top[iCount].sText, QStringLiteral("古いメッセージ 0"));
}

// The program in host 1 with a log of years, and a peer in host 2 that it lists.
class LogLan : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool;
        ASSERT_TRUE(FLan.IsReady()) << qPrintable(FLan.Error());
        LongLogWrite(FLog);
        ASSERT_TRUE(FCopy.Start("[Option]\r\nHandleName=Alpha\r\nCustomizeStartVersionCheck=0\r\n"));
        ASSERT_TRUE(FPeer.StartLoggedIn(FLan, 1, QStringLiteral("Peer")));
        std::optional<QStringList> login;
        while ((login = FPeer.WaitEvent(QStringLiteral("OnLogin"))) &&
               login->value(0) != QStringLiteral("Alpha")) {
        }
        ASSERT_TRUE(login.has_value());
    }

    TestLan FLan{2};
    TestSupport::ProgramCopy FCopy{FLan, 0};
    const QString FLog = FCopy.FilePath(QStringLiteral("Parvane2.LOG"));
    TestSupport::PeerProcess FPeer;
};

TEST_F(LogLan, MessagesToALongLogAreAllLoggedWithoutTheLogInMemory)
{
    // The pace is the load the test makes, not a wait for the program.
    QElapsedTimer pace;
    pace.start();
    for (int i = 0; i < kMessages; ++i) {
        const qint64 due = static_cast<qint64>(i) * kGapMs;
        if (pace.elapsed() < due)
            QThread::msleep(static_cast<unsigned long>(due - pace.elapsed()));
        ASSERT_NE(FPeer.Call(QStringLiteral("MessageSend"),
                             {Text(i), FLan.Address(0), QStringLiteral("Parvane2"), QStringLiteral("0")}),
                  QString());
        ASSERT_TRUE(FPeer.WaitEvent(QStringLiteral("OnMessageOk")).has_value()) << i;
    }
    ASSERT_TRUE(PollFor(
        [&] {
            const QList<TLogRecord> top = TopRecords(FLog);
            return !top.isEmpty() && top.front().sText == Text(kMessages - 1);
        },
        60000, 200));
    const qint64 peakKiB = TestSupport::ProcessMemoryKiB("VmHWM", static_cast<pid_t>(FCopy.ProcessId()));
    ASSERT_GT(peakKiB, 0);
    RecordProperty("PeakMemoryKiB", static_cast<int>(peakKiB));
    EXPECT_LT(peakKiB, kPeakKiB);

    ExpectLoggedOnceOnTop(FLog, kMessages);
    EXPECT_GT(QFile(FLog).size(), kLogBytes);
}

// The viewer opened by its command on that log while a colleague writes every
// 250 ms, then used (to its last record, everything selected and copied, a
// refresh): every message is still receipted within a second and logged once,
// no datagram is dropped, and the program's memory stays far below the log's.
TEST_F(LogLan, TheViewerOnALongLogLetsEveryMessageBeAnsweredAndLogged)
{
    constexpr int kViewerMessages = 40;
    constexpr int kViewerGapMs = 250;
    // Loose: the benchmark measures the real figure.
    constexpr int kReceiptWithinMs = 1000;
    // The viewer frees what it has laid out as it pages, which the sanitizers'
    // allocator keeps out of use up to its quarantine's 256 MiB: 535 MiB measured there.
    constexpr qint64 kViewerPeakKiB = (TestSupport::AddressSanitized ? 640 : 150) * 1024;
    const QString kViewer = QStringLiteral("^ログビューア - Parvane 2$");
    ASSERT_FALSE(FCopy.Focus(QStringLiteral("^Parvane 2$")).isEmpty());
    const qint64 iDroppedBefore = FLan.UdpReceiveBufferErrors(0);

    // What is done to the viewer before the message of that number: opened by the
    // View menu's command, then moved to its last record, everything selected and
    // copied (too long for the clipboard: the box that says so is closed), and
    // refreshed. A message follows each at once.
    const QMap<int, std::function<void()>> stepsBefore = {
        {4,
         [&] {
             EXPECT_TRUE(FCopy.Keys({QStringLiteral("alt+v"), QStringLiteral("l")}));
         }},
        {12, [&] { EXPECT_TRUE(FCopy.Keys({QStringLiteral("End")})); }},
        {16,
         [&] {
             EXPECT_TRUE(FCopy.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}));
         }},
        {20,
         [&] {
             EXPECT_TRUE(PollFor([&] { return FCopy.FocusBox(); }, 15000, 100));
             EXPECT_TRUE(FCopy.Keys({QStringLiteral("Return")}));
         }},
        {24, [&] {
             EXPECT_FALSE(FCopy.Focus(kViewer).isEmpty());
             EXPECT_TRUE(FCopy.Keys({QStringLiteral("alt+r")}));
         }}};
    QElapsedTimer pace;
    pace.start();
    for (int i = 0; i < kViewerMessages; ++i) {
        if (stepsBefore.contains(i)) {
            stepsBefore.value(i)();
        } else {
            const qint64 due = static_cast<qint64>(i) * kViewerGapMs;
            if (pace.elapsed() < due)
                QThread::msleep(static_cast<unsigned long>(due - pace.elapsed()));
        }
        QElapsedTimer receipt;
        receipt.start();
        ASSERT_NE(FPeer.Call(QStringLiteral("MessageSend"),
                             {Text(i), FLan.Address(0), QStringLiteral("Parvane2"), QStringLiteral("0")}),
                  QString());
        ASSERT_TRUE(FPeer.WaitEvent(QStringLiteral("OnMessageOk")).has_value()) << i;
        EXPECT_LT(receipt.elapsed(), kReceiptWithinMs) << "message " << i;
    }
    EXPECT_FALSE(FCopy.Find(kViewer).isEmpty()) << [&] {
        QStringList names;
        for (const QString& sWindow : FCopy.ShownWindows())
            names << FCopy.Tool({QStringLiteral("getwindowname"), sWindow});
        return names.join(u'|').toStdString();
    }();
    ASSERT_TRUE(PollFor(
        [&] {
            const QList<TLogRecord> top = TopRecords(FLog);
            return !top.isEmpty() && top.front().sText == Text(kViewerMessages - 1);
        },
        60000, 200));
    ExpectLoggedOnceOnTop(FLog, kViewerMessages);
    EXPECT_EQ(FLan.UdpReceiveBufferErrors(0), iDroppedBefore);
    const qint64 peakKiB = TestSupport::ProcessMemoryKiB("VmHWM", static_cast<pid_t>(FCopy.ProcessId()));
    ASSERT_GT(peakKiB, 0);
    RecordProperty("PeakMemoryKiB", static_cast<int>(peakKiB));
    EXPECT_LT(peakKiB, kViewerPeakKiB);
    EXPECT_TRUE(FCopy.Running());
}

} // namespace

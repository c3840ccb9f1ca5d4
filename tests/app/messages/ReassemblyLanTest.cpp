// The program in host 1 of a test LAN, a colleague (a pvnpeer copy) in host 2,
// and in host 3 a hostile machine that gives its datagrams any source address:
// the colleague's messages of several datagrams still arrive whole and only as
// the colleague wrote them, also when the network delivers one of their
// datagrams twice.
#include "AnsiCodePage.h"
#include "DatagramFraming.h"
#include "ForgedDatagram.h"
#include "LogFile.h"
#include "ParvaneNetwork.h"
#include "PeerProcess.h"
#include "ProgramCopy.h"
#include "Stamps.h"
#include "TestLan.h"

#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>

namespace {

using TestSupport::ForgedDatagram;

constexpr int kPort = 51000;
// A receipt goes back at once; the bound only spares a loaded machine.
constexpr int kReceiptWaitMs = 20000;

// The pieces of a record ride in datagrams of this many bytes at most.
constexpr int kPieceBytes = 254;

QByteArray Settings()
{
    return "[Option]\r\nHandleName=Gamma\r\nCustomizeStartVersionCheck=0\r\n[MainWindow]\r\nLeft=10\r\n"
           "Top=10\r\nWidth=560\r\nHeight=200\r\n";
}

// A lone second piece that would end any record it joined with the mark.
QByteArray PlantedPiece(const QByteArray& mark)
{
    QByteArray piece;
    while (piece.size() < kPieceBytes - mark.size())
        piece += mark;
    return QByteArray(1, '\x02') + piece + QByteArray(1, '\0');
}

class ReassemblyLan : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) << tool;
        ASSERT_TRUE(FLan.IsReady()) << qPrintable(FLan.Error());
        ASSERT_TRUE(FProgram.Start(Settings()));
        ASSERT_TRUE(FColleague.StartLoggedIn(FLan, 1, QStringLiteral("同僚")));
        std::optional<QStringList> login;
        while ((login = FColleague.WaitEvent(QStringLiteral("OnLogin"))) &&
               login->value(0) != QStringLiteral("Gamma")) {
        }
        ASSERT_TRUE(login.has_value()) << "the colleague never saw the program";
        ASSERT_TRUE(FForger.IsOpen()) << qPrintable(FForger.Error());
    }

    // The colleague's message, long enough for two datagrams; true once its receipt is back.
    testing::AssertionResult ColleagueSendsAndIsAcknowledged(const QString& sText)
    {
        const QString sId =
            FColleague.Call(QStringLiteral("MessageSend"),
                            {sText, FLan.Address(0), QStringLiteral("Parvane2"), QStringLiteral("0")});
        if (sId == QStringLiteral("?") || sId.isEmpty())
            return testing::AssertionFailure() << "MessageSend failed";
        const auto receipt = FColleague.WaitEvent(QStringLiteral("OnMessageOk"), kReceiptWaitMs);
        if (!receipt)
            return testing::AssertionFailure() << "no receipt";
        if (receipt->value(0) != sId)
            return testing::AssertionFailure() << "the receipt of another message";
        return testing::AssertionSuccess();
    }

    // The records of the log whose text is sText.
    int LoggedTimes(const QString& sText)
    {
        int n = 0;
        for (const TLogRecord& record : LogRecordsRead(LogBytes()))
            n += record.sText == sText;
        return n;
    }

    QByteArray LogBytes()
    {
        QFile log(FProgram.FilePath(QStringLiteral("Parvane2.LOG")));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }

    TestLan FLan{3};
    TestSupport::ProgramCopy FProgram{FLan, 0};
    TestSupport::PeerProcess FColleague;
    ForgedDatagram FForger{FLan, 2};
};

// A piece planted with the colleague's address waits; the colleague's next
// message is shown and logged as the colleague wrote it, and only once.
TEST_F(ReassemblyLan, APlantedPieceNeverAppearsInAMessageTheWindowOrTheLog)
{
    ASSERT_TRUE(FForger.Send(FLan.Address(1), FLan.Address(0), kPort, PlantedPiece("PLANTED")))
        << qPrintable(FForger.Error());
    // The attack is a piece that waits for the colleague's next message: let it
    // be older than any piece the wire could have put out of order.
    QThread::msleep(TParvaneNetwork::RecvPieceLeadMs + 500);

    const QString sText = QString(150, u'本') + QStringLiteral("おわり");
    ASSERT_GT(AnsiCodePage::Encode(sText).size(), kPieceBytes);
    ASSERT_TRUE(ColleagueSendsAndIsAcknowledged(sText));

    ASSERT_TRUE(TestSupport::PollFor([&] { return LogRecordsRead(LogBytes()).size() >= 1; }, 10000));
    const QList<TLogRecord> records = LogRecordsRead(LogBytes());
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].sText == sText) << "it ends " << qPrintable(records[0].sText.right(20));
    EXPECT_FALSE(LogBytes().contains("PLANTED"));
    EXPECT_EQ(FProgram.Find(QStringLiteral("PLANTED")), QString()) << "a window shows the planted piece";
}

// Four lone pieces from each of five addresses no host holds take every slot:
// the colleague's message of two datagrams is received and acknowledged all the same.
TEST_F(ReassemblyLan, AColleaguesMessageIsAcknowledgedAfterLonePiecesFromFiveAddresses)
{
    for (int a = 1; a <= 5; ++a) {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(FForger.Send(QStringLiteral("198.18.6.%1").arg(a), FLan.Address(0), kPort,
                                     PlantedPiece("LONE" + QByteArray::number(i))))
                << qPrintable(FForger.Error());
    }
    const QString sText = QString(200, u'字');
    ASSERT_GT(AnsiCodePage::Encode(sText).size(), kPieceBytes);
    ASSERT_TRUE(ColleagueSendsAndIsAcknowledged(sText));
    ASSERT_TRUE(TestSupport::PollFor([&] { return LogRecordsRead(LogBytes()).size() >= 1; }, 10000));
    EXPECT_TRUE(LogRecordsRead(LogBytes()).value(0).sText == sText);
}

// Two copies that reach the program through one router address (a branch office,
// or copies in virtual machines behind their host), each sending from a source
// port of its own, write at the same moment: the pieces of their messages
// interleave on the wire. Each message is logged once, exactly as its copy wrote it.
struct OneAddressCase {
    const char* sName;
    int iFirstBytes; // the text of the first copy's message, in bytes
    int iSecondBytes;
};

void PrintTo(const OneAddressCase& c, std::ostream* os)
{
    *os << c.sName;
}

class OneAddressLan : public ReassemblyLan, public testing::WithParamInterface<OneAddressCase> {};

TEST_P(OneAddressLan, TwoCopiesBehindOneAddressAreEachLoggedAsWritten)
{
    const OneAddressCase& c = GetParam();
    struct Copy {
        QString sMachine;
        QString sHandle;
        int iPort;
        QString sText;
        std::vector<QByteArray> datagrams;
    };
    std::vector<Copy> copies = {{QStringLiteral("支店A0"), QStringLiteral("甲"), kPort, {}, {}},
                                {QStringLiteral("支店B0"), QStringLiteral("乙"), 47001, {}, {}}};
    const int bytes[] = {c.iFirstBytes, c.iSecondBytes};
    for (std::size_t i = 0; i < copies.size(); ++i) {
        Copy& copy = copies[i];
        const QString sMark = QStringLiteral("【%1%2】").arg(copy.sMachine, copy.sHandle);
        copy.sText = sMark + QString((bytes[i] - AnsiCodePage::Encode(sMark).size()) / 2, copy.sHandle[0]);
        const QString record =
            Stamps::NewPacketId() +
            QStringLiteral("PVMESSAGE:MESSAGE&|%1&|Parvane2&|%2&|%3&|%4&|Parvane2&|%5&|%6&|0")
                .arg(FLan.Address(0), copy.sHandle, copy.sMachine, FLan.Address(1), Stamps::NewMessageId(),
                     copy.sText);
        copy.datagrams = DatagramFraming::CutIntoDatagrams(
            DatagramFraming::FrameRecord(AnsiCodePage::Encode(record), false), kPieceBytes + 2);
        ASSERT_GE(copy.datagrams.size(), 3u);
    }
    for (std::size_t piece = 0; piece < std::max(copies[0].datagrams.size(), copies[1].datagrams.size());
         ++piece) {
        for (const Copy& copy : copies) {
            if (piece >= copy.datagrams.size())
                continue;
            ASSERT_TRUE(
                FForger.Send(FLan.Address(1), copy.iPort, FLan.Address(0), kPort, copy.datagrams[piece]))
                << qPrintable(FForger.Error());
            QThread::msleep(5);
        }
    }
    ASSERT_TRUE(TestSupport::PollFor([&] { return LogRecordsRead(LogBytes()).size() >= 2; }, 10000))
        << LogRecordsRead(LogBytes()).size();
    QThread::msleep(500);
    const QList<TLogRecord> records = LogRecordsRead(LogBytes());
    ASSERT_EQ(records.size(), 2);
    for (const Copy& copy : copies) {
        EXPECT_EQ(LoggedTimes(copy.sText), 1) << qPrintable(copy.sMachine);
        for (const TLogRecord& record : records) {
            if (record.sFrom == copy.sHandle) {
                EXPECT_TRUE(record.sText == copy.sText) << qPrintable(record.sText.left(12));
            }
        }
    }
}

const OneAddressCase kOneAddressCases[] = {
    {"EqualLengths", 600, 600},
    {"DifferentLengths", 600, 700},
};

INSTANTIATE_TEST_SUITE_P(Cases, OneAddressLan, testing::ValuesIn(kOneAddressCases),
                         [](const testing::TestParamInfo<OneAddressCase>& info) {
                             return std::string(info.param.sName);
                         });

// A colleague pastes a piece of a log into a message: a line of 80 "-" and, after
// it, a record in another's name. The log holds it as one record of the colleague,
// whose text reads back as sent.
TEST_F(ReassemblyLan, AMessageHoldingALogsClosingLineIsLoggedAsOneRecordOfItsSender)
{
    const QString sRule(80, u'-');
    const QString sText =
        QStringLiteral("昨日のログです\r\n") + sRule +
        QStringLiteral("\r\n【メッセージ受信】\r\n\r\n≪日時≫ 2011年08月29日 08時00分00秒\r\n"
                       "≪送信者≫ 社長\r\n≪受信者≫ Gamma\r\n\r\n至急来るように\r\n") +
        sRule;
    ASSERT_TRUE(ColleagueSendsAndIsAcknowledged(sText));
    ASSERT_TRUE(TestSupport::PollFor([&] { return LogRecordsRead(LogBytes()).size() >= 1; }, 10000));
    QThread::msleep(300);
    const QList<TLogRecord> records = LogRecordsRead(LogBytes());
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].sFrom, QStringLiteral("同僚"));
    EXPECT_TRUE(records[0].sText == sText) << qPrintable(records[0].sText);
}

// The network now and then delivers a datagram twice, or out of order. The
// colleague's message arrives with one of its datagrams repeated, or with its
// datagrams in another order (as the wire hands them over, from the colleague's
// address ten milliseconds apart), and the colleague sends an ordinary message
// of three datagrams 0.3 s later: both are acknowledged to the colleague and
// logged once. A message out of order may follow a record whose later pieces
// it repeats byte for byte: the same text sent to the program 0.2 s before, or
// the record of the same send to another user of an equally long address
// (every record is broadcast, so the program hears that one too).
enum class Earlier { Nothing, SameTextToTheProgram, SameSendToAnotherUser };

struct DuplicateCase {
    const char* sName;
    int iPieces;              // the datagrams of the message
    std::vector<int> arrival; // the datagrams as they arrive, 1 for the first
    Earlier earlier = Earlier::Nothing;
};

void PrintTo(const DuplicateCase& c, std::ostream* os)
{
    *os << c.sName;
}

const DuplicateCase kDuplicates[] = {
    {"SecondTwice", 3, {1, 2, 2, 3}},
    {"FirstAgainAfterTheSecond", 3, {1, 2, 1, 3}},
    {"FourthOfNineTwice", 9, {1, 2, 3, 4, 4, 5, 6, 7, 8, 9}},
    {"FirstTwice", 3, {1, 1, 2, 3}},
    {"LastAgainAfterTheEnd", 3, {1, 2, 3, 3}},
    {"SameTextAgainSecondFirst", 3, {2, 1, 3}, Earlier::SameTextToTheProgram},
    {"SameTextAgainBackwards", 3, {3, 2, 1}, Earlier::SameTextToTheProgram},
    {"SameTextAgainLastSecond", 3, {1, 3, 2}, Earlier::SameTextToTheProgram},
    {"TwoUsersSecondFirst", 3, {2, 1, 3}, Earlier::SameSendToAnotherUser},
    {"TwoUsersBackwards", 3, {3, 2, 1}, Earlier::SameSendToAnotherUser},
};

class DuplicatedDatagramLan : public ReassemblyLan, public testing::WithParamInterface<DuplicateCase> {
protected:
    // The colleague's message to the program (or to sTo) as its copy frames it, in
    // exactly iPieces datagrams, with its message id.
    std::vector<QByteArray> ColleagueMessage(const QString& sId, QChar letter, int iPieces, QString& sText,
                                             const QString& sTo = QString())
    {
        const QString sPacketId = Stamps::NewPacketId();
        const auto record = [&](const QString& sBody) {
            return sPacketId + QStringLiteral("PVMESSAGE:MESSAGE&|%1&|Parvane2&|同僚&|%2&|%3&|"
                                              "Parvane2&|%4&|%5&|0")
                                   .arg(sTo.isEmpty() ? FLan.Address(0) : sTo, FLan.MachineName(1),
                                        FLan.Address(1), sId, sBody);
        };
        // Half a datagram into the last one.
        const qsizetype iBare = DatagramFraming::FrameRecord(AnsiCodePage::Encode(record({})), false).size();
        sText = QString(kPieceBytes * (iPieces - 1) + kPieceBytes / 2 - iBare, letter);
        return DatagramFraming::CutIntoDatagrams(
            DatagramFraming::FrameRecord(AnsiCodePage::Encode(record(sText)), false), kPieceBytes + 2);
    }
    // Every receipt for the ids reaches the colleague within the bound.
    testing::AssertionResult ReceiptsFor(QSet<QString> ids)
    {
        while (!ids.isEmpty()) {
            const auto receipt = FColleague.WaitEvent(QStringLiteral("OnMessageOk"), kReceiptWaitMs);
            if (!receipt)
                return testing::AssertionFailure() << "no receipt for " << qPrintable(ids.values().join(' '));
            ids.remove(receipt->value(0));
        }
        return testing::AssertionSuccess();
    }
};

TEST_P(DuplicatedDatagramLan, TheMessageAndTheNextAreAcknowledgedAndLoggedOnce)
{
    const DuplicateCase& c = GetParam();
    const QString sId = Stamps::NewMessageId();
    QString sText;
    const std::vector<QByteArray> datagrams = ColleagueMessage(sId, u'd', c.iPieces, sText);
    ASSERT_EQ(datagrams.size(), static_cast<std::size_t>(c.iPieces));
    // Apart enough that the program reads each on its own, as on a busy wire.
    const auto send = [&](const QByteArray& datagram) {
        const bool sent = FForger.Send(FLan.Address(1), FLan.Address(0), kPort, datagram);
        QThread::msleep(10);
        return sent;
    };

    QSet<QString> ids{sId};
    int iSameText = 1;
    if (c.earlier != Earlier::Nothing) {
        const bool bToTheProgram = c.earlier == Earlier::SameTextToTheProgram;
        const QString sOtherUser = FLan.Address(2);
        ASSERT_EQ(sOtherUser.size(), FLan.Address(0).size());
        const QString sEarlierId = Stamps::NewMessageId();
        QString sEarlierText;
        const std::vector<QByteArray> earlier = ColleagueMessage(sEarlierId, u'd', c.iPieces, sEarlierText,
                                                                 bToTheProgram ? QString() : sOtherUser);
        ASSERT_TRUE(sEarlierText == sText);
        for (std::size_t i = 1; i < datagrams.size(); ++i)
            ASSERT_EQ(earlier[i], datagrams[i]) << "the later pieces differ";
        for (const QByteArray& datagram : earlier)
            ASSERT_TRUE(send(datagram)) << qPrintable(FForger.Error());
        if (bToTheProgram) {
            ids.insert(sEarlierId);
            iSameText = 2;
            QThread::msleep(200);
        }
    }
    for (int iPiece : c.arrival)
        ASSERT_TRUE(send(datagrams[static_cast<std::size_t>(iPiece - 1)])) << qPrintable(FForger.Error());
    QThread::msleep(300);

    const QString sNext = QString(2 * kPieceBytes, u'n');
    const QString sNextId =
        FColleague.Call(QStringLiteral("MessageSend"),
                        {sNext, FLan.Address(0), QStringLiteral("Parvane2"), QStringLiteral("0")});
    ASSERT_FALSE(sNextId.isEmpty() || sNextId == QStringLiteral("?"));
    ids.insert(sNextId);
    EXPECT_TRUE(ReceiptsFor(ids));

    ASSERT_TRUE(TestSupport::PollFor(
        [&] { return LoggedTimes(sText) >= iSameText && LoggedTimes(sNext) >= 1; }, 10000));
    EXPECT_EQ(LoggedTimes(sText), iSameText);
    EXPECT_EQ(LoggedTimes(sNext), 1);
    EXPECT_EQ(LogRecordsRead(LogBytes()).size(), iSameText + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, DuplicatedDatagramLan, testing::ValuesIn(kDuplicates),
                         [](const testing::TestParamInfo<DuplicateCase>& info) {
                             return std::string(info.param.sName);
                         });

} // namespace

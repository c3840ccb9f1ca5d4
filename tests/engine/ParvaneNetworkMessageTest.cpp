// The addressed records of one engine in host 1, checked byte by byte against
// a scripted raw socket in host 2.
#include "AnsiCodePage.h"
#include "ForgedDatagram.h"
#include "LanSuite.h"
#include "MessageTestSupport.h"
#include "ParvaneNetwork.h"
#include "ParvaneNetworkSeam.h"
#include "ScriptedPeer.h"
#include "SystemClock.h"
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using TestSupport::PumpFor;
using TestSupport::WaitUntil;

// The engine's identifier; incoming records must name it exactly, since the receive cases expect
// the lower-case "parvane2" to be dropped.
const QString kOwnId = QStringLiteral("Parvane2");
// The scripted peer logs in with kPeerId and kPeerHandle, and the expected records and events
// below spell these values out literally, so a change here means changing those strings too.
const QString kPeerId = QStringLiteral("PeerApp");
const QString kOwnHandle = QStringLiteral("送信者");
const QString kPeerHandle = QStringLiteral("相手");
// Short enough for quick tests, long enough that a receipt on the LAN always beats it.
constexpr int kShortTimeoutMs = 400;
// How long the negative checks wait. A false result only means that nothing arrived within this
// time.
constexpr int kQuietMs = 600;

// Two-host LAN fixture: host index 0 runs the engine, and host index 1 runs a ScriptedPeer that
// sends raw records and keeps the ones it receives.
class MessageWireTest : public TestSupport::LanSuite<2> {
protected:
    void SetUp() override
    {
        // Each step asserts, so a fixture that fails halfway stops before any test uses a missing
        // peer or engine.
        ASSERT_TRUE(LanReady());
        peer = std::make_unique<ScriptedPeer>(*FLan, 1);
        ASSERT_TRUE(peer->IsOpen());
        own = FLan->Address(0);
        other = FLan->Address(1);
        // The peer is made on host index 1 first; the thread then enters host index 0, so
        // StartEngine creates the engine from inside host 1.
        ASSERT_TRUE(EnterHost(0));
        StartEngine();
    }

    // The engine in host 1, logged in, listing itself and the peer; a restart makes a new one.
    void StartEngine()
    {
        engine = std::make_unique<TParvaneNetwork>();
        engine->SetDiscrimination(kOwnId);
        engine->SetVersion(2200);
        engine->SetFTPPortNo(0);
        ASSERT_TRUE(engine->ServiceStart());
        engine->SetHandleName(kOwnHandle);
        // Handlers go in before Login, so every event after the login exchange lands in events.
        RecordMessageEvents(*engine, events);
        ASSERT_TRUE(engine->Login());
        // The count reaches 1 once the engine lists itself and 2 once the peer's LOGIN is listed;
        // tests that add another row then wait for 3.
        ASSERT_TRUE(WaitUntil([this] { return engine->LoginCount() == 1; }));
        PeerLogin(FLan->MachineName(1));
        ASSERT_TRUE(WaitUntil([this] { return engine->LoginCount() == 2; }));
        // Drops the login traffic, so Await and WithKeyword only see records that the test itself
        // causes.
        peer->Received().clear();
    }

    void TearDown() override
    {
        // The engine goes first, while the thread is still in host 1. Then the thread leaves the
        // host, the clock source is reset and the peer is destroyed.
        engine.reset();
        LeaveHost();
        SystemClock::SetNowSource({});
        peer.reset();
    }

    void PeerLogin(const QString& sMachine)
    {
        // A LOGIN record carrying machine sMachine, address other, identifier kPeerId, handle
        // kPeerHandle and version 2200, then four zero fields and the address again. An empty
        // sMachine announces a peer with no machine name.
        ASSERT_TRUE(peer->Send(QStringLiteral("PVMESSAGE:LOGIN&|%1&|%2&|%3&|%4&|2200&|0&|0&|0&|0&|%2\r\n&|")
                                   .arg(sMachine, other, kPeerId, kPeerHandle)));
    }

    // The first record with sKeyword that reaches the peer within a few seconds.
    std::optional<ScriptedPeer::Record> Await(const QString& sKeyword)
    {
        // The wait's result is ignored; the lookup below decides. A timeout therefore gives
        // nullopt, which the caller asserts on.
        WaitUntil([&] {
            peer->Poll();
            return !peer->WithKeyword(sKeyword).isEmpty();
        });
        const auto found = peer->WithKeyword(sKeyword);
        if (found.isEmpty())
            return std::nullopt;
        // When several records match, this is the first in WithKeyword's order.
        return found.first();
    }

    // Lets the LAN settle and tells whether any record with sKeyword reached the peer.
    bool PeerHeard(const QString& sKeyword)
    {
        // The predicate never succeeds, so the call waits out kQuietMs while it keeps polling the
        // socket. It is a settle delay, not a wait for a record.
        WaitUntil(
            [&] {
                peer->Poll();
                return false;
            },
            kQuietMs);
        return !peer->WithKeyword(sKeyword).isEmpty();
    }

    bool AwaitEvent(const QString& sPrefix, int iCount = 1)
    {
        // Matches by prefix, so callers pass "Message|" rather than "Message" to keep MessageOk
        // and MessageOpen out of the count.
        return WaitUntil([&] { return EventsStartingWith(sPrefix).size() >= iCount; });
    }

    QStringList EventsStartingWith(const QString& sPrefix) const
    {
        QStringList out;
        for (const QString& e : events) {
            if (e.startsWith(sPrefix))
                out.append(e);
        }
        return out;
    }

    // A clock that stands at 2011-08-29 00:05:09 and moves one millisecond per reading,
    // so ids stay unique while the receive time is known.
    void FixClock()
    {
        // The counter is shared by every copy of the lambda, so each reading advances it by one
        // millisecond. The shown receive time stays kFixedReceiveTime as long as fewer than a
        // thousand readings happen.
        auto ticks = std::make_shared<int>(0);
        SystemClock::SetNowSource(
            [ticks] { return QDateTime(QDate(2011, 8, 29), QTime(0, 5, 9)).addMSecs((*ticks)++); });
    }
    // The engine's formatting of the fixed clock reading. Incoming cases substitute it wherever an
    // expected event holds %1.
    const QString kFixedReceiveTime = QStringLiteral("2011年08月29日 午前 12時05分09秒");

    // The record from host 2 with another source address, as a forger sends it.
    testing::AssertionResult SendAs(const QString& sSource, const QString& sText)
    {
        // The forger is made on first use and then kept for the rest of the test.
        if (!forger) {
            forger = std::make_unique<TestSupport::ForgedDatagram>(*FLan, 1);
            // Making it left the thread outside the LAN: back into the engine's host.
            if (!EnterHost(0))
                return testing::AssertionFailure() << "not back in host 1";
        }
        // Each framed datagram goes from sSource to the engine's address on port 51000; the first
        // send that fails stops the loop and returns the forger's error.
        for (const QByteArray& d : ScriptedPeer::Frame(ScriptedPeer::UniquePacketId(), sText))
            if (!forger->Send(sSource, own, 51000, d))
                return testing::AssertionFailure() << qPrintable(forger->Error());
        return testing::AssertionSuccess();
    }

    // Raw socket of host 2. Received() grows until a test clears it.
    std::unique_ptr<ScriptedPeer> peer;
    // Made only by SendAs, on its first call.
    std::unique_ptr<TestSupport::ForgedDatagram> forger;
    std::unique_ptr<TParvaneNetwork> engine;
    QString own;
    QString other;
    // One line per engine event in arrival order, filled by RecordMessageEvents.
    QStringList events;
};

TEST_F(MessageWireTest, MessageGoesOutAddressedAndItsReceiptEndsTheWait)
{
    // Shortens the wait, so the pause after the receipt (kShortTimeoutMs + 300) is enough to show
    // that no ErrorSend followed.
    TParvaneNetworkSeam::SetSendTimeout(*engine, kShortTimeoutMs);
    const QString id = engine->MessageSend(QStringLiteral("こんにちは"), FLan->MachineName(1), kPeerId, true);
    // The id is 12 characters long and travels as field 7 of the MESSAGE record.
    ASSERT_EQ(id.size(), 12);

    const auto record = Await(QStringLiteral("PVMESSAGE:MESSAGE"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Sender, own);
    // Fields after the keyword: destination address, destination identifier, own handle, own
    // machine, own address, own identifier, id, text, and the letter flag, which is 1 for the true
    // passed above.
    EXPECT_EQ(record->Text,
              QStringLiteral("PVMESSAGE:MESSAGE&|%1&|PeerApp&|送信者&|PVHOST1&|%2&|Parvane2&|%3&|"
                             "こんにちは&|1")
                  .arg(other, own, id));
    ASSERT_EQ(record->Datagrams.size(), 1);
    const QByteArray wire = record->Datagrams.first();
    // The wire text is the packet id followed by the record, encoded in the ANSI code page.
    const QByteArray text = AnsiCodePage::Encode(QString(record->PacketId + record->Text));
    // A one-datagram frame: byte 1 (the fragment number), the character '0', the byte length
    // right-justified in five places, the text, and a NUL. A 200-byte text gives 0x01, '0', "
    // 200", the 200 bytes, then NUL.
    EXPECT_EQ(wire, QByteArray("\x01") + "0" + QByteArray::number(text.size()).rightJustified(5, ' ') + text +
                        QByteArray(1, '\0'));

    // The receipt names this copy and echoes the id in its last field. Its handle, machine and
    // identifier are what the MessageOk event reports.
    ASSERT_TRUE(peer->Send(
        QStringLiteral("PVMESSAGE:MESSAGE_OK&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|%2").arg(own, id)));
    ASSERT_TRUE(AwaitEvent("MessageOk"));
    EXPECT_EQ(events.filter("MessageOk"),
              QStringList{QStringLiteral("MessageOk|%1|相手|PVHOST2|PeerApp").arg(id)});
    // Waits past the time-out to show that the receipt stopped the slot's timer.
    PumpFor(kShortTimeoutMs + 300);
    EXPECT_TRUE(EventsStartingWith("ErrorSend").isEmpty());
}

TEST_F(MessageWireTest, ReceivedMessageIsShownAndAcknowledgedToItsSender)
{
    // Makes the receive time at the end of the Message event equal kFixedReceiveTime.
    FixClock();
    // The id made of spaces and digits and the CRLF text check that both pass through unchanged;
    // the final 1 marks the message as a letter.
    ASSERT_TRUE(peer->Send(QStringLiteral("PVMESSAGE:MESSAGE&|%1&|Parvane2&|相手&|PVHOST2&|%2&|PeerApp&|"
                                          " 1 2  3    4&|封書です\r\n二行目&|1")
                               .arg(own, other)));
    ASSERT_TRUE(AwaitEvent("Message|"));
    EXPECT_EQ(EventsStartingWith("Message|"),
              QStringList{QStringLiteral("Message|封書です\r\n二行目| 1 2  3    4|1|相手|PVHOST2|PeerApp|") +
                          kFixedReceiveTime});

    // The acknowledgement goes to the sender's address and identifier, names this copy and echoes
    // the id.
    const auto ok = Await(QStringLiteral("PVMESSAGE:MESSAGE_OK"));
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->Text,
              QStringLiteral("PVMESSAGE:MESSAGE_OK&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&| 1 2  3    4")
                  .arg(other));
}

// Shown: a Message event is expected. Acknowledged: a MESSAGE_OK must reach the peer.
struct ReceiveCase {
    const char* Name;
    const char* Record; // %1 own address, %2 peer address
    bool Shown;
    bool Acknowledged;
};

// googletest uses this to print the case by name in failure output.
void PrintTo(const ReceiveCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MessageReceiveCases : public MessageWireTest, public ::testing::WithParamInterface<ReceiveCase> {};

TEST_P(MessageReceiveCases, OnlyMessagesForThisCopyAreShownAndOnlyAnswerableOnesAcknowledged)
{
    const ReceiveCase& c = GetParam();
    // %1 becomes own address and %2 the peer's address.
    ASSERT_TRUE(peer->Send(QString::fromUtf8(c.Record).arg(own, other)));
    // This settle wait also gives the engine its time to raise any Message event checked below.
    const bool acknowledged = PeerHeard(QStringLiteral("PVMESSAGE:MESSAGE_OK"));
    EXPECT_EQ(!EventsStartingWith("Message|").isEmpty(), c.Shown);
    EXPECT_EQ(acknowledged, c.Acknowledged);
}

// An empty sender address is still shown but leaves nowhere to acknowledge. Another identifier,
// another destination address, or the right identifier in the wrong case is neither shown nor
// acknowledged.
const ReceiveCase kReceiveCases[] = {
    {"Plain", "PVMESSAGE:MESSAGE&|%1&|Parvane2&|h&|PVHOST2&|%2&|PeerApp&|id0000000001&|hello&|0", true, true},
    {"EmptySenderAddress", "PVMESSAGE:MESSAGE&|%1&|Parvane2&|h&|PVHOST2&|&|PeerApp&|id0000000002&|hello&|0",
     true, false},
    {"OtherIdentifierSameAddress",
     "PVMESSAGE:MESSAGE&|%1&|Parvane3&|h&|PVHOST2&|%2&|PeerApp&|id0000000003&|hello&|0", false, false},
    {"OtherAddress",
     "PVMESSAGE:MESSAGE&|198.18.0.9&|Parvane2&|h&|PVHOST2&|%2&|PeerApp&|id0000000004&|hello&|0", false,
     false},
    {"IdentifierCaseDiffers",
     "PVMESSAGE:MESSAGE&|%1&|parvane2&|h&|PVHOST2&|%2&|PeerApp&|id0000000005&|hello&|0", false, false},
};

// Names each instance after its case, so a failure reads as, for example,
// Messages/MessageReceiveCases.Plain.
INSTANTIATE_TEST_SUITE_P(Messages, MessageReceiveCases, ::testing::ValuesIn(kReceiveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MessageWireTest, UnansweredMessageIsReportedOnceAndALateReceiptStillArrives)
{
    TParvaneNetworkSeam::SetSendTimeout(*engine, kShortTimeoutMs);
    // Sent by address, and nothing will answer, so the slot times out.
    const QString id = engine->MessageSend(QStringLiteral("届かない"), other, kPeerId, false);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(AwaitEvent("ErrorSend"));
    // After the first report, waits one more time-out to show the slot is reported only once.
    PumpFor(kShortTimeoutMs + 300);
    EXPECT_EQ(EventsStartingWith("ErrorSend"),
              QStringList{QStringLiteral("ErrorSend|届かない|%1|%2|PeerApp").arg(id, other)});

    // The late receipt still raises MessageOk, and the ErrorSend count stays at one.
    ASSERT_TRUE(peer->Send(
        QStringLiteral("PVMESSAGE:MESSAGE_OK&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|%2").arg(own, id)));
    ASSERT_TRUE(AwaitEvent("MessageOk"));
    EXPECT_EQ(EventsStartingWith("MessageOk"),
              QStringList{QStringLiteral("MessageOk|%1|相手|PVHOST2|PeerApp").arg(id)});
    EXPECT_EQ(EventsStartingWith("ErrorSend").size(), 1);
}

TEST_F(MessageWireTest, TheSlotReportsTheDestinationAsTheCallerGaveIt)
{
    TParvaneNetworkSeam::SetSendTimeout(*engine, kShortTimeoutMs);
    // Destination given by machine name. The report must carry that name, not the address it
    // resolved to.
    const QString id = engine->MessageSend(QStringLiteral("x"), FLan->MachineName(1), kPeerId, false);
    ASSERT_FALSE(id.isEmpty());
    ASSERT_TRUE(AwaitEvent("ErrorSend"));
    EXPECT_EQ(EventsStartingWith("ErrorSend"),
              QStringList{QStringLiteral("ErrorSend|x|%1|PVHOST2|PeerApp").arg(id)});
}

// Host is the destination stored in the slot; its %1 and %2 are replaced before use.
struct UnansweredCase {
    const char* Name;
    const char* Host; // %1 the peer's machine name, %2 its address
    const char* Discrimination;
};

void PrintTo(const UnansweredCase& c, std::ostream* os)
{
    *os << c.Name;
}

class UnansweredMessage : public MessageWireTest {
protected:
    // A message to sHost waits in a slot whose time-out comes at once.
    void TimeOut(const QString& sHost, const QString& sDiscrimination)
    {
        constexpr int kSlot = 7;
        // Writes an entry with text x and id id0000000001 straight into slot 7, then runs that
        // slot's timer at 50 ms, so a report comes without a real send.
        TParvaneNetworkSeam::SetSendHistory(
            *engine, kSlot,
            TPVN_SendHistory{QStringLiteral("x"), QStringLiteral("id0000000001"), sHost, sDiscrimination});
        TParvaneNetworkSeam::SetSendTimeout(*engine, 50);
        TParvaneNetworkSeam::StartSendTimeout(*engine, kSlot);
    }
};

class UnansweredCases : public UnansweredMessage, public ::testing::WithParamInterface<UnansweredCase> {};

// The report carries the message, its id and the destination as the caller gave it,
// nothing more: a program that wants a handle looks the destination up itself.
TEST_P(UnansweredCases, TheReportNamesTheDestinationAsTheCallerGaveIt)
{
    const UnansweredCase& c = GetParam();
    // replace rather than arg, since a Host may hold one placeholder or none.
    const QString host = QString::fromUtf8(c.Host)
                             .replace(QStringLiteral("%1"), FLan->MachineName(1))
                             .replace(QStringLiteral("%2"), other);
    TimeOut(host, QString::fromUtf8(c.Discrimination));
    ASSERT_TRUE(AwaitEvent("ErrorSend"));
    EXPECT_EQ(
        EventsStartingWith("ErrorSend"),
        QStringList{
            QStringLiteral("ErrorSend|x|id0000000001|%1|%2").arg(host, QString::fromUtf8(c.Discrimination))});
}

// Listed or unlisted machine, other identifier, or a bare address: the report repeats host and
// identifier unchanged.
const UnansweredCase kUnansweredCases[] = {
    {"ListedMachine", "%1", "PeerApp"},
    {"ListedMachineOtherIdentifier", "%1", "Other"},
    {"UnlistedMachine", "PVHOST9", "PeerApp"},
    {"Address", "%2", "PeerApp"},
};

INSTANTIATE_TEST_SUITE_P(Destinations, UnansweredCases, ::testing::ValuesIn(kUnansweredCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(UnansweredMessage, APeerThatLoggedOutSinceIsStillReportedByItsMachineName)
{
    // After the LOGOUT only the engine's own row is listed, yet the report must still name the
    // machine as it was given.
    ASSERT_TRUE(peer->Send(QStringLiteral("PVMESSAGE:LOGOUT&|%1&|%2").arg(FLan->MachineName(1), kPeerId)));
    ASSERT_TRUE(WaitUntil([this] { return engine->LoginCount() == 1; }));
    TimeOut(FLan->MachineName(1), kPeerId);
    ASSERT_TRUE(AwaitEvent("ErrorSend"));
    EXPECT_EQ(EventsStartingWith("ErrorSend"),
              QStringList{QStringLiteral("ErrorSend|x|id0000000001|%1|PeerApp").arg(FLan->MachineName(1))});
}

TEST_F(MessageWireTest, AReceiptFreesOnlyTheSlotOfItsIdentifier)
{
    TParvaneNetworkSeam::SetSendTimeout(*engine, kShortTimeoutMs);
    const QString first = engine->MessageSend(QStringLiteral("one"), other, kPeerId, false);
    const QString second = engine->MessageSend(QStringLiteral("two"), other, kPeerId, false);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    ASSERT_NE(first, second);
    // Only the second send is acknowledged, so the first must be the only one reported.
    ASSERT_TRUE(peer->Send(
        QStringLiteral("PVMESSAGE:MESSAGE_OK&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|%2").arg(own, second)));
    ASSERT_TRUE(AwaitEvent("ErrorSend"));
    PumpFor(kShortTimeoutMs + 300);
    EXPECT_EQ(EventsStartingWith("ErrorSend"),
              QStringList{QStringLiteral("ErrorSend|one|%1|%2|PeerApp").arg(first, other)});
}

TEST_F(MessageWireTest, AReceiptForAnotherCopyDoesNotEndTheWait)
{
    TParvaneNetworkSeam::SetSendTimeout(*engine, kShortTimeoutMs);
    const QString id = engine->MessageSend(QStringLiteral("x"), other, kPeerId, false);
    ASSERT_FALSE(id.isEmpty());
    // The receipt names identifier Other rather than this copy, so it neither raises MessageOk nor
    // stops the timer.
    ASSERT_TRUE(peer->Send(
        QStringLiteral("PVMESSAGE:MESSAGE_OK&|%1&|Other&|相手&|PVHOST2&|PeerApp&|%2").arg(own, id)));
    ASSERT_TRUE(AwaitEvent("ErrorSend"));
    EXPECT_TRUE(EventsStartingWith("MessageOk").isEmpty());
}

// Sent: MessageSend must return an id and put one MESSAGE record on the wire.
struct DestinationCase {
    const char* Name;
    const char* Host; // %1 the peer's machine name
    bool Sent;
};

void PrintTo(const DestinationCase& c, std::ostream* os)
{
    *os << c.Name;
}

class MessageDestinationCases : public MessageWireTest,
                                public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(MessageDestinationCases, DestinationIsTheFullAddressOrTheListedMachine)
{
    const DestinationCase& c = GetParam();
    const QString id = engine->MessageSend(
        QStringLiteral("m"), QString::fromUtf8(c.Host).arg(FLan->MachineName(1)), kPeerId, false);
    const bool heard = PeerHeard(QStringLiteral("PVMESSAGE:MESSAGE"));
    EXPECT_EQ(!id.isEmpty(), c.Sent);
    EXPECT_EQ(heard, c.Sent);
    if (heard) {
        const auto sent = peer->WithKeyword(QStringLiteral("PVMESSAGE:MESSAGE"));
        ASSERT_EQ(sent.size(), 1);
        // Whatever form the destination took, field 1 must be the peer's address and field 7 the
        // returned id.
        EXPECT_EQ(TParvaneNetwork::StringSplit(sent.first().Text, 1), other);
        EXPECT_EQ(TParvaneNetwork::StringSplit(sent.first().Text, 7), id);
    }
}

// The first five give the destination in numeric forms that must be accepted. A listed machine
// name matches only in the same case. An unknown name, the broadcast address and an empty host
// send nothing.
const DestinationCase kDestinationCases[] = {
    {"DottedAddress", "198.18.0.2", true},          {"ThreePartAddress", "198.18.2", true},
    {"TwoPartAddress", "198.1179650", true},        {"OnePartAddress", "3323068418", true},
    {"HexadecimalParts", "0xC6.0x12.0.2", true},    {"ListedMachineName", "%1", true},
    {"UnlistedMachineName", "NOSUCHHOST", false},   {"MachineNameCaseDiffers", "pvhost2", false},
    {"BroadcastAddress", "255.255.255.255", false}, {"Empty", "", false},
};

INSTANTIATE_TEST_SUITE_P(Messages, MessageDestinationCases, ::testing::ValuesIn(kDestinationCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MessageWireTest, BroadcastAddressIsLookedUpAsAMachineName)
{
    // A row whose machine name is the broadcast text. The same text as destination then resolves
    // through the list to the peer's address instead of being refused.
    PeerLogin(QStringLiteral("255.255.255.255"));
    ASSERT_TRUE(WaitUntil([this] { return engine->LoginCount() == 3; }));
    peer->Received().clear();
    const QString id =
        engine->MessageSend(QStringLiteral("m"), QStringLiteral("255.255.255.255"), kPeerId, false);
    EXPECT_FALSE(id.isEmpty());
    const auto sent = Await(QStringLiteral("PVMESSAGE:MESSAGE"));
    ASSERT_TRUE(sent);
    EXPECT_EQ(TParvaneNetwork::StringSplit(sent->Text, 1), other);
}

TEST_F(MessageWireTest, NothingIsSentWhileLoggedOut)
{
    // The engine's LOGOUT is awaited and then cleared, so the final check sees only what the calls
    // below would send.
    ASSERT_TRUE(engine->Logout());
    PeerHeard(QStringLiteral("PVMESSAGE:LOGOUT"));
    peer->Received().clear();
    EXPECT_TRUE(engine->MessageSend(QStringLiteral("m"), other, kPeerId, false).isEmpty());
    EXPECT_FALSE(engine->MessageOpen(QStringLiteral("id"), other, kPeerId));
    EXPECT_FALSE(engine->AbsenceRequest(other, kPeerId));
    EXPECT_FALSE(engine->MenuRequest(other, kPeerId));
    EXPECT_FALSE(engine->InputSelect("m", "l", "r", "d", other, kPeerId));
    EXPECT_FALSE(engine->InputLine("m", "l", "d", other, kPeerId, false));
    EXPECT_FALSE(engine->InputText("m", "d", other, kPeerId));
    EXPECT_FALSE(engine->InputReturn("d", "r", other, kPeerId));
    EXPECT_FALSE(engine->InputMessage("m", other, kPeerId));
    // The keyword "-" only serves as a settle wait; the result is unused.
    PeerHeard(QStringLiteral("-"));
    EXPECT_TRUE(peer->Received().isEmpty());
}

// Answer is the expected tail after own identifier: the message, the separator, then the title.
struct AbsenceCase {
    const char* Name;
    bool Absence;
    const char* Message;
    const char* Title;
    const char* Answer; // message, "&|", title
};

void PrintTo(const AbsenceCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AbsenceAnswerCases : public MessageWireTest, public ::testing::WithParamInterface<AbsenceCase> {};

TEST_P(AbsenceAnswerCases, AwayRequestIsAnsweredToTheAskingCopy)
{
    const AbsenceCase& c = GetParam();
    engine->SetAbsence(c.Absence);
    engine->SetAbsenceMessage(QString::fromUtf8(c.Message));
    engine->SetAbsenceTitle(QString::fromUtf8(c.Title));
    ASSERT_TRUE(
        peer->Send(QStringLiteral("PVMESSAGE:HUZAI_CHECK&|%1&|Parvane2&|%2&|PeerApp").arg(own, other)));
    const auto answer = Await(QStringLiteral("PVMESSAGE:HUZAI_MESSAGE"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Text,
              QStringLiteral("PVMESSAGE:HUZAI_MESSAGE&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&|").arg(other) +
                  QString::fromUtf8(c.Answer));
}

// The real message and title go out only when away with both set; otherwise both fields read
// Nothing.
const AbsenceCase kAbsenceCases[] = {
    {"NotAway", false, "会議中です", "会議", "Nothing&|Nothing"},
    {"AwayWithoutMessage", true, "", "会議", "Nothing&|Nothing"},
    {"AwayWithoutTitle", true, "会議中です", "", "Nothing&|Nothing"},
    {"AwayWithBoth", true, "会議中です\r\n三時に戻ります", "会議", "会議中です\r\n三時に戻ります&|会議"},
};

INSTANTIATE_TEST_SUITE_P(Messages, AbsenceAnswerCases, ::testing::ValuesIn(kAbsenceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// An away request as if from sAddress (the sender and the asking address alike),
// handed to the engine as its socket would.
void AskFrom(TParvaneNetwork& engine, const QString& own, const QString& sAddress)
{
    // Field 3 holds the asking address, which the answer names in its own field 1.
    const QString check =
        QStringLiteral("PVMESSAGE:HUZAI_CHECK&|%1&|Parvane2&|%2&|PeerApp").arg(own, sAddress);
    // Each datagram is handed in with sAddress as its source, so the engine counts the request
    // against that address.
    for (const QByteArray& d : ScriptedPeer::Frame(ScriptedPeer::UniquePacketId(), check))
        TParvaneNetworkSeam::Fragment(engine, sAddress, d);
}

// The answers the peer heard that go to sAddress.
int AnswersTo(ScriptedPeer& peer, const QString& sAddress)
{
    // Adds one for each answer whose field 1 is exactly sAddress. The trailing separator keeps an
    // address from matching a longer one that starts the same way.
    int n = 0;
    for (const ScriptedPeer::Record& r : peer.WithKeyword(QStringLiteral("PVMESSAGE:HUZAI_MESSAGE")))
        n += r.Text.startsWith(QStringLiteral("PVMESSAGE:HUZAI_MESSAGE&|") + sAddress + "&|");
    return n;
}

// A user who double-clicks an away colleague again and again is answered every
// time: the asking address has no share of its own while answers have room.
TEST_F(MessageWireTest, AUserAskingTheSameColleagueFiveTimesInTenSecondsIsAnsweredFiveTimes)
{
    const QString check = QStringLiteral("PVMESSAGE:HUZAI_CHECK&|%1&|Parvane2&|%2&|PeerApp").arg(own, other);
    QElapsedTimer clock;
    clock.start();
    // Five asks, each awaited for up to 5 s and followed by 500 ms, must all finish within ten
    // seconds.
    for (int ask = 0; ask < 5; ++ask) {
        ASSERT_TRUE(peer->Send(check));
        ASSERT_TRUE(WaitUntil(
            [&] {
                peer->Poll();
                return AnswersTo(*peer, other) == ask + 1;
            },
            5000))
            << "ask " << ask;
        // A person's pace: a moment between two double-clicks.
        PumpFor(500);
    }
    EXPECT_LT(clock.elapsed(), 10000);
    // After the last answer, a quiet wait catches any extra answer before the total of five is
    // checked.
    EXPECT_FALSE(PeerHeard(QStringLiteral("-")));
    EXPECT_EQ(AnswersTo(*peer, other), 5);
}

// Seventy addresses that no listed row announced ask ten times a second each, on
// real time; the colleague in host 2, listed, asks every three to four seconds and
// is answered nearly every time, each soon after it asked.
TEST_F(MessageWireTest, SeventyUnlistedFloodersLeaveAColleagueAskingEveryThreeToFourSecondsItsAnswers)
{
    // 70 addresses times 320 rounds (32000 / 100) gives 22400 prepared requests.
    constexpr int kFlooders = 70;
    constexpr int kFloodMs = 32000;
    constexpr int kAsks = 8;
    // After the first ask at 2000 ms the gaps cycle through these values, so the eight asks fall
    // at 2000, 5000, 8500, 12500, 15500, 19000, 23000 and 26000 ms, all inside the flood.
    constexpr int kGapsMs[] = {3000, 3500, 4000};
    // An answer counts as in time when it comes within 1.5 s of its ask.
    constexpr qint64 kWithinMs = 1500;
    TestSupport::ForgedDatagram forger(*FLan, 1);
    ASSERT_TRUE(forger.IsOpen()) << qPrintable(forger.Error());
    // Making it may have left this thread outside the LAN: back into the engine's host.
    ASSERT_TRUE(EnterHost(0));
    const auto flooder = [](int a) { return QStringLiteral("198.18.20.%1").arg(a + 1); };
    // Framed before the clock starts, each request with a packet id of its own.
    std::vector<QByteArray> flood;
    for (int round = 0; round < kFloodMs / 100; ++round) {
        for (int a = 0; a < kFlooders; ++a) {
            const QString text =
                QStringLiteral("PVMESSAGE:HUZAI_CHECK&|%1&|Parvane2&|%2&|Flood").arg(own, flooder(a));
            flood.push_back(ScriptedPeer::Frame(ScriptedPeer::UniquePacketId(), text).front());
        }
    }
    // Shared with the flooding thread: stop ends it early, and sendFailures counts datagrams the
    // forger could not send.
    std::atomic<bool> stop{false};
    std::atomic<int> sendFailures{0};
    std::thread flooding([&] {
        using namespace std::chrono;
        // One request every 100/70 ms, so each address asks ten times a second.
        const auto spacing = duration_cast<nanoseconds>(milliseconds(100)) / kFlooders;
        // Sleeps until fixed deadlines rather than for fixed spans, so time spent sending does not
        // stretch the 100/70 ms (about 1.43 ms) schedule.
        auto next = steady_clock::now();
        for (std::size_t i = 0; i < flood.size() && !stop; ++i) {
            // Request i comes from flooder i mod 70, so the addresses take turns.
            if (!forger.Send(flooder(static_cast<int>(i % kFlooders)), own, 51000, flood[i]))
                ++sendFailures;
            next += spacing;
            std::this_thread::sleep_until(next);
        }
    });

    QElapsedTimer clock;
    clock.start();
    // Keyed by ask number. An answer is matched by the number after "PeerApp-" in its field 2.
    std::map<int, qint64> askedAt;
    std::map<int, qint64> answeredAt;
    int floodAnswers = 0;
    // Index of the next unread record, so each record is counted once even as the list grows.
    qsizetype read = 0;
    const auto hear = [&] {
        peer->Poll();
        for (; read < peer->Received().size(); ++read) {
            const ScriptedPeer::Record& r = peer->Received()[read];
            const QStringList f = r.Text.split(QStringLiteral("&|"));
            if (f.value(0) != QStringLiteral("PVMESSAGE:HUZAI_MESSAGE"))
                continue;
            // Answers to flood addresses count toward floodAnswers. try_emplace keeps the first
            // time if an ask is answered twice.
            if (f.value(1).startsWith(QStringLiteral("198.18.20.")))
                ++floodAnswers;
            else if (f.value(1) == other && f.value(2).startsWith(QStringLiteral("PeerApp-")))
                answeredAt.try_emplace(f.value(2).mid(8).toInt(), clock.elapsed());
        }
        // The records are read once; what was counted need not stay.
        if (read > 1000) {
            peer->Received().clear();
            read = 0;
        }
    };
    // The first ask comes at 2 s, once the flood is under way.
    qint64 nextAsk = 2000;
    for (int ask = 0; ask < kAsks; ++ask) {
        WaitUntil(
            [&] {
                hear();
                return clock.elapsed() >= nextAsk;
            },
            10000);
        // The ask number rides in the identifier field as PeerApp-N and comes back in the answer's
        // field 2.
        const QString check =
            QStringLiteral("PVMESSAGE:HUZAI_CHECK&|%1&|Parvane2&|%2&|PeerApp-%3").arg(own, other).arg(ask);
        askedAt[ask] = clock.elapsed();
        ASSERT_TRUE(peer->Send(check));
        nextAsk += kGapsMs[ask % 3];
    }
    // Gives the last ask up to 3 s for its answer; any answers still missing are judged below.
    WaitUntil(
        [&] {
            hear();
            return static_cast<int>(answeredAt.size()) == kAsks;
        },
        3000);
    // The flood stops only after the asks, so it ran throughout; the thread is joined before
    // elapsed is read.
    stop = true;
    flooding.join();
    const qint64 elapsed = clock.elapsed();

    int inTime = 0;
    QStringList waits;
    for (const auto& [ask, at] : answeredAt) {
        const qint64 waited = at - askedAt[ask];
        // Adds one per answer within kWithinMs; at most one ask may miss.
        inTime += waited <= kWithinMs;
        waits.append(QStringLiteral("%1: %2 ms").arg(ask).arg(waited));
    }
    EXPECT_GE(inTime, kAsks - 1) << "answered: " << qPrintable(waits.join(QStringLiteral(", ")));
    EXPECT_EQ(sendFailures.load(), 0);
    // The flood was really there and took the bound: the engine answered it, but
    // never faster than twenty a second after its first twenty.
    EXPECT_GT(floodAnswers, 10 * elapsed / 1000);
    // With elapsed at 28000 ms, the line above needs more than 280 flood answers, and this one
    // allows at most 20 × 28 + 40 = 600 answers in all.
    EXPECT_LE(floodAnswers + static_cast<int>(answeredAt.size()), 20 * elapsed / 1000 + 20 + 20);
    // Adds the flood count to the test's report output.
    RecordProperty("FloodAnswersHeard", floodAnswers);
}

// Thirty addresses ask ten times a second for over a minute; a colleague who asks
// every five seconds, each time just after the flooders, is answered nearly always.
TEST_F(MessageWireTest, ThirtyFloodingAskersLeaveAColleagueItsAnswers)
{
    constexpr int kFlooders = 30;
    constexpr int kStepMs = 100;
    constexpr int kStepsBetweenAsks = 50;
    constexpr int kColleagueAsks = 14;
    // A monotonic clock under the test's control. Each step adds 100 ms, so the 700 steps (14 ×
    // 50) cover 70 simulated seconds.
    qint64 now = 1000000;
    TParvaneNetworkSeam::SetMonotonicClock(*engine, [&] { return now; });
    const QString colleague = QStringLiteral("198.18.3.1");
    // Each step feeds 30 flood requests. Every 50th step, once per 5 simulated seconds, the
    // colleague asks right after them, 14 times in all.
    for (int step = 0; step < kColleagueAsks * kStepsBetweenAsks; ++step) {
        for (int a = 1; a <= kFlooders; ++a)
            AskFrom(*engine, own, QStringLiteral("198.18.2.%1").arg(a));
        if (step % kStepsBetweenAsks == 0)
            AskFrom(*engine, own, colleague);
        // Reads the answers as they come, so they are not left waiting on the peer's socket.
        peer->Poll();
        now += kStepMs;
    }
    PeerHeard(QStringLiteral("PVMESSAGE:HUZAI_MESSAGE"));
    // At most two of the fourteen asks may go unanswered.
    EXPECT_GE(AnswersTo(*peer, colleague), 12) << "of " << kColleagueAsks;
}

TEST_F(MessageWireTest, AwayRequestForAnotherCopyIsNotAnswered)
{
    // Identifier Other is not this copy, so no away answer may follow.
    ASSERT_TRUE(peer->Send(QStringLiteral("PVMESSAGE:HUZAI_CHECK&|%1&|Other&|%2&|PeerApp").arg(own, other)));
    EXPECT_FALSE(PeerHeard(QStringLiteral("PVMESSAGE:HUZAI_MESSAGE")));
}

TEST_F(MessageWireTest, MenuRequestIsRefusedUnlessThisCopyServesMenus)
{
    QStringList requests;
    const QString check =
        QStringLiteral("PVMESSAGE:MENU_CHECK&|%1&|Parvane2&|相手&|PVHOST2&|%2&|PeerApp").arg(own, other);
    const QString refusal =
        QStringLiteral("PVMESSAGE:MENU_NOTHING&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2").arg(other);

    // Menu off, whether or not anyone listens.
    engine->OnMenuRequest = [&](TParvaneNetwork*, const TPVNPeer& p) {
        requests.append(p.HandleName + "|" + p.MachineName + "|" + p.Discrimination);
    };
    // A handler is set but the menu is still off, so the request is refused and the handler is
    // never called.
    ASSERT_TRUE(peer->Send(check));
    auto answer = Await(QStringLiteral("PVMESSAGE:MENU_NOTHING"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Text, refusal);
    EXPECT_TRUE(requests.isEmpty());

    // Menu on but nobody to serve it.
    peer->Received().clear();
    engine->SetMenu(true);
    // With no handler, turning the menu on is not enough, and the refusal still goes out.
    engine->OnMenuRequest = nullptr;
    ASSERT_TRUE(peer->Send(check));
    answer = Await(QStringLiteral("PVMESSAGE:MENU_NOTHING"));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Text, refusal);

    // Menu on and served: the request goes to the handler and is not refused.
    peer->Received().clear();
    engine->OnMenuRequest = [&](TParvaneNetwork*, const TPVNPeer& p) {
        requests.append(p.HandleName + "|" + p.MachineName + "|" + p.Discrimination);
    };
    ASSERT_TRUE(peer->Send(check));
    ASSERT_TRUE(WaitUntil([&] { return !requests.isEmpty(); }));
    EXPECT_EQ(requests, QStringList{"相手|PVHOST2|PeerApp"});
    // Once a handler takes the request, no refusal follows within the quiet time.
    EXPECT_FALSE(PeerHeard(QStringLiteral("PVMESSAGE:MENU_NOTHING")));
}

// Call runs one operation toward the given host and returns its success. Text is the exact record
// expected.
struct OutgoingCase {
    const char* Name;
    std::function<bool(TParvaneNetwork&, const QString& host)> Call;
    const char* Text; // %1 the peer's address, %2 own address
};

void PrintTo(const OutgoingCase& c, std::ostream* os)
{
    *os << c.Name;
}

class OutgoingRecordCases : public MessageWireTest, public ::testing::WithParamInterface<OutgoingCase> {};

TEST_P(OutgoingRecordCases, OperationBroadcastsItsRecordAddressedToThePeer)
{
    const OutgoingCase& c = GetParam();
    // The peer is addressed by machine name, and each record must carry the resolved address in
    // field 1.
    ASSERT_TRUE(c.Call(*engine, FLan->MachineName(1)));
    const QString expected = QString::fromUtf8(c.Text).arg(other, own);
    // Waits on the record's keyword, which is the part before the first separator.
    const auto record = Await(expected.section(QStringLiteral("&|"), 0, 0));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Text, expected);
}

// Most records carry own handle, machine and identifier, then the operation's fields with the id
// first, although the calls take the id after the texts. HUZAI_CHECK carries only own address and
// identifier, and MENU_CHECK adds own address before the identifier. The line flag is 1 for a
// password.
const OutgoingCase kOutgoingCases[] = {
    {"MessageOpen",
     [](TParvaneNetwork& e, const QString& h) { return e.MessageOpen(" 1 2  3    4", h, "PeerApp"); },
     "PVMESSAGE:OPEN_CHECK&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&| 1 2  3    4"},
    {"AbsenceRequest", [](TParvaneNetwork& e, const QString& h) { return e.AbsenceRequest(h, "PeerApp"); },
     "PVMESSAGE:HUZAI_CHECK&|%1&|PeerApp&|%2&|Parvane2"},
    {"MenuRequest", [](TParvaneNetwork& e, const QString& h) { return e.MenuRequest(h, "PeerApp"); },
     "PVMESSAGE:MENU_CHECK&|%1&|PeerApp&|送信者&|PVHOST1&|%2&|Parvane2"},
    {"InputSelect",
     [](TParvaneNetwork& e, const QString& h) {
         return e.InputSelect("どれ?", "赤\r\n青", "青", "sel1", h, "PeerApp");
     },
     "PVMESSAGE:INPUT_SELECT&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&|sel1&|どれ?&|赤\r\n青&|青"},
    {"InputLinePassword",
     [](TParvaneNetwork& e, const QString& h) {
         return e.InputLine("合言葉", "既定", "line1", h, "PeerApp", true);
     },
     "PVMESSAGE:INPUT_LINE&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&|line1&|合言葉&|既定&|1"},
    {"InputLinePlain",
     [](TParvaneNetwork& e, const QString& h) {
         return e.InputLine("名前", "", "line2", h, "PeerApp", false);
     },
     "PVMESSAGE:INPUT_LINE&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&|line2&|名前&|&|0"},
    {"InputText",
     [](TParvaneNetwork& e, const QString& h) { return e.InputText("感想", "text1", h, "PeerApp"); },
     "PVMESSAGE:INPUT_TEXT&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&|text1&|感想"},
    {"InputReturn",
     [](TParvaneNetwork& e, const QString& h) { return e.InputReturn("sel1", "青", h, "PeerApp"); },
     "PVMESSAGE:INPUT_RETURN&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&|sel1&|青"},
    {"InputMessage",
     [](TParvaneNetwork& e, const QString& h) { return e.InputMessage("お知らせ", h, "PeerApp"); },
     "PVMESSAGE:INPUT_MESSAGE&|%1&|PeerApp&|送信者&|PVHOST1&|Parvane2&|お知らせ"},
};

INSTANTIATE_TEST_SUITE_P(Messages, OutgoingRecordCases, ::testing::ValuesIn(kOutgoingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// Event is the exact expected entry; any %1 in it becomes the fixed receive time.
struct IncomingCase {
    const char* Name;
    const char* Record; // %1 own address
    const char* Event;  // %1 the fixed receive time
};

void PrintTo(const IncomingCase& c, std::ostream* os)
{
    *os << c.Name;
}

class IncomingRecordCases : public MessageWireTest, public ::testing::WithParamInterface<IncomingCase> {};

TEST_P(IncomingRecordCases, RecordForThisCopyRaisesItsEventWithTheFieldsInOrder)
{
    const IncomingCase& c = GetParam();
    FixClock();
    ASSERT_TRUE(peer->Send(QString::fromUtf8(c.Record).arg(own)));
    // replace, not arg, since only the away and input-message events contain %1.
    const QString expected = QString::fromUtf8(c.Event).replace(QStringLiteral("%1"), kFixedReceiveTime);
    // Waits on the event name plus separator, such as "MenuNothing|".
    ASSERT_TRUE(AwaitEvent(expected.section(QLatin1Char('|'), 0, 0) + "|"));
    // Exactly one entry, so the record raised nothing else.
    EXPECT_EQ(events, QStringList{expected});
}

TEST_P(IncomingRecordCases, RecordForAnotherIdentifierIsDropped)
{
    const IncomingCase& c = GetParam();
    // Renaming the identifier field to Parvane9 must keep every record type from raising an event.
    const QString record = QString::fromUtf8(c.Record).arg(own).replace("&|Parvane2&|", "&|Parvane9&|");
    ASSERT_TRUE(peer->Send(record));
    PumpFor(kQuietMs);
    EXPECT_TRUE(events.isEmpty()) << qPrintable(events.join("\n"));
}

// The password flag reads 1 for any other number (2 gives 1), and 0 for a non-number or when
// missing; a missing default line reads empty. A MESSAGE_OK whose id no slot holds still raises
// MessageOk.
const IncomingCase kIncomingCases[] = {
    {"HuzaiMessage", "PVMESSAGE:HUZAI_MESSAGE&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|外出中&|外出",
     "AbsenceMessage|外出中|相手|PVHOST2|PeerApp|%1"},
    {"MenuNothing", "PVMESSAGE:MENU_NOTHING&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp",
     "MenuNothing|相手|PVHOST2|PeerApp"},
    {"InputSelect", "PVMESSAGE:INPUT_SELECT&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|sel1&|どれ?&|赤\r\n青&|青",
     "InputSelect|どれ?|赤\r\n青|青|sel1|相手|PVHOST2|PeerApp"},
    {"InputLinePassword",
     "PVMESSAGE:INPUT_LINE&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|line1&|合言葉&|既定&|1",
     "InputLine|合言葉|既定|line1|相手|PVHOST2|PeerApp|1"},
    {"InputLineOtherNumber", "PVMESSAGE:INPUT_LINE&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|line1&|m&|l&|2",
     "InputLine|m|l|line1|相手|PVHOST2|PeerApp|1"},
    {"InputLineNotANumber", "PVMESSAGE:INPUT_LINE&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|line1&|m&|l&|yes",
     "InputLine|m|l|line1|相手|PVHOST2|PeerApp|0"},
    {"InputLineMissingFlag", "PVMESSAGE:INPUT_LINE&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|line1&|m",
     "InputLine|m||line1|相手|PVHOST2|PeerApp|0"},
    {"InputText", "PVMESSAGE:INPUT_TEXT&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|text1&|感想",
     "InputText|感想|text1|相手|PVHOST2|PeerApp"},
    {"InputReturn", "PVMESSAGE:INPUT_RETURN&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|sel1&|青",
     "InputReturn|sel1|青|相手|PVHOST2|PeerApp"},
    {"InputMessage", "PVMESSAGE:INPUT_MESSAGE&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|お知らせ",
     "InputMessage|お知らせ|相手|PVHOST2|PeerApp|%1"},
    {"MessageOk", "PVMESSAGE:MESSAGE_OK&|%1&|Parvane2&|相手&|PVHOST2&|PeerApp&|nobody-waits",
     "MessageOk|nobody-waits|相手|PVHOST2|PeerApp"},
};

INSTANTIATE_TEST_SUITE_P(Messages, IncomingRecordCases, ::testing::ValuesIn(kIncomingCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(MessageWireTest, LongJapaneseMessageCrossesInFragmentsPlainAndScrambled)
{
    // 1024 two-byte characters: 2048 bytes in the code page.
    const QString text = QString(QStringLiteral("日本語")).repeated(342).left(1024);
    ASSERT_EQ(AnsiCodePage::ByteLength(text), 2048);
    // The same exchange runs plain, then scrambled, with logs cleared before each run.
    for (bool scrambled : {false, true}) {
        SCOPED_TRACE(scrambled ? "scrambled" : "plain");
        events.clear();
        peer->Received().clear();
        engine->SetSecurity(scrambled);
        const QString id = engine->MessageSend(text, other, kPeerId, false);
        ASSERT_FALSE(id.isEmpty());
        const auto sent = Await(QStringLiteral("PVMESSAGE:MESSAGE"));
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->Scrambled, scrambled);
        EXPECT_EQ(TParvaneNetwork::StringSplit(sent->Text, 8), text);
        // The 2048 bytes must take more than 8 fragments plain and more than 16 scrambled.
        EXPECT_GT(sent->Datagrams.size(), scrambled ? 16 : 8);
        for (int i = 0; i < sent->Datagrams.size(); ++i) {
            const QByteArray& d = sent->Datagrams[i];
            // Each datagram is at most 256 bytes, carries its 1-based number in the first byte and
            // ends with a NUL.
            EXPECT_LE(d.size(), 256);
            EXPECT_EQ(static_cast<unsigned char>(d[0]), i + 1);
            EXPECT_EQ(d.back(), '\0');
        }

        // The incoming copy goes to the broadcast address with the same scrambling, so reassembly
        // is checked in this direction too.
        ASSERT_TRUE(peer->Send(QStringLiteral("PVMESSAGE:MESSAGE&|%1&|Parvane2&|相手&|PVHOST2&|%2&|PeerApp&|"
                                              "long00000001&|%3&|0")
                                   .arg(own, other, text),
                               QStringLiteral("255.255.255.255"), scrambled));
        ASSERT_TRUE(AwaitEvent("Message|"));
        const QStringList shown = EventsStartingWith("Message|");
        ASSERT_EQ(shown.size(), 1);
        // Field 1 of the Message event is the text, which must arrive whole.
        EXPECT_EQ(shown.first().section(QLatin1Char('|'), 1, 1), text);
    }
}

TEST_F(MessageWireTest, TheMessageAfter255PendingOnesIsSentButNeverTimesOut)
{
    // A long time-out, so all 256 sends are made before any slot expires.
    TParvaneNetworkSeam::SetSendTimeout(*engine, 1500);
    QStringList ids;
    for (int i = 0; i < 256; ++i) {
        const QString id = engine->MessageSend(QStringLiteral("m%1").arg(i), other, kPeerId, false);
        ASSERT_FALSE(id.isEmpty()) << i;
        ids.append(id);
        // Polls between sends, so the peer reads the records while they arrive.
        peer->Poll();
    }
    // Waits for all 256 records and 255 reports; the quiet pump afterwards shows that no 256th
    // report comes.
    ASSERT_TRUE(WaitUntil(
        [&] {
            peer->Poll();
            return peer->WithKeyword(QStringLiteral("PVMESSAGE:MESSAGE")).size() >= 256 &&
                   EventsStartingWith("ErrorSend").size() >= 255;
        },
        10000));
    PumpFor(kQuietMs);
    const QList<ScriptedPeer::Record> sent = peer->WithKeyword(QStringLiteral("PVMESSAGE:MESSAGE"));
    ASSERT_EQ(sent.size(), 256);
    // The last record is the 256th message, m255.
    EXPECT_EQ(TParvaneNetwork::StringSplit(sent.last().Text, 8), "m255");

    const QStringList reported = EventsStartingWith("ErrorSend");
    // Each of m0 to m254 is reported exactly once, and m255 never is.
    ASSERT_EQ(reported.size(), 255);
    for (int i = 0; i < 255; ++i)
        EXPECT_EQ(reported.filter(QStringLiteral("ErrorSend|m%1|").arg(i)).size(), 1) << i;
    EXPECT_TRUE(reported.filter(QStringLiteral("ErrorSend|m255|")).isEmpty());
}

TEST_F(MessageWireTest, RestartingTheServiceForgetsPendingMessagesWithoutAnError)
{
    TParvaneNetworkSeam::SetSendTimeout(*engine, kShortTimeoutMs);
    ASSERT_FALSE(engine->MessageSend(QStringLiteral("x"), other, kPeerId, false).isEmpty());
    // Ending and restarting the service between the send and its time-out must drop the pending
    // slot without a report.
    engine->ServiceEnd();
    ASSERT_TRUE(engine->ServiceStart());
    PumpFor(kShortTimeoutMs + 400);
    EXPECT_TRUE(EventsStartingWith("ErrorSend").isEmpty()) << qPrintable(events.join("\n"));
}

TEST_F(MessageWireTest, ATimeOutOfAFreeSlotRaisesNothing)
{
    TParvaneNetworkSeam::SetSendTimeout(*engine, 50);
    // Starts slot 7's timer with no entry written there.
    TParvaneNetworkSeam::StartSendTimeout(*engine, 7);
    // Waits for the timer to stop, then a little longer for any late event.
    ASSERT_TRUE(WaitUntil([this] { return !TParvaneNetworkSeam::SendTimerActive(*engine, 7); }));
    PumpFor(100);
    EXPECT_TRUE(EventsStartingWith("ErrorSend").isEmpty()) << qPrintable(events.join("\n"));
}

TEST_F(MessageWireTest, EndingTheServiceLeavesPendingTimeOutsRunning)
{
    TParvaneNetworkSeam::SetSendTimeout(*engine, kShortTimeoutMs);
    const QString id = engine->MessageSend(QStringLiteral("x"), other, kPeerId, false);
    ASSERT_FALSE(id.isEmpty());
    // Ending the service alone leaves the timer running, so the time-out still reports.
    engine->ServiceEnd();
    ASSERT_TRUE(AwaitEvent("ErrorSend"));
    EXPECT_EQ(EventsStartingWith("ErrorSend"),
              QStringList{QStringLiteral("ErrorSend|x|%1|%2|PeerApp").arg(id, other)});
}

// After own address and identifier come handle, machine, identifier and the message id.
const QString kOpenCheck = QStringLiteral("PVMESSAGE:OPEN_CHECK&|%1&|Parvane2&|%2&|%3&|%4&|%5");

// A read notice counts from an address that the row of the machine and identifier
// it names announced, once per message, and tells the handle that row lists.
TEST_F(MessageWireTest, AReadNoticeCountsOnceFromTheAddressOfTheRowItNames)
{
    const QString id = engine->MessageSend(QStringLiteral("読んで"), FLan->MachineName(1), kPeerId, false);
    ASSERT_FALSE(id.isEmpty());
    const QString boss = QStringLiteral("社長");
    const QString peerMachine = FLan->MachineName(1);
    // Three notices that must not show: an unlisted machine, this copy's own identifier, and the
    // right row sent from an address it never announced.
    ASSERT_TRUE(peer->Send(kOpenCheck.arg(own, boss, QStringLiteral("PVHOST9"), kPeerId, id)))
        << "not listed";
    ASSERT_TRUE(peer->Send(kOpenCheck.arg(own, boss, peerMachine, kOwnId, id))) << "another identifier";
    ASSERT_TRUE(SendAs(QStringLiteral("198.18.0.77"), kOpenCheck.arg(own, boss, peerMachine, kPeerId, id)))
        << "an address the row did not announce";
    // None of those shows, whatever handle the table would give it.
    PumpFor(kQuietMs);
    ASSERT_EQ(EventsStartingWith("MessageOpen"), QStringList());
    // From the row's own address. It shows with the handle the row lists, not the one in the
    // record.
    ASSERT_TRUE(peer->Send(kOpenCheck.arg(own, boss, peerMachine, kPeerId, id)));
    ASSERT_TRUE(AwaitEvent("MessageOpen"));
    // A repeat of it, then the notice of another message.
    ASSERT_TRUE(peer->Send(kOpenCheck.arg(own, kPeerHandle, peerMachine, kPeerId, id)));
    ASSERT_TRUE(
        peer->Send(kOpenCheck.arg(own, kPeerHandle, peerMachine, kPeerId, QStringLiteral("  9 8  7   6"))));
    ASSERT_TRUE(AwaitEvent("MessageOpen", 2));
    PumpFor(kQuietMs);
    // Only two events: the repeat showed nothing, and the other id's notice showed once; handles
    // come from the row.
    EXPECT_EQ(EventsStartingWith("MessageOpen"),
              (QStringList{QStringLiteral("MessageOpen|%1|相手|%2|PeerApp").arg(id, peerMachine),
                           QStringLiteral("MessageOpen|  9 8  7   6|相手|%1|PeerApp").arg(peerMachine)}));
}

// Letters wait for days: the read notice of one sent before this copy restarted still shows.
TEST_F(MessageWireTest, AReadNoticeOfAMessageSentBeforeARestartIsShown)
{
    const QString id = engine->MessageSend(QStringLiteral("封書です"), FLan->MachineName(1), kPeerId, true);
    ASSERT_FALSE(id.isEmpty());
    // The first engine is destroyed before StartEngine, so the new one has made no send of its
    // own.
    engine.reset();
    events.clear();
    ASSERT_NO_FATAL_FAILURE(StartEngine());
    ASSERT_TRUE(peer->Send(kOpenCheck.arg(own, kPeerHandle, FLan->MachineName(1), kPeerId, id)));
    ASSERT_TRUE(AwaitEvent("MessageOpen"));
    EXPECT_EQ(EventsStartingWith("MessageOpen"),
              QStringList{QStringLiteral("MessageOpen|%1|相手|%2|PeerApp").arg(id, FLan->MachineName(1))});
}

// So many notices shown are remembered of each peer: a repeat of one of its latest
// shows nothing, and its oldest is forgotten first.
TEST_F(MessageWireTest, RepeatsOfTheLatestReadNoticesShowNothing)
{
    const int iRemembered = TParvaneNetwork::ReadNoticeMemoryPerPeer;
    const auto notice = [&](int i) {
        return kOpenCheck.arg(own, kPeerHandle, FLan->MachineName(1), kPeerId,
                              QStringLiteral("%1").arg(i, 12, 10, QLatin1Char(' ')));
    };
    // Sends N + 1 distinct notices numbered 0 to N, each right-justified to 12 places. Notice 0 is
    // the oldest, so it is the one pushed out.
    for (int i = 0; i <= iRemembered; ++i) {
        ASSERT_TRUE(peer->Send(notice(i))) << i;
        // Read as they come, so the engine's socket keeps room.
        if (i % 100 == 99) {
            ASSERT_TRUE(AwaitEvent("MessageOpen", i + 1)) << i;
        }
    }
    ASSERT_TRUE(AwaitEvent("MessageOpen", iRemembered + 1));
    // Notice 1 is among the N remembered and shows nothing. Notice 0 was forgotten and shows
    // again, giving N + 2 events with the last equal to the first.
    ASSERT_TRUE(peer->Send(notice(1)));
    ASSERT_TRUE(peer->Send(notice(0)));
    ASSERT_TRUE(AwaitEvent("MessageOpen", iRemembered + 2));
    PumpFor(kQuietMs);
    const QStringList shown = EventsStartingWith("MessageOpen");
    EXPECT_EQ(shown.size(), iRemembered + 2);
    EXPECT_EQ(shown.last(), shown.first());
}

// Another listed machine sends 20,000 notices for ids this copy never sent: the
// colleague's notice of its message, shown before, still shows nothing when the
// network repeats it, as one peer's notices cannot push out another's.
TEST_F(MessageWireTest, TwentyThousandNoticesOfAnotherPeerLeaveTheColleaguesRemembered)
{
    const QString id = engine->MessageSend(QStringLiteral("読んで"), FLan->MachineName(1), kPeerId, false);
    ASSERT_FALSE(id.isEmpty());
    const QString colleagues = kOpenCheck.arg(own, kPeerHandle, FLan->MachineName(1), kPeerId, id);
    ASSERT_TRUE(peer->Send(colleagues));
    ASSERT_TRUE(AwaitEvent("MessageOpen"));

    const QString flooder = QStringLiteral("198.18.0.90");
    // Lists a second row, machine PVHOST9 at the forged address, so notices from that address name
    // a listed row.
    ASSERT_TRUE(
        SendAs(flooder, QStringLiteral("PVMESSAGE:LOGIN&|PVHOST9&|%1&|PeerApp&|他人&|2200&|0&|0&|0&|0&|"
                                       "%1\r\n&|")
                            .arg(flooder)));
    ASSERT_TRUE(WaitUntil([this] { return engine->LoginCount() == 3; }));
    constexpr int kNotices = 20000;
    // Each id is i padded to 12 places with 'x'. All are distinct and none was sent by this copy,
    // yet each still shows.
    for (int i = 0; i < kNotices; ++i) {
        const QString notice = kOpenCheck.arg(own, QStringLiteral("他人"), QStringLiteral("PVHOST9"), kPeerId,
                                              QStringLiteral("%1").arg(i, 12, 10, QLatin1Char('x')));
        // Straight to the engine as its socket would hand them over: no buffer to overflow.
        for (const QByteArray& d : ScriptedPeer::Frame(ScriptedPeer::UniquePacketId(), notice))
            TParvaneNetworkSeam::Fragment(*engine, flooder, d);
    }
    // Checked at once without waiting: the colleague's notice plus the 20000 flood notices.
    ASSERT_EQ(EventsStartingWith("MessageOpen").size(), kNotices + 1);

    // The colleague's earlier notice, repeated, must still be remembered and show nothing.
    ASSERT_TRUE(peer->Send(colleagues));
    PumpFor(kQuietMs);
    EXPECT_EQ(EventsStartingWith(QStringLiteral("MessageOpen|%1|").arg(id)).size(), 1);
}

TEST_F(MessageWireTest, MessagesToAPeerWithoutMachineNameAreEachWatched)
{
    // A peer that announces an empty machine name is found by the empty name.
    PeerLogin(QString());
    ASSERT_TRUE(WaitUntil([this] { return engine->LoginCount() == 3; }));
    TParvaneNetworkSeam::SetSendTimeout(*engine, kShortTimeoutMs);
    // Both sends go to the empty machine name, and each must time out and be reported with an
    // empty host.
    const QString first = engine->MessageSend(QStringLiteral("one"), QString(), kPeerId, false);
    const QString second = engine->MessageSend(QStringLiteral("two"), QString(), kPeerId, false);
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    ASSERT_TRUE(AwaitEvent("ErrorSend", 2));
    PumpFor(kShortTimeoutMs);
    QStringList reported = EventsStartingWith("ErrorSend");
    // Sorted, because the two reports may come in either order.
    reported.sort();
    EXPECT_EQ(reported, (QStringList{QStringLiteral("ErrorSend|one|%1||PeerApp").arg(first),
                                     QStringLiteral("ErrorSend|two|%1||PeerApp").arg(second)}));
}

} // namespace

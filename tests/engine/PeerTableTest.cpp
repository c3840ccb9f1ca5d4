#include "EngineTestSupport.h"
#include "ForgedDatagram.h"
#include "ParvaneNetworkSeam.h"
#include "TestNames.h"

#include <gtest/gtest.h>

using namespace EngineTest;
using Access = TParvaneNetworkSeam;

namespace {

// The table alone: entries go in through the same routine the presence records use.
class PeerTable : public testing::Test {
protected:
    void SetUp() override
    {
        Engine.OnLogin = [this](TParvaneNetwork*, const TPVNProfile& profile, const QString& ip) {
            const TPVNPeer& p = profile.Peer;
            Events.append("login " + p.HandleName + " " + p.MachineName + " " + ip + " " + p.Discrimination);
        };
        Engine.OnInfoChange = [this](TParvaneNetwork*, const TPVNProfile& profile, const QString& ip) {
            Events.append(QStringLiteral("info %1 %2 %3 %4 %5 %6 %7")
                              .arg(profile.Peer.MachineName, profile.Peer.HandleName, ip)
                              .arg(profile.Version)
                              .arg(profile.Absence)
                              .arg(profile.AbsenceTitle)
                              .arg(profile.FTPPort));
        };
        Engine.OnLogout = [this](TParvaneNetwork*, const TPVNPeer& p, const QString& ip) {
            Events.append("logout " + p.HandleName + " " + p.MachineName + " " + ip + " " + p.Discrimination);
        };
    }
    // An entry as a presence record from its first listed address would set it.
    void Set(const QString& machine, const QString& dis = "Parvane2", const QString& ips = "10.0.0.1\r\n",
             const QString& handle = "h", int port = 52000, bool absence = false)
    {
        SetFrom(ips.section(QStringLiteral("\r\n"), 0, 0), machine, dis, ips, handle, port, absence);
    }
    void SetFrom(const QString& sender, const QString& machine, const QString& dis = "Parvane2",
                 const QString& ips = "10.0.0.1\r\n", const QString& handle = "h", int port = 52000,
                 bool absence = false)
    {
        Access::LoginUserSet(Engine, machine, dis, ips, handle, 2200, absence, QString(), false, false, port,
                             sender);
    }
    QStringList Machines() const
    {
        QStringList machines;
        for (int i = 0; i < Engine.LoginCount(); ++i)
            machines.append(Engine.GetLoginUser(i).Profile.Peer.MachineName);
        return machines;
    }

    TParvaneNetwork Engine;
    QStringList Events;
};

TEST_F(PeerTable, IdenticalDataRaisesNothingButANewFilePortIsStored)
{
    Set("M1");
    EXPECT_EQ(Events, QStringList{"login h M1 10.0.0.1 Parvane2"});
    Set("M1");
    Set("M1", "Parvane2", "10.0.0.1\r\n", "h", 53000);
    EXPECT_EQ(Events.size(), 1);
    EXPECT_EQ(Engine.GetLoginUser(0).Profile.FTPPort, 53000) << "files must go where the peer listens now";

    Set("M1", "Parvane2", "10.0.0.1\r\n", "h", 53000, true);
    EXPECT_EQ(Events.last(), "info M1 h 10.0.0.1 2200 1  53000");
}

TEST_F(PeerTable, AddressWithoutLineBreakCountsAsAChangeEveryTime)
{
    Set("M1", "Parvane2", "10.0.0.1");
    EXPECT_EQ(Engine.GetLoginUser(0).IPAddress, QStringList{"10.0.0.1"});
    Set("M1", "Parvane2", "10.0.0.1");
    Set("M1", "Parvane2", "10.0.0.1");
    EXPECT_EQ(Events.size(), 3);
    EXPECT_TRUE(Events.last().startsWith("info M1"));
}

TEST_F(PeerTable, KeyIsMachineAndIdentifierAndLookupTakesTheFirst)
{
    Set("M1", "Parvane2", "10.0.0.1\r\n10.0.0.2\r\n");
    Set("M1", "Other", "10.0.0.9\r\n");
    Set("m1", "Parvane2", "10.0.0.7\r\n");
    EXPECT_EQ(Engine.LoginCount(), 3);
    EXPECT_EQ(Access::MachineNameToIPAddress(Engine, "M1"), "10.0.0.1");
    EXPECT_EQ(Access::MachineNameToIPAddress(Engine, "m1"), "10.0.0.7");
    EXPECT_EQ(Access::MachineNameToIPAddress(Engine, "M2"), "");
    EXPECT_EQ(Engine.GetLoginUser(0).IPAddress, (QStringList{"10.0.0.1", "10.0.0.2"}));
}

TEST_F(PeerTable, RemovalClosesTheGapAndReportsTheWholeAddressList)
{
    Set("M1", "Parvane2", "10.0.0.1\r\n10.0.0.2\r\n", "one");
    Set("M2", "Parvane2", "10.0.0.3\r\n", "two");
    Set("M3", "Parvane2", "10.0.0.4\r\n", "three");
    Events.clear();
    Access::LoginUserDelete(Engine, "M1", "Other");
    EXPECT_TRUE(Events.isEmpty());
    Access::LoginUserDelete(Engine, "M1", "Parvane2");
    EXPECT_EQ(Events, QStringList{"logout one M1 10.0.0.1\r\n10.0.0.2\r\n Parvane2"});
    EXPECT_EQ(Engine.LoginCount(), 2);
    EXPECT_EQ(Engine.GetLoginUser(0).Profile.Peer.MachineName, "M2");
    EXPECT_EQ(Engine.GetLoginUser(1).Profile.Peer.MachineName, "M3");
    EXPECT_TRUE(Engine.GetLoginUser(2).Profile.Peer.MachineName.isEmpty());
}

TEST_F(PeerTable, FullTableIgnoresFurtherKeysAndOutOfRangeEntriesAreEmpty)
{
    for (int i = 0; i < 256; ++i)
        Set(QStringLiteral("M%1").arg(i), "Parvane2",
            QStringLiteral("10.0.%1.%2\r\n").arg(i / 200).arg(i % 200));
    EXPECT_EQ(Engine.LoginCount(), 256);
    EXPECT_EQ(Events.size(), 256);
    EXPECT_EQ(Engine.GetLoginUser(255).Profile.Peer.MachineName, "M255");
    // From an address that holds as many entries as any: no room is made for it.
    Set("M256", "Parvane2", "10.0.0.0\r\n");
    EXPECT_EQ(Engine.LoginCount(), 256);
    EXPECT_EQ(Events.size(), 256);
    EXPECT_FALSE(Machines().contains("M256"));
    // A listed peer can still change while the table is full.
    Set("M3", "Parvane2", "10.0.0.3\r\n", "renamed");
    EXPECT_EQ(Engine.GetLoginUser(3).Profile.Peer.HandleName, "renamed");

    for (int index : {-1, 256, 1000}) {
        const TPVN_LoginUserInformation u = Engine.GetLoginUser(index);
        EXPECT_TRUE(u.Profile.Peer.MachineName.isEmpty() && u.Profile.Peer.HandleName.isEmpty() &&
                    u.IPAddress.isEmpty())
            << index;
        EXPECT_EQ(u.Profile.FTPPort, 0);
    }
    Access::LoginUserDelete(Engine, "M0", "Parvane2");
    EXPECT_EQ(Engine.GetLoginUser(Engine.LoginCount()).Profile.Peer.MachineName, "");
}

// An office behind one router address: while the table has room, one address
// holds as many entries as come from it, and nobody is logged out for it.
TEST_F(PeerTable, OneAddressFillsTheTableWithoutPushingAnyoneOut)
{
    for (int i = 0; i < TParvaneNetwork::LoginUserCapacity; ++i)
        SetFrom("10.0.0.9", QStringLiteral("F%1").arg(i));
    EXPECT_EQ(Engine.LoginCount(), TParvaneNetwork::LoginUserCapacity);
    EXPECT_EQ(Events.size(), TParvaneNetwork::LoginUserCapacity);
    EXPECT_FALSE(Events.join('\n').contains("logout")) << qPrintable(Events.filter("logout").join('\n'));
    EXPECT_EQ(Machines().first(), "F0");
    EXPECT_EQ(Machines().last(), QStringLiteral("F%1").arg(TParvaneNetwork::LoginUserCapacity - 1));
}

// A full table makes room only for an address that would then still hold fewer
// entries than the address holding most: that address's oldest entry gives way.
TEST_F(PeerTable, WhenTheTableIsFullTheAddressHoldingMostGivesUpItsOldest)
{
    // Four entries from each of 64 addresses: A0 holds F0, F64, F128, F192.
    const auto address = [](int a) { return QStringLiteral("10.0.1.%1").arg(a); };
    for (int i = 0; i < TParvaneNetwork::LoginUserCapacity; ++i)
        SetFrom(address(i % 64), QStringLiteral("F%1").arg(i), "Parvane2", address(i % 64) + "\r\n",
                QStringLiteral("f%1").arg(i));
    ASSERT_EQ(Engine.LoginCount(), TParvaneNetwork::LoginUserCapacity);
    Events.clear();

    // A colleague from an address that holds none: the oldest entry of those holding most goes.
    SetFrom("10.0.2.1", "Colleague", "Parvane2", "10.0.2.1\r\n", "colleague");
    EXPECT_EQ(Events, (QStringList{"logout f0 F0 10.0.1.0\r\n Parvane2",
                                   "login colleague Colleague 10.0.2.1 Parvane2"}));
    EXPECT_EQ(Machines().last(), "Colleague");
    Events.clear();

    // A1 holds four, as many as any other: nothing gives way to it.
    SetFrom(address(1), "More", "Parvane2", address(1) + "\r\n");
    EXPECT_TRUE(Events.isEmpty()) << qPrintable(Events.join('\n'));
    EXPECT_FALSE(Machines().contains("More"));

    // A0 holds three now: with a fourth it would hold as many as the address giving
    // way, so the place does not pass back to it.
    SetFrom(address(0), "Back", "Parvane2", address(0) + "\r\n", "back");
    EXPECT_TRUE(Events.isEmpty()) << qPrintable(Events.join('\n'));
    EXPECT_FALSE(Machines().contains("Back"));
    EXPECT_EQ(Engine.LoginCount(), TParvaneNetwork::LoginUserCapacity);
    EXPECT_TRUE(Machines().contains("Colleague"));
}

// One entry per address: the table is full of equal shares, and newcomers from new
// addresses find no room; nobody gives way and nothing is raised.
TEST_F(PeerTable, AFullTableOfEqualSharesKeepsItsEntries)
{
    for (int i = 0; i < TParvaneNetwork::LoginUserCapacity; ++i)
        Set(QStringLiteral("F%1").arg(i), "Parvane2",
            QStringLiteral("10.1.%1.%2\r\n").arg(i / 200).arg(i % 200));
    const QStringList before = Machines();
    Events.clear();
    for (int i = 0; i < 5; ++i)
        SetFrom(QStringLiteral("10.2.0.%1").arg(i), QStringLiteral("New%1").arg(i));
    EXPECT_TRUE(Events.isEmpty()) << qPrintable(Events.join('\n'));
    EXPECT_EQ(Machines(), before);
}

// An entry that makes room did not log out: the event for it says so when bound, and
// OnLogout, which a listener of the log-outs alone has, tells it otherwise.
TEST_F(PeerTable, AnEntryThatGivesWayIsToldApartFromALogOut)
{
    for (int i = 0; i < TParvaneNetwork::LoginUserCapacity; ++i)
        SetFrom("10.0.0.9", QStringLiteral("F%1").arg(i), "Parvane2", "10.0.0.9\r\n");
    Events.clear();
    Engine.OnLoginUserGaveWay = [this](TParvaneNetwork*, const TPVNPeer& p, const QString& ip) {
        Events.append("gave way " + p.MachineName + " " + ip.trimmed());
    };
    SetFrom("10.0.0.2", "Colleague", "Parvane2", "10.0.0.2\r\n", "colleague");
    EXPECT_EQ(Events, (QStringList{"gave way F0 10.0.0.9", "login colleague Colleague 10.0.0.2 Parvane2"}));
    // The colleague's log-out is a log-out.
    Events.clear();
    Access::LoginUserDelete(Engine, "Colleague", "Parvane2");
    EXPECT_EQ(Events, QStringList{"logout colleague Colleague 10.0.0.2\r\n Parvane2"});
}

// An entry counts for the address its last presence record came from, whatever it announced.
TEST_F(PeerTable, AnEntryCountsForTheAddressItCameFrom)
{
    for (int i = 0; i < TParvaneNetwork::LoginUserCapacity - 2; ++i)
        Set(QStringLiteral("F%1").arg(i), "Parvane2",
            QStringLiteral("10.0.%1.%2\r\n").arg(10 + i / 200).arg(i % 200));
    // Both from 10.0.2.9, which thus holds most, though the first announces 10.0.2.1.
    SetFrom("10.0.2.9", "Claims", "Parvane2", "10.0.2.1\r\n", "claims");
    SetFrom("10.0.2.9", "Second", "Parvane2", "10.0.2.9\r\n");
    ASSERT_EQ(Engine.LoginCount(), TParvaneNetwork::LoginUserCapacity);
    Events.clear();
    SetFrom("10.0.2.1", "Newcomer", "Parvane2", "10.0.2.1\r\n", "new");
    EXPECT_EQ(Events, (QStringList{"logout claims Claims 10.0.2.1\r\n Parvane2",
                                   "login new Newcomer 10.0.2.1 Parvane2"}));
}

// This copy's own entry never gives way, even when its own address holds most.
TEST_F(PeerTable, TheOwnEntryIsNeverTheOneThatGivesWay)
{
    Engine.SetDiscrimination("Parvane2");
    Access::SetMachineName(Engine, "PVHOST1");
    Set("PVHOST1", "Parvane2");
    for (int i = 0; i < TParvaneNetwork::LoginUserCapacity - 1; ++i)
        Set(QStringLiteral("F%1").arg(i));
    ASSERT_EQ(Engine.LoginCount(), TParvaneNetwork::LoginUserCapacity);
    Events.clear();
    SetFrom("10.0.0.2", "Colleague");
    EXPECT_EQ(Events,
              (QStringList{"logout h F0 10.0.0.1\r\n Parvane2", "login h Colleague 10.0.0.1 Parvane2"}));
    EXPECT_EQ(Engine.GetLoginUser(0).Profile.Peer.MachineName, "PVHOST1");
}

// A handler that logs out while the oldest entry gives way stops the new one too.
TEST_F(PeerTable, ALogOutInsideTheGivingWayAddsNothing)
{
    for (int i = 0; i < TParvaneNetwork::LoginUserCapacity; ++i)
        Set(QStringLiteral("F%1").arg(i));
    Events.clear();
    int logouts = 0;
    Engine.OnLogout = [&](TParvaneNetwork* e, const TPVNPeer&, const QString&) {
        ++logouts;
        e->Logout();
    };
    Access::SetLoggedIn(Engine);
    SetFrom("10.0.0.2", "New");
    EXPECT_EQ(logouts, 1);
    EXPECT_EQ(Engine.LoginCount(), 0);
    EXPECT_TRUE(Events.isEmpty()) << qPrintable(Events.join('\n'));
}

// Presence records from a scripted peer on the LAN.
class Presence : public EngineOnLan {
protected:
    void LogIn()
    {
        Start();
        ASSERT_TRUE(Engine->Login());
        Peer.ReceiveAll(200);
        Engine->OnLogin = [this](TParvaneNetwork*, const TPVNProfile& profile, const QString&) {
            Events.append(QStringLiteral("login %1 %2 %3 %4")
                              .arg(profile.Peer.MachineName, profile.AbsenceTitle)
                              .arg(profile.Chat)
                              .arg(profile.FTPPort));
        };
        Engine->OnInfoChange = [this](TParvaneNetwork*, const TPVNProfile& profile, const QString&) {
            Events.append("info " + profile.Peer.MachineName);
        };
    }
    // Logged in, log-outs recorded too, and the peer listed by its log-in.
    void LogInWithThePeerListed()
    {
        LogIn();
        Engine->OnLogout = [this](TParvaneNetwork*, const TPVNPeer& p, const QString& ip) {
            Events.append("logout " + p.MachineName + " " + ip.trimmed());
        };
        PeerSends(PeerLogin());
        ASSERT_TRUE(WaitUntil([&] { return Events.size() == 1; }));
    }
    void PeerSends(const QString& text)
    {
        ASSERT_TRUE(Peer.SendAll(Frame(PeerPacketId(++FNextId) + text), EngineAddress()));
    }
    // The same record from host 1 with another source address, as a forger sends it.
    void SendsAs(const QString& source, const QString& text)
    {
        if (!FForger) {
            FForger = std::make_unique<TestSupport::ForgedDatagram>(*FLan, 1);
            // Making it left the thread outside the LAN: back into the engine's host.
            ASSERT_TRUE(EnterHost(0));
        }
        ASSERT_TRUE(FForger->IsOpen()) << qPrintable(FForger->Error());
        for (const QByteArray& d : Frame(PeerPacketId(++FNextId) + text))
            ASSERT_TRUE(FForger->Send(source, EngineAddress(), kPort, d)) << qPrintable(FForger->Error());
    }
    QStringList Events;
    int FNextId = 100;
    std::unique_ptr<TestSupport::ForgedDatagram> FForger;
};

struct MalformedCase {
    const char* version;
    const char* absence;
    const char* menu;
};

void PrintTo(const MalformedCase& c, std::ostream* os)
{
    *os << "version \"" << c.version << "\", absence \"" << c.absence << "\", menu \"" << c.menu << '"';
}

class MalformedPresence : public Presence, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedPresence, IsAnsweredButNeverEntered)
{
    LogIn();
    const MalformedCase& c = GetParam();
    PeerSends(PeerLogin(c.version, c.absence, c.menu));
    auto ok = NextRecord(QStringLiteral("PVMESSAGE:LOGIN_OK"));
    ASSERT_TRUE(ok) << "the answer to a LOGIN goes out first";
    EXPECT_TRUE(Unframe(ok->Data).startsWith("PVMESSAGE:LOGIN_OK&|198.18.0.2&|Parvane2&|"));
    PumpFor(100);
    EXPECT_TRUE(Events.isEmpty());
    EXPECT_EQ(Engine->LoginCount(), 1);

    // Listed properly first, a malformed change leaves the entry as it was.
    PeerSends(PeerLogin());
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 1; }));
    PeerSends(QStringLiteral("PVMESSAGE:INFO_CHANGE&|PVHOST2&|Parvane2&|198.18.0.2&|新しい名前&|") +
              c.version + "&|" + c.absence + "&|" + c.menu + "&|1&|52000&|198.18.0.2\r\n&|");
    PumpFor(200);
    EXPECT_EQ(Events.size(), 1);
    EXPECT_EQ(Engine->GetLoginUser(1).Profile.Peer.HandleName, QStringLiteral("花子"));
    EXPECT_FALSE(Engine->GetLoginUser(1).Profile.Chat);
}

INSTANTIATE_TEST_SUITE_P(Fields, MalformedPresence,
                         testing::Values(MalformedCase{"x", "0", "0"}, MalformedCase{"", "0", "0"},
                                         MalformedCase{"2200", "1a", "0"}, MalformedCase{"2200", "0", "yes"},
                                         MalformedCase{"99999999999", "0", "0"},
                                         MalformedCase{" 2200", "0", "0"}, MalformedCase{"2200", "0x1", "0"}),
                         [](const testing::TestParamInfo<MalformedCase>& info) {
                             return "Version_" +
                                    TestSupport::ReadableName(QString::fromUtf8(info.param.version)) +
                                    "_Absence_" +
                                    TestSupport::ReadableName(QString::fromUtf8(info.param.absence)) +
                                    "_Menu_" + TestSupport::ReadableName(QString::fromUtf8(info.param.menu));
                         });

// A change or a log-out counts only from one of the addresses the peer announced;
// a log-in counts from anywhere, as a peer whose address changed sends one.
TEST_F(Presence, ChangesAndLogOutsCountOnlyFromThePeersOwnAddresses)
{
    ASSERT_NO_FATAL_FAILURE(LogInWithThePeerListed());
    const QString foreign = QStringLiteral("198.18.0.77");
    SendsAs(foreign,
            QStringLiteral("PVMESSAGE:INFO_CHANGE&|PVHOST2&|Parvane2&|198.18.0.77&|偽名&|2200&|1&|0&|0&|"
                           "52000&|198.18.0.77\r\n&|帰宅"));
    SendsAs(foreign, QStringLiteral("PVMESSAGE:LOGOUT&|PVHOST2&|Parvane2"));
    PeerSends(PeerLogin("2200", "1", "0", "198.18.0.2\r\n", QStringLiteral("会議")));
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 2; }));
    EXPECT_EQ(Events.last(), "info PVHOST2");
    EXPECT_EQ(Engine->LoginCount(), 2);
    EXPECT_EQ(Engine->GetLoginUser(1).Profile.Peer.HandleName, QStringLiteral("花子"));
    EXPECT_EQ(Engine->GetLoginUser(1).Profile.AbsenceTitle, QStringLiteral("会議"));

    SendsAs(foreign, PeerLogin("2200", "0", "0", "198.18.0.77\r\n"));
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 3; }));
    EXPECT_EQ(Engine->GetLoginUser(1).IPAddress, QStringList{foreign});
    SendsAs(foreign, QStringLiteral("PVMESSAGE:LOGOUT&|PVHOST2&|Parvane2"));
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 4; }));
    EXPECT_EQ(Events.last(), "logout PVHOST2 198.18.0.77");
    EXPECT_EQ(Engine->LoginCount(), 1);
}

// After an address change, a colleague's records come from the new address before
// any log-in from there: the address its latest record of any kind came from counts
// as its own for a change or a log-out, once this copy took that record; a record in
// another peer's name does not.
TEST_F(Presence, ALogOutOrChangeFromThePeersLatestSourceAddressCounts)
{
    ASSERT_NO_FATAL_FAILURE(LogInWithThePeerListed());
    // A message to this copy, which it acknowledges and shows.
    const auto messageFrom = [this](const QString& machine, const QString& source) {
        return QStringLiteral("PVMESSAGE:MESSAGE&|%3&|Parvane2&|花子&|%1&|%2&|Parvane2&|"
                              "  1 2  3   4&|ただいま&|0")
            .arg(machine, source, EngineAddress());
    };
    const QString logout = QStringLiteral("PVMESSAGE:LOGOUT&|PVHOST2&|Parvane2");
    SendsAs("198.18.0.80", messageFrom("PVHOST9", "198.18.0.80"));
    SendsAs("198.18.0.80", logout);

    SendsAs("198.18.0.78", messageFrom("PVHOST2", "198.18.0.78"));
    SendsAs("198.18.0.78",
            QStringLiteral("PVMESSAGE:INFO_CHANGE&|PVHOST2&|Parvane2&|198.18.0.78&|花子&|2200&|1&|"
                           "0&|0&|52000&|198.18.0.78\r\n&|会議"));
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 2; }));
    EXPECT_EQ(Events.last(), "info PVHOST2");
    EXPECT_EQ(Engine->GetLoginUser(1).Profile.AbsenceTitle, QStringLiteral("会議"));

    SendsAs("198.18.0.79", messageFrom("PVHOST2", "198.18.0.79"));
    SendsAs("198.18.0.79", logout);
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 3; }));
    EXPECT_EQ(Events.last(), "logout PVHOST2 198.18.0.78");
    EXPECT_EQ(Engine->LoginCount(), 1);
}

// Records in a colleague's name that this copy does not act on: a message to another
// copy, a chat line while this copy is not in the chat room, a read notice from an
// address the colleague's row never announced. None makes their source the
// colleague's, so a log-out from there leaves the colleague listed.
TEST_F(Presence, ALogOutFromWhereOnlyIgnoredRecordsInAColleaguesNameCameLeavesItListed)
{
    ASSERT_NO_FATAL_FAILURE(LogInWithThePeerListed());
    const QString forger = QStringLiteral("198.18.0.81");
    const QStringList ignored = {
        QStringLiteral("PVMESSAGE:MESSAGE&|198.18.0.50&|Parvane2&|花子&|PVHOST2&|%1&|Parvane2&|"
                       "  1 2  3   5&|別の人へ&|0")
            .arg(forger),
        QStringLiteral("PVMESSAGE:CHAT_MESSAGE&|花子&|PVHOST2&|%1&|Parvane2&|  1 2  3   6&|こんにちは")
            .arg(forger),
        QStringLiteral("PVMESSAGE:OPEN_CHECK&|%1&|Parvane2&|花子&|PVHOST2&|Parvane2&|  1 2  3   7")
            .arg(EngineAddress()),
    };
    for (const QString& record : ignored) {
        SCOPED_TRACE(record.section(QStringLiteral("&|"), 0, 0).toStdString());
        SendsAs(forger, record);
        SendsAs(forger, QStringLiteral("PVMESSAGE:LOGOUT&|PVHOST2&|Parvane2"));
        PumpFor(300);
        EXPECT_EQ(Engine->LoginCount(), 2);
        EXPECT_EQ(Events.size(), 1) << qPrintable(Events.join('\n'));
    }
}

// A colleague whose log-in was lost is listed by its first change, and can be written to.
TEST_F(Presence, AChangeFromAPeerNotListedListsIt)
{
    LogIn();
    PeerSends(QStringLiteral("PVMESSAGE:INFO_CHANGE&|PVHOST2&|Parvane2&|198.18.0.2&|花子&|2200&|1&|0&|0&|"
                             "52000&|198.18.0.2\r\n&|会議"));
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 1; }));
    EXPECT_EQ(Events.first(), "login PVHOST2 会議 0 52000");
    ASSERT_EQ(Engine->LoginCount(), 2);
    EXPECT_EQ(Engine->GetLoginUser(1).Profile.Peer.HandleName, QStringLiteral("花子"));
    EXPECT_FALSE(Engine->MessageSend(QStringLiteral("お帰りなさい"), "PVHOST2", "Parvane2", false).isEmpty());
}

TEST_F(Presence, LenientFieldsFallBackToZero)
{
    LogIn();
    PeerSends(PeerLogin("2200", "0", "0", "198.18.0.2\r\n", "t", "port?"));
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 1; }));
    EXPECT_EQ(Events.first(), "login PVHOST2 t 0 0");
}

TEST_F(Presence, EmptyAddressListTakesTheMainAddressAndDropsTheTitle)
{
    LogIn();
    PeerSends(PeerLogin("2200", "1", "0", QString(), QStringLiteral("会議")));
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 1; }));
    EXPECT_EQ(Events.first(), "login PVHOST2  0 52000");
    EXPECT_EQ(Engine->GetLoginUser(1).IPAddress, QStringList{"198.18.0.2"});
}

TEST_F(Presence, LoginOkCountsOnlyWhenAddressedHere)
{
    LogIn();
    const QString profile =
        QStringLiteral("PVHOST2&|198.18.0.2&|Parvane2&|花子&|2200&|0&|0&|0&|52000&|198.18.0.2\r\n&|");
    PeerSends("PVMESSAGE:LOGIN_OK&|198.18.0.1&|Other&|" + profile);
    PeerSends("PVMESSAGE:LOGIN_OK&|198.18.0.77&|Parvane2&|" + profile);
    PumpFor(200);
    EXPECT_TRUE(Events.isEmpty());
    PeerSends("PVMESSAGE:LOGIN_OK&|198.18.0.1&|Parvane2&|" + profile);
    ASSERT_TRUE(WaitUntil([&] { return Events.size() == 1; }));
    EXPECT_EQ(Events.first(), "login PVHOST2  0 52000");
}

TEST_F(Presence, UnknownKeywordsAndRecordsWhileLoggedOutAreDropped)
{
    LogIn();
    PeerSends(QStringLiteral("PVMESSAGE:LOGINX&|PVHOST2"));
    PeerSends(QStringLiteral("pvmessage:login&|PVHOST2"));
    PumpFor(150);
    EXPECT_TRUE(Peer.ReceiveAll(100).empty()) << "nothing is answered";
    ASSERT_TRUE(Engine->Logout());
    Peer.ReceiveAll(100);
    PeerSends(PeerLogin());
    PumpFor(150);
    EXPECT_TRUE(Peer.ReceiveAll(100).empty());
    EXPECT_TRUE(Events.isEmpty());
}

TEST_F(Presence, HandlerMayLogOutInsideTheEvent)
{
    LogIn();
    int logins = 0;
    Engine->OnLogin = [&](TParvaneNetwork* e, const TPVNProfile&, const QString&) {
        ++logins;
        e->Logout();
    };
    PeerSends(PeerLogin());
    ASSERT_TRUE(WaitUntil([&] { return logins == 1; }));
    EXPECT_FALSE(Engine->LoginStates());
    EXPECT_EQ(Engine->LoginCount(), 0);
    EXPECT_TRUE(NextRecord(QStringLiteral("PVMESSAGE:LOGOUT")));
}

TEST_F(Presence, ChatLinesWaitForMembership)
{
    LogIn();
    QStringList lines;
    Engine->OnChatMessage = [&](TParvaneNetwork*, const QString& m, const QString& id, const TPVNPeer& p,
                                const QString& t) {
        lines.append(QStringList{m, id, p.HandleName, p.MachineName, p.Discrimination, t}.join('|'));
    };
    const QString chat =
        QStringLiteral("PVMESSAGE:CHAT_MESSAGE&|花子&|PVHOST2&|198.18.0.2&|Parvane2&|ID&|line");
    PeerSends(chat);
    PumpFor(150);
    EXPECT_TRUE(lines.isEmpty());
    ASSERT_TRUE(Engine->ChatLogin());
    FixedStamps stamps;
    PeerSends(chat);
    ASSERT_TRUE(WaitUntil([&] { return lines.size() == 1; }));
    EXPECT_EQ(lines.first(),
              QStringLiteral("line|ID|花子|PVHOST2|Parvane2|2011年08月29日 午前 12時05分09秒"));
    ASSERT_TRUE(Engine->Logout());
    EXPECT_FALSE(Engine->Chat());
}

} // namespace

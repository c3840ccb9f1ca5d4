// Away and menu requests from many addresses against one engine on a LAN of one,
// on a clock the test moves in small steps: every answer is read at the moment it
// leaves, so how long each request waited is known exactly.
#include "AnsiCodePage.h"
#include "DatagramFraming.h"
#include "EngineLoopback.h"
#include "ParvaneNetwork.h"
#include "ParvaneNetworkSeam.h"
#include "ScriptedPeer.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Seam = TParvaneNetworkSeam;

const QString kOwnId = QStringLiteral("Parvane2");
// The clock moves this far between two looks at what the engine sends.
constexpr int kStepMs = 10;
// The figures the program promises for all answers together, not ones read from the
// engine: twenty a second, and twenty more at once after a quiet spell.
constexpr int kAnswersPerSecond = 20;
constexpr int kAnswersAtOnce = 20;
// How long a request may wait for its answer before it is let go.
constexpr qint64 kUserWaitsMs = 3000;

// One asking user: from sAddress, iAsks requests, the first at iFirstMs and each
// next one iEveryMs later (or, with several gaps, after each gap in turn).
struct Asker {
    QString sAddress;
    bool bListed = false;
    int iFirstMs = 0;
    std::vector<int> EveryMs;
    int iAsks = 0;
    bool bMenu = false;  // asks for the menu, which this copy refuses, instead of the away message
    QString sNames = {}; // the address its requests give for the answer; empty: its own
};

// Flooders: iCount addresses of 198.18.<iNet>.x, each asking every iEveryMs for iForMs,
// their requests giving sNames for the answer (empty: their own address).
std::vector<Asker> Flood(int iCount, int iNet, bool bListed, int iEveryMs, int iForMs,
                         const QString& sNames = QString())
{
    std::vector<Asker> askers;
    for (int i = 0; i < iCount; ++i) {
        const QString address = QStringLiteral("198.18.%1.%2").arg(iNet).arg(i + 1);
        // Spread over the period, as independent machines would be.
        askers.push_back(
            {address, bListed, (i * 37) % iEveryMs, {iEveryMs}, iForMs / iEveryMs, false, sNames});
    }
    return askers;
}

// What a flooder does before the flood, besides asking.
enum class Before {
    Nothing,
    // One log-in from an address of its own names every flooder's address in its list.
    LoginNamesTheFlooders,
    // A flooder sends a message in the watched colleague's name, to this copy.
    FlooderWritesInTheColleaguesName,
};

struct PaceCase {
    const char* Name;
    std::vector<Asker> Others;
    Asker Watched;
    int AnsweredAtLeast; // of the watched user's requests
    int WithinMs;        // each of those answered this soon after it was asked
    Before before = Before::Nothing;
};

void PrintTo(const PaceCase& c, std::ostream* os)
{
    *os << c.Name;
}

// One answer that left: when, and to which request (its identifier names the request).
struct Answer {
    qint64 iAtMs = 0;
    QString sKeyword;
    QString sAddress;
    QString sDiscrimination;
};

class AwayAnswerPace : public testing::Test {
protected:
    void SetUp() override
    {
        FEngine = std::make_unique<TParvaneNetwork>();
        FEngine->SetDiscrimination(kOwnId);
        FEngine->SetVersion(2200);
        FEngine->SetFTPPortNo(0);
        FEngine->SetHandleName(QStringLiteral("留守番"));
        FEngine->SetAbsence(true);
        FEngine->SetAbsenceMessage(QStringLiteral("外出中です"));
        FEngine->SetAbsenceTitle(QStringLiteral("外出"));
        ASSERT_TRUE(TParvaneNetworkLoopback::Start(*FEngine));
        ASSERT_FALSE(FEngine->IPAddress().isEmpty());
        ASSERT_TRUE(FEngine->Login());
        Seam::SetMonotonicClock(*FEngine, [this] { return FNow; });
        // What leaves is read here instead of going anywhere.
        Seam::SetDatagramSendHook(*FEngine, [this](const QByteArray& datagram, quint32) {
            Read(datagram);
            return true;
        });
    }

    void TearDown() override { FEngine.reset(); }

    // A record from sSource, handed to the engine as its socket would.
    void Hear(const QString& sSource, const QString& sText)
    {
        for (const QByteArray& d : ScriptedPeer::Frame(ScriptedPeer::UniquePacketId(), sText))
            Seam::Fragment(*FEngine, sSource, d);
    }

    void List(const Asker& asker)
    {
        const QString machine = QStringLiteral("PC-") + asker.sAddress;
        Seam::LoginUserSet(*FEngine, machine, QStringLiteral("PeerApp"), asker.sAddress + "\r\n",
                           QStringLiteral("同僚"), 2200, false, QString(), false, false, 0, asker.sAddress);
    }

    // A request as if from sSource, the identifier sDiscrimination naming it alone.
    void Ask(const Asker& asker, const QString& sDiscrimination)
    {
        const QString own = FEngine->IPAddress().value(0);
        const QString text =
            asker.bMenu ? QStringLiteral("PVMESSAGE:MENU_CHECK&|%1&|%2&|同僚&|PC&|%3&|%4")
                              .arg(own, kOwnId, asker.sAddress, sDiscrimination)
                        : QStringLiteral("PVMESSAGE:HUZAI_CHECK&|%1&|%2&|%3&|%4")
                              .arg(own, kOwnId, asker.sNames.isEmpty() ? asker.sAddress : asker.sNames,
                                   sDiscrimination);
        // A packet id of its own each, or a repeat would be dropped as the network's double.
        Hear(asker.sAddress, text);
    }

    void Read(const QByteArray& datagram)
    {
        const auto fragment = DatagramFraming::ReadDatagram(datagram);
        QByteArray body;
        if (!fragment || fragment->Index != 0 ||
            DatagramFraming::UnframeRecord(fragment->Piece, body) != DatagramFraming::RecordState::Complete)
            return;
        // The packet id comes first.
        const QStringList fields = AnsiCodePage::Decode(body).mid(22).split(QStringLiteral("&|"));
        if (fields.size() < 3)
            return;
        FAnswers.push_back({FNow, fields[0], fields[1], fields[2]});
    }

    // Runs every asker on the clock; the engine's own timer would fire at each step.
    void Run(const std::vector<const Asker*>& askers, const std::vector<QString>& names)
    {
        int endMs = 0;
        std::vector<std::vector<int>> times;
        for (const Asker* a : askers) {
            std::vector<int> at;
            int t = a->iFirstMs;
            for (int i = 0; i < a->iAsks; ++i) {
                at.push_back(t);
                t += a->EveryMs[static_cast<std::size_t>(i) % a->EveryMs.size()];
            }
            endMs = std::max(endMs, at.empty() ? 0 : at.back());
            times.push_back(at);
        }
        const qint64 start = FNow;
        std::vector<std::size_t> next(askers.size(), 0);
        for (int t = 0; t <= endMs + 5000; t += kStepMs) {
            FNow = start + t;
            for (std::size_t a = 0; a < askers.size(); ++a) {
                while (next[a] < times[a].size() && times[a][next[a]] <= t) {
                    const QString name = names[a] + QStringLiteral("-%1").arg(next[a]);
                    FAskedAt[name] = FNow;
                    Ask(*askers[a], name);
                    ++next[a];
                }
            }
            Seam::AnswersDue(*FEngine);
        }
    }

    std::unique_ptr<TParvaneNetwork> FEngine;
    qint64 FNow = 5000000;
    std::vector<Answer> FAnswers;
    std::map<QString, qint64> FAskedAt;
};

class AwayAnswerPaceCases : public AwayAnswerPace, public testing::WithParamInterface<PaceCase> {};

TEST_P(AwayAnswerPaceCases, TheWatchedUserIsAnsweredInTimeAndAllAnswersStayBounded)
{
    const PaceCase& c = GetParam();
    std::vector<const Asker*> askers;
    std::vector<QString> names;
    for (std::size_t i = 0; i < c.Others.size(); ++i) {
        askers.push_back(&c.Others[i]);
        names.push_back(QStringLiteral("Other%1").arg(i));
    }
    askers.push_back(&c.Watched);
    names.push_back(QStringLiteral("Watched"));
    for (const Asker* a : askers) {
        if (a->bListed)
            List(*a);
    }
    if (c.before == Before::LoginNamesTheFlooders) {
        QString list;
        for (const Asker& a : c.Others)
            list += a.sAddress + QStringLiteral("\r\n");
        Hear(QStringLiteral("198.18.99.1"),
             QStringLiteral("PVMESSAGE:LOGIN&|Namer&|198.18.99.1&|PeerApp&|名簿&|2200&|0&|0&|0&|0&|%1&|")
                 .arg(list));
        ASSERT_EQ(FEngine->GetLoginUser(FEngine->LoginCount() - 1).IPAddress.size(),
                  static_cast<qsizetype>(c.Others.size()));
    }
    if (c.before == Before::FlooderWritesInTheColleaguesName) {
        const QString own = FEngine->IPAddress().value(0);
        Hear(c.Others.front().sAddress,
             QStringLiteral("PVMESSAGE:MESSAGE&|%1&|%2&|同僚&|PC-%3&|%3&|PeerApp&|  1 2  3   4&|やあ&|0")
                 .arg(own, kOwnId, c.Watched.sAddress));
    }
    // What the engine answered to those is no answer to a request.
    FAnswers.clear();
    Run(askers, names);

    const QString keyword = c.Watched.bMenu ? QStringLiteral("PVMESSAGE:MENU_NOTHING")
                                            : QStringLiteral("PVMESSAGE:HUZAI_MESSAGE");
    int answered = 0;
    QStringList late;
    for (const Answer& a : FAnswers) {
        if (!a.sDiscrimination.startsWith(QStringLiteral("Watched-")))
            continue;
        EXPECT_EQ(a.sKeyword, keyword);
        // Each answer goes to the address the request gave.
        EXPECT_EQ(a.sAddress, c.Watched.sAddress);
        ++answered;
        const qint64 waited = a.iAtMs - FAskedAt[a.sDiscrimination];
        if (waited > c.WithinMs)
            late.append(QStringLiteral("%1 after %2 ms").arg(a.sDiscrimination).arg(waited));
    }
    EXPECT_GE(answered, c.AnsweredAtLeast) << "of " << c.Watched.iAsks;
    EXPECT_LE(answered, c.Watched.iAsks);
    EXPECT_TRUE(late.isEmpty()) << qPrintable(late.join(u'\n'));

    // Nobody's request is answered after longer than a user looks for the answer.
    for (const Answer& a : FAnswers)
        EXPECT_LE(a.iAtMs - FAskedAt[a.sDiscrimination], kUserWaitsMs) << qPrintable(a.sDiscrimination);
    // Whoever asks, no ten seconds see more answers than the bound lets out.
    constexpr qint64 kSpanMs = 10000;
    constexpr int kBound = kAnswersPerSecond * kSpanMs / 1000 + kAnswersAtOnce;
    for (std::size_t i = 0, j = 0; i < FAnswers.size(); ++i) {
        while (FAnswers[j].iAtMs <= FAnswers[i].iAtMs - kSpanMs)
            ++j;
        ASSERT_LE(static_cast<int>(i - j + 1), kBound) << "in the ten seconds up to " << FAnswers[i].iAtMs;
    }
}

constexpr int kFloodMs = 40000;

const PaceCase kPaceCases[] = {
    // A user who double-clicks an away colleague again and again.
    {"AUserAskingFiveTimesInTenSecondsIsAnsweredEachTime",
     {},
     {QStringLiteral("198.18.0.2"), true, 0, {300, 700, 3000, 4000}, 5},
     5,
     0},
    {"AnUnlistedUserAskingFiveTimesInTwoSecondsIsAnsweredEachTime",
     {},
     {QStringLiteral("198.18.0.9"), false, 0, {400}, 5},
     5,
     0},
    // Users of a branch office behind one router address, fifteen requests in ten seconds.
    {"UsersBehindOneAddressAreEachAnsweredEveryTime",
     {{QStringLiteral("198.18.0.7"), true, 0, {800}, 12}},
     {QStringLiteral("198.18.0.7"), true, 100, {3000}, 3},
     3,
     0},
    // One address asking a hundred times a second is answered by turns with a stranger.
    {"OneAddressFloodingLeavesAStrangerItsAnswers",
     Flood(1, 22, false, 10, kFloodMs),
     {QStringLiteral("198.18.0.9"), false, 2000, {2000}, 8},
     8,
     1500},
    {"SeventyUnlistedFloodersLeaveAColleagueAskingEveryThreeToFourSecondsItsAnswers",
     Flood(70, 20, false, 100, kFloodMs),
     {QStringLiteral("198.18.0.2"), true, 2000, {3000, 3500, 4000}, 8},
     7,
     1500},
    {"SeventyUnlistedFloodersLeaveAColleagueAskingOnceASecondItsAnswers",
     Flood(70, 20, false, 100, kFloodMs),
     {QStringLiteral("198.18.0.2"), true, 2000, {1000}, 5},
     4,
     1500},
    // Among the addresses no row announced, one answered long ago goes before the flooders.
    {"AStrangerAskingNowAndThenIsAnsweredBeforeTheFlooders",
     Flood(70, 20, false, 100, kFloodMs),
     {QStringLiteral("198.18.0.9"), false, 3000, {5000}, 6},
     6,
     1500},
    // A flood that takes a colleague's address is answered by turns with the other colleagues.
    {"AFloodFromAListedAddressLeavesAnotherColleagueItsAnswers",
     Flood(5, 21, true, 10, kFloodMs),
     {QStringLiteral("198.18.0.2"), true, 2000, {3000, 3500, 4000}, 8},
     7,
     1500},
    {"AColleaguesMenuRequestAmidTheFloodIsRefusedInTime",
     Flood(70, 20, false, 100, kFloodMs),
     {QStringLiteral("198.18.0.2"), true, 2000, {3000}, 5, true},
     4,
     1500},
    // An address counts as listed when a row's presence record came from it: one log-in
    // that names 250 flooders' addresses in its list does not move them ahead.
    {"ALoginNamingTheFloodersLeavesTheColleagueItsAnswers",
     Flood(250, 20, false, 100, kFloodMs),
     {QStringLiteral("198.18.0.2"), true, 2000, {3000, 3500, 4000}, 8},
     7,
     1500,
     Before::LoginNamesTheFlooders},
    // Nor does asking the answer for the colleague's address: it is where a request
    // came from that counts.
    {"FloodersGivingTheColleaguesAddressLeaveItItsAnswers",
     Flood(250, 20, false, 100, kFloodMs, QStringLiteral("198.18.0.2")),
     {QStringLiteral("198.18.0.2"), true, 2000, {3000, 3500, 4000}, 8},
     7,
     1500},
    // A record in the colleague's name from a flooder's address leaves the colleague's
    // row counting for the address its log-in came from.
    {"AMessageInTheColleaguesNameFromAFlooderLeavesItItsPlace",
     Flood(70, 20, false, 100, kFloodMs),
     {QStringLiteral("198.18.0.2"), true, 2000, {3000, 3500, 4000}, 8},
     7,
     1500,
     Before::FlooderWritesInTheColleaguesName},
};

// A hundred addresses ask at the same moment: the bound's first answers leave at
// once, so many wait and leave at its pace in the order they came, and the rest,
// who found every waiting place taken, are let go.
TEST_F(AwayAnswerPace, ABurstIsAnsweredAtOnceUpToTheBoundAndWhatWaitsAtItsPace)
{
    constexpr int kWaitingPlaces = 40;
    std::vector<Asker> askers = Flood(100, 20, false, 1000, 1000);
    for (std::size_t i = 0; i < askers.size(); ++i)
        Ask(askers[i], QStringLiteral("A%1").arg(i));
    EXPECT_EQ(static_cast<int>(FAnswers.size()), kAnswersAtOnce);
    for (int ms = 0; ms <= 10000; ms += kStepMs) {
        FNow += kStepMs;
        Seam::AnswersDue(*FEngine);
        if (ms == 990) {
            EXPECT_EQ(static_cast<int>(FAnswers.size()), kAnswersAtOnce + kAnswersPerSecond);
        }
    }
    ASSERT_EQ(static_cast<int>(FAnswers.size()), kAnswersAtOnce + kWaitingPlaces);
    for (std::size_t i = 0; i < FAnswers.size(); ++i)
        EXPECT_EQ(FAnswers[i].sDiscrimination, QStringLiteral("A%1").arg(i));
}

// Colleagues ask more often than the bound lets answer for six seconds: a
// stranger who asked at the start waits behind them all that time, and is let go
// rather than answered long after the click.
TEST_F(AwayAnswerPace, ARequestHeldUpLongerThanAUserWaitsIsLetGoUnanswered)
{
    std::vector<Asker> colleagues;
    for (int i = 0; i < kAnswersAtOnce; ++i)
        colleagues.push_back({QStringLiteral("198.18.24.%1").arg(i + 1), true, 0, {1}, 1});
    for (const Asker& a : Flood(25, 23, true, 1000, 6000))
        colleagues.push_back(a);
    const Asker stranger{QStringLiteral("198.18.0.9"), false, 0, {1}, 1};
    std::vector<const Asker*> askers;
    std::vector<QString> names;
    for (std::size_t i = 0; i < colleagues.size(); ++i) {
        List(colleagues[i]);
        askers.push_back(&colleagues[i]);
        names.push_back(QStringLiteral("Colleague%1").arg(i));
    }
    askers.push_back(&stranger);
    names.push_back(QStringLiteral("Stranger"));
    Run(askers, names);
    int answered = 0;
    for (const Answer& a : FAnswers) {
        EXPECT_FALSE(a.sDiscrimination.startsWith(QStringLiteral("Stranger")))
            << "after " << a.iAtMs - FAskedAt[a.sDiscrimination];
        answered += a.sDiscrimination.startsWith(QStringLiteral("Colleague"));
    }
    // Every colleague's request was answered, each within the time a user waits.
    EXPECT_EQ(answered, kAnswersAtOnce + 25 * 6);
    for (const Answer& a : FAnswers)
        EXPECT_LE(a.iAtMs - FAskedAt[a.sDiscrimination], kUserWaitsMs) << qPrintable(a.sDiscrimination);
}

// Thousands of addresses, each asking once: what the engine keeps of them, the
// requests that wait and the addresses it answered lately, stays within its bounds.
TEST_F(AwayAnswerPace, AFloodFromThousandsOfAddressesLeavesBoundedMemory)
{
    constexpr int kWaitingPlaces = 40;
    // The addresses answered in the last ten seconds: no more than leave in that time.
    constexpr int kRemembered = kAnswersPerSecond * 10 + kAnswersAtOnce;
    int most = 0;
    for (int i = 0; i < 6000; ++i) {
        Asker asker;
        asker.sAddress =
            QStringLiteral("198.%1.%2.%3").arg(20 + i / 62500).arg(i / 250 % 250).arg(i % 250 + 1);
        Ask(asker, QStringLiteral("A%1").arg(i));
        FNow += 10;
        Seam::AnswersDue(*FEngine);
        ASSERT_LE(Seam::RequestsWaiting(*FEngine), kWaitingPlaces) << i;
        most = std::max(most, Seam::AnsweredAddressesRemembered(*FEngine));
    }
    EXPECT_LE(most, kRemembered);
    // And it goes on answering at its pace.
    EXPECT_GE(static_cast<int>(FAnswers.size()), 60 * kAnswersPerSecond - kAnswersPerSecond);
}

INSTANTIATE_TEST_SUITE_P(Askers, AwayAnswerPaceCases, testing::ValuesIn(kPaceCases),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace

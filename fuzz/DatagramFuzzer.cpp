// Fuzzes what peers send over UDP: reassembly in the 20 slots, unscrambling,
// the length header, the repeat history and the keyword dispatch of every
// record, with handlers that call back into the engine as the application's do.
// The input format is told in DatagramFuzzer.h.
#include "DatagramFuzzer.h"

#include "FuzzAccess.h"
#include "FuzzSupport.h"

#include <arpa/inet.h>
#include <deque>
#include <map>
#include <utility>

using namespace DatagramFuzz;
using Access = TParvaneNetworkFuzzAccess;

namespace {

// The copy under test and what its datagram socket would have carried.
constexpr quint32 kOwnAddress = 0xC6120001;       // 198.18.0.1
// The second address is also treated as the engine's own, so datagrams sent to it are looped back
// like those sent to the first address or to broadcast.
constexpr quint32 kOwnSecondAddress = 0xC6120002; // 198.18.0.2
// A real socket buffer drops what it cannot hold; so does the loop-back. Handlers
// that answer every record make the echoes grow from round to round, so one input
// gets a bounded number of them in all.
constexpr std::size_t kMaxLoopBack = 32;
// Counted across all echo commands of one input through World::Echoes. Once the count passes 64,
// the rest of the round being delivered is dropped along with the swapped-out queue.
constexpr int kMaxEchoesPerInput = 64;
// The source ports datagrams come from: a copy's own and another behind the same address.
constexpr int kSourcePorts[] = {TParvaneNetwork::DefaultPortNo, 40001};
// Caps both how many nested datagrams may wait in World::Nested and how deep React may nest
// deliveries inside handlers.
constexpr std::size_t kMaxNested = 8;
// A time command with argument arg advances the clock by (arg + 1) ticks. For example, arg 2 moves
// it by 15000 ms before the purge.
constexpr qint64 kTickMs = 5000;
constexpr int kCommandsPerCheck = 8;
// All slots full of the largest fragments: the most reassembly may ever hold.
constexpr qsizetype kMaxHeldBytes = qsizetype(TParvaneNetwork::RecvDataBackCount) * 256 * (kMaxDatagram - 1);

// Per-input state shared by the driver loop, the loop-back sender and the handlers. A fresh World
// is built for every input, so nothing carries from one input to the next.
struct World {
    TParvaneNetwork* Engine = nullptr;
    // Datagrams the engine addressed to broadcast or to one of its own addresses, held until an
    // echo command feeds them back in.
    std::deque<QByteArray> Sent;
    // Pairs of sender address and bytes that a handler delivers from inside its own event, in
    // arrival order.
    std::deque<std::pair<QString, QByteArray>> Nested;
    // Holds an operation value that matched none of UserOperation's named cases. React switches on
    // it for every handler call until another such value replaces it.
    int Reaction = kReactNothing;
    int Echoes = 0;
    int Commands = 0;
    int Depth = 0;
    // Starts above zero because CheckEngine reads a slot time of zero as unset.
    qint64 Now = 1;
};

// The handlers are capture-free lambdas, so they reach the current World only through this
// pointer. It is set only while LLVMFuzzerTestOneInput runs.
World* gWorld = nullptr;
volatile std::size_t gSink = 0;

void Touch(const QString& s)
{
    // Adding into a volatile keeps the handlers' reads of every string from being discarded as
    // unused.
    gSink = gSink + static_cast<std::size_t>(s.size());
}

template <typename... Texts> void TouchAll(const Texts&... texts)
{
    (Touch(texts), ...);
}

// What an application handler does once it has read what it was given.
void React(TParvaneNetwork* e, const QString& machine, const QString& dis)
{
    World& w = *gWorld;
    // A nested event loop inside the handler lets the next datagram in first.
    if (!w.Nested.empty() && w.Depth < int(kMaxNested)) {
        // The entry is taken off the queue before delivery, because the delivery may call React
        // again and must see the next entry, not this one.
        auto next = std::move(w.Nested.front());
        w.Nested.pop_front();
        ++w.Depth;
        Access::Fragment(*e, next.first, next.second);
        --w.Depth;
    }
    // Runs after any nested delivery, so the engine is reentered both by the inner datagram and by
    // the chosen operation within one event.
    switch (w.Reaction) {
    case kReactLogout:
        e->Logout();
        break;
    case kReactRefresh:
        e->InformationReflesh();
        break;
    case kReactChatLogout:
        e->ChatLogout();
        break;
    case kReactMessageBack:
        e->MessageSend(QStringLiteral("answer"), machine, dis, false);
        break;
    case kReactAbsenceRequest:
        e->AbsenceRequest(machine, dis);
        break;
    case kReactReadTable:
        // Reads every listed peer during the event, so the table is used while the engine is still
        // in the middle of updating it.
        for (int i = 0; i < e->LoginCount(); ++i) {
            const TPVN_LoginUserInformation u = e->GetLoginUser(i);
            TouchAll(u.Profile.Peer.HandleName, u.Profile.Peer.MachineName, u.IPAddress.join(QString()),
                     u.Profile.AbsenceTitle);
        }
        break;
    default:
        break;
    }
}

// Every receiving event reads all the strings it is given, and all but the two error events then
// call React. A dispatched record can therefore send, log out or take in another datagram before
// the engine's own handling returns.
void BindHandlers(TParvaneNetwork& e)
{
    e.OnLogin = [](TParvaneNetwork* s, const TPVNProfile& profile, const QString& ip) {
        const TPVNPeer& p = profile.Peer;
        TouchAll(p.HandleName, p.MachineName, ip, p.Discrimination, profile.AbsenceTitle);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnLogout = [](TParvaneNetwork* s, const TPVNPeer& p, const QString& ip) {
        TouchAll(p.HandleName, p.MachineName, ip, p.Discrimination);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnInfoChange = [](TParvaneNetwork* s, const TPVNProfile& profile, const QString& ip) {
        const TPVNPeer& p = profile.Peer;
        TouchAll(p.HandleName, p.MachineName, ip, p.Discrimination, profile.AbsenceTitle);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnMessage = [](TParvaneNetwork* s, const QString& msg, const QString& id, bool, const TPVNPeer& p,
                     const QString& time) {
        TouchAll(msg, id, p.HandleName, p.MachineName, p.Discrimination, time);
        // The receive window reports the message as read.
        s->MessageOpen(id, p.MachineName, p.Discrimination);
        React(s, p.MachineName, p.Discrimination);
    };
    // Delivery receipts and read receipts share one handler because their signatures match.
    auto receipt = [](TParvaneNetwork* s, const QString& id, const TPVNPeer& p) {
        TouchAll(id, p.HandleName, p.MachineName, p.Discrimination);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnMessageOk = receipt;
    e.OnMessageOpen = receipt;
    e.OnAbsenceMessage = [](TParvaneNetwork* s, const QString& msg, const TPVNPeer& p, const QString& time) {
        TouchAll(msg, p.HandleName, p.MachineName, p.Discrimination, time);
        React(s, p.MachineName, p.Discrimination);
    };
    auto menu = [](TParvaneNetwork* s, const TPVNPeer& p) {
        TouchAll(p.HandleName, p.MachineName, p.Discrimination);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnMenuRequest = menu;
    e.OnMenuNothing = menu;
    e.OnInputSelect = [](TParvaneNetwork* s, const QString& msg, const QString& list, const QString& ret,
                         const QString& sel, const TPVNPeer& p) {
        TouchAll(msg, list, ret, sel, p.HandleName, p.MachineName, p.Discrimination);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnInputLine = [](TParvaneNetwork* s, const QString& msg, const QString& line, const QString& ld,
                       const TPVNPeer& p, bool) {
        TouchAll(msg, line, ld, p.HandleName, p.MachineName, p.Discrimination);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnInputText = [](TParvaneNetwork* s, const QString& msg, const QString& td, const TPVNPeer& p) {
        TouchAll(msg, td, p.HandleName, p.MachineName, p.Discrimination);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnInputReturn = [](TParvaneNetwork* s, const QString& id, const QString& ret, const TPVNPeer& p) {
        TouchAll(id, ret, p.HandleName, p.MachineName, p.Discrimination);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnInputMessage = [](TParvaneNetwork* s, const QString& msg, const TPVNPeer& p, const QString& time) {
        TouchAll(msg, p.HandleName, p.MachineName, p.Discrimination, time);
        React(s, p.MachineName, p.Discrimination);
    };
    e.OnChatMessage = [](TParvaneNetwork* s, const QString& msg, const QString& id, const TPVNPeer& p,
                         const QString& time) {
        TouchAll(msg, id, p.HandleName, p.MachineName, p.Discrimination, time);
        React(s, p.MachineName, p.Discrimination);
    };
    // The error events only read what they get and never call React, so they cannot reenter the
    // engine.
    e.OnErrorRecvOverflow = [](TParvaneNetwork*) { gSink = gSink + 1; };
    e.OnErrorSend = [](TParvaneNetwork*, const QString& msg, const QString& id, const QString& machine,
                       const QString& discrimination) { TouchAll(msg, id, machine, discrimination); };
}

// What must hold between any two datagrams, whatever peers sent. Not instrumented:
// its loops over all 256 peer entries would cost more than the engine's work and
// add nothing for the fuzzer to steer by.
__attribute__((no_sanitize("coverage"))) void CheckEngine(const TParvaneNetwork& e)
{
    // held sums fragment bytes and borrowed sums borrowed copies over all occupied slots. Each
    // total is checked against the capacity of all slots together.
    qsizetype held = 0;
    qsizetype borrowed = 0;
    // Slots are counted by HostName alone, so copies behind one address using different source
    // ports share one limit.
    std::map<QString, int> slotsOfAddress;
    for (int i = 0; i < TParvaneNetwork::RecvDataBackCount; ++i) {
        const TPVN_RecvDataBack& slot = Access::Slot(e, i);
        if (!slot.HostName.isEmpty())
            Fuzz::Check(++slotsOfAddress[slot.HostName] <= TParvaneNetwork::RecvSlotsPerSenderMax,
                        "one address holds more slots than its share, whatever its source ports");
        const TAnsiStringList& list = *slot.RecvData;
        // A fragment's place is counted by one byte, so a slot can hold at most 256 entries.
        Fuzz::Check(list.Count() <= 256, "a slot holds more fragments than the number byte can count");
        // A slot must hold borrowed copies exactly when it has a due time, since a zero
        // RecvDueTime means none is set.
        Fuzz::Check(slot.RecvBorrowed.isEmpty() == (slot.RecvDueTime == 0),
                    "a slot borrows copies without a time to take them, or the other way round");
        Fuzz::Check(slot.RecvBorrowed.size() <= 256 && slot.RecvCopies.At.size() <= 256,
                    "a slot counts more places than the number byte can");
        // An empty HostName marks a free slot, and every other field must then be back at its
        // reset value.
        if (slot.HostName.isEmpty()) {
            Fuzz::Check(list.Count() == 0 && slot.RecvCount == 0 && slot.RecvTime == 0 &&
                            slot.RecvBorrowed.isEmpty() && slot.RecvCopies.Again == 0 &&
                            slot.RecvCopies.At.isEmpty(),
                        "a free slot still holds fragments");
            continue;
        }
        for (const QByteArray& copy : slot.RecvBorrowed)
            borrowed += copy.size();
        // The list may have gaps (empty entries) for fragments not yet arrived, and RecvCount must
        // count only the filled ones. For example, with fragments 0 and 2 the list is [a, "", c]
        // and filled is 2.
        int filled = 0;
        for (int j = 0; j < list.Count(); ++j) {
            const QByteArray& fragment = list.Get(j);
            held += fragment.size();
            Fuzz::Check(fragment.size() < kMaxDatagram, "a fragment is longer than a datagram");
            filled += fragment.isEmpty() ? 0 : 1;
        }
        Fuzz::Check(filled == slot.RecvCount, "a slot's fragment count disagrees with its fragments");
        // An occupied slot has at least one fragment, and its list never ends in an empty entry.
        Fuzz::Check(filled > 0 && !list.Get(list.Count() - 1).isEmpty(), "a collecting slot ends in a gap");
    }
    Fuzz::Check(held <= kMaxHeldBytes, "reassembly holds more than its slots can");
    Fuzz::Check(borrowed <= kMaxHeldBytes, "reassembly borrows more than its slots can hold");

    const int count = e.LoginCount();
    Fuzz::Check(count >= 0 && count <= TParvaneNetwork::LoginUserCapacity, "peer count out of range");
    // The engine may have no peers or chat while logged in, but it may not have either once logged
    // out.
    Fuzz::Check(e.LoginStates() || (count == 0 && !e.Chat()), "logged out with peers listed or in the chat");
    // The loop runs over the whole capacity, not just the count, so that stale entries past the
    // end are caught as well.
    for (int i = 0; i < TParvaneNetwork::LoginUserCapacity; ++i) {
        const TPVN_LoginUserInformation& entry = Access::Entry(e, i);
        if (i >= count) {
            Fuzz::Check(entry.Profile.Peer.MachineName.isEmpty() && entry.IPAddress.isEmpty() &&
                            entry.Profile.Peer.HandleName.isEmpty(),
                        "a peer entry beyond the count is not empty");
            continue;
        }
        // A peer is identified by machine name together with discrimination. The same machine
        // under another discrimination may be listed separately.
        for (int j = 0; j < i; ++j) {
            const TPVN_LoginUserInformation& other = Access::Entry(e, j);
            Fuzz::Check(other.Profile.Peer.MachineName != entry.Profile.Peer.MachineName ||
                            other.Profile.Peer.Discrimination != entry.Profile.Peer.Discrimination,
                        "one peer listed twice");
        }
    }
}

// Op values that do not match a named operation fall to the default and select the reaction
// handlers perform from then on.
void UserOperation(TParvaneNetwork& e, int op)
{
    World& w = *gWorld;
    switch (op) {
    case kLogin:
        e.Login();
        break;
    case kLogout:
        e.Logout();
        break;
    case kChatLogin:
        e.ChatLogin();
        break;
    case kChatLogout:
        e.ChatLogout();
        break;
    case kRefresh:
        e.InformationReflesh();
        break;
    case kInformationUpdate:
        e.InformationUpdate();
        break;
    case kToggleAbsence:
        // The title and message are set or cleared to match the new absence state before
        // InformationUpdate announces the change.
        e.SetAbsence(!e.Absence());
        e.SetAbsenceTitle(e.Absence() ? QStringLiteral("会議中") : QString());
        e.SetAbsenceMessage(e.Absence() ? QStringLiteral("席を外しています\r\n三時に戻ります") : QString());
        e.InformationUpdate();
        break;
    case kToggleSecurity:
        e.SetSecurity(!e.Security());
        break;
    case kToggleMenu:
        e.SetMenu(!e.Menu());
        break;
    case kMessageToAddress:
        // Sends the same kind of message once to an address with the last flag true and once to a
        // machine name with it false.
        e.MessageSend(QStringLiteral("こんにちは"), SenderAddress(2), kDiscrimination, true);
        break;
    case kMessageToMachine:
        e.MessageSend(QStringLiteral("hello"), kPeerMachine, kDiscrimination, false);
        break;
    case kChatSend:
        e.ChatSend(QStringLiteral("chat line"));
        break;
    default:
        w.Reaction = op;
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::Initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Cleared before each input so sources left by the previous input cannot affect this one.
    Fuzz::ResetSources();
    World world;
    gWorld = &world;
    {
        // Scoped inside the block so the engine is destroyed while gWorld still points at a live
        // World.
        TParvaneNetwork engine;
        world.Engine = &engine;
        engine.SetDiscrimination(kDiscrimination);
        engine.SetVersion(2200);
        engine.SetHandleName(QStringLiteral("fuzz"));
        // Time moves only on time commands, so purges depend on the input alone.
        Access::SetMonotonicClock(engine, [&world] { return world.Now; });
        // Sent datagrams reach this lambda instead of a socket. Only those to broadcast or an own
        // address are queued, at most 32, and the rest are silently lost. It always reports
        // success, as a send into a full buffer would.
        Access::StartWithoutSockets(engine, kMachine, {SenderAddress(0), SenderAddress(1)},
                                    [&world](const QByteArray& datagram, quint32 address) {
                                        const bool heard = address == INADDR_BROADCAST ||
                                                           address == kOwnAddress ||
                                                           address == kOwnSecondAddress;
                                        if (heard && world.Sent.size() < kMaxLoopBack)
                                            world.Sent.push_back(datagram);
                                        return true;
                                    });
        BindHandlers(engine);
        // Logging in before the input is read means every input starts from a logged-in engine.
        engine.Login();

        Fuzz::Reader in(data, size);
        while (!in.AtEnd()) {
            // Each command byte splits into an operation in its high bits and an argument in its
            // low bits.
            const int c = in.Byte();
            const int op = c >> kOpShift;
            const int arg = c & kArgMask;
            // Operations 0 to 3 deliver a datagram directly, with bit 0 choosing the source port.
            // kOpNested instead queues the datagram for delivery from inside a later handler.
            if (op <= 3 || op == kOpNested) {
                // The length read is reduced modulo kMaxDatagram + 1, so it lies in 0 to
                // kMaxDatagram and an empty datagram is possible.
                const int length = in.Word() % (kMaxDatagram + 1);
                const QByteArray datagram = in.Bytes(static_cast<std::size_t>(length));
                if (op == kOpNested) {
                    // Once eight datagrams are waiting, further nested datagrams are discarded.
                    if (world.Nested.size() < kMaxNested)
                        world.Nested.emplace_back(SenderAddress(arg), datagram);
                } else {
                    // Copies behind one address send from ports of their own.
                    Access::Fragment(engine, SenderAddress(arg), datagram, kSourcePorts[op & 1]);
                }
            } else if (op == kOpTime) {
                world.Now += (arg + 1) * kTickMs;
                // The purge runs right after the clock moves, so whatever has just expired is
                // dropped at once.
                Access::Purge(engine);
            } else if (op == kOpUser) {
                // The argument is taken modulo the number of user operations, so every argument
                // value maps to one.
                UserOperation(engine, arg % kUserOpCount);
            } else {
                // Swapping first means datagrams the engine sends while echoes are delivered go
                // into a fresh queue for a later echo command. The loop below never sees its own
                // output.
                std::deque<QByteArray> echoes;
                echoes.swap(world.Sent);
                for (const QByteArray& datagram : echoes) {
                    if (++world.Echoes > kMaxEchoesPerInput)
                        break;
                    Access::Fragment(engine, SenderAddress(0), datagram);
                }
            }
            // Every few commands, so a broken state is caught near where it arose.
            if (++world.Commands % kCommandsPerCheck == 0)
                CheckEngine(engine);
        }
        // A final check covers the commands after the last periodic one.
        CheckEngine(engine);
        // Cleared before the engine's destructor runs, so nothing reached from there can use the
        // pointer.
        world.Engine = nullptr;
    }
    // Reset once the engine is gone, so nothing outside LLVMFuzzerTestOneInput is left pointing at
    // the stack World.
    gWorld = nullptr;
    return 0;
}

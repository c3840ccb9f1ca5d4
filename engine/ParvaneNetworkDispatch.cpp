// The dispatch of received records: a record whose packet id was seen lately
// is dropped, the rest enter the history, and while logged in the keyword
// picks the one routine that reads the record. A record in this copy's name
// that came from none of its addresses goes no further: the routines, and the
// windows after them, take a record in this copy's name for this copy's own.
// A record in a listed peer's name notes the address it came from as that peer's
// latest, which a peer whose address changed speaks from before it logs in again.
#include "ParvaneNetwork.h"
#include "ProtocolRecords.h"

using namespace ProtocolRecords;

namespace {

// The packet id that starts every record.
constexpr int kPacketIdLength = 22;

// A datagram from a loopback address can only have come from this machine.
bool IsLoopback(const QString& sAddress)
{
    return sAddress.startsWith(QStringLiteral("127."));
}

} // namespace

void TParvaneNetwork::DispatchPacket(const QString& sRecvData, const QString& sSender)
{
    const QString id = sRecvData.left(kPacketIdLength);
    // The handler's own copy: a nested event loop inside an event may dispatch the next record.
    const TPVNRecord record{sRecvData.mid(kPacketIdLength), sSender};
    const QString& data = record.Text;
    for (const TPVN_RecvHistory& entry : PVS_RecvHistory) {
        if (entry.SendTime == id)
            return;
    }
    for (int i = RecvHistoryCount - 1; i > 0; --i)
        PVS_RecvHistory[static_cast<std::size_t>(i)] = PVS_RecvHistory[static_cast<std::size_t>(i - 1)];
    PVS_RecvHistory[0] = TPVN_RecvHistory{id, sSender};

    if (!FLoginStates)
        return;
    using Handler = void (TParvaneNetwork::*)(const TPVNRecord&);
    struct Route {
        const QString* Keyword;
        Handler Handle;
        // The fields that name the sender's machine and identifier; 0 where the record names no machine.
        int MachineField;
        int DiscriminationField;
        // The record's source becomes the named peer's latest. Not for a change or a
        // log-out: their source is what decides whether they count.
        bool bNotesSource;
    };
    // The order in which keywords are compared; the first equal one decides.
    static const Route kRoutes[] = {
        {&kLogin, &TParvaneNetwork::RecvLogin, 1, 3, true},
        {&kLoginOk, &TParvaneNetwork::RecvLoginOk, 3, 5, true},
        {&kInfoChange, &TParvaneNetwork::RecvInfoChange, 1, 2, false},
        {&kLogout, &TParvaneNetwork::RecvLogout, 1, 2, false},
        {&kOpenCheck, &TParvaneNetwork::RecvOpenCheck, 4, 5, true},
        {&kHuzaiCheck, &TParvaneNetwork::RecvHuzaiCheck, 0, 0, false},
        {&kHuzaiMessage, &TParvaneNetwork::RecvHuzaiMessage, 4, 5, true},
        {&kMenuCheck, &TParvaneNetwork::RecvMenuCheck, 4, 6, true},
        {&kMenuNothing, &TParvaneNetwork::RecvMenuNothing, 4, 5, true},
        {&kMessage, &TParvaneNetwork::RecvMessage, 4, 6, true},
        {&kMessageOk, &TParvaneNetwork::RecvMessageOk, 4, 5, true},
        {&kInputSelect, &TParvaneNetwork::RecvInputSelect, 4, 5, true},
        {&kInputLine, &TParvaneNetwork::RecvInputLine, 4, 5, true},
        {&kInputText, &TParvaneNetwork::RecvInputText, 4, 5, true},
        {&kInputReturn, &TParvaneNetwork::RecvInputReturn, 4, 5, true},
        {&kInputMessage, &TParvaneNetwork::RecvInputMessage, 4, 5, true},
        {&kChatMessage, &TParvaneNetwork::RecvChatMessage, 2, 4, true},
    };
    const QString keyword = StringSplit(data, 0);
    for (const Route& route : kRoutes) {
        if (keyword != *route.Keyword)
            continue;
        if (route.MachineField != 0) {
            const QString machine = StringSplit(data, route.MachineField);
            const QString discrimination = StringSplit(data, route.DiscriminationField);
            if (ClaimsThisCopyFalsely(machine, discrimination, sSender))
                return;
            if (route.bNotesSource)
                LoginUserHeardFrom(machine, discrimination, sSender);
        }
        (this->*route.Handle)(record);
        return;
    }
}

bool TParvaneNetwork::ClaimsThisCopyFalsely(const QString& sMachine, const QString& sDiscrimination,
                                            const QString& sSender) const
{
    if (sMachine != FMachineName || sDiscrimination != FDiscrimination)
        return false;
    return !FIPAddress.contains(sSender) && !IsLoopback(sSender);
}

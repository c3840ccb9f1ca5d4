// The dispatch of received records: a record whose packet id was seen lately
// is dropped, the rest enter the history, and while logged in the keyword
// picks the one routine that reads the record. A record in this copy's name
// that came from none of its addresses goes no further: the routines, and the
// windows after them, take a record in this copy's name for this copy's own.
// A record in a listed peer's name that this copy took (answered, raised or
// entered) notes the address it came from as that peer's latest, which a peer
// whose address changed speaks from before it logs in again; one it left alone
// notes nothing, as anyone can send such a record in a colleague's name.
// A record meant for one copy reaches its routine only when it names this one.
#include "ParvaneNetwork.h"
#include "ProtocolRecords.h"

#include <functional>
#include <utility>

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
    const QString data = sRecvData.mid(kPacketIdLength);
    for (const TPVN_RecvHistory& entry : PVS_RecvHistory) {
        if (entry.SendTime == id && entry.Record == data)
            return;
    }
    for (int i = RecvHistoryCount - 1; i > 0; --i)
        PVS_RecvHistory[static_cast<std::size_t>(i)] = PVS_RecvHistory[static_cast<std::size_t>(i - 1)];
    PVS_RecvHistory[0] = TPVN_RecvHistory{id, sSender, data};

    if (!FLoginStates)
        return;
    // A member of the engine, or a callable of the table's own that takes the engine: a record
    // handled in its row needs no declaration in the engine's header.
    // True when this copy took the record.
    using Handler = std::function<bool(TParvaneNetwork&, const TPVNRecord&)>;
    struct Route {
        // A record this copy sends names its layout by kind; one it only reads, by keyword.
        Route(TRecordKind kind, Handler handle, bool notesSource, bool addressed)
            : Layout(&ProtocolRecords::Layout(kind)), Handle(std::move(handle)), bNotesSource(notesSource),
              bAddressed(addressed)
        {
        }
        Route(TReadOnlyKeyword keyword, Handler handle, bool notesSource, bool addressed)
            : Layout(&ProtocolRecords::Layout(keyword)), Handle(std::move(handle)), bNotesSource(notesSource),
              bAddressed(addressed)
        {
        }
        const TRecordLayout* Layout;
        Handler Handle;
        // The record's source becomes the named peer's latest once it was taken. Not for
        // a change or a log-out: their source is what decides whether they count.
        bool bNotesSource;
        // Meant for one copy: goes no further than the source note unless its To fields name this one.
        bool bAddressed;
    };
    // The order in which keywords are compared; the first equal one decides.
    // Kind or keyword, handler, notes its source, addressed.
    static const Route kRoutes[] = {
        {TRecordKind::Login, &TParvaneNetwork::RecvLogin, true, false},
        {TRecordKind::LoginOk, &TParvaneNetwork::RecvLoginOk, true, true},
        {TRecordKind::InfoChange, &TParvaneNetwork::RecvInfoChange, false, false},
        {TRecordKind::Logout, &TParvaneNetwork::RecvLogout, false, false},
        {TRecordKind::OpenCheck, &TParvaneNetwork::RecvOpenCheck, true, true},
        {TRecordKind::HuzaiCheck, &TParvaneNetwork::RecvHuzaiCheck, false, true},
        {TRecordKind::HuzaiMessage, &TParvaneNetwork::RecvHuzaiMessage, true, true},
        {TRecordKind::MenuCheck, &TParvaneNetwork::RecvMenuCheck, true, true},
        {TRecordKind::MenuNothing, &TParvaneNetwork::RecvMenuNothing, true, true},
        {TRecordKind::Message, &TParvaneNetwork::RecvMessage, true, true},
        {TRecordKind::MessageOk, &TParvaneNetwork::RecvMessageOk, true, true},
        {TRecordKind::InputSelect, &TParvaneNetwork::RecvInputSelect, true, true},
        {TRecordKind::InputLine, &TParvaneNetwork::RecvInputLine, true, true},
        {TRecordKind::InputText, &TParvaneNetwork::RecvInputText, true, true},
        {TRecordKind::InputReturn, &TParvaneNetwork::RecvInputReturn, true, true},
        {TRecordKind::InputMessage, &TParvaneNetwork::RecvInputMessage, true, true},
        {TRecordKind::ChatMessage, &TParvaneNetwork::RecvChatMessage, true, false},
    };
    const QString keyword = StringSplit(data, 0);
    for (const Route& route : kRoutes) {
        const TRecordLayout& layout = *route.Layout;
        if (keyword != layout.Keyword)
            continue;
        // The handler's own copy: a nested event loop inside an event may dispatch the next record.
        const TPVNRecord record{data, sSender, &layout};
        // A record that names no machine names no sender to check or note.
        const bool bNamesPeer = layout.Has(TField::Machine);
        if (bNamesPeer &&
            ClaimsThisCopyFalsely(record[TField::Machine], record[TField::Discrimination], sSender))
            return;
        if (route.bAddressed && !IsAddressedHere(record[TField::ToAddress], record[TField::ToDiscrimination]))
            return;
        if (route.Handle(*this, record) && bNamesPeer && route.bNotesSource)
            LoginUserHeardFrom(record[TField::Machine], record[TField::Discrimination], sSender);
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

// Records meant for one copy: messages and their receipts, read notices, away
// and menu requests and the input-dialog records.
//
// Every record starts with the destination's address and identifier and is
// broadcast; only the copy they name acts on it. Their layouts are in
// ProtocolRecords.cpp.
//
// A sent message waits in one of 255 send slots for its MESSAGE_OK; without
// one within the delivery time-out it is reported once by OnErrorSend. A read
// notice (OPEN_CHECK) is shown once, only from an address of the listed peer it
// names, with the handle the table lists: message ids go to the whole LAN, and a
// letter may be opened days after this copy sent it, long after a restart.
#include "ParvaneNetwork.h"
#include "ProtocolRecords.h"
#include "Stamps.h"

#include <algorithm>
#include <map>

using namespace ProtocolRecords;

// Anything that passes IPAddressCheck is used as it stands; any other text is taken as a machine
// name and looked up in the peer table, where the first entry with that name gives its first
// listed address, so an unknown name yields an empty string.
QString TParvaneNetwork::DestinationAddress(const QString& sSendHost) const
{
    QString address = sSendHost;
    if (IPAddressCheck(address))
        return address;
    return MachineNameToIPAddress(sSendHost);
}

// Shared path of the addressed requests below. It returns false when the host resolves to nothing
// or this copy is logged out; otherwise it adds the destination fields to the caller's values and
// returns SendPacket's result.
bool TParvaneNetwork::SendAddressed(TRecordKind kind, const QString& sSendHost,
                                    const QString& sSendDiscrimination, TFieldValues values)
{
    const QString address = DestinationAddress(sSendHost);
    if (address.isEmpty() || !FLoginStates)
        return false;
    values.Set(TField::ToAddress, address).Set(TField::ToDiscrimination, sSendDiscrimination);
    return SendPacket(Compose(kind, values), QString());
}

TFieldValues TParvaneNetwork::SenderValues() const
{
    // The identity every outgoing record carries. The address is the first of this copy's own
    // list, or empty when it has none. Receivers address their answers back to these Address and
    // Discrimination fields.
    return {{TField::Handle, FHandleName},
            {TField::Machine, FMachineName},
            {TField::Address, MainAddress()},
            {TField::Discrimination, FDiscrimination}};
}

QString TParvaneNetwork::MessageSend(const QString& sSendMessage, const QString& sSendHost,
                                     const QString& sSendDiscrimination, bool bSendLetter)
{
    const QString address = DestinationAddress(sSendHost);
    const QString id = Stamps::NewMessageId();
    // An empty id is the failure result, both here and when the broadcast fails, so callers cannot
    // tell the two apart.
    if (address.isEmpty() || !FLoginStates)
        return QString();
    const QString text = Compose(TRecordKind::Message, SenderValues()
                                                           .Set(TField::ToAddress, address)
                                                           .Set(TField::ToDiscrimination, sSendDiscrimination)
                                                           .Set(TField::MessageID, id)
                                                           .Set(TField::Message, sSendMessage)
                                                           .Set(TField::Letter, Flag(bSendLetter)));
    if (!SendPacket(text, QString()))
        return QString();
    // Slots are numbered from 1 to SendHistoryCount and index PVS_SendHistory directly, and the
    // first free one takes the message. When all are taken, the message has still gone out and its
    // id is still returned, but no receipt is awaited for it.
    for (int i = 1; i <= SendHistoryCount; ++i) {
        TPVN_SendHistory& slot = PVS_SendHistory[static_cast<std::size_t>(i)];
        if (SendHistoryInUse(i))
            continue;
        // The host is kept as the caller gave it, name or address, and OnErrorSend reports it in
        // that form.
        slot = TPVN_SendHistory{sSendMessage, id, sSendHost, sSendDiscrimination};
        // From here the slot stays taken until RecvMessageOk finds its id, SendHistoryTimeout runs
        // for it, or SendHistoryClear empties every slot.
        SendTimeoutStart(i);
        break;
    }
    return id;
}

// Tells the message's sender that it was opened. The receiving copy raises this only once per
// reader, and only from an address its table holds for that reader.
bool TParvaneNetwork::MessageOpen(const QString& sMessageID, const QString& sSendHost,
                                  const QString& sDiscrimination)
{
    return SendAddressed(TRecordKind::OpenCheck, sSendHost, sDiscrimination,
                         SenderValues().Set(TField::MessageID, sMessageID));
}

bool TParvaneNetwork::AbsenceRequest(const QString& sSendHost, const QString& sDiscrimination)
{
    // The destination does not answer at once: the request passes through its paced queue in
    // RequestAnswerQueue, and the reply arrives through RecvHuzaiMessage.
    return SendAddressed(TRecordKind::HuzaiCheck, sSendHost, sDiscrimination, SenderValues());
}

bool TParvaneNetwork::MenuRequest(const QString& sSendHost, const QString& sDiscrimination)
{
    // Answered either by the destination's own OnMenuRequest handler or, when its menu is off or
    // unhandled, by a queued MenuNothing reply.
    return SendAddressed(TRecordKind::MenuCheck, sSendHost, sDiscrimination, SenderValues());
}

// Two discriminations travel here. sSendDiscrimination picks the destination copy, while
// sDiscrimination goes in InputDiscrimination so an InputReturn can carry it back and tie answer
// to question. The dialog's own discrimination comes before the host in the parameter list.
bool TParvaneNetwork::InputSelect(const QString& sMessage, const QString& sList, const QString& sReturn,
                                  const QString& sDiscrimination, const QString& sSendHost,
                                  const QString& sSendDiscrimination)
{
    return SendAddressed(TRecordKind::InputSelect, sSendHost, sSendDiscrimination,
                         SenderValues()
                             .Set(TField::InputDiscrimination, sDiscrimination)
                             .Set(TField::Message, sMessage)
                             .Set(TField::SelectList, sList)
                             .Set(TField::InputReturn, sReturn));
}

bool TParvaneNetwork::InputLine(const QString& sMessage, const QString& sMessageLine,
                                const QString& sDiscrimination, const QString& sSendHost,
                                const QString& sSendDiscrimination, bool bPassword)
{
    return SendAddressed(TRecordKind::InputLine, sSendHost, sSendDiscrimination,
                         SenderValues()
                             .Set(TField::InputDiscrimination, sDiscrimination)
                             .Set(TField::Message, sMessage)
                             .Set(TField::MessageLine, sMessageLine)
                             .Set(TField::Password, Flag(bPassword)));
}

bool TParvaneNetwork::InputText(const QString& sMessage, const QString& sDiscrimination,
                                const QString& sSendHost, const QString& sSendDiscrimination)
{
    return SendAddressed(
        TRecordKind::InputText, sSendHost, sSendDiscrimination,
        SenderValues().Set(TField::InputDiscrimination, sDiscrimination).Set(TField::Message, sMessage));
}

bool TParvaneNetwork::InputReturn(const QString& sDiscrimination, const QString& sReturn,
                                  const QString& sSendHost, const QString& sSendDiscrimination)
{
    return SendAddressed(
        TRecordKind::InputReturn, sSendHost, sSendDiscrimination,
        SenderValues().Set(TField::InputDiscrimination, sDiscrimination).Set(TField::InputReturn, sReturn));
}

bool TParvaneNetwork::InputMessage(const QString& sMessage, const QString& sSendHost,
                                   const QString& sSendDiscrimination)
{
    return SendAddressed(TRecordKind::InputMessage, sSendHost, sSendDiscrimination,
                         SenderValues().Set(TField::Message, sMessage));
}

// Answers go to the address and discrimination the request named in its own fields, not to the
// packet's source address.
TFieldValues TParvaneNetwork::AnswerValues(const QString& sIPAddress, const QString& sDiscrimination) const
{
    return SenderValues().Set(TField::ToAddress, sIPAddress).Set(TField::ToDiscrimination, sDiscrimination);
}

bool TParvaneNetwork::SendMessageOk(const QString& sMessageID, const QString& sIPAddress,
                                    const QString& sDiscrimination)
{
    // A sender that gave no address cannot be answered.
    if (sIPAddress.isEmpty())
        return false;
    return SendPacket(Compose(TRecordKind::MessageOk,
                              AnswerValues(sIPAddress, sDiscrimination).Set(TField::MessageID, sMessageID)),
                      QString());
}

bool TParvaneNetwork::SendAbsenceMessage(const QString& sAbsenceMessage, const QString& sAbsenceTitle,
                                         const QString& sIPAddress, const QString& sDiscrimination)
{
    return SendPacket(Compose(TRecordKind::HuzaiMessage, AnswerValues(sIPAddress, sDiscrimination)
                                                             .Set(TField::AbsenceMessage, sAbsenceMessage)
                                                             .Set(TField::AbsenceTitle, sAbsenceTitle)),
                      QString());
}

bool TParvaneNetwork::SendMenuNothing(const QString& sIPAddress, const QString& sDiscrimination)
{
    return SendPacket(Compose(TRecordKind::MenuNothing, AnswerValues(sIPAddress, sDiscrimination)),
                      QString());
}

// Only a listed peer, matched by machine and discrimination, may raise a read notice, and only
// when sending from one of its listed addresses or from its stored Sender; RecentSender alone is
// not enough here. This check runs before ReadNoticeFirst, so unlisted senders never take room in
// the notice memory.
bool TParvaneNetwork::RecvOpenCheck(const TPVNRecord& record)
{
    const int found = LoginUserIndex(record[TField::Machine], record[TField::Discrimination]);
    if (found < 0 || !IsPeerAddress(FLoginUser[static_cast<std::size_t>(found)], record.Sender))
        return false;
    // The handle shown is the one in the table, not any Handle field the record carries.
    const QString handle = FLoginUser[static_cast<std::size_t>(found)].Profile.Peer.HandleName;
    if (!ReadNoticeFirst(record[TField::MessageID], record[TField::Machine], record[TField::Discrimination]))
        return false;
    if (OnMessageOpen)
        OnMessageOpen(this, record[TField::MessageID],
                      {handle, record[TField::Machine], record[TField::Discrimination]});
    return true;
}

// Remembers, per reader, the last ReadNoticeMemoryPerPeer message ids, dropping the oldest first,
// and returns true only for an id not among them. Example with a limit of 3: after A, B, C, a D
// pushes out A, and a later A counts as new again.
bool TParvaneNetwork::ReadNoticeFirst(const QString& sMessageID, const QString& sMachine,
                                      const QString& sDiscrimination)
{
    const std::pair<QString, QString> reader{sMachine, sDiscrimination};
    auto found = PrReadNotices.find(reader);
    if (found == PrReadNotices.end()) {
        // A new reader arriving past ReadNoticePeersRemembered evicts the reader with the smallest
        // iLast, found by a linear scan of the map.
        if (PrReadNotices.size() >= static_cast<std::size_t>(ReadNoticePeersRemembered)) {
            const auto oldest = std::min_element(
                PrReadNotices.begin(), PrReadNotices.end(),
                [](const auto& a, const auto& b) { return a.second.iLast < b.second.iLast; });
            PrReadNotices.erase(oldest);
        }
        found = PrReadNotices.emplace(reader, TReadNotices{}).first;
    }
    std::deque<QString>& ids = found->second.MessageIDs;
    if (std::find(ids.begin(), ids.end(), sMessageID) != ids.end())
        return false;
    if (ids.size() >= static_cast<std::size_t>(ReadNoticeMemoryPerPeer))
        ids.pop_front();
    ids.push_back(sMessageID);
    // iLast comes from a counter raised for each newly stored id, so the smallest value marks the
    // reader whose latest new notice is oldest; repeated ids do not refresh it.
    found->second.iLast = ++PrReadNoticeCount;
    return true;
}

bool TParvaneNetwork::RecvHuzaiCheck(const TPVNRecord& record)
{
    // The request is keyed by the packet's source address for its favour, but answered to the
    // Address field it carries.
    RequestAnswerQueue(TRequestAnswer::Absence, record.Sender, record[TField::Address],
                       record[TField::Discrimination]);
    return true;
}

bool TParvaneNetwork::RecvHuzaiMessage(const TPVNRecord& record)
{
    if (OnAbsenceMessage)
        OnAbsenceMessage(this, record[TField::AbsenceMessage], record.Peer(), ReceiveTime());
    return true;
}

bool TParvaneNetwork::RecvMenuCheck(const TPVNRecord& record)
{
    if (FMenu && OnMenuRequest)
        OnMenuRequest(this, record.Peer());
    else
        RequestAnswerQueue(TRequestAnswer::MenuNothing, record.Sender, record[TField::Address],
                           record[TField::Discrimination]);
    return true;
}

namespace {

// How favoured a waiting request is: the smaller goes first.
struct RequestFavour {
    // The defaulted <=> compares field by field: listed senders (false) rank first, then the time
    // of the last answer. Example: {false, 0} < {false, 5000} < {true, 0}.
    bool bUnlisted;
    qint64 iAnsweredAt; // 0 for an address not answered lately
    auto operator<=>(const RequestFavour&) const = default;
};

template <class Request>
RequestFavour FavourOf(const Request& request, const std::map<QString, qint64>& answeredAt)
{
    // A sender absent from answeredAt, never answered or already forgotten, gets 0 and so ranks
    // ahead of any stored time above zero.
    const auto answered = answeredAt.find(request.sSender);
    return {!request.bListed, answered == answeredAt.end() ? 0 : answered->second};
}

} // namespace

void TParvaneNetwork::RequestAnswerQueue(TRequestAnswer kind, const QString& sSender,
                                         const QString& sIPAddress, const QString& sDiscrimination)
{
    // bListed is true when some table entry's Sender equals this source address. The queue is
    // capped at RequestAnswerWaitingMax: due and stale requests leave first, and if the queue is
    // still full the newcomer either displaces the least favoured request or is dropped.
    const TRequestWaiting request{
        kind, sIPAddress, sDiscrimination, sSender, IsPresenceSource(sSender), PrMonotonicClock()};
    const auto full = [this] {
        return PrRequestsWaiting.size() >= static_cast<std::size_t>(RequestAnswerWaitingMax);
    };
    // What may leave now leaves first, and what waited too long goes.
    if (full())
        RequestAnswersDue();
    if (full()) {
        // The least favoured, and of those the newest, so that a place once had is kept.
        auto least = PrRequestsWaiting.begin();
        for (auto it = PrRequestsWaiting.begin(); it != PrRequestsWaiting.end(); ++it) {
            // >= lets a later tie win, so among the least favoured the newest, pushed last, is
            // chosen.
            if (FavourOf(*it, PrAnsweredAt) >= FavourOf(*least, PrAnsweredAt))
                least = it;
        }
        // A newcomer no more favoured than that request is the one dropped; equal favour never
        // displaces.
        if (FavourOf(request, PrAnsweredAt) >= FavourOf(*least, PrAnsweredAt))
            return;
        PrRequestsWaiting.erase(least);
    }
    PrRequestsWaiting.push_back(request);
    // Runs at once, so a request that fits the current burst is answered before this returns.
    RequestAnswersDue();
}

void TParvaneNetwork::RequestAnswersDue()
{
    // Nothing is answered while logged out, nor later for what came before.
    if (!FLoginStates)
        PrRequestsWaiting.clear();
    // PrAnswerDueAt is when the next answer is on schedule, and the loop sends while it is at most
    // kAhead past now. Example with a burst of 3 and 100 ms spacing (kAhead 200): from idle, three
    // answers move the due time to now+100, +200, +300, the loop stops, and the timer is set for
    // 100 ms.
    const qint64 now = PrMonotonicClock();
    // Requests that have waited RequestAnswerWaitMs or longer are dropped unanswered.
    std::erase_if(PrRequestsWaiting,
                  [now](const TRequestWaiting& r) { return now - r.iAt >= RequestAnswerWaitMs; });
    // A sender's answer time is forgotten after RequestAnswerMemoryMs, which gives it back the
    // favour of one never answered.
    std::erase_if(PrAnsweredAt,
                  [now](const auto& answered) { return now - answered.second >= RequestAnswerMemoryMs; });
    constexpr qint64 kAhead = qint64(RequestAnswerBurstMax - 1) * RequestAnswerSpacingMs;
    while (!PrRequestsWaiting.empty() && PrAnswerDueAt - now <= kAhead) {
        // The most favoured, and of those the first to come.
        auto most = PrRequestsWaiting.begin();
        for (auto it = PrRequestsWaiting.begin(); it != PrRequestsWaiting.end(); ++it) {
            if (FavourOf(*it, PrAnsweredAt) < FavourOf(*most, PrAnsweredAt))
                most = it;
        }
        // The request is copied out before erase invalidates the iterator.
        const TRequestWaiting request = *most;
        PrRequestsWaiting.erase(most);
        // Taking the max with now keeps idle time from banking credit beyond one burst.
        PrAnswerDueAt = std::max(PrAnswerDueAt, now) + RequestAnswerSpacingMs;
        // Stamped per source address, so the same sender's next request ranks behind others.
        PrAnsweredAt[request.sSender] = now;
        // An absence answer carries the configured text only when this copy is away and both
        // message and title are set; otherwise NoAbsenceMessage fills both fields.
        if (request.Kind == TRequestAnswer::MenuNothing)
            SendMenuNothing(request.sIPAddress, request.sDiscrimination);
        else if (FAbsence && !FAbsenceMessage.isEmpty() && !FAbsenceTitle.isEmpty())
            SendAbsenceMessage(FAbsenceMessage, FAbsenceTitle, request.sIPAddress, request.sDiscrimination);
        else
            SendAbsenceMessage(NoAbsenceMessage, NoAbsenceMessage, request.sIPAddress,
                               request.sDiscrimination);
    }
    // An empty queue stops the timer. Otherwise the timer is armed for when PrAnswerDueAt minus
    // now falls back to kAhead, and never for less than 1 ms.
    if (PrRequestsWaiting.empty())
        PrAnswerTimer.stop();
    else
        PrAnswerTimer.start(static_cast<int>(std::max<qint64>(1, PrAnswerDueAt - kAhead - now)));
}

bool TParvaneNetwork::RecvMenuNothing(const TPVNRecord& record)
{
    if (OnMenuNothing)
        OnMenuNothing(this, record.Peer());
    return true;
}

bool TParvaneNetwork::RecvMessage(const TPVNRecord& record)
{
    // The receipt goes out before the handler runs, so it does not wait on the handler. It is
    // addressed to the record's Address field, and SendMessageOk sends nothing when that field is
    // empty.
    SendMessageOk(record[TField::MessageID], record[TField::Address], record[TField::Discrimination]);
    // Only the exact text 1 in the Letter field marks a letter.
    if (OnMessage)
        OnMessage(this, record[TField::Message], record[TField::MessageID],
                  record[TField::Letter] == QStringLiteral("1"), record.Peer(), ReceiveTime());
    return true;
}

bool TParvaneNetwork::RecvMessageOk(const TPVNRecord& record)
{
    const QString id = record[TField::MessageID];
    // Only the first in-use slot with this id is freed. OnMessageOk is raised whether or not one
    // was found, for example when a receipt arrives after its slot timed out.
    for (int i = 1; i <= SendHistoryCount; ++i) {
        if (SendHistoryInUse(i) && PVS_SendHistory[static_cast<std::size_t>(i)].MessageID == id) {
            SendHistoryFree(i);
            break;
        }
    }
    if (OnMessageOk)
        OnMessageOk(this, id, record.Peer());
    return true;
}

bool TParvaneNetwork::RecvInputSelect(const TPVNRecord& record)
{
    if (OnInputSelect)
        OnInputSelect(this, record[TField::Message], record[TField::SelectList], record[TField::InputReturn],
                      record[TField::InputDiscrimination], record.Peer());
    return true;
}

bool TParvaneNetwork::RecvInputLine(const TPVNRecord& record)
{
    // Any nonzero LooseInteger value of the Password field marks the line as a password.
    if (OnInputLine)
        OnInputLine(this, record[TField::Message], record[TField::MessageLine],
                    record[TField::InputDiscrimination], record.Peer(),
                    LooseInteger(record[TField::Password]) != 0);
    return true;
}

bool TParvaneNetwork::RecvInputText(const TPVNRecord& record)
{
    if (OnInputText)
        OnInputText(this, record[TField::Message], record[TField::InputDiscrimination], record.Peer());
    return true;
}

bool TParvaneNetwork::RecvInputReturn(const TPVNRecord& record)
{
    if (OnInputReturn)
        OnInputReturn(this, record[TField::InputDiscrimination], record[TField::InputReturn], record.Peer());
    return true;
}

bool TParvaneNetwork::RecvInputMessage(const TPVNRecord& record)
{
    if (OnInputMessage)
        OnInputMessage(this, record[TField::Message], record.Peer(), ReceiveTime());
    return true;
}

bool TParvaneNetwork::SendHistoryInUse(int iSlot) const
{
    // Every stored message has a 12-character identifier; the destination text may be
    // empty (a listed peer without machine name), so it cannot tell a free slot.
    return !PVS_SendHistory[static_cast<std::size_t>(iSlot)].MessageID.isEmpty();
}

void TParvaneNetwork::SendHistoryFree(int iSlot)
{
    // The timer stops first; the slot is then reset to an empty record, whose empty MessageID is
    // what SendHistoryInUse reads as free.
    SendTimeoutStop(iSlot);
    PVS_SendHistory[static_cast<std::size_t>(iSlot)] = TPVN_SendHistory{};
}

void TParvaneNetwork::SendHistoryClear()
{
    // Stops every slot's timer as well as emptying the slot.
    for (int i = 1; i <= SendHistoryCount; ++i)
        SendHistoryFree(i);
}

void TParvaneNetwork::SendHistoryTimeout(int iSlot)
{
    // A slot out of range, or already freed because its receipt came first, is ignored, so each
    // tracked message is reported at most once.
    if (iSlot < 1 || iSlot > SendHistoryCount || !SendHistoryInUse(iSlot))
        return;
    // Freed before the event, so a handler that sends again may take this slot.
    const TPVN_SendHistory slot = PVS_SendHistory[static_cast<std::size_t>(iSlot)];
    SendHistoryFree(iSlot);
    if (OnErrorSend)
        OnErrorSend(this, slot.Message, slot.MessageID, slot.HostName, slot.Discrimination);
}

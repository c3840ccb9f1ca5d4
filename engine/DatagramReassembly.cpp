#include "DatagramReassembly.h"

using namespace DatagramFraming;

namespace {

// The place of the first piece a slot holds.
int FirstHeldIndex(const TAnsiStringList& list)
{
    int i = 0;
    while (i < list.Count() && list.Get(i).isEmpty())
        ++i;
    return i;
}

} // namespace

TDatagramReassembly::TDatagramReassembly(const TLimits& limits)
    : FLimits(limits), FSlots(static_cast<std::size_t>(limits.iSlots)),
      FFinished(static_cast<std::size_t>(limits.iSlots))
{
    for (TPVN_RecvDataBack& slot : FSlots)
        slot.RecvData = std::make_unique<TAnsiStringList>();
}

TDatagramReassembly::TTaken TDatagramReassembly::Take(const QString& sSender, const Fragment& fragment,
                                                      qint64 iNow)
{
    TTaken taken;
    const int index = fragment.Index;
    if (index == 0) {
        // A record whole in this one datagram needs no slot and joins no other piece, so
        // neither a stray piece nor other senders' unfinished records can spoil it; one
        // that can never be right whatever follows is dropped here.
        QByteArray body;
        const RecordState alone = UnframeRecord(fragment.Piece, body);
        if (alone == RecordState::Bad)
            return taken;
        if (alone == RecordState::Complete) {
            taken.Bodies.push_back(body);
            return taken;
        }
    }
    Expire(iNow);
    // A repeat would take a slot of its own, which the sender's next record then joins.
    if (PieceRepeated(sSender, index, fragment.Piece, iNow))
        return taken;

    int chosen = SlotFor(sSender, index, iNow);
    if (chosen < 0) {
        chosen = SlotOldest(QString());
        Empty(FSlots[static_cast<std::size_t>(chosen)]);
        taken.bGaveWay = true;
    }

    TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(chosen)];
    slot.HostName = sSender;
    slot.RecvTime = iNow;
    if (slot.RecvCount == 0)
        slot.RecvStartTime = iNow;
    slot.RecvCount += 1;
    TAnsiStringList& list = *slot.RecvData;
    while (list.Count() < index)
        list.Add(QByteArray());
    if (list.Count() == index)
        list.Add(fragment.Piece);
    else
        list.Put(index, fragment.Piece);

    if (list.Count() != slot.RecvCount)
        return taken;
    QByteArray body;
    const RecordState state = UnframeRecord(list.GetText(), body);
    if (state == RecordState::Incomplete)
        return taken;
    if (state == RecordState::Complete) {
        FinishedKeep(sSender, list, iNow);
        taken.Bodies.push_back(body);
    }
    // A record that cannot be right is dropped whole: none of its pieces joins another.
    Empty(slot);
    return taken;
}

int TDatagramReassembly::SlotFor(const QString& sSender, int iIndex, qint64 iNow)
{
    int match = -1;
    int free = -1;
    int held = 0;
    for (int i = 0; i < SlotCount(); ++i) {
        const TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(i)];
        if (slot.HostName.isEmpty()) {
            free = i;
            continue;
        }
        if (slot.HostName != sSender)
            continue;
        ++held;
        const TAnsiStringList& list = *slot.RecvData;
        if (list.Count() > iIndex && !list.Get(iIndex).isEmpty())
            continue;
        // A piece that goes before every piece the slot holds came with them only if
        // it came right after them.
        if (iIndex < FirstHeldIndex(list) && iNow - slot.RecvStartTime > FLimits.iPieceLeadMs)
            continue;
        // The record the sender is sending now is the one that last had a piece.
        if (match < 0 || slot.RecvTime >= FSlots[static_cast<std::size_t>(match)].RecvTime)
            match = i;
    }
    if (match >= 0)
        return match;
    if (held >= FLimits.iSlotsPerSender) {
        const int oldest = SlotOldest(sSender);
        Empty(FSlots[static_cast<std::size_t>(oldest)]);
        return oldest;
    }
    return free;
}

bool TDatagramReassembly::PieceRepeated(const QString& sSender, int iIndex, const QByteArray& piece,
                                        qint64 iNow) const
{
    // The latest record only: a record sent again with a new packet id may repeat the
    // earlier one's later pieces byte for byte, and its own first piece came before them.
    qint64 latest = -1;
    QByteArray held;
    for (const TPVN_RecvDataBack& slot : FSlots) {
        if (slot.HostName.isEmpty() || slot.HostName != sSender || slot.RecvTime < latest)
            continue;
        latest = slot.RecvTime;
        held = iIndex < slot.RecvData->Count() ? slot.RecvData->Get(iIndex) : QByteArray();
    }
    for (const TFinished& done : FFinished) {
        if (done.HostName.isEmpty() || done.HostName != sSender || done.RecvTime <= latest ||
            iNow - done.RecvTime > FLimits.iPieceLeadMs)
            continue;
        latest = done.RecvTime;
        held = done.Pieces.value(iIndex);
    }
    return !held.isEmpty() && held == piece;
}

void TDatagramReassembly::FinishedKeep(const QString& sSender, const TAnsiStringList& pieces, qint64 iNow)
{
    TFinished* place = nullptr;
    for (TFinished& done : FFinished) {
        if (done.HostName == sSender) {
            place = &done;
            break;
        }
        if (!place || done.RecvTime < place->RecvTime)
            place = &done;
    }
    place->HostName = sSender;
    place->RecvTime = iNow;
    place->Pieces.clear();
    for (int i = 0; i < pieces.Count(); ++i)
        place->Pieces.append(pieces.Get(i));
}

int TDatagramReassembly::SlotOldest(const QString& sSender) const
{
    int oldest = -1;
    for (int i = 0; i < SlotCount(); ++i) {
        const TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(i)];
        if (slot.HostName.isEmpty() || (!sSender.isEmpty() && slot.HostName != sSender))
            continue;
        if (oldest < 0 || slot.RecvTime < FSlots[static_cast<std::size_t>(oldest)].RecvTime)
            oldest = i;
    }
    return oldest;
}

void TDatagramReassembly::Expire(qint64 iNow)
{
    for (TPVN_RecvDataBack& slot : FSlots) {
        if (slot.RecvTime != 0 && slot.RecvTime + FLimits.iRecordLifetimeMs < iNow)
            Empty(slot);
    }
    for (TFinished& done : FFinished) {
        if (done.RecvTime != 0 && done.RecvTime + FLimits.iPieceLeadMs < iNow)
            done = TFinished();
    }
}

void TDatagramReassembly::Clear()
{
    for (TPVN_RecvDataBack& slot : FSlots)
        Empty(slot);
    for (TFinished& done : FFinished)
        done = TFinished();
}

void TDatagramReassembly::Empty(TPVN_RecvDataBack& slot)
{
    slot.RecvData->Clear();
    slot.HostName.clear();
    slot.RecvTime = 0;
    slot.RecvStartTime = 0;
    slot.RecvCount = 0;
}

/*
 * Collects the numbered pieces of each sender's records in a fixed set of slots and hands out each
 * record once its pieces unframe whole. Take first runs Purge. It then either passes a record that
 * fits in one datagram straight out, counts the piece as a copy of the sender's latest record, or
 * files it in the slot SlotFor picks. Records that came out are remembered per sender and port in
 * FFinished, and Borrow lends their spare copies to that sender's open slots; Purge joins a slot's
 * own and borrowed pieces once their due time comes. Empty and Expire return slots to the free
 * state, marked by an empty host name.
 */
#include "DatagramReassembly.h"

#include <algorithm>

using namespace DatagramFraming;

namespace {

// The place of the first piece a slot holds.
int FirstHeldIndex(const TAnsiStringList& list)
{
    // Gives Count() when the slot holds no piece; items "", "", "b" give 2.
    int i = 0;
    while (i < list.Count() && list.Get(i).isEmpty())
        ++i;
    return i;
}

} // namespace

void TRecvCopies::Count(int iIndex)
{
    // A copy of the first piece means the whole record was sent again, so it counts in Again and
    // never in At; At[0] thus stays 0.
    if (iIndex == 0) {
        ++Again;
        return;
    }
    // Pads with zeros, so a copy at place 3 on an empty At leaves {0,0,0,1}.
    while (At.size() <= iIndex)
        At.append(0);
    ++At[iIndex];
}

bool TRecvCopies::AnySpare() const
{
    // With Again 1, At {0,2,1} has a spare only at place 1.
    return std::any_of(At.begin(), At.end(), [this](int n) { return n > Again; });
}

TDatagramReassembly::TDatagramReassembly(const TLimits& limits)
    : FLimits(limits), FSlots(static_cast<std::size_t>(limits.iSlots)),
      FFinished(static_cast<std::size_t>(limits.iSlots))
{
    // Each slot keeps its own list for its whole life; Empty clears the items but keeps the list.
    // FFinished gets as many entries as there are slots.
    for (TPVN_RecvDataBack& slot : FSlots)
        slot.RecvData = std::make_unique<TAnsiStringList>();
}

TDatagramReassembly::TTaken TDatagramReassembly::Take(const QString& sSender, int iPort,
                                                      const Fragment& fragment, qint64 iNow)
{
    // Purge runs first, so records whose borrowed copies are due come out ahead of anything this
    // piece makes.
    TTaken taken = Purge(iNow);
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
            taken.Records.push_back({sSender, body});
            return taken;
        }
    }
    // A counted copy goes no further: it takes no slot, so the sender's next pieces cannot join
    // it.
    if (CopyCounted(sSender, iPort, index, fragment.Piece, iNow))
        return taken;

    int chosen = SlotFor(sSender, iPort, index, iNow);
    // This is -1 only when no slot is free and the sender is under its share; every slot is then
    // held, so SlotOldest over all senders finds one.
    if (chosen < 0) {
        chosen = SlotOldest(QString());
        Empty(FSlots[static_cast<std::size_t>(chosen)]);
        taken.bGaveWay = true;
    }

    TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(chosen)];
    slot.HostName = sSender;
    slot.RecvPort = iPort;
    slot.RecvTime = iNow;
    // RecvStartTime stays at the first piece's time; SlotFor measures the piece lead from it.
    if (slot.RecvCount == 0)
        slot.RecvStartTime = iNow;
    slot.RecvCount += 1;
    TAnsiStringList& list = *slot.RecvData;
    // Places in between are padded with empty items; a first piece at place 2 gives "", "", piece.
    while (list.Count() < index)
        list.Add(QByteArray());
    if (list.Count() == index)
        list.Add(fragment.Piece);
    else
        list.Put(index, fragment.Piece);
    // A piece of its own that differs from the copy it borrowed: the copies were repeats.
    if (!slot.RecvBorrowed.isEmpty() && slot.RecvBorrowed.value(index) != fragment.Piece)
        Unborrow(slot);

    // SlotFor never hands a slot a place it already holds, so the list length equals the piece
    // count only when no place is empty: places 0 and 2 give length 3 against a count of 2.
    if (list.Count() == slot.RecvCount) {
        QByteArray body;
        const RecordState state = UnframeRecord(list.GetText(), body);
        // A record that cannot be right is dropped whole: none of its pieces joins another.
        if (state == RecordState::Bad) {
            Empty(slot);
            return taken;
        }
        if (state == RecordState::Complete) {
            QList<QByteArray> pieces;
            for (int i = 0; i < list.Count(); ++i)
                pieces.append(list.Get(i));
            Finish(chosen, pieces, body, iNow, taken);
        }
    }
    // Runs even when nothing came out, so a slot that has just got its first piece can borrow the
    // finished record's spare copies.
    Borrow(sSender, iPort, iNow);
    return taken;
}

TDatagramReassembly::TTaken TDatagramReassembly::Purge(qint64 iNow)
{
    TTaken taken;
    for (int i = 0; i < SlotCount(); ++i) {
        TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(i)];
        if (slot.RecvDueTime == 0 || slot.RecvDueTime > iNow)
            continue;
        // The slot's own pieces override the borrowed ones, up to the length of RecvBorrowed.
        QList<QByteArray> pieces = slot.RecvBorrowed;
        for (int j = 0; j < slot.RecvData->Count() && j < pieces.size(); ++j) {
            if (!slot.RecvData->Get(j).isEmpty())
                pieces[j] = slot.RecvData->Get(j);
        }
        QByteArray body;
        // When the joined pieces still fall short, the slot drops its borrowing and waits for
        // pieces of its own.
        if (UnframeRecord(pieces.join(), body) != RecordState::Complete) {
            Unborrow(slot);
            continue;
        }
        // Copied because Finish empties the slot.
        const QString sender = slot.HostName;
        const int port = slot.RecvPort;
        Finish(i, pieces, body, iNow, taken);
        Borrow(sender, port, iNow);
    }
    Expire(iNow);
    return taken;
}

qint64 TDatagramReassembly::NextDue() const
{
    qint64 due = 0;
    for (const TPVN_RecvDataBack& slot : FSlots) {
        if (slot.RecvDueTime != 0 && (due == 0 || slot.RecvDueTime < due))
            due = slot.RecvDueTime;
    }
    return due;
}

int TDatagramReassembly::SlotFor(const QString& sSender, int iPort, int iIndex, qint64 iNow)
{
    int match = -1;
    int free = -1;
    // Counts each slot of the address, whatever its port, against iSlotsPerSender.
    int held = 0;
    for (int i = 0; i < SlotCount(); ++i) {
        const TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(i)];
        if (slot.HostName.isEmpty()) {
            free = i;
            continue;
        }
        if (slot.HostName != sSender)
            continue;
        // The share is the address's: a sender that changes its source port gets no more.
        ++held;
        if (slot.RecvPort != iPort)
            continue;
        // A slot holding places 2 and 3 since t=1000, with a lead of 200, takes a piece at place 1
        // that comes at t=1150 but not one at t=1250.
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
    // Of the slots that can take the piece, the one with the latest RecvTime wins; on a tie, the
    // later slot.
    if (match >= 0)
        return match;
    // At its share the sender's oldest slot, from any of its ports, is emptied and reused, so a
    // new record never takes another sender's slot.
    if (held >= FLimits.iSlotsPerSender) {
        const int oldest = SlotOldest(sSender);
        Empty(FSlots[static_cast<std::size_t>(oldest)]);
        return oldest;
    }
    // The last free slot found, or -1 when none is free.
    return free;
}

bool TDatagramReassembly::CopyCounted(const QString& sSender, int iPort, int iIndex, const QByteArray& piece,
                                      qint64 iNow)
{
    // The latest record only: the sender's next record may repeat an earlier one's
    // later pieces byte for byte, and once its first piece is in they are its own.
    int latest = -1;
    for (int i = 0; i < SlotCount(); ++i) {
        const TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(i)];
        if (From(slot, sSender, iPort) &&
            (latest < 0 || slot.RecvTime >= FSlots[static_cast<std::size_t>(latest)].RecvTime))
            latest = i;
    }
    TFinished* done = FinishedOf(sSender, iPort);
    // The finished record is checked only when it is newer than every open slot of this sender and
    // port. A piece that differs from it is then no copy, even if an older open slot holds an
    // equal one.
    if (done && (latest < 0 || done->RecvTime > FSlots[static_cast<std::size_t>(latest)].RecvTime)) {
        if (done->Pieces.value(iIndex) != piece)
            return false;
        done->Copies.Count(iIndex);
        // Refreshing RecvTime keeps the finished record out of Expire for another piece lead.
        done->RecvTime = iNow;
        Borrow(sSender, iPort, iNow);
        return true;
    }
    if (latest < 0)
        return false;
    TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(latest)];
    // A place the latest slot has not filled yet is no copy, so the piece goes on to SlotFor.
    if (iIndex >= slot.RecvData->Count() || slot.RecvData->Get(iIndex) != piece)
        return false;
    slot.RecvCopies.Count(iIndex);
    return true;
}

void TDatagramReassembly::Borrow(const QString& sSender, int iPort, qint64 iNow)
{
    // Most finished records have no copy to lend: then no record need be joined to see.
    TFinished* done = FinishedOf(sSender, iPort);
    if (!done || !done->Copies.AnySpare())
        return;
    for (TPVN_RecvDataBack& slot : FSlots) {
        QList<QByteArray> pieces;
        // Slots already due are skipped, so later copies never push their due time back.
        if (!From(slot, sSender, iPort) || slot.RecvDueTime != 0 || !WithCopies(slot, *done, pieces))
            continue;
        slot.RecvBorrowed.clear();
        for (int i = 0; i < pieces.size(); ++i) {
            // RecvBorrowed keeps an empty item at each place the slot owns. Lend takes one spare
            // copy off the finished record for each place it fills, so a second slot cannot borrow
            // the same copy.
            const bool bOwn = i < slot.RecvData->Count() && !slot.RecvData->Get(i).isEmpty();
            slot.RecvBorrowed.append(bOwn ? QByteArray() : pieces[i]);
            if (!bOwn)
                done->Copies.Lend(i);
        }
        slot.RecvDueTime = iNow + FLimits.iPieceLeadMs;
    }
}

bool TDatagramReassembly::WithCopies(const TPVN_RecvDataBack& slot, const TFinished& done,
                                     QList<QByteArray>& pieces)
{
    const TAnsiStringList& list = *slot.RecvData;
    // Without its own first piece, the slot cannot be tied to this record's text, so it borrows
    // nothing.
    if (list.Count() == 0 || list.Get(0).isEmpty())
        return false;
    pieces = {list.Get(0)};
    for (int i = 1; i < list.Count(); ++i) {
        const QByteArray held = list.Get(i);
        // A record that differs from the finished one somewhere is another text: its
        // pieces are its own to bring.
        if (!held.isEmpty() && held != done.Pieces.value(i))
            return false;
        if (held.isEmpty() && !done.Copies.Spare(i))
            return false;
        pieces.append(done.Pieces.value(i));
    }
    QByteArray body;
    // Keeps adding the finished record's spare pieces past the slot's list until the length header
    // is met. A slot holding places 0 and 1 of a three-piece record adds place 2 if that place has
    // a spare copy.
    for (;;) {
        const RecordState state = UnframeRecord(pieces.join(), body);
        if (state == RecordState::Complete)
            return true;
        if (state == RecordState::Bad || !done.Copies.Spare(static_cast<int>(pieces.size())))
            return false;
        pieces.append(done.Pieces.value(pieces.size()));
    }
}

void TDatagramReassembly::Finish(int iSlot, const QList<QByteArray>& pieces, const QByteArray& body,
                                 qint64 iNow, TTaken& taken)
{
    TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(iSlot)];
    TFinished* place = FinishedOf(slot.HostName, slot.RecvPort);
    // With no entry for this sender and port, the entry with the oldest RecvTime is overwritten;
    // unused entries have RecvTime 0 and go first.
    if (!place) {
        for (TFinished& done : FFinished) {
            if (!place || done.RecvTime < place->RecvTime)
                place = &done;
        }
    }
    *place = TFinished{slot.HostName, slot.RecvPort, iNow, pieces, slot.RecvCopies};
    taken.Records.push_back({slot.HostName, body});
    Empty(slot);
}

TDatagramReassembly::TFinished* TDatagramReassembly::FinishedOf(const QString& sSender, int iPort)
{
    for (TFinished& done : FFinished) {
        // Free entries have an empty host name and never match.
        if (!done.HostName.isEmpty() && done.HostName == sSender && done.Port == iPort)
            return &done;
    }
    return nullptr;
}

int TDatagramReassembly::SlotOldest(const QString& sSender) const
{
    int oldest = -1;
    for (int i = 0; i < SlotCount(); ++i) {
        const TPVN_RecvDataBack& slot = FSlots[static_cast<std::size_t>(i)];
        // An empty sSender matches every occupied slot; free slots are always skipped.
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
        // A zero time marks an unused slot or entry. Open slots last the record lifetime after
        // their last piece; finished records last only the piece lead.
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

void TDatagramReassembly::Unborrow(TPVN_RecvDataBack& slot)
{
    // Copies already lent are not given back to the finished record's count.
    slot.RecvBorrowed.clear();
    slot.RecvDueTime = 0;
}

void TDatagramReassembly::Empty(TPVN_RecvDataBack& slot)
{
    // The list object is kept; only its items are cleared.
    slot.RecvData->Clear();
    slot.HostName.clear();
    slot.RecvPort = 0;
    slot.RecvTime = 0;
    slot.RecvStartTime = 0;
    slot.RecvCount = 0;
    slot.RecvCopies = TRecvCopies();
    Unborrow(slot);
}

#pragma once

// Reassembly of the records peers cut into datagrams (DatagramFraming.h): the
// pieces of each sender are collected in a few slots, one record each, and a
// record comes out once its pieces add up to exactly its length header. A sender
// is an address and a source port: copies behind one router address send their
// pieces each from a port of its own, and a record is never joined from two of
// them. The slots a sender may hold are counted by address, whatever its ports.
// Pure: the engine hands in each piece with its sender and the time, and
// dispatches what comes out with the sender's address.
//
// A piece carries no id of its own; only the first holds the packet id. A piece
// equal to the one at its place in the sender's latest record is therefore a
// copy, and nothing in it tells whose: the network's repeat, the record sent
// again whole (to an extra address that reaches this copy too), or the sender's
// next record, which repeats the latest one's later pieces byte for byte when it
// is the same text (sent again, or one send to several users, every record being
// broadcast). So a copy takes no slot, where the sender's next pieces would join
// it, and is not thrown away either: it is counted against the record it equals.
// A first piece that comes again brings one copy of each later piece with it,
// and those are that record's own. A further copy is spare: the sender's next
// record borrows it where it lacks a piece, if that makes it whole and every
// later piece it holds is the finished record's too (equal bytes make the same
// record whichever copy is joined). Only the record's own piece can tell a
// repeat from its own equal piece, and the wire reorders a record's pieces by
// less than the piece lead: so the record takes what it borrowed once that long
// has passed, unless a piece of its own that differs came first. A record that
// comes out twice is dropped by the packet-id history after this.
#include "AnsiStringList.h"
#include "DatagramFraming.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// The copies of a record's pieces that came after the pieces themselves.
struct TRecvCopies {
    int Again = 0; // of its first piece: the whole record sent again
    QList<int> At; // of the piece at each later place, less those lent to another record
    void Count(int iIndex);
    // A copy at iIndex beyond those the record's own sending again brought.
    bool Spare(int iIndex) const { return At.value(iIndex) > Again; }
    bool AnySpare() const;
    void Lend(int iIndex) { --At[iIndex]; }
};

// One fragment reassembly slot.
struct TPVN_RecvDataBack {
    std::unique_ptr<TAnsiStringList> RecvData; // item i = fragment i + 1, missing ones empty
    QString HostName;                          // sender address; empty = the slot is free
    int RecvPort = 0;                          // the sender's source port
    qint64 RecvTime = 0;                       // monotonic milliseconds of the last fragment; 0 = none
    qint64 RecvStartTime = 0;                  // monotonic milliseconds of the first fragment to arrive
    int RecvCount = 0;                         // fragments received into this slot
    TRecvCopies RecvCopies;                    // copies of the pieces it holds
    QList<QByteArray> RecvBorrowed;            // copies it takes where it lacks a piece; empty = none
    qint64 RecvDueTime = 0;                    // when it takes them; 0 = none
};

class TDatagramReassembly {
public:
    struct TLimits {
        int iSlots;               // records collected at once, from all senders
        int iSlotsPerSender;      // of those, from one sender
        qint64 iRecordLifetimeMs; // a record that has had no piece for this long is let go
        qint64 iPieceLeadMs;      // how far the wire may reorder the pieces of a record
    };
    // A record that came out whole, from its packet id on, and its sender.
    struct TRecord {
        QString sSender;
        QByteArray Body;
    };
    // What a piece or the passing of time made.
    struct TTaken {
        std::vector<TRecord> Records; // in the order they came out
        bool bGaveWay = false;        // every slot was taken: the oldest unfinished record gave way
    };

    explicit TDatagramReassembly(const TLimits& limits);

    // Records whose borrowed copies are due come out first.
    TTaken Take(const QString& sSender, int iPort, const DatagramFraming::Fragment& fragment, qint64 iNow);
    // Records whose borrowed copies are due come out; those that have waited too long are let go.
    TTaken Purge(qint64 iNow);
    // When the next borrowed copies are due; 0 when no record borrows any.
    qint64 NextDue() const;
    void Clear();

    int SlotCount() const { return static_cast<int>(FSlots.size()); }
    const TPVN_RecvDataBack& Slot(int i) const { return FSlots[static_cast<std::size_t>(i)]; }

private:
    // A sender's record that came out whole, kept for the piece lead after the last
    // piece that came for it, copies included: the wire may still bring copies of its
    // pieces, or the next record's pieces equal to them. One per sender; when all
    // are taken, the oldest makes room.
    struct TFinished {
        QString HostName;
        int Port = 0;
        qint64 RecvTime = 0;
        QList<QByteArray> Pieces;
        TRecvCopies Copies;
    };

    // The slot a piece from sSender at iIndex joins, or starts its record in (the
    // sender's oldest when it holds its share); -1 when every slot is taken.
    int SlotFor(const QString& sSender, int iPort, int iIndex, qint64 iNow);
    // Counts the piece when it equals the one at iIndex of sSender's latest record,
    // open or finished; false when it is no copy.
    bool CopyCounted(const QString& sSender, int iPort, int iIndex, const QByteArray& piece, qint64 iNow);
    // The sender's waiting records borrow the spare copies of its finished record.
    void Borrow(const QString& sSender, int iPort, qint64 iNow);
    // The slot's pieces with the finished record's spare copies where it lacks one,
    // when that makes the whole record.
    static bool WithCopies(const TPVN_RecvDataBack& slot, const TFinished& done, QList<QByteArray>& pieces);
    // The record of slot iSlot came out as pieces and body.
    void Finish(int iSlot, const QList<QByteArray>& pieces, const QByteArray& body, qint64 iNow,
                TTaken& taken);
    TFinished* FinishedOf(const QString& sSender, int iPort);
    static bool From(const TPVN_RecvDataBack& slot, const QString& sSender, int iPort)
    {
        return slot.HostName == sSender && slot.RecvPort == iPort;
    }
    // The slot whose last piece is oldest, of the address sSender or of anyone (empty); -1 when all are free.
    int SlotOldest(const QString& sSender) const;
    void Expire(qint64 iNow);
    static void Unborrow(TPVN_RecvDataBack& slot);
    static void Empty(TPVN_RecvDataBack& slot);

    TLimits FLimits;
    std::vector<TPVN_RecvDataBack> FSlots;
    std::vector<TFinished> FFinished;
};

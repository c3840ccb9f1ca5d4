#pragma once

// Reassembly of the records peers cut into datagrams (DatagramFraming.h): the
// pieces of each sender address are collected in a few slots, one record each,
// and a record comes out once its pieces add up to exactly its length header.
// Pure: the engine hands in each piece with its sender and the time, and
// dispatches what comes out.
#include "AnsiStringList.h"
#include "DatagramFraming.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <vector>

// One fragment reassembly slot.
struct TPVN_RecvDataBack {
    std::unique_ptr<TAnsiStringList> RecvData; // item i = fragment i + 1, missing ones empty
    QString HostName;                          // sender address; empty = the slot is free
    qint64 RecvTime = 0;                       // monotonic milliseconds of the last fragment; 0 = none
    qint64 RecvStartTime = 0;                  // monotonic milliseconds of the first fragment to arrive
    int RecvCount = 0;                         // fragments received into this slot
};

class TDatagramReassembly {
public:
    struct TLimits {
        int iSlots;               // records collected at once, from all senders
        int iSlotsPerSender;      // of those, from one sender
        qint64 iRecordLifetimeMs; // a record that has had no piece for this long is let go
        qint64 iPieceLeadMs;      // how far the wire may reorder the pieces of a record
    };
    // What one datagram's piece made.
    struct TTaken {
        std::vector<QByteArray> Bodies; // the records that came out whole, in order, from their packet id on
        bool bGaveWay = false;          // every slot was taken: the oldest unfinished record gave way
    };

    explicit TDatagramReassembly(const TLimits& limits);

    TTaken Take(const QString& sSender, const DatagramFraming::Fragment& fragment, qint64 iNow);
    // Lets go of the records that have waited too long.
    void Expire(qint64 iNow);
    void Clear();

    int SlotCount() const { return static_cast<int>(FSlots.size()); }
    const TPVN_RecvDataBack& Slot(int i) const { return FSlots[static_cast<std::size_t>(i)]; }

private:
    // A sender's record that came out whole, kept for the piece lead after its last
    // piece: a repeat of one of its pieces must not start a record that the sender's
    // next one would join. One per sender; when all are taken, the oldest makes room.
    struct TFinished {
        QString HostName;
        qint64 RecvTime = 0;
        QList<QByteArray> Pieces;
    };

    // The slot a piece from sSender at iIndex joins, or starts its record in (the
    // sender's oldest when it holds its share); -1 when every slot is taken.
    int SlotFor(const QString& sSender, int iIndex, qint64 iNow);
    // The piece equals the one at iIndex of sSender's latest record, open or just finished:
    // the network delivered the datagram twice.
    bool PieceRepeated(const QString& sSender, int iIndex, const QByteArray& piece, qint64 iNow) const;
    void FinishedKeep(const QString& sSender, const TAnsiStringList& pieces, qint64 iNow);
    // The slot whose last piece is oldest, of sSender or of anyone (empty); -1 when all are free.
    int SlotOldest(const QString& sSender) const;
    static void Empty(TPVN_RecvDataBack& slot);

    TLimits FLimits;
    std::vector<TPVN_RecvDataBack> FSlots;
    std::vector<TFinished> FFinished;
};

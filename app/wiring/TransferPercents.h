#pragma once

// How often a file window hears of its transfer's progress. The engine reports
// every piece, hundreds of thousands for a large file; only a changed
// percentage is passed on, so a window hears of a transfer at most 101 times and
// never slows it.

#include <QtGlobal>
#include <map>
#include <optional>

// Percent done, truncated toward zero, 0 to 100; an empty file is complete from the start.
int Percent(qint64 iDone, qint64 iTotal);

// The last percentage passed on of each transfer of one direction.
class TTransferPercents {
public:
    // The transfer's percentage when it is not the one passed on last; nothing otherwise.
    std::optional<int> Changed(int iTransfer, qint64 iDone, qint64 iTotal);
    // The transfer ended, failed or moved: a report of it is passed on again.
    void Forget(int iTransfer) { FShown.erase(iTransfer); }
    // Transfers whose last percentage is remembered.
    std::size_t Tracked() const { return FShown.size(); }

private:
    std::map<int, int> FShown;
};

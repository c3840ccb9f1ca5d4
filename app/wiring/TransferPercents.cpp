#include "TransferPercents.h"

int Percent(qint64 iDone, qint64 iTotal)
{
    if (iTotal <= 0)
        return 100;
    // In floating point, so sizes beyond 2 GiB neither overflow nor lose the percent.
    const double percent = double(iDone) / double(iTotal) * 100.0;
    return int(qBound(0.0, percent, 100.0));
}

std::optional<int> TTransferPercents::Changed(int iTransfer, qint64 iDone, qint64 iTotal)
{
    const int iPercent = Percent(iDone, iTotal);
    const auto [it, inserted] = FShown.try_emplace(iTransfer, iPercent);
    if (!inserted) {
        if (it->second == iPercent)
            return std::nullopt;
        it->second = iPercent;
    }
    return iPercent;
}

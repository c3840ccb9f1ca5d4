#pragma once

#include <QString>

// A peer as a person and their program name it: the handle name shown, and the
// machine name and application identifier that together identify it. The table,
// the events and the windows all pass this one struct, so no call can swap two of
// its strings.
struct TPVNPeer {
    QString HandleName;
    QString MachineName;
    QString Discrimination;
    bool operator==(const TPVNPeer&) const = default;
};

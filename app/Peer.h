#pragma once

#include <QString>

// A peer as the windows name it: the handle name shown, and the machine name and
// application identifier that together identify it. Routines that take a peer
// take this struct, so no call can swap two of its strings.
struct TPeer {
    QString HandleName;
    QString MachineName;
    QString Discrimination;
    bool operator==(const TPeer&) const = default;
};

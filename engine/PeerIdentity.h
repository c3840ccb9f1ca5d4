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

// What a peer says of itself in a presence record (a log-in, its answer, a
// change): who it is, its version, away state and what it takes. The presence
// record, the peer table and the user list all hold this one struct, and the
// log-in and change events pass it whole.
struct TPVNProfile {
    TPVNPeer Peer;
    int Version = 0;
    bool Absence = false;
    QString AbsenceTitle;
    bool Menu = false;
    bool Chat = false;
    int FTPPort = 0;
    bool operator==(const TPVNProfile&) const = default;
};

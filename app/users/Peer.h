#pragma once

#include "PeerIdentity.h"

// The windows' name for the engine's peer: one type from the table to the windows.
using TPeer = TPVNPeer;

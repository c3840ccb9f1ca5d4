/*
 * Passes each call of the file windows on to the engine held by the window services, and answers a
 * neutral value (false, 0, Ended or an empty string) when the services carry no engine or user
 * list. PeerAbsent scans the engine's login table itself, while UserHandle asks the main user list
 * instead. A process-wide pointer lets FileTransferEngine hand back an installed replacement in
 * place of every window's own instance until SetFileTransferEngine(nullptr) clears it.
 */
#include "FileTransferEngine.h"

#include "LoginUserTable.h"

namespace {

// Only a pointer is held, never owned: whoever installs an engine keeps it alive while it stays
// set, for every window at once.
TFileTransferEngine* PrEngineOverride = nullptr;

} // namespace

bool TFileTransferEngine::LoginStates() const
{
    return FServices->Engine != nullptr && FServices->Engine->LoginStates();
}

bool TFileTransferEngine::PeerAbsent(const QString& sMachine, const QString& sDiscrimination) const
{
    if (FServices->Engine == nullptr)
        return false;
    const TParvaneNetwork& pvn = *FServices->Engine;
    // Linear scan in table order; the first row matching both machine and discrimination decides,
    // so a later duplicate row is never read.
    for (int i = 0; i < pvn.LoginCount(); ++i) {
        const TPVNProfile user = pvn.GetLoginUser(i).Profile;
        if (user.Peer.MachineName == sMachine && user.Peer.Discrimination == sDiscrimination)
            return user.Absence;
    }
    return false;
}

int TFileTransferEngine::FileSend(const QString& sFileName, const QString& sComment, const QString& sMachine,
                                  const QString& sDiscrimination)
{
    // 0 is the header's "none could be started", so a missing engine reads to the window as a
    // refused request.
    return FServices->Engine != nullptr
               ? FServices->Engine->FileSend(sFileName, sComment, sMachine, sDiscrimination)
               : 0;
}

bool TFileTransferEngine::FileSendCancel(int iTransfer)
{
    return FServices->Engine != nullptr && FServices->Engine->FileSendCancel(iTransfer);
}

bool TFileTransferEngine::FileRecvCancel(int iTransfer)
{
    return FServices->Engine != nullptr && FServices->Engine->FileRecvCancel(iTransfer);
}

bool TFileTransferEngine::FileRecvAnswering(int iTransfer)
{
    return FServices->Engine != nullptr && FServices->Engine->FileRecvAnswering(iTransfer);
}

TParvaneNetwork::TFileRecvAcceptResult
TFileTransferEngine::FileRecvAccept(int iTransfer, const QString& sPath, bool bReplace)
{
    // Without an engine the accept reports Ended rather than any other result.
    return FServices->Engine != nullptr ? FServices->Engine->FileRecvAccept(iTransfer, sPath, bReplace)
                                        : TParvaneNetwork::TFileRecvAcceptResult::Ended;
}

QString TFileTransferEngine::UserHandle(const QString& sMachine, const QString& sDiscrimination) const
{
    const TLoginUserTable* users = FServices->Users;
    // A missing table and a missing row both give an empty handle, which PeerSet takes as leaving
    // the header alone.
    const TLoginUserTable::TEntry* entry =
        users != nullptr ? users->Find(sMachine, sDiscrimination) : nullptr;
    return entry != nullptr ? entry->Report.Profile.Peer.HandleName : QString();
}

TFileTransferEngine& FileTransferEngine(TFileTransferEngine& own)
{
    return PrEngineOverride != nullptr ? *PrEngineOverride : own;
}

void SetFileTransferEngine(TFileTransferEngine* engine)
{
    PrEngineOverride = engine;
}

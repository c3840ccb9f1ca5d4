// The engine's public file operations: each hands over to its file transfers
// (FileTransfers.h), which hold the transfers' state and raise the file events.
#include "FileTransfers.h"
#include "ParvaneNetwork.h"

int TParvaneNetwork::FileSend(const QString& sFileName, const QString& sComment, const QString& sSendHost,
                              const QString& sSendDiscrimination)
{
    return PrFiles->Send(sFileName, sComment, sSendHost, sSendDiscrimination);
}

bool TParvaneNetwork::FileSendCancel(int iSocketNo)
{
    return PrFiles->SendCancel(iSocketNo);
}

bool TParvaneNetwork::FileRecvCancel(int iSocketNo)
{
    return PrFiles->RecvCancel(iSocketNo);
}

bool TParvaneNetwork::FileRecvAnswering(int iSocketNo)
{
    return PrFiles->RecvAnswering(iSocketNo);
}

TParvaneNetwork::TFileRecvAcceptResult
TParvaneNetwork::FileRecvAccept(int iSocketNo, const QString& sFileName, bool bReplace)
{
    return PrFiles->RecvAccept(iSocketNo, sFileName, bReplace);
}

void TParvaneNetwork::FileTransferCancelAll()
{
    PrFiles->CancelAll();
}

/*
 * Passes the engine's file-transfer callbacks on as TEngineEvents signals, keyed by socket number,
 * so any window can follow a transfer's start, progress, end, failure and move to another socket.
 * Each direction has its own percent tracker: progress is emitted only when the tracker's Changed
 * returns a value, and each end, failure or move has the tracker Forget the socket before the
 * signal goes out.
 */
#include "EngineEvents.h"

#include "ParvaneNetwork.h"

// Assigning the handlers replaces any the engine held for these events, so the bind runs once per
// engine and this object must outlive the engine's use of them.
void TEngineEvents::FileTransfersBind(TParvaneNetwork& engine)
{
    engine.OnFileRecving = [this](TParvaneNetwork*, int iSocket, const TPeer&, const QString&, qint64 iDone,
                                  qint64 iTotal) {
        // An empty optional from Changed emits nothing, so chunks that leave the reported percent
        // where it was send no signal.
        if (const std::optional<int> percent = FRecvPercents.Changed(iSocket, iDone, iTotal))
            emit FileRecvProgress(iSocket, *percent);
    };
    engine.OnFileRecvEnd = [this](TParvaneNetwork*, int iSocket, const TPeer&, const QString&) {
        // The socket is forgotten before the emit, so a new transfer that reuses this socket
        // number is tracked from the start.
        FRecvPercents.Forget(iSocket);
        emit FileRecvEnded(iSocket);
    };
    engine.OnErrorFileRecv = [this](TParvaneNetwork*, int iSocket, const TPeer&, const QString&, int iError) {
        FRecvPercents.Forget(iSocket);
        emit FileRecvFailed(iSocket, iError);
    };
    engine.OnFileSendStart = [this](TParvaneNetwork*, int iSocket, const TPeer&, const QString&) {
        emit FileSendStarted(iSocket);
    };
    engine.OnFileSending = [this](TParvaneNetwork*, int iSocket, const TPeer&, const QString&, qint64 iDone,
                                  qint64 iTotal) {
        if (const std::optional<int> percent = FSendPercents.Changed(iSocket, iDone, iTotal))
            emit FileSendProgress(iSocket, *percent);
    };
    engine.OnFileSendEnd = [this](TParvaneNetwork*, int iSocket, const TPeer&, const QString&) {
        FSendPercents.Forget(iSocket);
        emit FileSendEnded(iSocket);
    };
    engine.OnErrorFileSend = [this](TParvaneNetwork*, int iSocket, const TPeer&, const QString&, int iError) {
        FSendPercents.Forget(iSocket);
        emit FileSendFailed(iSocket, iError);
    };
    // Only the send tracker is told of the move: the entry under iBefore is dropped, and nothing
    // is recorded for iAfter until its next progress call.
    engine.OnFileSendSocketChange = [this](TParvaneNetwork*, int iBefore, int iAfter) {
        FSendPercents.Forget(iBefore);
        emit FileSendMoved(iBefore, iAfter);
    };
}

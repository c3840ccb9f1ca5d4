#pragma once

#include "NetworkEvents.h"
#include "Peer.h"
#include "TransferPercents.h"

#include <QObject>
#include <QString>

// The engine's events that other windows react to: the main window emits those
// it takes itself where it takes the engine's event, and those the windows only
// need passed on come straight from the engine (Bind). A window connects to
// those it shows when it is made (TWindowServices::Events); a window that is not
// open hears nothing. The connections are direct: each reaction has run when the
// emit returns, in the order of the emits.
class TEngineEvents : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Takes the engine's events that the windows only need passed on (the chat
    // room's lines and the file transfers'; the offers and the overflow of offers
    // stay the main window's) and emits them as the signals below. It is here,
    // beside the signals, so that passing on one more event is one line in this
    // header.
    void Bind(TPVNEvents& engine);

signals:
    // ---- The chat room
    // A line said in the room: the window takes it with the others that come
    // before the event loop comes round.
    void ChatLineSaid(const QString& sMessage, const TPeer& peer);
    void ChatMemberLogin(const TPeer& peer, bool bAbsence);
    void ChatMemberLogout(const TPeer& peer);
    // The peer with its new handle name.
    void ChatMemberRenamed(const TPeer& peer, const QString& sBeforeHandle);
    void ChatMemberAbsenceChanged(const TPeer& peer, bool bAbsence);
    // A line of the program's own between the lines said (the forced log-out).
    void ChatEventLine(const QString& sText);

    // ---- The receive window
    // A message arrived; iWaiting messages wait now.
    void MessageArrived(int iWaiting);

    // ---- The file windows
    // Each keyed by the engine's number of the transfer: a window
    // reacts only to the transfer it holds in its registry. A progress comes only
    // when the percentage changed (TTransferPercents).
    void FileRecvProgress(int iTransfer, int iPercent);
    void FileRecvEnded(int iTransfer);
    void FileRecvFailed(int iTransfer, int iError);
    void FileSendStarted(int iTransfer);
    void FileSendProgress(int iTransfer, int iPercent);
    void FileSendEnded(int iTransfer);
    void FileSendFailed(int iTransfer, int iError);
    // The engine moved a sending transfer to another number (0: to none).
    void FileSendMoved(int iBefore, int iAfter);

private:
    TTransferPercents FRecvPercents;
    TTransferPercents FSendPercents;
};

inline void TEngineEvents::Bind(TPVNEvents& engine)
{
    engine.OnChatMessage = [this](TParvaneNetwork*, const QString& sMessage, const QString&,
                                  const TPeer& peer, const QString&) { emit ChatLineSaid(sMessage, peer); };
    engine.OnFileRecving = [this](TParvaneNetwork*, int iTransfer, const TPeer&, const QString&, qint64 iDone,
                                  qint64 iTotal) {
        if (const std::optional<int> percent = FRecvPercents.Changed(iTransfer, iDone, iTotal))
            emit FileRecvProgress(iTransfer, *percent);
    };
    engine.OnFileRecvEnd = [this](TParvaneNetwork*, int iTransfer, const TPeer&, const QString&) {
        FRecvPercents.Forget(iTransfer);
        emit FileRecvEnded(iTransfer);
    };
    engine.OnErrorFileRecv = [this](TParvaneNetwork*, int iTransfer, const TPeer&, const QString&,
                                    int iError) {
        FRecvPercents.Forget(iTransfer);
        emit FileRecvFailed(iTransfer, iError);
    };
    engine.OnFileSendStart = [this](TParvaneNetwork*, int iTransfer, const TPeer&, const QString&) {
        emit FileSendStarted(iTransfer);
    };
    engine.OnFileSending = [this](TParvaneNetwork*, int iTransfer, const TPeer&, const QString&, qint64 iDone,
                                  qint64 iTotal) {
        if (const std::optional<int> percent = FSendPercents.Changed(iTransfer, iDone, iTotal))
            emit FileSendProgress(iTransfer, *percent);
    };
    engine.OnFileSendEnd = [this](TParvaneNetwork*, int iTransfer, const TPeer&, const QString&) {
        FSendPercents.Forget(iTransfer);
        emit FileSendEnded(iTransfer);
    };
    engine.OnErrorFileSend = [this](TParvaneNetwork*, int iTransfer, const TPeer&, const QString&,
                                    int iError) {
        FSendPercents.Forget(iTransfer);
        emit FileSendFailed(iTransfer, iError);
    };
    engine.OnFileSendSocketChange = [this](TParvaneNetwork*, int iBefore, int iAfter) {
        FSendPercents.Forget(iBefore);
        emit FileSendMoved(iBefore, iAfter);
    };
}

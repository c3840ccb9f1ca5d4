#pragma once

// File transfer over TCP: the stream format is told in FileTransferStream.h.
// The application knows a transfer by its TransferId; descriptors stay inside
// the engine, because the system reuses a closed one at once. Every routine
// that raises an event finds its record again by that number and stops when it
// has gone. Nothing here runs the event loop inside itself: a long send or read
// hands the loop back after a short turn and asks to go on, and an offer is
// answered later through FileRecvAccept or FileRecvCancel, so no transfer
// waits behind a question or behind another handler's loop. Every end of a
// transfer closes the socket and drops the record before it raises its event,
// so nothing ends silently and a handler that starts a new transfer at once
// cannot have it closed under it.
//
// Sending lives in FileSendTransfers.cpp, receiving in FileRecvTransfers.cpp,
// and what both share (the lists, the notices, the stall watch) in FileTransfers.cpp.
#include "FileDescriptor.h"
#include "ParvaneNetwork.h"
#include "PeerIdentity.h"

#include <QByteArray>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstddef>
#include <memory>
#include <vector>

// Where an outgoing transfer stands.
enum class TFileSendStep {
    AwaitingAcceptance, // connecting, or the offer is out and the receiver has not accepted
    SendingData,
    AllSent, // every byte is out; the receiver's end line finishes it
};

// Where an incoming transfer stands.
enum class TFileRecvStep {
    AwaitingHeader, // the offer is still arriving, or waits for the user's answer
    ReceivingData,  // accepted: the file is made and its bytes arrive
    AllReceived,    // every byte is written; the sender's close finishes it
};

// One outgoing file transfer.
struct TPVN_FileSend {
    int clsSocket = -1; // the socket descriptor of the transfer
    TFileSendStep Step = TFileSendStep::AwaitingAcceptance;
    TPVNPeer Peer; // the receiver as the peer table lists it
    // The addresses to try, one a line, the one being tried first, as the caller gave
    // them or the receiver's row announced them. The send events carry this list where
    // the receiver's machine name would stand.
    QString AddressList;
    QString sSendFile;
    qint64 iSendFileSize = 0;
    QString sSendFileComment;
    qint64 iSendFileLocate = 0;
    QByteArray sRecvData; // what the receiver has sent back so far
    // The number the application knows the transfer by: never 0 or -1 and never
    // reused, because the system hands out a closed descriptor again at once.
    int TransferId = 0;
    FileDescriptor File; // the file being read, kept open for the whole transfer
    qint64 iProgressAt =
        0; // steady milliseconds of the last byte sent or taken from the socket, once accepted
    int iQueuedBytes = -1;  // what the socket still held at the last stall check
    bool bSending = false;  // inside SendData, which yields between pieces
    bool bEndEarly = false; // the end line came before the last piece had gone
    QByteArray ReadAhead;   // file bytes from iReadAheadAt on, read in one go for many pieces
    qint64 iReadAheadAt = 0;
};

// One incoming file transfer.
struct TPVN_FileRecv {
    int clsSocket = -1;
    TFileRecvStep Step = TFileRecvStep::AwaitingHeader;
    TPVNPeer Peer;     // the sender as its offer names it; empty until the offer is read
    QString sRecvFile; // empty until accepted
    qint64 iRecvFileSize = 0;
    qint64 iRecvFileLocate = 0;
    QByteArray sRecvData; // header bytes received so far
    int TransferId = 0;
    FileDescriptor File;     // the file being written, from acceptance to the last byte
    bool bOffering = false;  // put to the application, not answered yet
    bool bAnswering = false; // the user is answering the offer, which never gives way
    QString sPeerAddress;    // where the connection came from, for the caps per peer
    qint64 iProgressAt = 0;  // steady milliseconds of the last byte written, once accepted
};

// The engine's file transfers, both ways. The engine owns it and hands it the
// notices of transfer sockets; it sends through the engine's sockets and raises
// the engine's file events, with the engine as their sender.
class TFileTransfers {
public:
    explicit TFileTransfers(TParvaneNetwork& engine);
    TFileTransfers(const TFileTransfers&) = delete;
    TFileTransfers& operator=(const TFileTransfers&) = delete;

    // The engine's public file operations, by the number the application knows a transfer by.
    int Send(const QString& sFileName, const QString& sComment, const QString& sSendHost,
             const QString& sSendDiscrimination);
    bool SendCancel(int iTransferId);
    bool RecvCancel(int iTransferId);
    bool RecvAnswering(int iTransferId);
    TParvaneNetwork::TFileRecvAcceptResult RecvAccept(int iTransferId, const QString& sFileName,
                                                      bool bReplace);

    // A connection accepted on the listening socket whose notifications are set up:
    // the new incoming record. False when it cannot be tracked (the caller closes it).
    bool Accepted(int iSocket);
    // The notices of a socket that is neither the UDP nor the listening socket.
    void ConnectNotify(int iSocket, int iError);
    void WriteNotify(int iSocket, int iError);
    void ReadNotify(int iSocket, int iError);
    void CloseNotify(int iSocket, int iError);
    // Every transfer ends as by its cancel (log-out).
    void CancelAll();
    // Every record goes with its socket, and no event is raised (service start and end).
    void Clear();

private:
    // The tests' and fuzz targets' one way in (tests/support/ParvaneNetworkSeam.h).
    friend class TParvaneNetworkSeam;

    // --- Shared (FileTransfers.cpp)
    TPVN_FileSend* SendAdd();
    TPVN_FileRecv* RecvAdd();
    TPVN_FileSend* SendFind(int iSocket) const;
    TPVN_FileRecv* RecvFind(int iSocket) const;
    // Transfers by the number the application knows them by.
    TPVN_FileSend* SendFindId(int iTransferId) const;
    TPVN_FileRecv* RecvFindId(int iTransferId) const;
    // Closes a transfer's socket and drops its record; any other descriptor is left alone.
    void SocketClose(int iSocket);
    bool SocketSendText(int iSocket, const QString& sText);
    bool SocketSendBytes(int iSocket, const QByteArray& bytes);
    // Ends the accepted transfers that have not moved for PrStallMs.
    void StallCheck();
    void StallWatch();
    static qint64 SteadyNowMs();
    // A notice has worked on long enough and hands the loop back.
    static bool TurnOver(std::chrono::steady_clock::time_point began);

    // --- Sending (FileSendTransfers.cpp)
    // Each end closes the transfer's socket and drops its record before raising the event,
    // so a handler that starts a new transfer cannot lose it to a late close.
    void SendFail(TPVN_FileSend* record, int iError);
    void SendSucceeded(TPVN_FileSend* record);
    void SendFailover(TPVN_FileSend* record);
    bool SendData(TPVN_FileSend* record);
    // What the receiver sent back: its acceptance, its end line.
    void SendRead(TPVN_FileSend* record);
    void SendReply(TPVN_FileSend* record, const QByteArray& bytes);

    // --- Receiving (FileRecvTransfers.cpp)
    void RecvFail(TPVN_FileRecv* record, int iError, bool bDeleteFile);
    void RecvSucceeded(TPVN_FileRecv* record);
    void RecvRead(TPVN_FileRecv* record);
    void RecvOffer(TPVN_FileRecv* record);
    // Where a new offer from sPeerAddress may wait: a free place, the place of the
    // waiting offer that gives way to it (its transfer number), or none.
    struct TOfferPlace {
        bool bPlace = false;
        int iGivesWay = 0;
    };
    TOfferPlace OfferPlace(const QString& sPeerAddress) const;
    TParvaneNetwork::TFileRecvAcceptResult RecvCreate(TPVN_FileRecv* record, const QString& sFileName,
                                                      bool bReplace);
    // False when the transfer ended here.
    bool RecvWrite(TPVN_FileRecv* record, const char* pData, qint64 iLength, qint64 iPiece, bool bCheckSize);

    // Fields.
    TParvaneNetwork& PrEngine;
    // In the order their connections came: the first found is the oldest.
    std::vector<std::unique_ptr<TPVN_FileSend>> PrSend;
    std::vector<std::unique_ptr<TPVN_FileRecv>> PrRecv;
    int PrNextTransferId = 1;
    // The time limits, shortened by tests.
    int PrHeaderTimeoutMs = TParvaneNetwork::FileHeaderTimeoutMs;
    int PrStallMs = TParvaneNetwork::FileTransferStallMs;
    QTimer PrStallTimer;
};

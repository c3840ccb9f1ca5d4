// Sending a file: connect to the receiver's file port, offer the file, wait for
// the acceptance, send every byte, and finish on the receiver's end line.
#include "FileTransferStream.h"
#include "FileTransfers.h"
#include "ProtocolRecords.h"
#include "TransferNumbers.h"

#include <QFile>
#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace FileTransferStream;
using ProtocolRecords::kLineBreak;

// The notices an outgoing transfer socket asks for (FD_READ | FD_WRITE | FD_CONNECT | FD_CLOSE).
constexpr int kSendSocketEvents = 51;
// File bytes read in one go and then handed to the socket piece by piece.
constexpr qint64 kReadAheadBytes = 256 * 1024;
// Bytes handed to one send when the pieces are smaller.
constexpr qint64 kSendBatchBytes = 64 * 1024;

int SendErrorOf(int iWsaError)
{
    // A reset or a broken pipe is the peer going away; the rest is the connection failing.
    return iWsaError == TParvaneNetwork::WSAECONNRESET || iWsaError == TParvaneNetwork::WSAECONNABORTED
               ? TParvaneNetwork::FileSendErrorClosed
               : TParvaneNetwork::FileSendErrorConnection;
}

bool IsNextAddressError(int iWsaError)
{
    return iWsaError == TParvaneNetwork::WSAETIMEDOUT || iWsaError == TParvaneNetwork::WSAECONNREFUSED ||
           iWsaError == TParvaneNetwork::WSAEHOSTUNREACH;
}

// A regular file opened for reading, or -1. Non-blocking, so a named pipe cannot stall the open.
int OpenForSending(const QString& sFileName, qint64* pSize)
{
    const QByteArray path = QFile::encodeName(sFileName);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    if (pSize)
        *pSize = info.st_size;
    return fd;
}

QString FirstLine(const QString& sList)
{
    const qsizetype end = sList.indexOf(kLineBreak);
    return end < 0 ? sList : sList.left(end);
}

// The list without its first line and that line's CR LF; empty when there is no further line.
QString WithoutFirstLine(const QString& sList)
{
    const qsizetype end = sList.indexOf(kLineBreak);
    return end < 0 ? QString() : sList.mid(end + kLineBreak.size());
}

// The name the receiver is offered: the path without its folders.
QString OfferedName(const QString& sPath)
{
    return sPath.mid(std::max(sPath.lastIndexOf('/'), sPath.lastIndexOf('\\')) + 1);
}

// The receiver as the send events name it: the address list stands where its machine name would.
TPVNPeer EventPeer(const TPVNPeer& peer, const QString& sAddressList)
{
    return {peer.HandleName, sAddressList, peer.Discrimination};
}

} // namespace

int TFileTransfers::Send(const QString& sFileName, const QString& sComment, const QString& sSendHost,
                         const QString& sSendDiscrimination)
{
    TParvaneNetwork& e = PrEngine;
    if (e.FFTPSocketNo == -1 || !e.FLoginStates)
        return 0;
    qint64 size = 0;
    const int file = OpenForSending(sFileName, &size);
    if (file < 0)
        return 0;
    ::close(file);

    QString list = sSendHost;
    QString first = FirstLine(list);
    if (!TParvaneNetwork::IPAddressCheck(first)) {
        for (int i = 0; i < e.FLoginCount; ++i) {
            if (e.FLoginUser[static_cast<std::size_t>(i)].Profile.Peer.MachineName == first) {
                list = TParvaneNetwork::IPListText(e.FLoginUser[static_cast<std::size_t>(i)].IPAddress)
                           .trimmed();
                first = FirstLine(list);
                break;
            }
        }
    }
    const TPVN_LoginUserInformation* peer = nullptr;
    for (int i = 0; i < e.FLoginCount; ++i) {
        const TPVN_LoginUserInformation& entry = e.FLoginUser[static_cast<std::size_t>(i)];
        if (entry.IPAddress.contains(first) && entry.Profile.Peer.Discrimination == sSendDiscrimination) {
            peer = &entry;
            break;
        }
    }
    if (!peer || peer->Profile.FTPPort <= 0 || peer->Profile.FTPPort > TParvaneNetwork::MaximumPortNo ||
        peer->Profile.Peer.HandleName.isEmpty())
        return 0;
    in_addr address{};
    if (inet_pton(AF_INET, first.toLatin1().constData(), &address) != 1)
        return 0;

    FileOffer offer;
    offer.sHandleName = e.FHandleName;
    offer.sMachineName = e.FMachineName;
    offer.sDiscrimination = e.FDiscrimination;
    offer.sFileName = OfferedName(sFileName);
    offer.iFileSize = size;
    offer.sComment = sComment;
    // A receiver refuses a longer header; better to fail here than to be refused.
    if (BuildOfferHeader(offer).size() > kMaxHeaderBytes)
        return 0;

    const int socketNo = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (socketNo < 0)
        return 0;
    if (!e.SocketSelect(socketNo, kSendSocketEvents) ||
        e.SocketConnect(socketNo, ntohl(address.s_addr), static_cast<quint16>(peer->Profile.FTPPort)) != 0) {
        e.SocketClose(socketNo);
        return 0;
    }
    const int transferId = TakeTransferNumber(PrNextTransferId);
    if (transferId == 0) {
        e.SocketClose(socketNo);
        return 0;
    }
    TPVN_FileSend* record = SendAdd();
    record->clsSocket = socketNo;
    record->TransferId = transferId;
    record->Step = TFileSendStep::AwaitingAcceptance;
    record->Peer = peer->Profile.Peer;
    record->AddressList = list;
    record->sSendFile = sFileName;
    record->iSendFileSize = size;
    record->sSendFileComment = sComment;
    record->iSendFileLocate = 0;
    return transferId;
}

bool TFileTransfers::SendCancel(int iTransferId)
{
    TPVN_FileSend* record = SendFindId(iTransferId);
    if (!record)
        return false;
    SendFail(record, TParvaneNetwork::FileSendErrorCancelled);
    return true;
}

void TFileTransfers::SendFail(TPVN_FileSend* record, int iError)
{
    const int id = record->TransferId;
    const TPVNPeer peer = record->Peer;
    const QString addresses = record->AddressList;
    const QString file = record->sSendFile;
    SocketClose(record->clsSocket);
    if (PrEngine.OnErrorFileSend)
        PrEngine.OnErrorFileSend(&PrEngine, id, EventPeer(peer, addresses), file, iError);
}

void TFileTransfers::SendSucceeded(TPVN_FileSend* record)
{
    const int id = record->TransferId;
    const TPVNPeer peer = record->Peer;
    const QString addresses = record->AddressList;
    const QString file = record->sSendFile;
    PrEngine.SocketSelect(record->clsSocket, 0);
    SocketClose(record->clsSocket);
    if (PrEngine.OnFileSendEnd)
        PrEngine.OnFileSendEnd(&PrEngine, id, EventPeer(peer, addresses), file);
}

void TFileTransfers::ConnectNotify(int iSocket, int iError)
{
    TPVN_FileSend* record = SendFind(iSocket);
    if (!record)
        return;
    if (iError == 0) {
        FileOffer offer;
        offer.sHandleName = PrEngine.FHandleName;
        offer.sMachineName = PrEngine.FMachineName;
        offer.sDiscrimination = PrEngine.FDiscrimination;
        offer.sFileName = OfferedName(record->sSendFile);
        offer.iFileSize = record->iSendFileSize;
        offer.sComment = record->sSendFileComment;
        if (!SocketSendBytes(iSocket, BuildOfferHeader(offer)))
            SendFail(record, SendErrorOf(PrEngine.PrLastError));
        return;
    }
    if (IsNextAddressError(iError)) {
        SendFailover(record);
        return;
    }
    SendFail(record, TParvaneNetwork::FileSendErrorConnection);
}

void TFileTransfers::SendFailover(TPVN_FileSend* record)
{
    struct {
        int TransferId;
        TPVNPeer Peer;
        QString AddressList, sSendFile, sSendFileComment;
    } const copy{record->TransferId, record->Peer, record->AddressList, record->sSendFile,
                 record->sSendFileComment};
    QString remaining = WithoutFirstLine(copy.AddressList);
    SocketClose(record->clsSocket);
    // An address that cannot even be tried is passed over, so the user hears
    // of the transfer however many addresses fail.
    while (!remaining.isEmpty()) {
        const int next = Send(copy.sSendFile, copy.sSendFileComment, remaining, copy.Peer.Discrimination);
        if (next != 0) {
            if (PrEngine.OnFileSendSocketChange)
                PrEngine.OnFileSendSocketChange(&PrEngine, copy.TransferId, next);
            return;
        }
        remaining = WithoutFirstLine(remaining);
    }
    if (PrEngine.OnErrorFileSend)
        PrEngine.OnErrorFileSend(&PrEngine, copy.TransferId, EventPeer(copy.Peer, copy.AddressList),
                                 copy.sSendFile, TParvaneNetwork::FileSendErrorNoAddress);
}

void TFileTransfers::WriteNotify(int iSocket, int iError)
{
    Q_UNUSED(iError);
    TPVN_FileSend* record = SendFind(iSocket);
    if (record && record->Step == TFileSendStep::SendingData)
        SendData(record);
}

bool TFileTransfers::SendData(TPVN_FileSend* record)
{
    if (record->bSending)
        return true;
    const int id = record->TransferId;
    if (!record->File.IsOpen()) {
        const int file = OpenForSending(record->sSendFile, nullptr);
        if (file < 0) {
            SendFail(record, TParvaneNetwork::FileSendErrorFile);
            return false;
        }
        record->File.Reset(file);
    }
    const qint64 piece = std::max(1, std::min(PrEngine.FFTPSendByte, PrEngine.PrFTPMaxSendByte));
    // Pieces go to the socket several at a time: a system call per small piece
    // costs more than the copy, and the stream carries no piece boundaries.
    const qint64 batch = std::max(piece, kSendBatchBytes / piece * piece);
    record->bSending = true;
    const auto began = std::chrono::steady_clock::now();
    for (;;) {
        const qint64 want = std::min(batch, record->iSendFileSize - record->iSendFileLocate);
        const qint64 offset = record->iSendFileLocate - record->iReadAheadAt;
        if (offset < 0 || offset + want > record->ReadAhead.size()) {
            const qint64 chunk =
                std::max(want, std::min(kReadAheadBytes, record->iSendFileSize - record->iSendFileLocate));
            record->ReadAhead.resize(chunk);
            const ssize_t got =
                pread(record->File.Get(), record->ReadAhead.data(), static_cast<size_t>(chunk),
                      static_cast<off_t>(record->iSendFileLocate));
            if (got <= 0) {
                // The file shrank or cannot be read any more: the announced size can never be met.
                SendFail(record, TParvaneNetwork::FileSendErrorFile);
                return false;
            }
            record->ReadAhead.resize(got);
            record->iReadAheadAt = record->iSendFileLocate;
        }
        const qint64 at = record->iSendFileLocate - record->iReadAheadAt;
        const qint64 length = std::min(want, record->ReadAhead.size() - at);
        const qint64 sent =
            PrEngine.SocketSend(record->clsSocket, record->ReadAhead.constData() + at, length);
        if (sent < 0) {
            if (PrEngine.PrLastError == TParvaneNetwork::WSAEWOULDBLOCK) {
                record->bSending = false;
                return true;
            }
            SendFail(record, SendErrorOf(PrEngine.PrLastError));
            return false;
        }
        // One progress event per piece of what the socket took; a piece it took only
        // in part is reported as far as it went, and the next one starts there.
        const qint64 reached = record->iSendFileLocate + sent;
        record->iProgressAt = SteadyNowMs();
        while (record->iSendFileLocate < reached) {
            record->iSendFileLocate = std::min(reached, record->iSendFileLocate + piece);
            if (PrEngine.OnFileSending) {
                // Copies, as a handler may end the transfer and free its record.
                const TPVNPeer peer = EventPeer(record->Peer, record->AddressList);
                const QString file = record->sSendFile;
                PrEngine.OnFileSending(&PrEngine, id, peer, file, record->iSendFileLocate,
                                       record->iSendFileSize);
                record = SendFindId(id);
                if (!record)
                    return true;
            }
        }
        if (record->iSendFileLocate >= record->iSendFileSize) {
            record->Step = TFileSendStep::AllSent;
            record->bSending = false;
            record->File.Close();
            record->ReadAhead = QByteArray();
            if (record->bEndEarly)
                SendSucceeded(record);
            return true;
        }
        if (TurnOver(began)) {
            record->bSending = false;
            PrEngine.PostSocketNotify(record->clsSocket, TParvaneNetwork::FD_WRITE);
            return true;
        }
    }
}

void TFileTransfers::SendRead(TPVN_FileSend* record)
{
    // The receiver sends back only short lines: one read of FTPRecvByte at a time.
    const qint64 size = std::max(1, PrEngine.FFTPRecvByte);
    // Left unfilled: zeroing it would cost more than the read.
    const auto storage = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(size));
    const qint64 n = PrEngine.SocketRecv(record->clsSocket, storage.get(), size);
    if (n < 0 && PrEngine.PrLastError == TParvaneNetwork::WSAEWOULDBLOCK)
        return;
    // A read error or an end found by the read itself counts as the close it is.
    if (n <= 0) {
        SendFail(record, n == 0 ? TParvaneNetwork::FileSendErrorClosed : SendErrorOf(PrEngine.PrLastError));
        return;
    }
    SendReply(record, QByteArray(storage.get(), n));
}

void TFileTransfers::SendReply(TPVN_FileSend* record, const QByteArray& bytes)
{
    const int id = record->TransferId;
    const Reply reply = ScanReply(record->sRecvData, bytes);
    if (reply.bAccepted && record->Step == TFileSendStep::AwaitingAcceptance) {
        if (PrEngine.OnFileSendStart) {
            const TPVNPeer peer = EventPeer(record->Peer, record->AddressList);
            const QString file = record->sSendFile;
            PrEngine.OnFileSendStart(&PrEngine, id, peer, file);
            record = SendFindId(id);
            if (!record)
                return;
        }
        record->Step = TFileSendStep::SendingData;
        record->iProgressAt = SteadyNowMs();
        StallWatch();
        PrEngine.PostSocketNotify(record->clsSocket, TParvaneNetwork::FD_WRITE);
    }
    if (!reply.bEnded)
        return;
    // Only the end of all the data is success; an early end line waits for the last piece.
    if (record->Step == TFileSendStep::AllSent)
        SendSucceeded(record);
    else
        record->bEndEarly = true;
}

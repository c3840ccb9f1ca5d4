// Receiving a file: take a connection on the file port, read the offer, put it
// to the application, make the file once it is accepted, write every byte and
// send the end line.
#include "FileTransferStream.h"
#include "FileTransfers.h"
#include "TransferNumbers.h"

#include <QFile>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace FileTransferStream;

// Bytes taken with one receive once the data flows.
constexpr qint64 kRecvBatchBytes = 64 * 1024;
// Reads of one notice before the other sockets get their turn.
constexpr int kReadsPerNotice = 64;

// The dotted address a connection came from; empty when the system cannot say.
QString PeerAddressOf(int iSocket)
{
    sockaddr_in from{};
    socklen_t length = sizeof from;
    if (getpeername(iSocket, reinterpret_cast<sockaddr*>(&from), &length) != 0)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

// Still in its header: neither put to the user nor accepted.
bool InHeader(const TPVN_FileRecv& record)
{
    return record.Step == TFileRecvStep::AwaitingHeader && !record.bOffering;
}

} // namespace

bool TFileTransfers::RecvCancel(int iTransferId)
{
    TPVN_FileRecv* record = RecvFindId(iTransferId);
    if (!record)
        return false;
    // The partial file stays: the user chose to stop, not to lose what arrived.
    RecvFail(record, TParvaneNetwork::FileRecvErrorCancelled, false);
    return true;
}

bool TFileTransfers::RecvAnswering(int iTransferId)
{
    TPVN_FileRecv* record = RecvFindId(iTransferId);
    if (!record || !record->bOffering)
        return false;
    record->bAnswering = true;
    return true;
}

TParvaneNetwork::TFileRecvAcceptResult TFileTransfers::RecvAccept(int iTransferId, const QString& sFileName,
                                                                  bool bReplace)
{
    TPVN_FileRecv* record = RecvFindId(iTransferId);
    if (!record || record->Step != TFileRecvStep::AwaitingHeader || !record->bOffering)
        return TParvaneNetwork::TFileRecvAcceptResult::Ended;
    return RecvCreate(record, sFileName, bReplace);
}

void TFileTransfers::RecvFail(TPVN_FileRecv* record, int iError, bool bDeleteFile)
{
    const int id = record->TransferId;
    const TPVNPeer peer = record->Peer;
    const QString file = record->sRecvFile;
    const bool created = record->Step != TFileRecvStep::AwaitingHeader;
    // A kept partial file holds exactly what was reported, nothing of a batch after it.
    // Should the cut fail, the file is still what arrived; nothing more can be done about it.
    if (!bDeleteFile && record->File.IsOpen()) {
        const int cut = ftruncate(record->File.Get(), record->iRecvFileLocate);
        Q_UNUSED(cut);
    }
    record->File.Close();
    SocketClose(record->clsSocket);
    if (bDeleteFile && created && !file.isEmpty())
        QFile::remove(file);
    if (PrEngine.OnErrorFileRecv)
        PrEngine.OnErrorFileRecv(&PrEngine, id, peer, file, iError);
}

void TFileTransfers::RecvSucceeded(TPVN_FileRecv* record)
{
    const int id = record->TransferId;
    const TPVNPeer peer = record->Peer;
    const QString file = record->sRecvFile;
    SocketClose(record->clsSocket);
    if (PrEngine.OnFileRecvEnd)
        PrEngine.OnFileRecvEnd(&PrEngine, id, peer, file);
}

bool TFileTransfers::Accepted(int iSocket)
{
    // Offers that arrive while logged out are refused before they are read.
    if (!PrEngine.FLoginStates)
        return false;
    // Only connections still in their header count here; offers waiting for the user
    // have caps of their own, and an accepted transfer is never held against a new one.
    const QString address = PeerAddressOf(iSocket);
    const auto pending =
        std::count_if(PrRecv.begin(), PrRecv.end(), [&](const auto& record) { return InHeader(*record); });
    const auto fromPeer = std::count_if(PrRecv.begin(), PrRecv.end(), [&](const auto& record) {
        return InHeader(*record) && record->sPeerAddress == address;
    });
    // The oldest idle connection, the peer's own when it holds its share, gives way to the new one.
    if (pending >= TParvaneNetwork::FileHeaderPendingMax ||
        fromPeer >= TParvaneNetwork::FileHeaderPerPeerMax) {
        const bool own = fromPeer >= TParvaneNetwork::FileHeaderPerPeerMax;
        const auto oldest = std::find_if(PrRecv.begin(), PrRecv.end(), [&](const auto& record) {
            return InHeader(*record) && (!own || record->sPeerAddress == address);
        });
        if (oldest != PrRecv.end())
            SocketClose((*oldest)->clsSocket);
    }
    const int transferId = TakeTransferNumber(PrNextTransferId);
    if (transferId == 0)
        return false;
    TPVN_FileRecv* record = RecvAdd();
    record->clsSocket = iSocket;
    record->TransferId = transferId;
    record->sPeerAddress = address;
    // Closed as a bad header would be: silently, with nothing to report.
    QTimer::singleShot(PrHeaderTimeoutMs, &PrEngine, [this, transferId] {
        TPVN_FileRecv* late = RecvFindId(transferId);
        if (late && InHeader(*late))
            SocketClose(late->clsSocket);
    });
    return true;
}

void TFileTransfers::RecvRead(TPVN_FileRecv* record)
{
    const int iSocket = record->clsSocket;
    const int id = record->TransferId;
    const auto began = std::chrono::steady_clock::now();

    // As on the sending side, several reads of FTPRecvByte are taken with one system
    // call once data flows; each of them is still written and reported on its own.
    const qint64 size = std::max(1, PrEngine.FFTPRecvByte);
    const qint64 batch =
        record->Step == TFileRecvStep::ReceivingData ? std::max(size, kRecvBatchBytes / size * size) : size;
    // Its own buffer for each call, left unfilled: a handler may run the event loop
    // while this one is still being written out, and zeroing it cost more than the read.
    const auto storage = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(batch));
    char* const data = storage.get();
    for (int reads = 0;; ++reads) {
        const qint64 n = PrEngine.SocketRecv(iSocket, data, batch);
        if (n < 0 && PrEngine.PrLastError == TParvaneNetwork::WSAEWOULDBLOCK)
            return;
        if (n <= 0) {
            // A read error or an end found by the read itself counts as the close it is.
            if (n == 0 && record->Step == TFileRecvStep::AllReceived)
                RecvSucceeded(record);
            else
                RecvFail(record, TParvaneNetwork::FileRecvErrorClosed, true);
            return;
        }
        if (record->Step == TFileRecvStep::AwaitingHeader) {
            // A sender must wait for the answer; what it sends meanwhile is no second offer.
            if (!record->bOffering) {
                record->sRecvData.append(data, n);
                RecvOffer(record);
            }
            return;
        }
        // Once the whole file is in, what else comes is not the file's.
        if (record->Step != TFileRecvStep::ReceivingData)
            return;
        if (!RecvWrite(record, data, n, size, reads == 0))
            return;
        record = RecvFindId(id);
        if (!record)
            return;
        // Data that keeps coming is taken in several batches of one notice; the read
        // notice is on again, so what is left comes with the next one.
        if (n < batch || reads + 1 >= kReadsPerNotice || TurnOver(began) ||
            record->Step != TFileRecvStep::ReceivingData)
            return;
    }
}

void TFileTransfers::RecvOffer(TPVN_FileRecv* record)
{
    FileOffer offer;
    const HeaderState state = ParseOfferHeader(record->sRecvData, offer);
    if (state == HeaderState::Incomplete)
        return;
    record->sRecvData.clear();
    const QString name = state == HeaderState::Complete ? SafeOfferedName(offer.sFileName) : QString();
    // Refused silently: a bad header, an unsafe name, nobody to ask, or logged out meanwhile.
    if (name.isEmpty() || !PrEngine.OnFileRecvStart || !PrEngine.FLoginStates) {
        SocketClose(record->clsSocket);
        return;
    }
    const int id = record->TransferId;
    for (;;) {
        const TOfferPlace place = OfferPlace(record->sPeerAddress);
        // Already as many offers waiting as may: refused, and the user is told.
        if (!place.bPlace) {
            SocketClose(record->clsSocket);
            if (PrEngine.OnErrorFileRecvOverflow)
                PrEngine.OnErrorFileRecvOverflow(&PrEngine);
            return;
        }
        if (place.iGivesWay == 0)
            break;
        // Its window says why, with no box: a box for every offer that gives way would
        // let a flood pile boxes up. The handler may run the loop: the place is looked for again.
        RecvFail(RecvFindId(place.iGivesWay), TParvaneNetwork::FileRecvErrorGaveWay, true);
        record = RecvFindId(id);
        if (!record)
            return;
    }
    const TPVNPeer peer{offer.sHandleName, offer.sMachineName, offer.sDiscrimination};
    record->Peer = peer;
    record->iRecvFileSize = offer.iFileSize;
    record->bOffering = true;
    QString fileName = name;
    bool cancel = false;
    PrEngine.OnFileRecvStart(&PrEngine, id, peer, fileName, offer.iFileSize, offer.sComment, cancel);
    record = RecvFindId(id);
    // Gone, or answered inside the event already.
    if (!record || !record->bOffering)
        return;
    if (cancel) {
        SocketClose(record->clsSocket);
        return;
    }
    // The answer comes later; the offer waits without holding anything up.
    if (fileName.isEmpty())
        return;
    // An answer given at once is the user's word on the path: what is there is replaced.
    RecvCreate(record, fileName, true);
}

TFileTransfers::TOfferPlace TFileTransfers::OfferPlace(const QString& sPeerAddress) const
{
    std::map<QString, int> waiting;
    int all = 0;
    for (const auto& record : PrRecv) {
        if (record->bOffering) {
            ++waiting[record->sPeerAddress];
            ++all;
        }
    }
    if (all < TParvaneNetwork::FileOfferPendingMax)
        return {true, 0};
    const auto held = [&](const QString& sAddress) {
        const auto found = waiting.find(sAddress);
        return found == waiting.end() ? 0 : found->second;
    };
    // Those that may give way: not being answered, from unlisted addresses while any waits.
    std::map<QString, bool> listed;
    const auto isListed = [&](const QString& sAddress) {
        const auto [it, added] = listed.try_emplace(sAddress, false);
        if (added)
            it->second = PrEngine.IsPresenceSource(sAddress);
        return it->second;
    };
    const auto yielding = [&](const TPVN_FileRecv& record) { return record.bOffering && !record.bAnswering; };
    const bool unlistedWait = std::any_of(PrRecv.begin(), PrRecv.end(), [&](const auto& record) {
        return yielding(*record) && !isListed(record->sPeerAddress);
    });
    const auto candidate = [&](const TPVN_FileRecv& record) {
        return yielding(record) && (!unlistedWait || !isListed(record.sPeerAddress));
    };
    int most = 0;
    for (const auto& record : PrRecv) {
        if (candidate(*record))
            most = std::max(most, held(record->sPeerAddress));
    }
    if (most == 0)
        return {};
    // A listed newcomer outranks an unlisted place however few its address holds.
    const bool outranks = unlistedWait && isListed(sPeerAddress);
    if (!outranks && held(sPeerAddress) + 1 >= most)
        return {};
    // Records keep the order their connections came in: the first found is the oldest.
    for (const auto& record : PrRecv) {
        if (candidate(*record) && held(record->sPeerAddress) == most)
            return {true, record->TransferId};
    }
    return {};
}

TParvaneNetwork::TFileRecvAcceptResult TFileTransfers::RecvCreate(TPVN_FileRecv* record,
                                                                  const QString& sFileName, bool bReplace)
{
    using TResult = TParvaneNetwork::TFileRecvAcceptResult;
    const QByteArray path = QFile::encodeName(sFileName);
    struct stat existing {};
    const bool there = lstat(path.constData(), &existing) == 0;
    if (there && !bReplace)
        return TResult::Exists;
    // Another reception writing there would lose its file without a word.
    const bool taken = std::any_of(PrRecv.begin(), PrRecv.end(), [&](const auto& other) {
        return other.get() != record && other->Step != TFileRecvStep::AwaitingHeader &&
               other->sRecvFile == sFileName;
    });
    record->bOffering = false;
    record->sRecvFile = sFileName;
    // A link or anything else at the chosen path is removed, never followed; what cannot
    // be removed stays as it was.
    if (there && (taken || ::unlink(path.constData()) != 0)) {
        RecvFail(record, TParvaneNetwork::FileRecvErrorFile, false);
        return TResult::Ended;
    }
    const int file = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file < 0 && errno == EEXIST && !bReplace) {
        // Made by someone else since the look: that is asked about too.
        record->bOffering = true;
        record->sRecvFile.clear();
        return TResult::Exists;
    }
    if (file < 0) {
        RecvFail(record, TParvaneNetwork::FileRecvErrorFile, false);
        return TResult::Ended;
    }
    record->File.Reset(file);
    record->iRecvFileLocate = 0;
    record->Step = TFileRecvStep::ReceivingData;
    record->iProgressAt = SteadyNowMs();
    StallWatch();
    if (!SocketSendText(record->clsSocket, QString::fromLatin1(kAcceptLine))) {
        RecvFail(record, TParvaneNetwork::FileRecvErrorClosed, true);
        return TResult::Ended;
    }
    return TResult::Accepted;
}

bool TFileTransfers::RecvWrite(TPVN_FileRecv* record, const char* pData, qint64 iLength, qint64 iPiece,
                               bool bCheckSize)
{
    const int id = record->TransferId;
    // Someone else changing the file is caught once per notice, not per read.
    struct stat info {};
    if (bCheckSize && (fstat(record->File.Get(), &info) != 0 || info.st_size != record->iRecvFileLocate)) {
        RecvFail(record, TParvaneNetwork::FileRecvErrorFile, true);
        return false;
    }
    // Bytes beyond the announced size are not the file's.
    const qint64 length = std::min(iLength, record->iRecvFileSize - record->iRecvFileLocate);
    // One write for the whole batch; each piece is then reported in turn. A cancel in
    // the middle cuts the file back to what was reported (RecvFail).
    for (qint64 done = 0; done < length;) {
        const ssize_t n = ::write(record->File.Get(), pData + done, static_cast<size_t>(length - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            RecvFail(record, TParvaneNetwork::FileRecvErrorFile, true);
            return false;
        }
        done += n;
    }
    const qint64 end = record->iRecvFileLocate + length;
    if (length > 0)
        record->iProgressAt = SteadyNowMs();
    while (record->iRecvFileLocate < end) {
        record->iRecvFileLocate = std::min(end, record->iRecvFileLocate + iPiece);
        if (PrEngine.OnFileRecving) {
            // Copies, as a handler may end the transfer and free its record.
            const TPVNPeer peer = record->Peer;
            const QString file = record->sRecvFile;
            PrEngine.OnFileRecving(&PrEngine, id, peer, file, record->iRecvFileLocate, record->iRecvFileSize);
            record = RecvFindId(id);
            if (!record)
                return false;
        }
    }
    if (record->iRecvFileLocate < record->iRecvFileSize)
        return true;
    record->Step = TFileRecvStep::AllReceived;
    if (!record->File.Close()) {
        RecvFail(record, TParvaneNetwork::FileRecvErrorFile, true);
        return false;
    }
    SocketSendText(record->clsSocket, QString::fromLatin1(kEndLine));
    return true;
}

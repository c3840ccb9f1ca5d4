// What sending and receiving share: the lists of transfers, the routing of
// their sockets' notices, the protocol lines and the stall watch.
#include "FileTransfers.h"

#include "AnsiCodePage.h"
#include "FileTransferStream.h"

#include <algorithm>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>

namespace {

// A protocol line goes out in one piece on a fresh connection; a peer that lets
// even that back up for this long is given up rather than waited for.
constexpr int kLineSendPatienceMs = 5000;

// A turn of the event loop polls every socket, which costs more than sending a
// piece; a notice works on for this long before it hands the loop back (and
// asks to go on), so the program stays responsive and fast transfers are not
// held up. It returns instead of running the loop inside itself: a handler that
// waits in a loop of its own then holds up no other transfer.
constexpr auto kTurnLength = std::chrono::microseconds(1000);

} // namespace

TFileTransfers::TFileTransfers(TParvaneNetwork& engine) : PrEngine(engine)
{
    QObject::connect(&PrStallTimer, &QTimer::timeout, &PrEngine, [this] { StallCheck(); });
}

bool TFileTransfers::TurnOver(std::chrono::steady_clock::time_point began)
{
    return std::chrono::steady_clock::now() - began >= kTurnLength;
}

qint64 TFileTransfers::SteadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

TPVN_FileSend* TFileTransfers::SendAdd()
{
    PrSend.push_back(std::make_unique<TPVN_FileSend>());
    return PrSend.back().get();
}

TPVN_FileRecv* TFileTransfers::RecvAdd()
{
    PrRecv.push_back(std::make_unique<TPVN_FileRecv>());
    return PrRecv.back().get();
}

TPVN_FileSend* TFileTransfers::SendFind(int iSocket) const
{
    for (const auto& record : PrSend) {
        if (record->clsSocket == iSocket)
            return record.get();
    }
    return nullptr;
}

TPVN_FileRecv* TFileTransfers::RecvFind(int iSocket) const
{
    for (const auto& record : PrRecv) {
        if (record->clsSocket == iSocket)
            return record.get();
    }
    return nullptr;
}

TPVN_FileSend* TFileTransfers::SendFindId(int iTransferId) const
{
    if (iTransferId == 0)
        return nullptr;
    for (const auto& record : PrSend) {
        if (record->TransferId == iTransferId)
            return record.get();
    }
    return nullptr;
}

TPVN_FileRecv* TFileTransfers::RecvFindId(int iTransferId) const
{
    if (iTransferId == 0)
        return nullptr;
    for (const auto& record : PrRecv) {
        if (record->TransferId == iTransferId)
            return record.get();
    }
    return nullptr;
}

// A released record takes its socket with it.
void TFileTransfers::Clear()
{
    for (const auto& record : PrSend)
        PrEngine.SocketClose(record->clsSocket);
    PrSend.clear();
    for (const auto& record : PrRecv)
        PrEngine.SocketClose(record->clsSocket);
    PrRecv.clear();
}

void TFileTransfers::SocketClose(int iSocket)
{
    // Only a descriptor of a transfer is closed; anything else is not the engine's to close.
    if (!SendFind(iSocket) && !RecvFind(iSocket))
        return;
    PrEngine.SocketClose(iSocket);
    const auto onSocket = [iSocket](const auto& record) { return record->clsSocket == iSocket; };
    if (const auto sending = std::find_if(PrSend.begin(), PrSend.end(), onSocket); sending != PrSend.end())
        PrSend.erase(sending);
    if (const auto receiving = std::find_if(PrRecv.begin(), PrRecv.end(), onSocket);
        receiving != PrRecv.end())
        PrRecv.erase(receiving);
}

bool TFileTransfers::SocketSendText(int iSocket, const QString& sText)
{
    return SocketSendBytes(iSocket, AnsiCodePage::Encode(sText) + FileTransferStream::kLineEnd);
}

bool TFileTransfers::SocketSendBytes(int iSocket, const QByteArray& bytes)
{
    const qint64 piece = std::max(1, PrEngine.PrFTPMaxSendByte);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kLineSendPatienceMs);
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n =
            PrEngine.SocketSend(iSocket, bytes.constData() + done, std::min(piece, bytes.size() - done));
        if (n >= 0) {
            done += n;
            continue;
        }
        if (PrEngine.PrLastError != TParvaneNetwork::WSAEWOULDBLOCK)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            PrEngine.PrLastError = TParvaneNetwork::WSAETIMEDOUT;
            return false;
        }
        pollfd p{iSocket, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left.count()));
    }
    return true;
}

void TFileTransfers::ReadNotify(int iSocket, int iError)
{
    Q_UNUSED(iError);
    if (TPVN_FileRecv* record = RecvFind(iSocket)) {
        RecvRead(record);
        return;
    }
    if (TPVN_FileSend* record = SendFind(iSocket))
        SendRead(record);
}

void TFileTransfers::CloseNotify(int iSocket, int iError)
{
    Q_UNUSED(iError);
    if (TPVN_FileSend* record = SendFind(iSocket)) {
        SendFail(record, TParvaneNetwork::FileSendErrorClosed);
        return;
    }
    TPVN_FileRecv* record = RecvFind(iSocket);
    if (!record)
        return;
    if (record->Step == TFileRecvStep::AllReceived)
        RecvSucceeded(record);
    else
        RecvFail(record, TParvaneNetwork::FileRecvErrorClosed, true);
}

void TFileTransfers::CancelAll()
{
    std::vector<int> sending;
    std::vector<int> receiving;
    for (const auto& record : PrSend)
        sending.push_back(record->TransferId);
    for (const auto& record : PrRecv)
        receiving.push_back(record->TransferId);
    for (int id : sending)
        SendCancel(id);
    for (int id : receiving)
        RecvCancel(id);
}

void TFileTransfers::StallWatch()
{
    if (!PrStallTimer.isActive())
        PrStallTimer.start(std::clamp(PrStallMs / 4, 10, 5000));
}

void TFileTransfers::StallCheck()
{
    const qint64 now = SteadyNowMs();
    const auto stalled = [&](qint64 iProgressAt) { return now - iProgressAt >= PrStallMs; };
    bool watching = false;
    std::vector<int> sending;
    std::vector<int> receiving;
    for (const auto& record : PrSend) {
        if (record->Step == TFileSendStep::AwaitingAcceptance)
            continue;
        watching = true;
        // Bytes the receiver takes from the socket are progress too: the last of a
        // file may sit there long after it was sent, while a slow receiver reads it.
        int queued = 0;
        if (ioctl(record->clsSocket, SIOCOUTQ, &queued) == 0 && queued != record->iQueuedBytes) {
            record->iQueuedBytes = queued;
            record->iProgressAt = now;
        }
        if (stalled(record->iProgressAt))
            sending.push_back(record->TransferId);
    }
    for (const auto& record : PrRecv) {
        if (record->Step == TFileRecvStep::AwaitingHeader)
            continue;
        watching = true;
        if (stalled(record->iProgressAt))
            receiving.push_back(record->TransferId);
    }
    if (!watching)
        PrStallTimer.stop();
    // Each ends as the peer's close would end it; a handler may end others meanwhile.
    for (int id : sending) {
        if (TPVN_FileSend* record = SendFindId(id))
            SendFail(record, TParvaneNetwork::FileSendErrorClosed);
    }
    for (int id : receiving) {
        TPVN_FileRecv* record = RecvFindId(id);
        if (record && record->Step == TFileRecvStep::AllReceived)
            RecvSucceeded(record);
        else if (record)
            RecvFail(record, TParvaneNetwork::FileRecvErrorClosed, true);
    }
}

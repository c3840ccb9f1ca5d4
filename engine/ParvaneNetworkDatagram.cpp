// The datagram layer under every record: the framing is told in DatagramFraming.h,
// the reassembly per sender in DatagramReassembly.h. A receiver drops a packet id
// it saw among the last 11 and dispatches the rest.
#include "AnsiCodePage.h"
#include "DatagramFraming.h"
#include "ParvaneNetwork.h"
#include "Stamps.h"
#include "SystemClock.h"

#include <QElapsedTimer>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace {

using namespace DatagramFraming;

bool TargetAddress(const QString& target, quint32& address)
{
    if (target.isEmpty()) {
        address = INADDR_BROADCAST;
        return true;
    }
    QString text = target;
    if (!TParvaneNetwork::IPAddressCheck(text)) {
        text = TParvaneNetwork::DomainToIPAddress(target);
        // A name that resolves to the broadcast address fails like one that does not resolve.
        if (text.isEmpty() || !TParvaneNetwork::IPAddressCheck(text))
            return false;
    }
    in_addr parsed{};
    if (inet_pton(AF_INET, text.toLatin1().constData(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

} // namespace

bool TParvaneNetwork::SendPacket(const QString& Text, const QString& Target)
{
    const QString body = Stamps::NewPacketId() + Text;
    if (!Target.isEmpty())
        return SendDatagram(body, Target);
    if (!SendDatagram(body, QString()))
        return false;
    // Every extra address up to the first empty field; an ordinary index, so a long list ends.
    const QStringList extra = FBroadcastIP.split(FieldSeparator);
    for (const QString& address : extra) {
        if (address.isEmpty())
            break;
        SendDatagram(body, address);
    }
    return true;
}

bool TParvaneNetwork::SendDatagram(const QString& Body, const QString& Target)
{
    if (FSocketNo == -1)
        return false;
    quint32 address = 0;
    if (!TargetAddress(Target, address))
        return false;

    const std::vector<QByteArray> datagrams =
        CutIntoDatagrams(FrameRecord(AnsiCodePage::Encode(Body), FSecurity), PrMaxSendByte);
    if (datagrams.empty())
        return false;

    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_port = htons(static_cast<quint16>(FPortNo));
    destination.sin_addr.s_addr = htonl(address);

    for (const QByteArray& datagram : datagrams) {
        if (PrDatagramSendHook) {
            if (!PrDatagramSendHook(datagram, address))
                return false;
            continue;
        }
        // A full send buffer is waited out briefly; a send that stays blocked fails like any error.
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const ssize_t sent =
                sendto(FSocketNo, datagram.constData(), static_cast<size_t>(datagram.size()), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&destination), sizeof destination);
            if (sent >= 0)
                break;
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                return false;
            const qint64 left = PrSendWaitMs - waited.elapsed();
            if (left <= 0)
                return false;
            pollfd p{FSocketNo, POLLOUT, 0};
            poll(&p, 1, static_cast<int>(left));
        }
    }
    return true;
}

void TParvaneNetwork::ReceiveDatagram()
{
    if (FSocketNo == -1)
        return;
    char buffer[kRecvBufferSize + 1] = {};
    sockaddr_in from{};
    socklen_t length = sizeof from;
    // MSG_TRUNC reports the whole length, so an over-long datagram is seen and dropped, not cut.
    const ssize_t n =
        recvfrom(FSocketNo, buffer, kRecvBufferSize, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &length);
    SocketReadAgain(FSocketNo);
    if (n < 0 || n > kRecvBufferSize)
        return;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
    ReceiveFragment(QString::fromLatin1(text), ntohs(from.sin_port), QByteArray(buffer, n));
}

void TParvaneNetwork::ReceiveFragment(const QString& sSender, int iSourcePort, const QByteArray& datagram)
{
    const std::optional<Fragment> fragment = ReadDatagram(datagram);
    if (!fragment)
        return;
    RecvTaken(PrReassembly.Take(sSender, iSourcePort, *fragment, PrMonotonicClock()));
}

void TParvaneNetwork::RecvDataBackPurge()
{
    RecvTaken(PrReassembly.Purge(PrMonotonicClock()));
}

void TParvaneNetwork::RecvTaken(const TDatagramReassembly::TTaken& taken)
{
    // A record that borrowed copies comes out when they are due, not at the next purge;
    // set before the events, whose handlers may run a nested event loop.
    const qint64 due = PrReassembly.NextDue();
    if (due == 0)
        PrRecvDueTimer.stop();
    else
        PrRecvDueTimer.start(static_cast<int>(std::max<qint64>(0, due - PrMonotonicClock())), this);
    if (taken.bGaveWay && OnErrorRecvOverflow)
        OnErrorRecvOverflow(this);
    // The reassembly holds none of these any more, so a nested event loop inside the
    // dispatch may hand it the next datagram at once.
    for (const TDatagramReassembly::TRecord& record : taken.Records) {
        DispatchPacket(AnsiCodePage::Decode(record.Body), record.sSender);
    }
}

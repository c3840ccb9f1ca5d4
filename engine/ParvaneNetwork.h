#pragma once

#include "AnsiStringList.h"
#include "DatagramReassembly.h"
#include "NetworkEvents.h"
#include "PeerIdentity.h"

#include <QBasicTimer>
#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class TFileTransfers;
class TParvaneNetwork;
struct TPVNRecord;
struct TPVNPresence;
namespace ProtocolRecords {
enum class TRecordKind;
class TFieldValues;
} // namespace ProtocolRecords

// One remembered packet id, newest first in the history.
struct TPVN_RecvHistory {
    QString SendTime; // the 22-character packet id
    QString HostName;
    // The record after the id: a repeat carries the same, while another machine may
    // stamp a different record with the same id in the same millisecond.
    QString Record;
};

// One sent message waiting for its receipt.
struct TPVN_SendHistory {
    QString Message;
    QString MessageID;
    QString HostName; // the destination as the caller gave it; empty = the slot is free
    QString Discrimination;
};

// One peer of the table.
struct TPVN_LoginUserInformation {
    TPVNProfile Profile;   // as the last presence record that wrote the entry said it
    QStringList IPAddress; // the first one is the peer's main address
    // The address the last presence record that wrote the entry came from: the
    // entry counts for that address when a full table makes room.
    QString Sender;
    // The address the last record in this peer's name that this copy took came from:
    // after an address change, the peer speaks from there before it logs in from there.
    QString RecentSender;
};

// The protocol engine: speaks the peer protocol over UDP and TCP, keeps the
// table of peers and reports everything through its events. Everything runs on
// the thread that made it; socket readiness and timers arrive through its event loop.
class TParvaneNetwork : public QObject, public TPVNEvents {
    Q_OBJECT

public:
    explicit TParvaneNetwork(QObject* parent = nullptr);
    ~TParvaneNetwork() override;

    // The separator of the fields of every record and of the application's joined lists.
    static inline const QString FieldSeparator = QStringLiteral("&|");
    // The sequences that cut a record or a joined list where they stand, so no text a
    // user sends or stores may hold one: the field separator, "&:" and the escaped line break.
    static inline const QStringList ForbiddenSequences = {FieldSeparator, QStringLiteral("&:"),
                                                          QStringLiteral("\\|")};
    // The first of ForbiddenSequences that sText holds; empty when it holds none.
    static QString ForbiddenSequenceIn(const QString& sText);

    // Network notifications, as a socket reports them.
    static constexpr int FD_READ = 1;
    static constexpr int FD_WRITE = 2;
    static constexpr int FD_ACCEPT = 8;
    static constexpr int FD_CONNECT = 16;
    static constexpr int FD_CLOSE = 32;

    // The error codes the notifications and socket wrappers report, as peers and callers know them.
    static constexpr int WSAEWOULDBLOCK = 10035;
    static constexpr int WSAEMSGSIZE = 10040;
    static constexpr int WSAEADDRINUSE = 10048;
    static constexpr int WSAENETDOWN = 10050;
    static constexpr int WSAENETUNREACH = 10051;
    static constexpr int WSAECONNABORTED = 10053;
    static constexpr int WSAECONNRESET = 10054;
    static constexpr int WSAENOTCONN = 10057;
    static constexpr int WSAETIMEDOUT = 10060;
    static constexpr int WSAECONNREFUSED = 10061;
    static constexpr int WSAEHOSTUNREACH = 10065;
    static constexpr int WSAEOTHER = 10004; // any error without a closer equivalent

    // The codes of OnErrorFileSend.
    static constexpr int FileSendErrorNoAddress = 0;  // no listed address accepted the connection
    static constexpr int FileSendErrorClosed = 1;     // the peer closed the connection
    static constexpr int FileSendErrorCancelled = 2;  // cancelled, or ended by the log-out
    static constexpr int FileSendErrorFile = 3;       // the file could not be opened or read
    static constexpr int FileSendErrorConnection = 4; // any other failure of the connection
    // The codes of OnErrorFileRecv.
    static constexpr int FileRecvErrorClosed = 0;    // closed before complete; the partial file is deleted
    static constexpr int FileRecvErrorCancelled = 1; // cancelled, or ended by the log-out
    static constexpr int FileRecvErrorFile = 2; // the file could not be written or its size did not match
    // Waited for the user's answer while every place was taken, and gave way to a newer offer.
    static constexpr int FileRecvErrorGaveWay = 3;

    // The away message and title a copy answers with when it has no away message to
    // give; the asking copy tells its user so instead of showing it.
    static inline const QString NoAbsenceMessage = QStringLiteral("Nothing");

    // The ports a copy uses unless it is told others: messages (UDP) and files (TCP).
    static constexpr int DefaultPortNo = 51000;
    static constexpr int DefaultFTPPortNo = 52000;
    // The largest port number a UDP or TCP address can hold.
    static constexpr int MaximumPortNo = 65535;

    // Timer of the reassembly purge; delivery time-outs use the slot numbers 1..255.
    static constexpr int RecvPurgeTimerID = 255;
    static constexpr int RecvPurgeIntervalMs = 5000;
    static constexpr int SendTimeoutMs = 30000;
    static constexpr int SendHistoryCount = 255;
    // Peers listed at once. An office behind one router address is many colleagues,
    // so one address may hold any number of them while there is room; a full table
    // makes room only for an address that would then still hold fewer than the
    // address holding most, whose oldest entry gives way (OnLoginUserGaveWay).
    static constexpr int LoginUserCapacity = 256;
    // Read notices already shown, remembered of each peer so that a repeat of one
    // shows nothing. A reader sends one notice per message, so a repeat follows
    // within moments; a reader going through its whole queue of unread messages
    // sends 256 at once. Each peer's oldest is forgotten first, and no peer's notices
    // push out another's. The peers remembered are those a full table lists; when a
    // further one comes, the one whose last notice is oldest is forgotten.
    static constexpr int ReadNoticeMemoryPerPeer = 256;
    static constexpr int ReadNoticePeersRemembered = LoginUserCapacity;
    // Records of several datagrams being collected at once; when all are taken, the
    // oldest unfinished one gives way, whoever sent it.
    static constexpr int RecvDataBackCount = 20;
    // One sender collects at most this many records at once (its own oldest gives
    // way to its newest), so one that never finishes its records cannot take the
    // slots everyone else needs.
    static constexpr int RecvSlotsPerSenderMax = 4;
    static constexpr int RecvHistoryCount = 11;
    // A sender sends a record's pieces back to back: a record that has had no piece
    // for this long never finishes, and its slot is let go.
    static constexpr int RecvRecordLifetimeMs = 5000;
    // Only the wire reorders those pieces, by far less than this: a first piece does
    // not join later pieces that came longer before it, which are another record's,
    // and a record takes the repeats it borrowed once this long has brought no piece
    // of its own in their place.
    static constexpr int RecvPieceLeadMs = 1000;
    // A peer that opens connections to the file port and never finishes their
    // headers would hold a descriptor each: so many may be in their header at
    // once (when all are held, the oldest gives way to the new one), each for at
    // most this long; a sender writes its header as soon as it has connected.
    static constexpr int FileHeaderPendingMax = 32;
    static constexpr int FileHeaderTimeoutMs = 5000;
    // One peer address may hold this many of those (its own oldest gives way), so
    // it cannot push everyone else's out.
    static constexpr int FileHeaderPerPeerMax = 8;
    // Offers put to the user and not answered yet each hold a connection and a
    // window: so many may wait, from whoever sent them, well above a colleague's pile
    // of reports for a user in a meeting. When every place is taken, an offer the
    // user is answering never gives way; of the others, those from addresses no row's
    // presence record came from give way before those from addresses one did. A
    // new offer from a listed address takes an unlisted one's place; otherwise it
    // takes the oldest place of the address holding most, and only when it would
    // then still hold fewer than that address, so a place never passes back and
    // forth. An offer that gives way is ended with FileRecvErrorGaveWay; one that
    // finds no place is refused as the user's refusal would be, and
    // OnErrorFileRecvOverflow says so.
    static constexpr int FileOfferPendingMax = 32;
    // An accepted transfer that moves no byte for this long is over: it ends as the
    // peer's close would end it, and its socket and file are let go.
    static constexpr int FileTransferStallMs = 60000;
    // A failed accept (out of descriptors) leaves the connection waiting and the socket
    // readable; the listening socket rests this long instead of spinning on it.
    static constexpr int FileAcceptRetryMs = 500;
    // The engine answers away and menu requests by itself, each answer a broadcast
    // that every copy on the LAN reads, so a peer could make it broadcast as fast as
    // it asks. All answers together leave at most one per RequestAnswerSpacingMs on
    // average, and up to RequestAnswerBurstMax at once after a quiet spell: twenty a
    // second, far above what the users of a full LAN ask at a person's pace. Within
    // that bound no asker has a share of its own, as an office behind one router
    // address is many users.
    static constexpr int RequestAnswerSpacingMs = 50;
    static constexpr int RequestAnswerBurstMax = 20;
    // A request the bound does not let answer at once waits, and the next answer that
    // may leave goes to the most favoured: a request from an address a listed peer's
    // presence record came from before one from an address none did, within each the address answered
    // longest ago first, and then the one that came first. So many wait, two seconds'
    // worth of answers; when every place is taken a newcomer gets one only from a less
    // favoured request, the newest of those, which is let go unanswered.
    static constexpr int RequestAnswerWaitingMax = 40;
    // A user who asked looks for the answer for a moment; a request that waited this
    // long is let go instead of opening a window long after the click.
    static constexpr int RequestAnswerWaitMs = 3000;
    // Who was answered when is kept this long, enough to tell the flooders, each
    // answered every few seconds, from an address not answered lately; never more
    // addresses than the answers of that time.
    static constexpr int RequestAnswerMemoryMs = 10000;

    // Properties.
    quint32 Handle() const { return FHandle; }
    QString Discrimination() const { return FDiscrimination; }
    void SetDiscrimination(const QString& v) { FDiscrimination = v; }
    int Version() const { return FVersion; }
    void SetVersion(int v) { FVersion = v; }
    int SocketNo() const { return FSocketNo; }
    int FTPSocketNo() const { return FFTPSocketNo; }
    int PortNo() const { return FPortNo; }
    void SetPortNo(int v) { FPortNo = v; }
    int FTPPortNo() const { return FFTPPortNo; }
    void SetFTPPortNo(int v) { FFTPPortNo = v; }
    int FTPSendByte() const { return FFTPSendByte; }
    void SetFTPSendByte(int v) { FFTPSendByte = v; }
    int FTPRecvByte() const { return FFTPRecvByte; }
    void SetFTPRecvByte(int v) { FFTPRecvByte = v; }
    QString BroadcastIP() const { return FBroadcastIP; }
    void SetBroadcastIP(const QString& v) { FBroadcastIP = v; }
    bool Security() const { return FSecurity; }
    void SetSecurity(bool v) { FSecurity = v; }
    QString MachineName() const { return FMachineName; }
    QString HandleName() const { return FHandleName; }
    void SetHandleName(const QString& v) { FHandleName = v; }
    bool Absence() const { return FAbsence; }
    void SetAbsence(bool v) { FAbsence = v; }
    QString AbsenceTitle() const { return FAbsenceTitle; }
    void SetAbsenceTitle(const QString& v) { FAbsenceTitle = v; }
    QString AbsenceMessage() const { return FAbsenceMessage; }
    void SetAbsenceMessage(const QString& v) { FAbsenceMessage = v; }
    bool Menu() const { return FMenu; }
    void SetMenu(bool v) { FMenu = v; }
    bool Chat() const { return FChat; }
    bool LoginStates() const { return FLoginStates; }
    int LoginCount() const { return FLoginCount; }
    // The local IPv4 addresses; read it, never keep a reference across engine calls.
    const QStringList& IPAddress() const { return FIPAddress; }

    // Service lifecycle.
    bool ServiceStart();
    void ServiceEnd();

    // Presence and chat.
    bool Login();
    bool Logout();
    bool InformationUpdate();
    bool InformationReflesh();
    bool ChatLogin();
    bool ChatLogout();
    QString ChatSend(const QString& sSendMessage);

    // Messages, receipts and requests.
    QString MessageSend(const QString& sSendMessage, const QString& sSendHost,
                        const QString& sSendDiscrimination, bool bSendLetter);
    bool MessageOpen(const QString& sMessageID, const QString& sSendHost, const QString& sDiscrimination);
    bool AbsenceRequest(const QString& sSendHost, const QString& sDiscrimination);
    bool MenuRequest(const QString& sSendHost, const QString& sDiscrimination);
    bool InputSelect(const QString& sMessage, const QString& sList, const QString& sReturn,
                     const QString& sDiscrimination, const QString& sSendHost,
                     const QString& sSendDiscrimination);
    bool InputLine(const QString& sMessage, const QString& sMessageLine, const QString& sDiscrimination,
                   const QString& sSendHost, const QString& sSendDiscrimination, bool bPassword);
    bool InputText(const QString& sMessage, const QString& sDiscrimination, const QString& sSendHost,
                   const QString& sSendDiscrimination);
    bool InputReturn(const QString& sDiscrimination, const QString& sReturn, const QString& sSendHost,
                     const QString& sSendDiscrimination);
    bool InputMessage(const QString& sMessage, const QString& sSendHost, const QString& sSendDiscrimination);

    // File transfer; the number returned and carried by the file events identifies the transfer.
    int FileSend(const QString& sFileName, const QString& sComment, const QString& sSendHost,
                 const QString& sSendDiscrimination);
    bool FileSendCancel(int iSocketNo);
    // Also the refusal of an offer that waits for its answer.
    bool FileRecvCancel(int iSocketNo);
    // What FileRecvAccept did with an offer.
    enum class TFileRecvAcceptResult {
        Accepted, // the file is made and the sender told to start
        Exists,   // something is at the path and was not to be replaced: the offer still waits
        Ended,    // no offer of that number waits, or the acceptance failed and its error was raised
    };
    // The user is answering an offer that waits: it never gives way to another. False
    // when no offer of that number waits.
    bool FileRecvAnswering(int iSocketNo);
    // Accepts an offer that waits for its answer: the file is made new at sFileName.
    // Only with bReplace is what is there removed first, so a file that came since
    // the user was asked is asked about again.
    TFileRecvAcceptResult FileRecvAccept(int iSocketNo, const QString& sFileName, bool bReplace);

    // Peer table: a copy of entry Index; an empty entry outside 0..LoginCount-1.
    TPVN_LoginUserInformation GetLoginUser(int Index) const;

    // Text utilities shared by the engine and the application; none depends on the engine's state.
    static QString StringSplit(const QString& sMessage, std::uint8_t bLocation);
    static QString StringSplitCustom(const QString& sKugiri, const QString& sMessage, std::uint8_t bLocation);
    static void StringReplacement(const QString& sBeforeString, const QString& sAfterString,
                                  QString& sTargetString);
    static QString StringToPassword(const QString& sData);
    static QString PasswordToString(const QString& sPassword);
    static QString DomainToIPAddress(const QString& sDomain);
    static bool IPAddressCheck(QString& sIPAddress);

protected:
    bool event(QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    // The tests' and fuzz targets' one way in (tests/support/ParvaneNetworkSeam.h).
    friend class TParvaneNetworkSeam;
    // The file transfers it owns work its sockets and raise its events.
    friend class TFileTransfers;

    // --- Service, timers and the local addresses (ParvaneNetwork.cpp)
    void RecvDataBackReset();
    void LoginUserClear();
    void LocalAddressCompare();

    // --- Socket notifications (ParvaneNetworkSocket.cpp)
    // Asks for the notifications iEvents (FD_* bits) of a socket, as the hidden window
    // would get them; 0 stops every notification. False when they cannot be set up.
    bool SocketSelect(int iSocket, int iEvents);
    // Starts a non-blocking connect. 0 when connected or in progress (FD_CONNECT follows,
    // after PrConnectTimeoutMs at the latest with WSAETIMEDOUT), else the error code.
    int SocketConnect(int iSocket, quint32 iAddress, quint16 iPort);
    // accept, recv and send that switch the socket's notification on again; on failure
    // they return -1 and leave the code in PrLastError (WSAEWOULDBLOCK for EAGAIN).
    int SocketAccept(int iListenSocket);
    qint64 SocketRecv(int iSocket, char* pBuffer, qint64 iLength);
    qint64 SocketSend(int iSocket, const char* pData, qint64 iLength);
    // Stops the notifications, forgets queued notices of the socket and closes it.
    void SocketClose(int iSocket);
    // Queues a notice as if the socket had reported it (PostMessage to the hidden window).
    void PostSocketNotify(int iSocket, int iEvent, int iError = 0);
    // The routing of one notice, in the order of the hidden window.
    void SocketNotify(int iSocket, int iEvent, int iError);
    // Switches the read notice of a socket on again after a read that bypassed SocketRecv.
    void SocketReadAgain(int iSocket);
    void SocketReadReady(int iSocket, quint64 iSerial);
    void SocketWriteReady(int iSocket, quint64 iSerial);
    void SocketConnectTimeout(int iSocket, quint64 iSerial);
    void AcceptConnection();
    // Rests the listening socket for PrAcceptRetryMs after an accept that failed.
    void AcceptPause();
    static int ErrnoToWSA(int iErrno);

    // --- Datagram transport (ParvaneNetworkDatagram.cpp)
    // Stamps a packet id on Text and sends it to the broadcast address and the extra
    // addresses (empty Target) or to Target alone; the result is that of the first send.
    bool SendPacket(const QString& Text, const QString& Target);
    bool SendDatagram(const QString& Body, const QString& Target);
    void ReceiveDatagram();
    // One datagram from sSender, sent from iSourcePort: copies behind one address send from ports of their
    // own.
    void ReceiveFragment(const QString& sSender, int iSourcePort, const QByteArray& datagram);
    void RecvDataBackPurge();
    // Dispatches what the reassembly let out and keeps its due timer.
    void RecvTaken(const TDatagramReassembly::TTaken& taken);

    // --- Dispatch of a received record (ParvaneNetworkDispatch.cpp)
    // sRecvData is a complete record after its length header, still starting with its
    // packet id; sSender the address it came from.
    void DispatchPacket(const QString& sRecvData, const QString& sSender);
    // A record whose sender fields name this copy (its machine name and identifier)
    // but that came from sSender, none of this copy's addresses, is a peer speaking
    // in this copy's name.
    bool ClaimsThisCopyFalsely(const QString& sMachine, const QString& sDiscrimination,
                               const QString& sSender) const;

    // --- Presence and chat (ParvaneNetworkPresence.cpp)
    // A record is addressed to this copy when sIPAddress is one of the own addresses
    // and sDiscrimination is the own identifier.
    bool IsAddressedHere(const QString& sIPAddress, const QString& sDiscrimination) const;
    // The first own address, and the whole list each followed by CR LF.
    QString MainAddress() const;
    QString AddressListText() const;
    // The fields that name this copy as a record's sender, and with them its profile.
    ProtocolRecords::TFieldValues SenderValues() const;
    ProtocolRecords::TFieldValues ProfileValues() const;
    // The sender's fields of an answer to (sIPAddress, sDiscrimination).
    ProtocolRecords::TFieldValues AnswerValues(const QString& sIPAddress,
                                               const QString& sDiscrimination) const;
    QString ReceiveTime() const;
    bool SendLoginOk(const QString& sIPAddress, const QString& sDiscrimination);
    // Each Recv* is true when this copy took the record: answered it, raised its event or
    // changed the table. Only then may its source become the named peer's latest.
    bool RecvLogin(const TPVNRecord& record);
    bool RecvLoginOk(const TPVNRecord& record);
    bool RecvInfoChange(const TPVNRecord& record);
    bool RecvLogout(const TPVNRecord& record);
    bool RecvChatMessage(const TPVNRecord& record);

    // --- Peer table (ParvaneNetworkPresence.cpp)
    // Sender is the address the presence record came from.
    // False when the entry is not there afterwards: a full table had no room for it.
    bool LoginUserSet(const TPVNPresence& presence, const QString& Sender);
    // bGaveWay: the entry made room in a full table, told by OnLoginUserGaveWay when bound.
    void LoginUserDelete(const QString& Machine, const QString& Discrimination, bool bGaveWay = false);
    // The index of the entry of that key; -1 when it is not listed.
    int LoginUserIndex(const QString& Machine, const QString& Discrimination) const;
    // The last presence record of some listed peer came from sAddress. What a record
    // names costs a forger nothing, so an address counts as listed by where a
    // peer's presence came from, not by the lists peers announce.
    bool IsPresenceSource(const QString& sAddress) const;
    // sSender is one of the entry's own addresses: one it announced, or the one its
    // last presence record came from.
    static bool IsPeerAddress(const TPVN_LoginUserInformation& entry, const QString& sSender);
    // A change or log-out of a listed peer counts only from one of its own addresses,
    // or the one its last record that this copy took came from.
    bool IsFromListedPeer(const QString& Machine, const QString& Discrimination,
                          const QString& sSender) const;
    // The entry of that key, when listed, heard a record from sSender.
    void LoginUserHeardFrom(const QString& Machine, const QString& Discrimination, const QString& sSender);
    // Makes room for a new entry from sSender in a full table: the oldest entry of the
    // address holding most, other than this copy's own, gives way, when sSender would
    // then still hold fewer. False when there is still no room, or when the handler
    // of that event logged this copy out, so nothing is added.
    bool LoginUserMakeRoom(const QString& sSender);
    QString MachineNameToIPAddress(const QString& sMachineName) const;
    static QString IPListText(const QStringList& list);

    // --- Messages, receipts and requests (ParvaneNetworkMessage.cpp)
    // Each Recv* gets the record without its packet id; the dispatch has checked that an
    // addressed one names this copy.
    QString DestinationAddress(const QString& sSendHost) const;
    bool SendMessageOk(const QString& sMessageID, const QString& sIPAddress, const QString& sDiscrimination);
    bool SendAbsenceMessage(const QString& sAbsenceMessage, const QString& sAbsenceTitle,
                            const QString& sIPAddress, const QString& sDiscrimination);
    bool SendMenuNothing(const QString& sIPAddress, const QString& sDiscrimination);
    // A request that came from sSender whose answer goes to (sIPAddress, sDiscrimination):
    // answered now when the bound lets it, else it waits its turn.
    enum class TRequestAnswer { Absence, MenuNothing };
    void RequestAnswerQueue(TRequestAnswer kind, const QString& sSender, const QString& sIPAddress,
                            const QString& sDiscrimination);
    // Answers what waits, most favoured first, as far as the bound lets now; lets go
    // what waited too long, and sets the timer for the next answer that may leave.
    void RequestAnswersDue();
    bool RecvOpenCheck(const TPVNRecord& record);
    // True the first time that reader's notice of that message comes, of its last
    // ReadNoticeMemoryPerPeer: a repeat of a read notice is not shown again.
    bool ReadNoticeFirst(const QString& sMessageID, const QString& sMachine, const QString& sDiscrimination);
    bool RecvHuzaiCheck(const TPVNRecord& record);
    bool RecvHuzaiMessage(const TPVNRecord& record);
    bool RecvMenuCheck(const TPVNRecord& record);
    bool RecvMenuNothing(const TPVNRecord& record);
    bool RecvMessage(const TPVNRecord& record);
    bool RecvMessageOk(const TPVNRecord& record);
    bool RecvInputSelect(const TPVNRecord& record);
    bool RecvInputLine(const TPVNRecord& record);
    bool RecvInputText(const TPVNRecord& record);
    bool RecvInputReturn(const TPVNRecord& record);
    bool RecvInputMessage(const TPVNRecord& record);
    // Empties every send slot (service start); the timers stop with them.
    void SendHistoryClear();
    // The delivery time-out of slot iSlot, after its timer has been stopped.
    void SendHistoryTimeout(int iSlot);
    // The timer of send slot iSlot (1..255), distinct from the purge timer.
    void SendTimeoutStart(int iSlot);
    void SendTimeoutStop(int iSlot);
    // Resolves the destination and broadcasts the record of that kind to it with values;
    // false without sending when logged out or the destination has no address.
    bool SendAddressed(ProtocolRecords::TRecordKind kind, const QString& sSendHost,
                       const QString& sSendDiscrimination, ProtocolRecords::TFieldValues values);
    bool SendHistoryInUse(int iSlot) const;
    // Empties slot iSlot and stops its timer, so no stale time-out can follow.
    void SendHistoryFree(int iSlot);

    // --- File transfer (FileTransfers.h; the entry points in ParvaneNetworkFile.cpp)
    // Every transfer ends as by its cancel (log-out).
    void FileTransferCancelAll();

    // Fields.
    TDatagramReassembly PrReassembly{
        {RecvDataBackCount, RecvSlotsPerSenderMax, RecvRecordLifetimeMs, RecvPieceLeadMs}};
    std::array<TPVN_RecvHistory, RecvHistoryCount> PVS_RecvHistory;
    std::array<TPVN_SendHistory, SendHistoryCount + 1> PVS_SendHistory; // slots 1..255; 0 unused
    // The read notices shown of one reader (machine name and identifier): the ids of
    // the messages, oldest first, ReadNoticeMemoryPerPeer at most, and when its
    // last one came, counted in notices.
    struct TReadNotices {
        std::deque<QString> MessageIDs;
        quint64 iLast = 0;
    };
    std::map<std::pair<QString, QString>, TReadNotices> PrReadNotices; // ReadNoticePeersRemembered at most
    quint64 PrReadNoticeCount = 0;
    int PrMaxSendByte = 0;
    int PrFTPMaxSendByte = 0;
    // The transfers both ways; they send through this engine's sockets and raise its events.
    std::unique_ptr<TFileTransfers> PrFiles;
    QString FDiscrimination;
    int FVersion = 0;
    quint32 FHandle = 0;
    int FSocketNo = -1;
    int FFTPSocketNo = -1;
    int FPortNo = 0;
    int FFTPPortNo = 0;
    int FFTPSendByte = 0;
    int FFTPRecvByte = 0;
    QString FBroadcastIP;
    bool FSecurity = false;
    QStringList FIPAddress;
    QString FMachineName;
    QString FHandleName;
    bool FLoginStates = false;
    bool FAbsence = false;
    QString FAbsenceTitle;
    QString FAbsenceMessage;
    bool FMenu = false;
    bool FChat = false;
    int FLoginCount = 0;
    std::array<TPVN_LoginUserInformation, LoginUserCapacity> FLoginUser;

    // The stand-in for the hidden window: one watch per socket that asked for notices.
    struct SocketWatch {
        int iEvents = 0;
        quint64 iSerial = 0; // tells a reused descriptor from the one a notice was meant for
        bool bDatagram = false;
        bool bConnecting = false;
        bool bCloseReported = false;
        std::unique_ptr<QSocketNotifier> pRead;
        std::unique_ptr<QSocketNotifier> pWrite;
        std::unique_ptr<QTimer> pConnectTimer;
    };
    std::map<int, SocketWatch> PrSocketWatch;
    // Notices posted and not yet come up.
    int PrNoticesQueued = 0;
    quint64 PrNextSerial = 1;
    int PrLastError = 0;
    int PrConnectTimeoutMs = 21000;
    int PrAcceptRetryMs = FileAcceptRetryMs;
    int PrAcceptFailures = 0; // accepts that failed for want of a descriptor or memory
    // The bound on answers as a schedule: the monotonic millisecond at which the next
    // answer would be due if answers left evenly; one may leave while that is no more
    // than the burst's worth ahead of now.
    qint64 PrAnswerDueAt = 0;
    struct TRequestWaiting {
        TRequestAnswer Kind;
        QString sIPAddress; // where the answer goes, as the request gave it
        QString sDiscrimination;
        QString sSender; // the address the request came from
        bool bListed = false;
        qint64 iAt = 0; // monotonic milliseconds when it came
    };
    std::deque<TRequestWaiting> PrRequestsWaiting; // in the order they came
    // The last answer to each address that asked, within RequestAnswerMemoryMs.
    std::map<QString, qint64> PrAnsweredAt;
    QTimer PrAnswerTimer;
    QBasicTimer PrRecvPurgeTimer;
    QBasicTimer PrRecvDueTimer; // runs the purge early when borrowed copies are due
    std::array<QBasicTimer, SendHistoryCount + 1> PrSendTimeoutTimer;
    // Monotonic milliseconds for the reassembly purge, so midnight and clock changes do not matter.
    std::function<qint64()> PrMonotonicClock;
    // How long a would-block datagram send waits for room before it fails.
    int PrSendWaitMs = 200;
    // Lets a test make the notifications of a socket fail to set up.
    std::function<bool(int iSocket, int iEvents)> PrSelectHook;
    // Let the fuzzers stand in for the sockets: each finished datagram with its
    // destination instead of sendto, and the reads and sends of transfer sockets.
    std::function<bool(const QByteArray& datagram, quint32 iAddress)> PrDatagramSendHook;
    std::function<qint64(int iSocket, char* pBuffer, qint64 iLength)> PrStreamRecvHook;
    std::function<qint64(int iSocket, const char* pData, qint64 iLength)> PrStreamSendHook;
    // Lets a test of the notification layer take the notices of transfer sockets.
    std::function<void(int iSocket, int iEvent, int iError)> PrNoticeHook;
    // The timer intervals, shortened by tests.
    int PrRecvPurgeIntervalMs = RecvPurgeIntervalMs;
    int PrSendTimeoutMs = SendTimeoutMs;

    static QString GetLocalMachineName();
    static void GetLocalIPAddress(QStringList& slAddress);
};

#pragma once

#include "PeerIdentity.h"

#include <QString>
#include <QtGlobal>
#include <functional>

class TParvaneNetwork;

// Event types. Every one gets the engine first.
// An event that names a peer passes it as one TPVNPeer, where its handle name stood;
// a log-in or change passes the peer's whole profile and its main address.
using TPVNLoginEvent =
    std::function<void(TParvaneNetwork* Sender, const TPVNProfile& Profile, const QString& IPAddress)>;
using TPVNLogoutEvent =
    std::function<void(TParvaneNetwork* Sender, const TPVNPeer& Peer, const QString& IPAddress)>;
using TPVNInfoChangeEvent = TPVNLoginEvent;
using TPVNMessageEvent =
    std::function<void(TParvaneNetwork* Sender, const QString& Message, const QString& MessageID, bool Letter,
                       const TPVNPeer& Peer, const QString& RecvTime)>;
using TPVNMessageOkEvent =
    std::function<void(TParvaneNetwork* Sender, const QString& MessageID, const TPVNPeer& Peer)>;
using TPVNMessageOpenEvent = TPVNMessageOkEvent;
using TPVNAbsenceMessageEvent = std::function<void(TParvaneNetwork* Sender, const QString& AbsenceMessage,
                                                   const TPVNPeer& Peer, const QString& RecvTime)>;
using TPVNMenuRequestEvent = std::function<void(TParvaneNetwork* Sender, const TPVNPeer& Peer)>;
using TPVNMenuNothingEvent = TPVNMenuRequestEvent;
using TPVNInputSelectEvent = std::function<void(TParvaneNetwork* Sender, const QString& Message,
                                                const QString& SelectList, const QString& SelectReturn,
                                                const QString& SelectDiscrimination, const TPVNPeer& Peer)>;
using TPVNInputLineEvent =
    std::function<void(TParvaneNetwork* Sender, const QString& Message, const QString& MessageLine,
                       const QString& LineDiscrimination, const TPVNPeer& Peer, bool Password)>;
using TPVNInputTextEvent = std::function<void(TParvaneNetwork* Sender, const QString& Message,
                                              const QString& TextDiscrimination, const TPVNPeer& Peer)>;
using TPVNInputReturnEvent = std::function<void(TParvaneNetwork* Sender, const QString& InputDiscrimination,
                                                const QString& InputReturn, const TPVNPeer& Peer)>;
using TPVNInputMessageEvent = std::function<void(TParvaneNetwork* Sender, const QString& Message,
                                                 const TPVNPeer& Peer, const QString& RecvTime)>;
using TPVNChatMessageEvent =
    std::function<void(TParvaneNetwork* Sender, const QString& Message, const QString& MessageID,
                       const TPVNPeer& Peer, const QString& RecvTime)>;
using TPVNFileSendSocketChange =
    std::function<void(TParvaneNetwork* Sender, int BeforeSocketNo, int AfterSocketNo)>;
// On the sending side Peer.MachineName is the destination's address list, the
// address in use first, as the transfer tries them; on the receiving side it is
// the machine name the sender's header gave.
using TPVNFileSendStartEvent =
    std::function<void(TParvaneNetwork* Sender, int SocketNo, const TPVNPeer& Peer, const QString& FileName)>;
using TPVNFileSendingEvent = std::function<void(TParvaneNetwork* Sender, int SocketNo, const TPVNPeer& Peer,
                                                const QString& FileName, qint64 iSendSize, qint64 iFileSize)>;
using TPVNFileSendEndEvent = TPVNFileSendStartEvent;
// The application answers an offer at once, with the full path in FileName or
// with Cancel, or later with FileRecvAccept or FileRecvCancel: it then empties
// FileName and leaves Cancel. Nothing waits inside the event meanwhile.
using TPVNFileRecvStartEvent =
    std::function<void(TParvaneNetwork* Sender, int SocketNo, const TPVNPeer& Peer, QString& FileName,
                       qint64 FileByte, const QString& Comment, bool& Cancel)>;
using TPVNFileRecvingEvent = std::function<void(TParvaneNetwork* Sender, int SocketNo, const TPVNPeer& Peer,
                                                const QString& FileName, qint64 iRecvSize, qint64 iFileSize)>;
using TPVNIPAddressChange = std::function<void(TParvaneNetwork* Sender)>;
using TPVNFileRecvEndEvent = TPVNFileSendStartEvent;
// MachineName is the destination as MessageSend was given it (machine name or
// address); a listener that wants a handle looks it up in its own user table.
using TPVNErrorSendEvent =
    std::function<void(TParvaneNetwork* Sender, const QString& Message, const QString& MessageID,
                       const QString& MachineName, const QString& Discrimination)>;
using TPVNErrorRecvOverflow = std::function<void(TParvaneNetwork* Sender)>;
using TPVNErrorFileSendEvent = std::function<void(TParvaneNetwork* Sender, int SocketNo, const TPVNPeer& Peer,
                                                  const QString& FileName, int Error)>;
using TPVNErrorFileRecvEvent = TPVNErrorFileSendEvent;

// The engine's events, raised only when bound. The engine derives from this, so
// a listener binds them through the engine (engine.OnLogin = ...) and a binder
// that only needs the events includes this header rather than the engine's.
struct TPVNEvents {
    TPVNLoginEvent OnLogin;
    TPVNLogoutEvent OnLogout;
    TPVNInfoChangeEvent OnInfoChange;
    TPVNMessageEvent OnMessage;
    TPVNMessageOkEvent OnMessageOk;
    TPVNMessageOpenEvent OnMessageOpen;
    TPVNAbsenceMessageEvent OnAbsenceMessage;
    TPVNMenuRequestEvent OnMenuRequest;
    TPVNMenuNothingEvent OnMenuNothing;
    TPVNInputSelectEvent OnInputSelect;
    TPVNInputLineEvent OnInputLine;
    TPVNInputTextEvent OnInputText;
    TPVNInputReturnEvent OnInputReturn;
    TPVNInputMessageEvent OnInputMessage;
    TPVNChatMessageEvent OnChatMessage;
    TPVNFileSendSocketChange OnFileSendSocketChange;
    TPVNFileSendStartEvent OnFileSendStart;
    TPVNFileSendingEvent OnFileSending;
    TPVNFileSendEndEvent OnFileSendEnd;
    TPVNFileRecvStartEvent OnFileRecvStart;
    TPVNFileRecvingEvent OnFileRecving;
    TPVNIPAddressChange OnIPAddressChange;
    TPVNFileRecvEndEvent OnFileRecvEnd;
    TPVNErrorSendEvent OnErrorSend;
    // Every reassembly slot was taken, and the oldest unfinished record gave way to a new one.
    TPVNErrorRecvOverflow OnErrorRecvOverflow;
    // An offered file was refused because as many offers as may were already waiting for the user.
    TPVNErrorRecvOverflow OnErrorFileRecvOverflow;
    // A full peer table made room for a newcomer: this peer left it without logging out.
    // Unbound, OnLogout tells it instead, so a listener of the log-outs alone stays in step.
    TPVNLogoutEvent OnLoginUserGaveWay;
    TPVNErrorFileSendEvent OnErrorFileSend;
    TPVNErrorFileRecvEvent OnErrorFileRecv;
};

// Presence, chat and the peer table. The layouts of LOGIN, LOGIN_OK, INFO_CHANGE,
// LOGOUT and CHAT_MESSAGE are in ProtocolRecords.cpp.
//
// A source address proves nothing, but it is what the table has: a change or a
// log-out of a listed peer counts only from one of its own addresses or the one
// its latest record that this copy took came from, while a LOGIN counts from
// anywhere, as a peer whose address changed announces itself with one. One
// address may hold any number of entries while the table has room: an office
// behind a router is many colleagues. A full table makes room for a newcomer only
// from an address that holds more than others (a forger filling it from one
// address); a table of equal shares keeps the entries it has. An entry that gives
// way did not log out: OnLoginUserGaveWay tells it, OnLogout only when that is not bound.
#include "ParvaneNetwork.h"
#include "ProtocolRecords.h"
#include "Stamps.h"
#include "SystemClock.h"
#include "TimeText.h"

#include <QHash>
#include <algorithm>

using namespace ProtocolRecords;

QString TParvaneNetwork::IPListText(const QStringList& list)
{
    QString text;
    for (const QString& address : list)
        text += address + kLineBreak;
    return text;
}

QString TParvaneNetwork::MainAddress() const
{
    return FIPAddress.isEmpty() ? QString() : FIPAddress.first();
}

QString TParvaneNetwork::AddressListText() const
{
    return IPListText(FIPAddress);
}

TFieldValues TParvaneNetwork::ProfileValues() const
{
    return SenderValues()
        .Set(TField::Version, QString::number(FVersion))
        .Set(TField::Absence, Flag(FAbsence))
        .Set(TField::Menu, Flag(FMenu))
        .Set(TField::Chat, Flag(FChat))
        .Set(TField::FTPPort, QString::number(FFTPPortNo))
        .Set(TField::AddressList, AddressListText())
        .Set(TField::AbsenceTitle, FAbsenceTitle);
}

QString TParvaneNetwork::ReceiveTime() const
{
    return TimeText::ReceiveTimeText(SystemClock::Now());
}

bool TParvaneNetwork::IsAddressedHere(const QString& sIPAddress, const QString& sDiscrimination) const
{
    return FIPAddress.contains(sIPAddress) && sDiscrimination == FDiscrimination;
}

bool TParvaneNetwork::Login()
{
    if (FSocketNo == -1 || FLoginStates)
        return false;
    FLoginStates = true;
    return SendPacket(Compose(TRecordKind::Login, ProfileValues()), QString());
}

bool TParvaneNetwork::Logout()
{
    if (!FLoginStates)
        return false;
    FileTransferCancelAll();
    const bool sent = SendPacket(Compose(TRecordKind::Logout, SenderValues()), QString());
    FLoginStates = false;
    LoginUserClear();
    FChat = false;
    return sent;
}

bool TParvaneNetwork::InformationUpdate()
{
    if (!FLoginStates)
        return false;
    return SendPacket(Compose(TRecordKind::InfoChange, ProfileValues()), QString());
}

bool TParvaneNetwork::InformationReflesh()
{
    if (FSocketNo == -1 || !FLoginStates)
        return false;
    LoginUserClear();
    return SendPacket(Compose(TRecordKind::Login, ProfileValues()), QString());
}

bool TParvaneNetwork::ChatLogin()
{
    if (FSocketNo == -1 || !FLoginStates)
        return false;
    FChat = true;
    return InformationUpdate();
}

bool TParvaneNetwork::ChatLogout()
{
    if (FSocketNo == -1 || !FLoginStates)
        return false;
    FChat = false;
    return InformationUpdate();
}

QString TParvaneNetwork::ChatSend(const QString& sSendMessage)
{
    if (FSocketNo == -1 || !FLoginStates)
        return QString();
    const QString id = Stamps::NewMessageId();
    const QString text =
        Compose(TRecordKind::ChatMessage,
                SenderValues().Set(TField::MessageID, id).Set(TField::Message, sSendMessage));
    return SendPacket(text, QString()) ? id : QString();
}

bool TParvaneNetwork::SendLoginOk(const QString& sIPAddress, const QString& sDiscrimination)
{
    return SendPacket(Compose(TRecordKind::LoginOk, ProfileValues()
                                                        .Set(TField::ToAddress, sIPAddress)
                                                        .Set(TField::ToDiscrimination, sDiscrimination)),
                      QString());
}

bool TParvaneNetwork::RecvLogin(const TPVNRecord& record)
{
    SendLoginOk(record[TField::Address], record[TField::Discrimination]);
    const auto presence = ReadPresence(record);
    return presence && LoginUserSet(*presence, record.Sender);
}

bool TParvaneNetwork::RecvLoginOk(const TPVNRecord& record)
{
    // The answer this copy gave its own LOGIN; the own entry came from the LOGIN itself.
    if (FIPAddress.contains(record[TField::Address]) && record[TField::Discrimination] == FDiscrimination)
        return false;
    const auto presence = ReadPresence(record);
    return presence && LoginUserSet(*presence, record.Sender);
}

bool TParvaneNetwork::RecvInfoChange(const TPVNRecord& record)
{
    if (!IsFromListedPeer(record[TField::Machine], record[TField::Discrimination], record.Sender))
        return false;
    const auto presence = ReadPresence(record);
    return presence && LoginUserSet(*presence, record.Sender);
}

bool TParvaneNetwork::RecvLogout(const TPVNRecord& record)
{
    if (!IsFromListedPeer(record[TField::Machine], record[TField::Discrimination], record.Sender))
        return false;
    LoginUserDelete(record[TField::Machine], record[TField::Discrimination]);
    return true;
}

bool TParvaneNetwork::RecvChatMessage(const TPVNRecord& record)
{
    // A line of a chat this copy is not in is not its business.
    if (!FChat)
        return false;
    if (OnChatMessage)
        OnChatMessage(this, record[TField::Message], record[TField::MessageID], record.Peer(), ReceiveTime());
    return true;
}

bool TParvaneNetwork::LoginUserSet(const TPVNPresence& presence, const QString& Sender)
{
    const TPVNProfile& profile = presence.Profile;
    const int found = LoginUserIndex(profile.Peer.MachineName, profile.Peer.Discrimination);
    if (found >= 0) {
        TPVN_LoginUserInformation& entry = FLoginUser[static_cast<std::size_t>(found)];
        entry.Sender = Sender;
        entry.RecentSender = Sender;
        // A new file port alone raises nothing, but files must go where the peer listens now.
        TPVNProfile portMoved = entry.Profile;
        portMoved.FTPPort = profile.FTPPort;
        if (portMoved == profile && IPListText(entry.IPAddress) == presence.IPList) {
            entry.Profile.FTPPort = profile.FTPPort;
            return true;
        }
        entry.Profile = profile;
        entry.IPAddress = TextLines(presence.IPList);
        // A copy: a handler may empty the table while it runs.
        const TPVN_LoginUserInformation e = entry;
        if (OnInfoChange)
            OnInfoChange(this, e.Profile, e.IPAddress.value(0));
        return true;
    }
    if (!LoginUserMakeRoom(Sender))
        return false;
    // A full table ignores further peers rather than write past its end.
    if (FLoginCount >= LoginUserCapacity)
        return false;
    TPVN_LoginUserInformation& entry = FLoginUser[static_cast<std::size_t>(FLoginCount)];
    FLoginCount += 1;
    entry.Profile = profile;
    entry.IPAddress = TextLines(presence.IPList);
    entry.Sender = Sender;
    entry.RecentSender = Sender;
    const TPVN_LoginUserInformation e = entry;
    if (OnLogin)
        OnLogin(this, e.Profile, e.IPAddress.value(0));
    return true;
}

int TParvaneNetwork::LoginUserIndex(const QString& Machine, const QString& Discrimination) const
{
    for (int i = 0; i < FLoginCount; ++i) {
        const TPVN_LoginUserInformation& entry = FLoginUser[static_cast<std::size_t>(i)];
        if (entry.Profile.Peer.MachineName == Machine && entry.Profile.Peer.Discrimination == Discrimination)
            return i;
    }
    return -1;
}

bool TParvaneNetwork::IsPeerAddress(const TPVN_LoginUserInformation& entry, const QString& sSender)
{
    return entry.IPAddress.contains(sSender) || entry.Sender == sSender;
}

bool TParvaneNetwork::IsFromListedPeer(const QString& Machine, const QString& Discrimination,
                                       const QString& sSender) const
{
    const int found = LoginUserIndex(Machine, Discrimination);
    // A change from a peer not listed yet enters it as a log-in would.
    if (found < 0)
        return true;
    const TPVN_LoginUserInformation& entry = FLoginUser[static_cast<std::size_t>(found)];
    return IsPeerAddress(entry, sSender) || entry.RecentSender == sSender;
}

void TParvaneNetwork::LoginUserHeardFrom(const QString& Machine, const QString& Discrimination,
                                         const QString& sSender)
{
    const int found = LoginUserIndex(Machine, Discrimination);
    if (found >= 0)
        FLoginUser[static_cast<std::size_t>(found)].RecentSender = sSender;
}

bool TParvaneNetwork::IsPresenceSource(const QString& sAddress) const
{
    for (int i = 0; i < FLoginCount; ++i) {
        if (FLoginUser[static_cast<std::size_t>(i)].Sender == sAddress)
            return true;
    }
    return false;
}

bool TParvaneNetwork::LoginUserMakeRoom(const QString& sSender)
{
    if (FLoginCount < LoginUserCapacity)
        return true;
    // This copy's own entry stays: its own records are the ones that keep it.
    const auto mayGiveWay = [this](const TPVN_LoginUserInformation& entry) {
        return entry.Profile.Peer.MachineName != FMachineName ||
               entry.Profile.Peer.Discrimination != FDiscrimination;
    };
    QHash<QString, int> held;
    int most = 0;
    for (int i = 0; i < FLoginCount; ++i) {
        const TPVN_LoginUserInformation& entry = FLoginUser[static_cast<std::size_t>(i)];
        if (mayGiveWay(entry))
            most = std::max(most, ++held[entry.Sender]);
    }
    // The newcomer's address must then still hold fewer than the one that gives way, so
    // a table of equal shares keeps its entries and a place never passes back and forth.
    if (held.value(sSender) + 1 >= most)
        return false;
    // Entries stand in the order they came: the first of an address holding most is its oldest.
    int oldest = 0;
    while (!mayGiveWay(FLoginUser[static_cast<std::size_t>(oldest)]) ||
           held.value(FLoginUser[static_cast<std::size_t>(oldest)].Sender) != most)
        ++oldest;
    const bool bLoggedIn = FLoginStates;
    const TPVN_LoginUserInformation gone = FLoginUser[static_cast<std::size_t>(oldest)];
    LoginUserDelete(gone.Profile.Peer.MachineName, gone.Profile.Peer.Discrimination, true);
    // The handler of the event may have logged this copy out.
    return FLoginStates || !bLoggedIn;
}

void TParvaneNetwork::LoginUserDelete(const QString& Machine, const QString& Discrimination, bool bGaveWay)
{
    const int found = LoginUserIndex(Machine, Discrimination);
    if (found < 0)
        return;
    const TPVN_LoginUserInformation gone = FLoginUser[static_cast<std::size_t>(found)];
    for (int i = found; i + 1 < LoginUserCapacity; ++i)
        FLoginUser[static_cast<std::size_t>(i)] = FLoginUser[static_cast<std::size_t>(i + 1)];
    FLoginUser[LoginUserCapacity - 1] = TPVN_LoginUserInformation{};
    FLoginCount -= 1;
    if (bGaveWay && OnLoginUserGaveWay)
        OnLoginUserGaveWay(this, gone.Profile.Peer, IPListText(gone.IPAddress));
    else if (OnLogout)
        OnLogout(this, gone.Profile.Peer, IPListText(gone.IPAddress));
}

QString TParvaneNetwork::MachineNameToIPAddress(const QString& sMachineName) const
{
    for (int i = 0; i < FLoginCount; ++i) {
        const TPVN_LoginUserInformation& entry = FLoginUser[static_cast<std::size_t>(i)];
        if (entry.Profile.Peer.MachineName == sMachineName)
            return entry.IPAddress.value(0);
    }
    return QString();
}

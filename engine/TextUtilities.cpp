// The text, scrambling and address routines of TParvaneNetwork.
#include "AnsiCodePage.h"
#include "ParvaneNetwork.h"
#include "PasswordScrambling.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <sys/utsname.h>

namespace {

// Windows computer names hold at most 15 characters.
constexpr int kMaxMachineNameLength = 15;

// One part of an address as inet_addr reads it: "0x" hexadecimal, a leading 0 octal, else decimal.
std::optional<std::uint64_t> ParseAddressPart(QStringView part)
{
    if (part.isEmpty())
        return std::nullopt;
    int base = 10;
    qsizetype start = 0;
    // "0x" with no digits after it is refused, but a lone "0" reads as octal zero.
    if (part.size() >= 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
        base = 16;
        start = 2;
        if (part.size() == 2)
            return std::nullopt;
    } else if (part[0] == u'0') {
        base = 8;
    }
    std::uint64_t value = 0;
    for (qsizetype i = start; i < part.size(); ++i) {
        char16_t c = part[i].unicode();
        // Characters outside ASCII are refused before the narrowing cast. HexValue also accepts
        // letters, which the base check then refuses in bases 10 and 8.
        int digit = c < 0x80 ? PasswordScrambling::HexValue(static_cast<char>(c)) : -1;
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        // Capping at 32 bits keeps the 64-bit value from overflowing on long input.
        if (value > 0xFFFFFFFFull)
            return std::nullopt;
    }
    return value;
}

// inet_addr's one- to four-part forms; nothing before or after the number is allowed.
std::optional<std::uint32_t> ParseInetAddr(const QString& text)
{
    // "1..2", a trailing dot or empty text each yield an empty part, which ParseAddressPart
    // refuses.
    const QList<QStringView> parts = QStringView(text).split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    std::uint64_t values[4] = {};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        auto value = ParseAddressPart(parts[i]);
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    const qsizetype n = parts.size();
    // Every part but the last is one byte; the last fills the bytes that remain.
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (values[i] > 0xFF)
            return std::nullopt;
    }
    // For "10.1", n = 2 and lastBits = 24, so the last part must stay below 2^24, and the result
    // is 10 << 24 | 1, which is 10.0.0.1. With one part, lastBits is 32 and any 32-bit value
    // passes.
    const int lastBits = 8 * static_cast<int>(4 - (n - 1));
    if (lastBits < 32 && values[n - 1] >= (1ull << lastBits))
        return std::nullopt;
    std::uint64_t address = 0;
    for (qsizetype i = 0; i + 1 < n; ++i)
        address |= values[i] << (24 - 8 * i);
    address |= values[n - 1];
    return static_cast<std::uint32_t>(address);
}

QString DottedForm(std::uint32_t address)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg((address >> 24) & 0xFF)
        .arg((address >> 16) & 0xFF)
        .arg((address >> 8) & 0xFF)
        .arg(address & 0xFF);
}

} // namespace

// Returns piece bLocation, counting from 0, of the text split by sKugiri, and empty when the text
// has too few separators. With "&|", "A&|B&|C" gives "B" at 1 and "" at 3.
QString TParvaneNetwork::StringSplitCustom(const QString& sKugiri, const QString& sMessage,
                                           std::uint8_t bLocation)
{
    if (sKugiri.isEmpty())
        return bLocation == 0 ? sMessage : QString();
    qsizetype start = 0;
    for (int field = 0; field < bLocation; ++field) {
        qsizetype next = sMessage.indexOf(sKugiri, start);
        if (next < 0)
            return QString();
        start = next + sKugiri.size();
    }
    qsizetype end = sMessage.indexOf(sKugiri, start);
    return end < 0 ? sMessage.mid(start) : sMessage.mid(start, end - start);
}

QString TParvaneNetwork::StringSplit(const QString& sMessage, std::uint8_t bLocation)
{
    return StringSplitCustom(FieldSeparator, sMessage, bLocation);
}

// Returns the first entry of ForbiddenSequences, in list order, that occurs in the text; empty
// when none does.
QString TParvaneNetwork::ForbiddenSequenceIn(const QString& sText)
{
    for (const QString& sequence : ForbiddenSequences)
        if (sText.contains(sequence))
            return sequence;
    return QString();
}

void TParvaneNetwork::StringReplacement(const QString& sBeforeString, const QString& sAfterString,
                                        QString& sTargetString)
{
    // An empty search string would make replace insert sAfterString between every character, so
    // the text is left as it is.
    if (sBeforeString.isEmpty())
        return;
    sTargetString.replace(sBeforeString, sAfterString, Qt::CaseSensitive);
}

QString TParvaneNetwork::StringToPassword(const QString& sData)
{
    // The scrambled form holds only hexadecimal digits, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(PasswordScrambling::BytesToPassword(AnsiCodePage::Encode(sData)));
}

QString TParvaneNetwork::PasswordToString(const QString& sPassword)
{
    // A malformed password decodes from empty bytes, which gives an empty string.
    return AnsiCodePage::Decode(PasswordScrambling::PasswordToBytes(AnsiCodePage::Encode(sPassword)));
}

QString TParvaneNetwork::DomainToIPAddress(const QString& sDomain)
{
    const QByteArray name = AnsiCodePage::Encode(sDomain);
    // An empty name skips the lookup; only the first IPv4 answer is used, and it is formatted
    // before the list is freed.
    if (name.isEmpty())
        return QString();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* result = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &result) != 0 || result == nullptr)
        return QString();
    const auto* address = reinterpret_cast<const sockaddr_in*>(result->ai_addr);
    const QString text = DottedForm(ntohl(address->sin_addr.s_addr));
    freeaddrinfo(result);
    return text;
}

bool TParvaneNetwork::IPAddressCheck(QString& sIPAddress)
{
    auto address = ParseInetAddr(sIPAddress);
    // inet_addr's error value is also the value of 255.255.255.255.
    if (!address || *address == 0xFFFFFFFFu)
        return false;
    sIPAddress = DottedForm(*address);
    return true;
}

QString TParvaneNetwork::GetLocalMachineName()
{
    utsname name{};
    if (uname(&name) != 0)
        return QString();
    // Cut to the 15 characters a Windows computer name holds.
    return QString::fromLocal8Bit(name.nodename).left(kMaxMachineNameLength);
}

void TParvaneNetwork::GetLocalIPAddress(QStringList& slAddress)
{
    // Cleared first, so a failed getifaddrs leaves the list empty. Interfaces that are down,
    // loopback or not IPv4 are skipped.
    slAddress.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        const auto* address = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        slAddress.append(DottedForm(ntohl(address->sin_addr.s_addr)));
    }
    freeifaddrs(list);
}

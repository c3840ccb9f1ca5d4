/*
 * Holds the one layout table of the protocol, a keyword and its ordered fields per record kind,
 * and the code that builds and reads records through it. Compose finds a kind's row and joins the
 * keyword and the sender's values in the row's order. A received TPVNRecord points at its row, and
 * operator[] turns a field into its place and cuts that piece from the text. ReadPresence turns a
 * presence record into a profile, while StrictInteger, LooseInteger and TextLines read the numbers
 * and lists that fields carry.
 */
#include "ProtocolRecords.h"

#include "ParvaneNetwork.h"

#include <limits>

namespace ProtocolRecords {

namespace {

using enum TField;

// The fields of a copy's profile, as LOGIN and LOGIN_OK give them.
const std::vector<TField> kProfile{Machine, Address, Discrimination, Handle,      Version,     Absence,
                                   Menu,    Chat,    FTPPort,        AddressList, AbsenceTitle};

// Takes head by value, so the caller's list stays as it was; LoginOk becomes ToAddress,
// ToDiscrimination and then the eleven profile fields.
std::vector<TField> Then(std::vector<TField> head, const std::vector<TField>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// Kind, keyword, fields.
const TRecordLayout kLayouts[] = {
    {TRecordKind::Login, QStringLiteral("PVMESSAGE:LOGIN"), kProfile},
    {TRecordKind::LoginOk, QStringLiteral("PVMESSAGE:LOGIN_OK"),
     Then({ToAddress, ToDiscrimination}, kProfile)},
    // A change gives the identifier before the address.
    {TRecordKind::InfoChange,
     QStringLiteral("PVMESSAGE:INFO_CHANGE"),
     {Machine, Discrimination, Address, Handle, Version, Absence, Menu, Chat, FTPPort, AddressList,
      AbsenceTitle}},
    {TRecordKind::Logout, QStringLiteral("PVMESSAGE:LOGOUT"), {Machine, Discrimination}},
    {TRecordKind::OpenCheck,
     QStringLiteral("PVMESSAGE:OPEN_CHECK"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, MessageID}},
    // Names no machine: the answer goes to the address and identifier it gives.
    {TRecordKind::HuzaiCheck,
     QStringLiteral("PVMESSAGE:HUZAI_CHECK"),
     {ToAddress, ToDiscrimination, Address, Discrimination}},
    {TRecordKind::HuzaiMessage,
     QStringLiteral("PVMESSAGE:HUZAI_MESSAGE"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, AbsenceMessage, AbsenceTitle}},
    {TRecordKind::MenuCheck,
     QStringLiteral("PVMESSAGE:MENU_CHECK"),
     {ToAddress, ToDiscrimination, Handle, Machine, Address, Discrimination}},
    {TRecordKind::MenuNothing,
     QStringLiteral("PVMESSAGE:MENU_NOTHING"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination}},
    {TRecordKind::Message,
     QStringLiteral("PVMESSAGE:MESSAGE"),
     {ToAddress, ToDiscrimination, Handle, Machine, Address, Discrimination, MessageID, Message, Letter}},
    {TRecordKind::MessageOk,
     QStringLiteral("PVMESSAGE:MESSAGE_OK"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, MessageID}},
    {TRecordKind::InputSelect,
     QStringLiteral("PVMESSAGE:INPUT_SELECT"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, InputDiscrimination, Message, SelectList,
      InputReturn}},
    {TRecordKind::InputLine,
     QStringLiteral("PVMESSAGE:INPUT_LINE"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, InputDiscrimination, Message, MessageLine,
      Password}},
    {TRecordKind::InputText,
     QStringLiteral("PVMESSAGE:INPUT_TEXT"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, InputDiscrimination, Message}},
    {TRecordKind::InputReturn,
     QStringLiteral("PVMESSAGE:INPUT_RETURN"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, InputDiscrimination, InputReturn}},
    {TRecordKind::InputMessage,
     QStringLiteral("PVMESSAGE:INPUT_MESSAGE"),
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, Message}},
    {TRecordKind::ChatMessage,
     QStringLiteral("PVMESSAGE:CHAT_MESSAGE"),
     {Handle, Machine, Address, Discrimination, MessageID, Message}},
};
// Layout(kind) searches the rows by their Kind, so the table need not follow the enum's order;
// this check ties the row count to TRecordKind::Count.
static_assert(std::size(kLayouts) == static_cast<std::size_t>(TRecordKind::Count), "a row for every kind");

// The records this copy reads but never sends: keyword, fields.
struct TReadOnlyRow {
    TReadOnlyKeyword Keyword;
    std::vector<TField> Fields;
};
// Empty for now, so kReadOnlyLayouts is empty too and only sent keywords resolve.
const std::vector<TReadOnlyRow> kReadOnlyRows{};

// Read-only rows get no Kind, and their keyword is taken from the Latin-1 constant.
std::vector<TRecordLayout> ReadOnlyLayouts()
{
    std::vector<TRecordLayout> layouts;
    for (const TReadOnlyRow& row : kReadOnlyRows)
        layouts.push_back({std::nullopt, QString::fromLatin1(row.Keyword.Text), row.Fields});
    return layouts;
}

// Defined after kReadOnlyRows in the same file, so that vector is already built when this one is
// initialised.
const std::vector<TRecordLayout> kReadOnlyLayouts = ReadOnlyLayouts();

} // namespace

// Index plus one, because the keyword is piece 0 of the split text; Logout's Discrimination, at
// index 1, stands at place 2. A field listed twice gives its first place.
int TRecordLayout::Place(TField field) const
{
    for (std::size_t i = 0; i < Fields.size(); ++i) {
        if (Fields[i] == field)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

const TRecordLayout& Layout(TRecordKind kind)
{
    for (const TRecordLayout& layout : kLayouts) {
        if (layout.Kind == kind)
            return layout;
    }
    // The static check above leaves no kind without its row.
    Q_UNREACHABLE();
}

// Rows for sent kinds are searched before read-only rows, and the first row whose keyword matches
// wins.
const TRecordLayout& Layout(const QString& keyword)
{
    for (const TRecordLayout& layout : kLayouts) {
        if (layout.Keyword == keyword)
            return layout;
    }
    for (const TRecordLayout& layout : kReadOnlyLayouts) {
        if (layout.Keyword == keyword)
            return layout;
    }
    // Only a route names a keyword, and the routes are made at the first record dispatched.
    qFatal("No layout for the keyword %s", qPrintable(keyword));
}

const TRecordLayout& Layout(TReadOnlyKeyword keyword)
{
    return Layout(QString::fromLatin1(keyword.Text));
}

// Each pair goes through Set, so a field given twice keeps its last value.
TFieldValues::TFieldValues(std::initializer_list<std::pair<TField, QString>> values)
{
    for (const auto& [field, value] : values)
        Set(field, value);
}

// A field never set stays an empty QString, and Compose writes an empty piece for it.
TFieldValues& TFieldValues::Set(TField field, const QString& value)
{
    FValues[static_cast<std::size_t>(field)] = value;
    return *this;
}

const QString& TFieldValues::operator[](TField field) const
{
    return FValues[static_cast<std::size_t>(field)];
}

// For Logout with Machine "PC1" and Discrimination "X", the result is "PVMESSAGE:LOGOUT", "PC1"
// and "X" joined by the separator. Values for fields outside the layout are left out.
QString Compose(TRecordKind kind, const TFieldValues& values)
{
    const TRecordLayout& layout = Layout(kind);
    QStringList fields{layout.Keyword};
    for (const TField field : layout.Fields)
        fields.append(values[field]);
    return fields.join(TParvaneNetwork::FieldSeparator);
}

std::optional<TPVNPresence> ReadPresence(const TPVNRecord& record)
{
    const auto version = StrictInteger(record[TField::Version]);
    const auto absence = StrictInteger(record[TField::Absence]);
    const auto menu = StrictInteger(record[TField::Menu]);
    if (!version || !absence || !menu)
        return std::nullopt;
    // A copy that lists no addresses gives no away title either.
    const bool listed = !record[TField::AddressList].isEmpty();
    // IPList takes the address list when one is given, else the single Address field. Absence and
    // Menu count as set for any non-zero number, "2" included.
    return TPVNPresence{
        {
            record.Peer(),
            *version,
            *absence != 0,
            listed ? record[TField::AbsenceTitle] : QString(),
            *menu != 0,
            StrictInteger(record[TField::Chat]).value_or(0) != 0,
            StrictInteger(record[TField::FTPPort]).value_or(0),
        },
        listed ? record[TField::AddressList] : record[TField::Address],
    };
}

QString Flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Empty text, or a sign with no digits after it, gives none, as does any character other than an
// ASCII digit.
std::optional<int> StrictInteger(const QString& text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
        // Stopping at 2^31 keeps the 64-bit sum from growing without bound on long input. 2^31
        // itself passes, so "-2147483648" is accepted, while "2147483648" fails the range check
        // below.
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

// Unlike StrictInteger, it leaves the reading to QString::toInt, and any failure there, overflow
// included, gives 0.
int LooseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// "a\r\nb\n" gives ["a", "b"], and "a\n\nb" gives ["a", "", "b"]: an empty line between breaks is
// kept, but nothing follows the last break, and empty text gives an empty list.
QStringList TextLines(const QString& text)
{
    QStringList lines;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(line);
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            line.append(c);
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

} // namespace ProtocolRecords

// A record with no layout, or with a layout that lacks the field, reads as empty. Otherwise
// StringSplit cuts out piece number place, which is empty when the text has fewer separators.
QString TPVNRecord::operator[](ProtocolRecords::TField field) const
{
    const int place = Layout ? Layout->Place(field) : 0;
    if (place == 0)
        return QString();
    return TParvaneNetwork::StringSplit(Text, static_cast<std::uint8_t>(place));
}

// Braced in TPVNPeer's member order: handle, machine, identifier.
TPVNPeer TPVNRecord::Peer() const
{
    using ProtocolRecords::TField;
    return {(*this)[TField::Handle], (*this)[TField::Machine], (*this)[TField::Discrimination]};
}

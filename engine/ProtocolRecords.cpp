#include "ProtocolRecords.h"

#include "ParvaneNetwork.h"

#include <limits>

namespace ProtocolRecords {

namespace {

using enum TField;

// The fields of a copy's profile, as LOGIN and LOGIN_OK give them.
const std::vector<TField> kProfile{Machine, Address, Discrimination, Handle,      Version,     Absence,
                                   Menu,    Chat,    FTPPort,        AddressList, AbsenceTitle};

std::vector<TField> Then(std::vector<TField> head, const std::vector<TField>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

// In the order of TRecordKind.
const TRecordLayout kLayouts[] = {
    {kLogin, kProfile},
    {kLoginOk, Then({ToAddress, ToDiscrimination}, kProfile)},
    // A change gives the identifier before the address.
    {kInfoChange,
     {Machine, Discrimination, Address, Handle, Version, Absence, Menu, Chat, FTPPort, AddressList,
      AbsenceTitle}},
    {kLogout, {Machine, Discrimination}},
    {kOpenCheck, {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, MessageID}},
    // Names no machine: the answer goes to the address and identifier it gives.
    {kHuzaiCheck, {ToAddress, ToDiscrimination, Address, Discrimination}},
    {kHuzaiMessage,
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, AbsenceMessage, AbsenceTitle}},
    {kMenuCheck, {ToAddress, ToDiscrimination, Handle, Machine, Address, Discrimination}},
    {kMenuNothing, {ToAddress, ToDiscrimination, Handle, Machine, Discrimination}},
    {kMessage,
     {ToAddress, ToDiscrimination, Handle, Machine, Address, Discrimination, MessageID, Message, Letter}},
    {kMessageOk, {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, MessageID}},
    {kInputSelect,
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, InputDiscrimination, Message, SelectList,
      InputReturn}},
    {kInputLine,
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, InputDiscrimination, Message, MessageLine,
      Password}},
    {kInputText,
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, InputDiscrimination, Message}},
    {kInputReturn,
     {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, InputDiscrimination, InputReturn}},
    {kInputMessage, {ToAddress, ToDiscrimination, Handle, Machine, Discrimination, Message}},
    {kChatMessage, {Handle, Machine, Address, Discrimination, MessageID, Message}},
};
static_assert(std::size(kLayouts) == static_cast<std::size_t>(TRecordKind::Count), "a layout for every kind");

} // namespace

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
    return kLayouts[static_cast<std::size_t>(kind)];
}

TFieldValues::TFieldValues(std::initializer_list<std::pair<TField, QString>> values)
{
    for (const auto& [field, value] : values)
        Set(field, value);
}

TFieldValues& TFieldValues::Set(TField field, const QString& value)
{
    FValues[static_cast<std::size_t>(field)] = value;
    return *this;
}

const QString& TFieldValues::operator[](TField field) const
{
    return FValues[static_cast<std::size_t>(field)];
}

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
    return TPVNPresence{
        {record[TField::Handle], record[TField::Machine], record[TField::Discrimination]},
        listed ? record[TField::AddressList] : record[TField::Address],
        *version,
        *absence != 0,
        listed ? record[TField::AbsenceTitle] : QString(),
        *menu != 0,
        StrictInteger(record[TField::Chat]).value_or(0) != 0,
        StrictInteger(record[TField::FTPPort]).value_or(0),
    };
}

QString Flag(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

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
        if (value > qint64(1) << 31)
            return std::nullopt;
    }
    value = negative ? -value : value;
    if (value > std::numeric_limits<int>::max() || value < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(value);
}

int LooseInteger(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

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

QString TPVNRecord::operator[](ProtocolRecords::TField field) const
{
    const int place = Layout ? Layout->Place(field) : 0;
    if (place == 0)
        return QString();
    return TParvaneNetwork::StringSplit(Text, static_cast<std::uint8_t>(place));
}

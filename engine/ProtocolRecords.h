#pragma once

// The records of the peer protocol: a keyword and fields joined by "&|". Each
// keyword's layout, the fields it holds in the order they stand, is written here
// once; the senders build records from it and the handlers read fields by name.
#include "PeerIdentity.h"

#include <QString>
#include <QStringList>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace ProtocolRecords {

// The fields a record may hold. Handle, Machine, Address and Discrimination are
// always the sender's; a record meant for one copy names it in the To fields.
enum class TField {
    ToAddress,        // the destination's address
    ToDiscrimination, // the destination's identifier
    Handle,
    Machine,
    Address, // the sender's main address
    Discrimination,
    Version,
    Absence,      // "1" while away
    Menu,         // "1" when the sender answers menu requests
    Chat,         // "1" while in the chat room
    FTPPort,      // where the sender takes files
    AddressList,  // every address of the sender, each followed by CR LF
    AbsenceTitle, // empty in a record without AddressList
    MessageID,
    Message,
    Letter, // "1" for a sealed letter
    AbsenceMessage,
    InputDiscrimination, // the input dialog's own identifier, given back with its answer
    SelectList,
    InputReturn,
    MessageLine,
    Password, // "1" when the line is a password
    Count
};

// The records this copy sends, by kind; a row of the layout table per kind. A
// record it only reads needs no kind: the dispatch finds its row by keyword.
enum class TRecordKind {
    Login,
    LoginOk,
    InfoChange,
    Logout,
    OpenCheck,
    HuzaiCheck,
    HuzaiMessage,
    MenuCheck,
    MenuNothing,
    Message,
    MessageOk,
    InputSelect,
    InputLine,
    InputText,
    InputReturn,
    InputMessage,
    ChatMessage,
    Count
};

// A keyword and its fields in the order they follow it.
struct TRecordLayout {
    std::optional<TRecordKind> Kind; // none for a record this copy only reads
    QString Keyword;
    std::vector<TField> Fields;
    // Where the field stands in a record (the keyword stands at 0); 0 when the layout lacks it.
    int Place(TField field) const;
    bool Has(TField field) const { return Place(field) != 0; }
};

// The keyword of a record this copy only reads (it has no kind). Its row and its
// route name the one constant, so that a keyword spelt two ways stops the build
// rather than the program at its first dispatch. None is read so far; a new one
// stands here: inline constexpr TReadOnlyKeyword kXxxKeyword{"PVMESSAGE:XXX"};
struct TReadOnlyKeyword {
    const char* Text;
};

const TRecordLayout& Layout(TRecordKind kind);
// The row of that keyword, with a kind or without; a keyword without a row stops the program.
const TRecordLayout& Layout(const QString& keyword);
const TRecordLayout& Layout(TReadOnlyKeyword keyword);

// The texts a sender gives its record's fields; the layout puts them in order.
class TFieldValues {
public:
    TFieldValues() = default;
    TFieldValues(std::initializer_list<std::pair<TField, QString>> values);
    TFieldValues& Set(TField field, const QString& value);
    const QString& operator[](TField field) const;

private:
    std::array<QString, static_cast<std::size_t>(TField::Count)> FValues;
};

// The record of that kind: its keyword and the fields of its layout, joined.
QString Compose(TRecordKind kind, const TFieldValues& values);

// Ends every address of an address list field.
inline const QString kLineBreak = QStringLiteral("\r\n");

// A Boolean field: "1" or "0".
QString Flag(bool b);

// A decimal integer of 32 bits, optionally signed, and nothing else.
std::optional<int> StrictInteger(const QString& text);

// A field read as an integer; anything that is not one counts as 0.
int LooseInteger(const QString& text);

// The lines of a list's text form: CR LF, LF or CR end a line; the last break adds no line.
QStringList TextLines(const QString& text);

} // namespace ProtocolRecords

// What a presence record (log-in, its answer, a change) says of its sender.
struct TPVNPresence {
    TPVNProfile Profile;
    QString IPList; // every address followed by CR LF; the main address alone when none are listed
};

// A received record without its packet id, and the address it came from. Each
// handler gets its own, so a nested event loop inside an event cannot change it.
struct TPVNRecord {
    QString Text;   // starts with the keyword
    QString Sender; // the sender's IPv4 address in dotted form
    const ProtocolRecords::TRecordLayout* Layout = nullptr;
    // The field by name; empty when the record is too short or its layout lacks it.
    QString operator[](ProtocolRecords::TField field) const;
    // The peer the record names by its handle, machine and identifier fields.
    TPVNPeer Peer() const;
};

namespace ProtocolRecords {

// The presence of a log-in, log-in answer or change; none when Version, Absence or
// Menu is no number (Chat and FTPPort count as 0 then).
std::optional<TPVNPresence> ReadPresence(const TPVNRecord& record);

} // namespace ProtocolRecords

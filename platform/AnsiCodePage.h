#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

// The system's ANSI code page, fixed to the Japanese code page 932 so that
// byte counts, the wire and the files match a Windows copy exactly.
namespace AnsiCodePage {

// A character that code page 932 lacks becomes "?", as the Windows default character does.
QByteArray Encode(QStringView text);
QString Decode(QByteArrayView bytes);
qsizetype ByteLength(QStringView text);
// The longest start of text that fits into iMaxBytes bytes, cut between whole
// characters, so a double-byte character never loses its trail byte. Every cut
// of a text to a byte limit goes through here.
QStringView LeftBytes(QStringView text, qsizetype iMaxBytes);

// A character of a text that code page 932 has no bytes for, as the user sees and
// selects it: a whole grapheme (a surrogate pair, a letter with its combining
// marks), iLength code units from iStart. On the way out each of its code points
// that the code page lacks is a "?". A character that the code page maps one way
// only has bytes: it goes out as the character they stand for.
struct TUnmapped {
    qsizetype iStart = 0;
    qsizetype iLength = 0;
    bool operator==(const TUnmapped&) const = default;
};
// In the order of the text; none for a text that goes out as it stands.
std::vector<TUnmapped> Unmapped(QStringView text);
// The text as the other side reads it: decoded from its bytes.
QString AsSent(QStringView text);

} // namespace AnsiCodePage

/*
 * Converts between UTF-16 text and code page 932 bytes through generated tables, and measures and
 * trims text by its encoded length. Encode and Decode each walk their input once into a buffer
 * sized for the worst case, then truncate it to what was written. PointAt is the one place that
 * decides what a code point maps to, so Encode, ByteLength, LeftBytes and Unmapped agree on what
 * each character costs and when it is missing. A missing character is written as one "?", and
 * AsSent gives text as it reads back after that round trip.
 */
#include "AnsiCodePage.h"

#include "AnsiCodePageTable.h"

#include <QTextBoundaryFinder>
#include <cstring>

namespace AnsiCodePage {
namespace {

using namespace AnsiCodePageTable;

// The table's entry for the code point at text[i] and how many code units it
// takes. Code page 932 has nothing above the BMP, nor for a lone surrogate.
struct TPoint {
    // The table's entry, or kNone for a character the code page lacks.
    std::uint16_t bytes;
    qsizetype width;
};

TPoint PointAt(const char16_t* text, qsizetype size, qsizetype i)
{
    const char16_t unit = text[i];
    // A valid surrogate pair is one unmappable character two units wide; a lone surrogate falls
    // through to the table with width 1.
    if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text[i + 1]))
        return {kNone, 2};
    return {kEncode[unit], 1};
}

// How many bytes the point takes: a missing character is its one "?".
qsizetype PointBytes(const TPoint& point)
{
    // kNone is tested first, because a missing character always costs one byte whatever its value.
    return point.bytes == kNone || point.bytes < 0x100 ? 1 : 2;
}

// Runs of ASCII, where every character is its own byte (the generator makes
// sure of that), are counted four code units at a time. (Converting them so
// measured slower on mixed text than the table alone.)
constexpr std::uint64_t kNonAsciiUnits = 0xFF80FF80FF80FF80u;

bool FourAscii(const char16_t* from, std::uint64_t& units)
{
    // memcpy reads the four units without alignment demands. Every 16-bit lane of the mask is
    // 0xFF80, so the test works in either byte order: it passes only when each unit is below 0x80.
    std::memcpy(&units, from, sizeof units);
    return (units & kNonAsciiUnits) == 0;
}

} // namespace

QByteArray Encode(QStringView text)
{
    // Each code unit yields at most two bytes, and a surrogate pair yields only one "?", so twice
    // the length always suffices.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* to = out.data();
    const char16_t* from = text.utf16();
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size;) {
        const TPoint point = PointAt(from, size, i);
        i += point.width;
        if (point.bytes < 0x100) {
            *to++ = static_cast<char>(point.bytes);
        } else if (point.bytes == kNone) {
            *to++ = '?';
        } else {
            *to++ = static_cast<char>(point.bytes >> 8);
            *to++ = static_cast<char>(point.bytes & 0xFF);
        }
    }
    out.truncate(to - out.constData());
    return out;
}

QString Decode(QByteArrayView bytes)
{
    // Each byte yields at most one character, so the byte count bounds the output.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* to = out.data();
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size; ++i) {
        // A lead index of 0 marks a byte that is a character on its own.
        const std::uint8_t lead = kLeadIndex[from[i]];
        if (lead == 0) {
            *to++ = QChar(kDecodeSingle[from[i]]);
            continue;
        }
        // A lead byte that is the input's last byte is dropped.
        if (i + 1 == size)
            break;
        const char16_t pair = kDecodePair[lead - 1][from[i + 1]];
        // For kLeadReplaced and for kNone the trail byte is not consumed, so it is decoded again
        // as a character of its own; kNone emits nothing for the lead.
        if (pair == kLeadReplaced) {
            *to++ = QChar(kLeadReplacement);
        } else if (pair != kNone) {
            *to++ = QChar(pair);
            ++i;
        }
    }
    out.truncate(to - out.constData());
    return out;
}

qsizetype ByteLength(QStringView text)
{
    const char16_t* from = text.utf16();
    const qsizetype size = text.size();
    qsizetype length = 0;
    for (qsizetype i = 0; i < size;) {
        std::uint64_t units;
        // Four ASCII units cost four bytes, just as the table would count them, so "abcd" adds 4
        // in a single step.
        if (i + 4 <= size && FourAscii(from + i, units)) {
            length += 4;
            i += 4;
            continue;
        }
        const TPoint point = PointAt(from, size, i);
        i += point.width;
        length += PointBytes(point);
    }
    return length;
}

// Takes the longest prefix whose encoded length fits iMaxBytes without splitting a pair or a
// two-byte character; with iMaxBytes 0 the result is empty.
QStringView LeftBytes(QStringView text, qsizetype iMaxBytes)
{
    const char16_t* from = text.utf16();
    const qsizetype size = text.size();
    qsizetype length = 0;
    qsizetype i = 0;
    while (i < size) {
        const TPoint point = PointAt(from, size, i);
        if (length + PointBytes(point) > iMaxBytes)
            break;
        length += PointBytes(point);
        i += point.width;
    }
    return text.left(i);
}

std::vector<TUnmapped> Unmapped(QStringView text)
{
    const char16_t* from = text.utf16();
    const qsizetype size = text.size();
    const auto lacks = [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end;) {
            const TPoint point = PointAt(from, size, i);
            if (point.bytes == kNone)
                return true;
            i += point.width;
        }
        return false;
    };
    std::vector<TUnmapped> unmapped;
    // A quick scan comes first, so text that maps completely returns empty without building the
    // boundary finder.
    if (!lacks(0, size))
        return unmapped;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text.data(), size);
    for (qsizetype start = 0; start < size;) {
        qsizetype end = graphemes.toNextBoundary();
        // toNextBoundary gives -1 once no boundary is left; taking the end then closes the loop.
        if (end <= start)
            end = size;
        if (lacks(start, end))
            unmapped.push_back({start, end - start});
        start = end;
    }
    return unmapped;
}

QString AsSent(QStringView text)
{
    return Decode(Encode(text));
}

} // namespace AnsiCodePage

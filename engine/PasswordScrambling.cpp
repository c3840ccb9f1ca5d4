/*
 * Turns bytes into printable text and back: a randomly drawn offset written as two hexadecimal
 * digits, then every byte shifted by that offset modulo 256 and written the same way. Decoding
 * reads the first pair as the offset and subtracts it from each later pair, refusing any form that
 * cannot hold one.
 */
#include "PasswordScrambling.h"

#include "SystemClock.h"

namespace PasswordScrambling {

namespace {

// Scrambling offsets lie in 50..199.
constexpr int kScrambleOffsetBase = 50;
constexpr int kScrambleOffsetRange = 150;

char HexDigit(int v)
{
    return "0123456789ABCDEF"[v & 0xF];
}

} // namespace

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray BytesToPassword(const QByteArray& bytes)
{
    const int k = kScrambleOffsetBase + SystemClock::Random(kScrambleOffsetRange);
    QByteArray out;
    out.reserve(2 + 2 * bytes.size());
    out.append(HexDigit(k >> 4)).append(HexDigit(k));
    for (char b : bytes) {
        // Example: k = 100 (hex 64) and byte 0xC8 give (200 + 100) & 0xFF = 44, written "2C" after
        // the leading "64".
        const int v = (static_cast<unsigned char>(b) + k) & 0xFF;
        out.append(HexDigit(v >> 4)).append(HexDigit(v));
    }
    return out;
}

QByteArray PasswordToBytes(const QByteArray& password)
{
    if (password.size() <= 3 || password.size() % 2 != 0)
        return QByteArray();
    auto pairAt = [&password](qsizetype i) {
        const int hi = HexValue(password[i]);
        const int lo = HexValue(password[i + 1]);
        return (hi < 0 || lo < 0) ? -1 : hi * 16 + lo;
    };
    const int k = pairAt(0);
    if (k < 0)
        return QByteArray();
    QByteArray bytes;
    bytes.reserve(password.size() / 2 - 1);
    for (qsizetype i = 2; i < password.size(); i += 2) {
        const int v = pairAt(i);
        if (v < 0)
            return QByteArray();
        // Masking undoes the wrap of the encoder: (44 - 100) & 0xFF = -56 & 0xFF = 200, the byte
        // 0xC8 again.
        bytes.append(static_cast<char>((v - k) & 0xFF));
    }
    return bytes;
}

} // namespace PasswordScrambling

#pragma once

#include <QByteArray>

// The scrambled form of bytes that stored passwords and scrambled datagrams share:
// the offset k (50..199) as two upper-case hexadecimal digits, then (b + k) modulo
// 256 of every byte b the same way. It hides text from a casual look, nothing more.
namespace PasswordScrambling {

// The scrambled form, with an offset drawn at random.
QByteArray BytesToPassword(const QByteArray& bytes);

// The bytes again; empty for every malformed form: 3 bytes or fewer, an odd length,
// a pair that is not hexadecimal.
QByteArray PasswordToBytes(const QByteArray& password);

// The value of a hexadecimal digit of either case; -1 for any other character.
int HexValue(char c);

} // namespace PasswordScrambling

#pragma once

// The question before a text with characters the code page lacks goes out,
// written out here so that the tests compare the box with the text a user must
// read, not with the product's own copy.
#include <QString>

// sWhere names the text ("メッセージ"); sListed is the characters as the box lists them.
inline QString UnsendableAsked(const char* sWhere, const char* sListed)
{
    return QString::fromUtf8(sWhere) + QStringLiteral("に送信できない文字が含まれています。\r\r") +
           QString::fromUtf8(sListed) + QStringLiteral("\r\rこれらの文字を「?」に置き換えてよろしいですか？");
}

#pragma once

#include <QChar>
#include <QString>

// Texts shared by several windows.

inline const QString ApplicationTitle = QStringLiteral("Parvane 2");
inline const QString WrongPasswordText = QStringLiteral("パスワードが違います。");
// Shown for each character of a password as it is typed.
inline constexpr QChar PasswordMaskChar = u'*';
inline const QString SettingsSaveErrorText =
    QStringLiteral("設定を保存することができませんでした。設定ファイルが読み込み専用になっていないか、"
                   "ロックされていないかを確認してください。");

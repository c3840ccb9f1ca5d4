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

// A failed write's warning followed by the file it could not write, which says
// where that file lies: sLabel names the kind of file.
QString FileWriteErrorText(const QString& sText, const QString& sLabel, const QString& sFileName);
// The warning that a settings write failed, naming the settings file.
QString SettingsSaveErrorTextFor(const QString& sFileName);

#pragma once

// When the version was last checked, [UpdateWindow] LastCheck: the update window
// writes it after a check, and the main window checks at its start only on
// another day.

#include <QString>

class IniFile;
class QDate;

// "yyyy/mm/dd", compared as text with [UpdateWindow] LastCheck.
QString LastCheckText(const QDate& date);
// [UpdateWindow] LastCheck, empty when missing.
QString SettingsReadLastCheck(const IniFile& ini);
bool SettingsWriteLastCheck(IniFile& ini, const QDate& date);

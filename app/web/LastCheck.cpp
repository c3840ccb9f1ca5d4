/*
 * Reads and writes the day of the last version check in the update window's settings section. The
 * day is a zero-padded year/month/day text, so it can be compared as text.
 */
#include "LastCheck.h"

#include "IniFile.h"
#include "WindowKinds.h"

#include <QDate>

namespace {

const QString kLastCheck = QStringLiteral("LastCheck");

} // namespace

QString LastCheckText(const QDate& date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

QString SettingsReadLastCheck(const IniFile& ini)
{
    return ini.ReadString(WindowKindInfo(TWindowKind::Update).Section(), kLastCheck, QString());
}

bool SettingsWriteLastCheck(IniFile& ini, const QDate& date)
{
    return ini.WriteString(WindowKindInfo(TWindowKind::Update).Section(), kLastCheck, LastCheckText(date));
}

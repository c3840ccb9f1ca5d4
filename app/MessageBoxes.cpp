#include "MessageBoxes.h"

#include "AppTexts.h"
#include "Settings.h"

#include <QDir>

int MessageBoxShow(const QString& sText, const QString& sCaption, int iFlags)
{
    if (CustomizeShowTopMost)
        iFlags |= MessageBox::MB_TOPMOST;
    return MessageBox::Show(sText, sCaption, iFlags);
}

bool AskYes(const QString& sText, int iFlags)
{
    return MessageBoxShow(sText, ApplicationTitle, iFlags) == MessageBox::IDYES;
}

void WarningShow(const QString& sKind, const QString& sText, int iFlags, QObject* owner,
                 std::function<void()> answered)
{
    if (CustomizeShowTopMost)
        iFlags |= MessageBox::MB_TOPMOST;
    MessageBox::ShowUnstacked(sKind, sText, ApplicationTitle, iFlags, owner, std::move(answered));
}

QString FileWriteErrorText(const QString& sText, const QString& sLabel, const QString& sFileName)
{
    return sText + QStringLiteral("\r\r") + sLabel + QStringLiteral(": ") +
           QDir::toNativeSeparators(sFileName);
}

QString SettingsSaveErrorTextFor(const QString& sFileName)
{
    return FileWriteErrorText(SettingsSaveErrorText, QStringLiteral("設定ファイル"), sFileName);
}

void SettingsSaveErrorShow()
{
    SettingsSaveErrorShowFor(SettingsFileName());
}

void SettingsSaveErrorShowFor(const QString& sFileName)
{
    MessageBoxShow(SettingsSaveErrorTextFor(sFileName), ApplicationTitle, MessageBox::MB_ICONWARNING);
}

/*
 * Wraps the message box so that each box the program shows can be made top-most by one setting,
 * asks yes-or-no questions, and raises warnings that do not wait. It tells of a failed settings
 * write once per file until that file is saved again. WindowRelease frees a window at once, or
 * hides it and defers the deletion while a box's loop runs.
 */
#include "MessageBoxes.h"

#include "AppTexts.h"
#include "IniFile.h"
#include "Settings.h"

#include <QDir>
#include <QSet>
#include <QWidget>

int MessageBoxShow(const QString& sText, const QString& sCaption, int iFlags)
{
    // The flag is ORed in, so the caller's own buttons and icon stay as passed.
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

namespace {

// The settings files whose failed write the user has been told of and that have
// not been saved since; a save forgets its file, so that a new failure is told.
QSet<QString>& SettingsSaveErrorsTold()
{
    // Built on first use, so the save watcher is installed exactly once, before the set is read or
    // changed.
    static QSet<QString> told = [] {
        IniFile::SetSaveWatcher([](const QString& sFileName, bool bSaved) {
            if (bSaved)
                SettingsSaveErrorsTold().remove(sFileName);
        });
        return QSet<QString>();
    }();
    return told;
}

} // namespace

void SettingsSaveErrorShow()
{
    const QString sFileName = SettingsFileName();
    // Only this path checks the set; Tell inserts without checking, so a save the user asked for
    // always gets its box.
    if (!SettingsSaveErrorsTold().contains(sFileName))
        SettingsSaveErrorTell(sFileName);
}

void SettingsSaveErrorTell(const QString& sFileName)
{
    // Inserted before the box runs its loop, so a SettingsSaveErrorShow reached while it is open
    // finds the file already told and shows no second box.
    SettingsSaveErrorsTold().insert(sFileName);
    MessageBoxShow(SettingsSaveErrorTextFor(sFileName), ApplicationTitle, MessageBox::MB_ICONWARNING);
}

void SettingsSaveErrorsForget()
{
    SettingsSaveErrorsTold().clear();
}

void WindowRelease(QObject* window)
{
    if (window == nullptr)
        return;
    // With no box's loop running, nothing up the stack can still be using the window.
    if (MessageBox::OpenLoops() == 0) {
        delete window;
        return;
    }
    if (auto* widget = qobject_cast<QWidget*>(window))
        widget->hide();
    // The hidden window cannot be used meanwhile; its deletion is queued once the last box has
    // returned.
    MessageBox::WhenNoBoxOpen(window, [window] { window->deleteLater(); });
}

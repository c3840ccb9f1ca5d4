/*
 * Wraps the message boxes so each one shown here gets the top-most flag when CustomizeShowTopMost
 * is on, and deletes a window only once no box's event loop can still be running over it.
 */
#include "MessageBoxes.h"

#include "AppTexts.h"
#include "Settings.h"

#include <QWidget>

int MessageBoxShow(const QString& sText, const QString& sCaption, int iFlags)
{
    // The flag is read at each call, so a changed setting applies from the next box.
    if (CustomizeShowTopMost)
        iFlags |= MessageBox::MB_TOPMOST;
    return MessageBox::Show(sText, sCaption, iFlags);
}

bool AskYes(const QString& sText, int iFlags)
{
    // Only a Yes answer counts; every other answer, closing the box included, gives false.
    return MessageBoxShow(sText, ApplicationTitle, iFlags) == MessageBox::IDYES;
}

void WarningShow(const QString& sKind, const QString& sText, int iFlags, QObject* owner,
                 std::function<void()> answered)
{
    if (CustomizeShowTopMost)
        iFlags |= MessageBox::MB_TOPMOST;
    MessageBox::ShowUnstacked(sKind, sText, ApplicationTitle, iFlags, owner, std::move(answered));
}

void SettingsSaveErrorShow()
{
    MessageBoxShow(SettingsSaveErrorText, ApplicationTitle, MessageBox::MB_ICONWARNING);
}

void WindowRelease(QObject* window)
{
    if (window == nullptr)
        return;
    // With no box open the window is deleted at once; otherwise it is hidden now and deleted
    // later, once no box is open, so that a box's loop never returns into a destroyed window.
    if (MessageBox::OpenLoops() == 0) {
        delete window;
        return;
    }
    if (auto* widget = qobject_cast<QWidget*>(window))
        widget->hide();
    // Deferred with deleteLater, so the deletion happens on a later pass of the event loop, not
    // inside the callback.
    MessageBox::WhenNoBoxOpen(window, [window] { window->deleteLater(); });
}

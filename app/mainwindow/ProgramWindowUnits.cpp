/*
 * Routes each window request of the main window to the free routine of that window's unit, and
 * adds the services kept by ServicesSet to the calls whose windows take them. ServicesSet has to
 * come before those calls, because each one hands on whatever was last stored. The notice unit
 * gets its own away-state source, built from the same services. At the end, SingleWindowsRelease
 * frees the single windows one after another in a fixed order.
 */
#include "ProgramWindowUnits.h"

#include "AbsenceUnit.h"
#include "AnimationUnit.h"
#include "ChatUnit.h"
#include "DonationUnit.h"
#include "EventSound.h"
#include "FileRecvUnit.h"
#include "FileSendUnit.h"
#include "GlobalChatUnit.h"
#include "HelpFile.h"
#include "LogUnit.h"
#include "NoticeUnit.h"
#include "OptionUnit.h"
#include "ParvaneNetwork.h"
#include "Peer.h"
#include "RecvUnit.h"
#include "RequestUnit.h"
#include "SendUnit.h"
#include "UpdateUnit.h"
#include "VersionUnit.h"

void TProgramWindowUnits::ServicesSet(const TWindowServicesRef& services)
{
    // Every Show routine below that takes services hands on this copy, so the copy must be set
    // before they run.
    FServices = services;
    // The notice has no window to hand them to when the options window shows its test
    // notice, and needs of them only the user's away state; the main window empties
    // them as it goes, and then the user counts as present.
    NoticeAbsenceSourceSet([services] {
        // The engine is read each time the notice asks, not when the source is set, so an engine
        // that is emptied later counts; with no engine the user counts as present.
        const TParvaneNetwork* pvn = services->Engine;
        return pvn != nullptr && pvn->Absence();
    });
}

void TProgramWindowUnits::LogWrite(TLogKind iKind, const QString& sFrom, const QString& sTo,
                                   const QString& sText)
{
    ::LogWrite(iKind, sFrom, sTo, sText);
}

void TProgramWindowUnits::LogFormShow()
{
    ::LogFormShow();
}

void TProgramWindowUnits::LogWriteWait()
{
    ::LogWriteWait();
}

void TProgramWindowUnits::SendFormShow(const QString& sMessage, bool bQuote, const QString& sMachines,
                                       const QString& sDiscriminations)
{
    ::SendFormShow(sMessage, bQuote, sMachines, sDiscriminations, FServices);
}

void TProgramWindowUnits::RecvFormShow()
{
    ::RecvFormShow(FServices);
}

bool TProgramWindowUnits::RecvFormExists()
{
    // Reads the receive unit's global pointer, which that window clears for itself as it goes.
    return RecvForm != nullptr;
}

void TProgramWindowUnits::AbsenceFormShow(const TPeer& peer, const QString& sAbsenceMessage,
                                          const QString& sRecvTime)
{
    ::AbsenceFormShow(peer, sAbsenceMessage, sRecvTime, FServices);
}

void TProgramWindowUnits::NoticeAdd(const QString& sText)
{
    ::NoticeAdd(sText);
}

void TProgramWindowUnits::OptionFormShow(const TOptionOwner& owner)
{
    ::OptionFormShow(owner);
}

// The sound unit gets the peer as one string, the machine name and the discrimination joined by a
// newline: "PC1" and "A" give "PC1\nA".
void TProgramWindowUnits::EventSoundPlay(int iIndex, const TPeer& peer)
{
    ::EventSoundPlay(iIndex, peer.MachineName + u'\n' + peer.Discrimination);
}

void TProgramWindowUnits::MouseAnimationStart(int iKind)
{
    ::MouseAnimationStart(iKind);
}

void TProgramWindowUnits::FileSendFormShow(const QString& sFileName, const TPeer& peer)
{
    ::FileSendFormShow(sFileName, peer, FServices);
}

void TProgramWindowUnits::FileRecvFormShow(const QString& sFileName, qint64 iFileByte,
                                           const QString& sComment, int iTransfer, const TPeer& peer)
{
    ::FileRecvFormShow(sFileName, iFileByte, sComment, iTransfer, peer, FServices);
}

void TProgramWindowUnits::UpdateFormShow()
{
    ::UpdateFormShow();
}

void TProgramWindowUnits::UpdateFormStartCheck()
{
    ::UpdateFormStartCheck();
}

void TProgramWindowUnits::GlobalChatFormShow()
{
    ::GlobalChatFormShow(FServices);
}

void TProgramWindowUnits::GlobalChatFormClose()
{
    ::GlobalChatFormClose();
}

bool TProgramWindowUnits::GlobalChatFormExists()
{
    return ::GlobalChatFormExists();
}

void TProgramWindowUnits::RequestFormShow()
{
    ::RequestFormShow();
}

void TProgramWindowUnits::DonationFormShow()
{
    ::DonationFormShow();
}

void TProgramWindowUnits::VersionFormShow()
{
    ::VersionFormShow(FServices);
}

void TProgramWindowUnits::ChatFormShow()
{
    ::ChatFormShow(FServices);
}

void TProgramWindowUnits::ChatFormClose()
{
    // Only an existing chat window is closed; freeing it is left to ChatFormRelease.
    if (ChatForm)
        ChatForm->close();
}

void TProgramWindowUnits::ChatFormRelease()
{
    ::ChatFormRelease();
}

void TProgramWindowUnits::HelpShow()
{
    ::HelpShow(0);
}

// Each single-instance window is freed in turn, and the order of the steps below matters only
// where a comment says so.
void TProgramWindowUnits::SingleWindowsRelease()
{
    LogFormRelease();
    ::ChatFormRelease();
    // The web windows write their places as they go.
    UpdateFormRelease();
    RequestFormRelease();
    DonationFormRelease();
    GlobalChatFormRelease();
    // Before the main window goes, so the options window's teardown finds it closing.
    OptionFormRelease();
    RecvFormRelease();
    MouseAnimationsRelease();
}

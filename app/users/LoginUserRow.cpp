/*
 * Derives what a user row shows and what a peer's change causes, judged only from the peer's
 * reported profile. The row texts, column headers and widths serve the user table's row writer.
 * The notice texts put the handle in corner brackets, each part passed through PeerTextInLine.
 * LoginUserTransition compares the previous report with the new one. It fills a TLoginUserEffects
 * with notices, sounds and chat-room flags, and the notice settings decide which notices it adds.
 */
#include "LoginUserRow.h"

#include "CommonForm.h"

#include <algorithm>

int LoginUserIconIndex(const QString& sDiscrimination, int iVersion, bool bAbsence)
{
    // For this program, versions before 2200 use images 1 (present) and 2 (away), and later ones
    // use the state images 8 and 9; e.g. version 2100 while away gives 2.
    if (sDiscrimination == u"Parvane2") {
        if (iVersion < 2200)
            return bAbsence ? 2 : 1;
        return LoginUserStateImage(bAbsence);
    }
    if (sDiscrimination == u"Vesk")
        return 3;
    if (sDiscrimination == u"Tassiel")
        return 4;
    if (sDiscrimination == u"Dremmet")
        return 5;
    // Version 199 gives 6; version 200 and above gives 7.
    if (sDiscrimination == u"Kolt")
        return iVersion < 200 ? 6 : 7;
    // Any other identifier, an empty one included, gives 0.
    return 0;
}

const QString& LoginUserKindText(const TLoginUserReport& report)
{
    return report.Profile.Menu ? RowKindMenu : RowKindMessage;
}

QStringList LoginUserSubItems(const TLoginUserReport& report)
{
    const TPVNProfile& profile = report.Profile;
    // When away, the status is the title, or the untitled text if the title is empty; a title that
    // reads like another status is still shown as the title.
    QString sStatus = RowOnline;
    if (profile.Absence)
        sStatus = profile.AbsenceTitle.isEmpty() ? RowAbsentUntitled : profile.AbsenceTitle;
    // Seven items, in the order of the headers after the handle name; any nonzero FTP port counts
    // as file support.
    return {PeerTextInLine(sStatus),
            profile.Chat ? RowChatLogin : RowNone,
            profile.FTPPort != 0 ? RowFileSupport : RowNone,
            LoginUserKindText(report),
            PeerTextInLine(profile.Peer.Discrimination),
            PeerTextInLine(profile.Peer.MachineName),
            PeerTextInLine(report.IPAddress)};
}

QStringList LoginUserColumnTitles()
{
    return {QStringLiteral("ハンドル名"),     QStringLiteral("ステータス"), QStringLiteral("チャット"),
            QStringLiteral("ファイル受信"),   QStringLiteral("種別"),       QStringLiteral("識別情報"),
            QStringLiteral("コンピュータ名"), QStringLiteral("IPアドレス")};
}

std::vector<int> LoginUserColumnWidths()
{
    // One width for each of the eight headers in LoginUserColumnTitles, handle name first; the two
    // lists must stay the same length.
    return {100, 66, 55, 77, 64, 70, 85, 85};
}

QString NoticeLoginText(const QString& sHandle)
{
    return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」がログインしました。");
}
QString NoticeLogoutText(const QString& sHandle)
{
    return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」がログアウトしました。");
}
QString NoticeAbsenceText(const QString& sHandle, const QString& sTitle)
{
    // An empty title gives the form without brackets rather than empty brackets.
    if (sTitle.isEmpty())
        return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」が不在状態になりました。");
    return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」が不在状態(") + PeerTextInLine(sTitle) +
           QStringLiteral(")になりました。");
}
QString NoticeNonAbsenceText(const QString& sHandle)
{
    return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」の不在状態が解除されました。");
}
QString NoticeChatLoginText(const QString& sHandle)
{
    return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」がチャットへ参加しました。");
}
QString NoticeChatLogoutText(const QString& sHandle)
{
    return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」がチャットから退出しました。");
}
QString NoticeRecvText(const QString& sHandle)
{
    return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」からメッセージが届きました。");
}
QString NoticeMessageOpenText(const QString& sHandle)
{
    return u'「' + PeerTextInLine(sHandle) + QStringLiteral("」がメッセージを開封しました。");
}

TLoginUserEffects LoginUserTransition(const std::optional<TLoginUserReport>& before,
                                      const TLoginUserReport& now, bool bOwnRow, bool bOwnChat,
                                      const TLoginUserNoticeSettings& settings)
{
    TLoginUserEffects effects;
    const QString& sHandle = now.Profile.Peer.HandleName;
    // No earlier report means the peer has just been listed.
    if (!before) {
        // The own row only turns the own commands on: it gives no notice and no sound.
        if (bOwnRow) {
            effects.EnableOwnCommands = true;
            return effects;
        }
        if (settings.NoticeLogin)
            effects.Notices.append(NoticeLoginText(sHandle));
        // The sound is added even when the login notice is off; the notice settings gate only the
        // texts.
        effects.Sounds.push_back(SoundLogin);
        if (now.Profile.Chat) {
            effects.ChatUserLogin = true;
            // A newcomer already in the chat is always worth telling.
            if (settings.NoticeChatLogin)
                effects.Notices.append(NoticeChatLoginText(sHandle));
            effects.Sounds.push_back(SoundChatLogin);
        }
        return effects;
    }

    const TLoginUserReport& was = *before;
    // Entry and exit are edges of the chat flag: two reports with the same flag raise neither.
    const bool bChatEntered = !was.Profile.Chat && now.Profile.Chat;
    const bool bChatLeft = was.Profile.Chat && !now.Profile.Chat;
    // Notices and sounds are for other peers only; the own row still reaches the chat-room flags
    // below.
    if (!bOwnRow) {
        // An away title that changes to none keeps the user away: nothing to tell.
        if (settings.NoticeAbsence && now.Profile.Absence) {
            // Untitled away counts only when newly away. A title counts when newly away or when it
            // changed: title A to B tells B, and A to A tells nothing.
            if (now.Profile.AbsenceTitle.isEmpty() && !was.Profile.Absence)
                effects.Notices.append(NoticeAbsenceText(sHandle, QString()));
            else if (!now.Profile.AbsenceTitle.isEmpty() &&
                     (!was.Profile.Absence || was.Profile.AbsenceTitle != now.Profile.AbsenceTitle))
                effects.Notices.append(NoticeAbsenceText(sHandle, now.Profile.AbsenceTitle));
        }
        if (settings.NoticeNonAbsence && was.Profile.Absence && !now.Profile.Absence)
            effects.Notices.append(NoticeNonAbsenceText(sHandle));
        if (bChatEntered) {
            // The notice needs the setting, plus either the anytime setting or bOwnChat; the sound
            // is added either way.
            if (settings.NoticeChatLogin && (settings.NoticeChatLoginAnytime || bOwnChat))
                effects.Notices.append(NoticeChatLoginText(sHandle));
            effects.Sounds.push_back(SoundChatLogin);
        }
        if (bChatLeft) {
            // Only another peer's exit is flagged, while an entry below is flagged for the own row
            // too.
            effects.ChatUserLogout = true;
            if (settings.NoticeChatLogout && (settings.NoticeChatLogoutAnytime || bOwnChat))
                effects.Notices.append(NoticeChatLogoutText(sHandle));
            effects.Sounds.push_back(SoundChatLogout);
        }
    }
    if (bChatEntered)
        effects.ChatUserLogin = true;
    // A handle change of a peer that is in the chat passes the old name on; a peer outside the
    // chat gives none.
    if (now.Profile.Chat && was.Profile.Peer.HandleName != now.Profile.Peer.HandleName)
        effects.OldHandle = was.Profile.Peer.HandleName;
    // Going away or coming back while in the chat is flagged, whatever the title does.
    if (now.Profile.Chat && was.Profile.Absence != now.Profile.Absence)
        effects.ChatAbsenceChange = true;
    return effects;
}

/*
 * Checks the pure functions behind one row of the logged-in user list: what a change in a peer's
 * report sets off, which cells and icon the row shows, the column layout, and how a peer's long
 * texts are cut. Peer builds the report that every test varies. LoginUserTransitionTable runs
 * LoginUserTransition once for each kCases entry and compares every field of the returned effects.
 * The other tests call the row and notice-text functions directly, with no window or socket.
 * Expected notices are built by calling the Notice*Text functions, so the table checks which
 * notices appear and in what order, and only the last test checks their wording.
 */
#include "LoginUserRow.h"

#include "CommonForm.h"

#include <gtest/gtest.h>

namespace {

// With no arguments this is a present, non-chat peer named taro on PVHOST2 with identifier
// Parvane2. Peer(true, Desk) is a titled away peer and Peer(false, {}, true) is a peer in chat.
TLoginUserReport Peer(bool bAbsence = false, const QString& sTitle = QString(), bool bChat = false,
                      const QString& sHandle = QStringLiteral("taro"))
{
    TLoginUserReport report;
    report.Profile.Peer = {sHandle, QStringLiteral("PVHOST2"), QStringLiteral("Parvane2")};
    report.IPAddress = QStringLiteral("198.18.0.2");
    // At 2200 a Parvane2 peer falls in the 8 and 9 icon pair of
    // IconIndexByIdentifierVersionAndAway rather than the 1 and 2 pair.
    report.Profile.Version = 2200;
    report.Profile.Absence = bAbsence;
    report.Profile.AbsenceTitle = sTitle;
    report.Profile.Chat = bChat;
    // A nonzero port; SubItemsShowTheFlags sets it to 0 to get the dashed third cell.
    report.Profile.FTPPort = 52000;
    return report;
}

// One row of the table. Before is nullopt for a peer not yet listed. The own-row and own-chat
// flags and the settings complete the inputs, and every field after settings is an expected
// effect.
struct TransitionCase {
    const char* sName;
    std::optional<TLoginUserReport> before;
    TLoginUserReport now;
    bool bOwnRow;
    bool bOwnChat;
    TLoginUserNoticeSettings settings;
    QStringList slNotices;
    // Sound indices in expected order: in these cases 0 follows a new peer, 3 a chat entry and 4 a
    // chat exit.
    std::vector<int> sounds;
    bool bChatLogin;
    bool bChatLogout;
    // The before handle when a rename is expected to be passed on, otherwise nullopt.
    std::optional<QString> oldHandle;
    bool bAbsenceChange;
    // Only OwnRowArrivesSilently, a new own row, expects true; the own row's later changes expect
    // false.
    bool bEnableOwn;
};

// Default construction; the cases run with it expect notices, so the defaults turn notices on.
TLoginUserNoticeSettings AllOn()
{
    return {};
}
// Only the two anytime chat notices are off. Chat entry and exit notices then appear only with
// bOwnChat set, apart from a new peer that arrives already in chat.
TLoginUserNoticeSettings AnytimeOff()
{
    TLoginUserNoticeSettings s;
    s.NoticeChatLoginAnytime = false;
    s.NoticeChatLogoutAnytime = false;
    return s;
}
TLoginUserNoticeSettings NoticesOff()
{
    // Seven values in declaration order, all false. Sounds are still expected with these settings,
    // e.g. sound 0 for a new peer in NewPeerWithoutNotice.
    return {false, false, false, false, false, false, false};
}

// Equals Peer's default handle, so notices built from it are the ones a default report should
// produce.
const QString Taro = QStringLiteral("taro");
const QString Phone = QStringLiteral("電話中");
const QString Desk = QStringLiteral("離席中");

// Parameterised by TransitionCase, giving one test instance per kCases entry.
class LoginUserTransitionTable : public testing::TestWithParam<TransitionCase> {};

TEST_P(LoginUserTransitionTable, NoticesSoundsAndChatCalls)
{
    const TransitionCase& c = GetParam();
    const TLoginUserEffects e = LoginUserTransition(c.before, c.now, c.bOwnRow, c.bOwnChat, c.settings);
    // Whole lists are compared, so an extra, missing or reordered notice or sound fails the case.
    EXPECT_EQ(e.Notices, c.slNotices);
    EXPECT_EQ(e.Sounds, c.sounds);
    EXPECT_EQ(e.ChatUserLogin, c.bChatLogin);
    EXPECT_EQ(e.ChatUserLogout, c.bChatLogout);
    // Compares optionals: a handle where nullopt is expected fails just as a wrong handle does.
    EXPECT_EQ(e.OldHandle, c.oldHandle);
    EXPECT_EQ(e.ChatAbsenceChange, c.bAbsenceChange);
    EXPECT_EQ(e.EnableOwnCommands, c.bEnableOwn);
}

// Covers a peer appearing, going away and coming back, away-title changes, chat entry and exit,
// renames and the own row. The away cases show that notices follow the Absence flag and the raw
// title, not the text a cell shows for them.
const TransitionCase kCases[] = {
    {.sName = "NewPeer",
     .before = std::nullopt,
     .now = Peer(),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeLoginText(Taro)},
     .sounds = {0},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "NewPeerWithoutNotice",
     .before = std::nullopt,
     .now = Peer(),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = NoticesOff(),
     .slNotices = {},
     .sounds = {0},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "NewPeerAlreadyAwayGetsNoAwayNotice",
     .before = std::nullopt,
     .now = Peer(true, Phone),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeLoginText(Taro)},
     .sounds = {0},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "NewPeerInChatIsToldEvenWithAnytimeOff",
     .before = std::nullopt,
     .now = Peer(false, {}, true),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AnytimeOff(),
     .slNotices = {NoticeLoginText(Taro), NoticeChatLoginText(Taro)},
     .sounds = {0, 3},
     .bChatLogin = true,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "OwnRowArrivesSilently",
     .before = std::nullopt,
     .now = Peer(true, Desk, true),
     .bOwnRow = true,
     .bOwnChat = true,
     .settings = AllOn(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = true},
    {.sName = "UntitledAway",
     .before = Peer(),
     .now = Peer(true),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeAbsenceText(Taro, {})},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "TitledAway",
     .before = Peer(),
     .now = Peer(true, Desk),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeAbsenceText(Taro, Desk)},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "TitleChange",
     .before = Peer(true, Desk),
     .now = Peer(true, Phone),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeAbsenceText(Taro, Phone)},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "TitledToUntitledIsQuiet",
     .before = Peer(true, Desk),
     .now = Peer(true),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "SameTitleAgainIsQuiet",
     .before = Peer(true, Desk),
     .now = Peer(true, Desk),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    // The title looks like the online text, yet the peer is away.
    {.sName = "AwayTitledLikeOnlineIsAway",
     .before = Peer(),
     .now = Peer(true, QStringLiteral("オンライン")),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeAbsenceText(Taro, QStringLiteral("オンライン"))},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "ReturnFromAwayTitledLikeOnline",
     .before = Peer(true, QStringLiteral("オンライン")),
     .now = Peer(),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeNonAbsenceText(Taro)},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "UntitledToTitledNamedLikeTheUntitledText",
     .before = Peer(true),
     .now = Peer(true, QStringLiteral("不在")),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeAbsenceText(Taro, QStringLiteral("不在"))},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "Return",
     .before = Peer(true, Desk),
     .now = Peer(),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeNonAbsenceText(Taro)},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "AwayNoticesOff",
     .before = Peer(true, Desk),
     .now = Peer(),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = NoticesOff(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "ChatEntryAnytime",
     .before = Peer(),
     .now = Peer(false, {}, true),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {NoticeChatLoginText(Taro)},
     .sounds = {3},
     .bChatLogin = true,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "ChatEntryAnytimeOffOutsideChatOnlySounds",
     .before = Peer(),
     .now = Peer(false, {}, true),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AnytimeOff(),
     .slNotices = {},
     .sounds = {3},
     .bChatLogin = true,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "ChatEntryAnytimeOffInsideChat",
     .before = Peer(),
     .now = Peer(false, {}, true),
     .bOwnRow = false,
     .bOwnChat = true,
     .settings = AnytimeOff(),
     .slNotices = {NoticeChatLoginText(Taro)},
     .sounds = {3},
     .bChatLogin = true,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "ChatExitAnytimeOffOutsideChat",
     .before = Peer(false, {}, true),
     .now = Peer(),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AnytimeOff(),
     .slNotices = {},
     .sounds = {4},
     .bChatLogin = false,
     .bChatLogout = true,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "ChatExitInsideChat",
     .before = Peer(false, {}, true),
     .now = Peer(),
     .bOwnRow = false,
     .bOwnChat = true,
     .settings = AnytimeOff(),
     .slNotices = {NoticeChatLogoutText(Taro)},
     .sounds = {4},
     .bChatLogin = false,
     .bChatLogout = true,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "NameChangeInChat",
     .before = Peer(false, {}, true, QStringLiteral("old")),
     .now = Peer(false, {}, true),
     .bOwnRow = false,
     .bOwnChat = true,
     .settings = AllOn(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = QStringLiteral("old"),
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "NameChangeOutsideChatIsNotPassedOn",
     .before = Peer(false, {}, false, QStringLiteral("old")),
     .now = Peer(),
     .bOwnRow = false,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "AwayFlipInChat",
     .before = Peer(false, {}, true),
     .now = Peer(true, Desk, true),
     .bOwnRow = false,
     .bOwnChat = true,
     .settings = AllOn(),
     .slNotices = {NoticeAbsenceText(Taro, Desk)},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = true,
     .bEnableOwn = false},
    {.sName = "TitleChangeInChatIsNoFlip",
     .before = Peer(true, Desk, true),
     .now = Peer(true, Phone, true),
     .bOwnRow = false,
     .bOwnChat = true,
     .settings = AllOn(),
     .slNotices = {NoticeAbsenceText(Taro, Phone)},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    // The own row keeps the chat room's member list right but tells nothing.
    {.sName = "OwnRowEntersChat",
     .before = Peer(),
     .now = Peer(false, {}, true),
     .bOwnRow = true,
     .bOwnChat = true,
     .settings = AllOn(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = true,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
    {.sName = "OwnRowGoesAwayInChat",
     .before = Peer(false, {}, true, QStringLiteral("old")),
     .now = Peer(true, Desk, true),
     .bOwnRow = true,
     .bOwnChat = true,
     .settings = AllOn(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = QStringLiteral("old"),
     .bAbsenceChange = true,
     .bEnableOwn = false},
    {.sName = "OwnRowLeavesChatSilently",
     .before = Peer(false, {}, true),
     .now = Peer(),
     .bOwnRow = true,
     .bOwnChat = false,
     .settings = AllOn(),
     .slNotices = {},
     .sounds = {},
     .bChatLogin = false,
     .bChatLogout = false,
     .oldHandle = std::nullopt,
     .bAbsenceChange = false,
     .bEnableOwn = false},
};

// The fourth argument names each instance by sName, so every sName must be unique and made of
// letters, digits and underscores only, as gtest requires of test names.
INSTANTIATE_TEST_SUITE_P(LoginUser, LoginUserTransitionTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TransitionCase>& info) { return info.param.sName; });

// The seven cells after the caption. Across the two reports, the second cell follows Chat, the
// third shows dashes when FTPPort is 0, and the fourth follows Menu. The last three are
// identifier, machine name and IP address.
TEST(LoginUserRow, SubItemsShowTheFlags)
{
    // Away without a title, so the first cell shows the fixed away text.
    // UntitledToTitledNamedLikeTheUntitledText above sets a title equal to this text and still
    // expects a notice.
    TLoginUserReport report = Peer(true, QString(), true);
    report.Profile.FTPPort = 0;
    report.Profile.Menu = true;
    EXPECT_EQ(LoginUserSubItems(report),
              (QStringList{QStringLiteral("不在"), QStringLiteral("ログイン"), QStringLiteral("-------"),
                           QStringLiteral("通信制御"), QStringLiteral("Parvane2"), QStringLiteral("PVHOST2"),
                           QStringLiteral("198.18.0.2")}));
    // With a title, the first cell shows the title instead of the fixed away text.
    EXPECT_EQ(LoginUserSubItems(Peer(true, Phone)).first(), Phone);
    EXPECT_EQ(
        LoginUserSubItems(Peer()),
        (QStringList{QStringLiteral("オンライン"), QStringLiteral("-------"), QStringLiteral("サポート"),
                     QStringLiteral("メッセージ"), QStringLiteral("Parvane2"), QStringLiteral("PVHOST2"),
                     QStringLiteral("198.18.0.2")}));
}

// Parvane2 moves from the 1/2 pair to 8/9 at version 2200, and Kolt moves from 6 to 7 at version
// 200. Only Parvane2 has a separate away icon. Matching is case-sensitive, so parvane2, an unknown
// identifier and an empty one all get 0.
TEST(LoginUserRow, IconIndexByIdentifierVersionAndAway)
{
    struct {
        const char* sId;
        int iVersion;
        int iPresent;
        int iAway;
    } const kIcons[] = {
        {"Parvane2", 2110, 1, 2}, {"Parvane2", 2199, 1, 2}, {"Parvane2", 2200, 8, 9},
        {"Parvane2", 3000, 8, 9}, {"Vesk", 1, 3, 3},        {"Tassiel", 1, 4, 4},
        {"Dremmet", 1, 5, 5},     {"Kolt", 199, 6, 6},      {"Kolt", 200, 7, 7},
        {"parvane2", 2200, 0, 0}, {"Other", 2200, 0, 0},    {"", 0, 0, 0},
    };
    // Each row is checked both present and away, and streaming the identifier names the failing
    // row.
    for (const auto& c : kIcons) {
        EXPECT_EQ(LoginUserIconIndex(QString::fromUtf8(c.sId), c.iVersion, false), c.iPresent) << c.sId;
        EXPECT_EQ(LoginUserIconIndex(QString::fromUtf8(c.sId), c.iVersion, true), c.iAway) << c.sId;
    }
}

// Both lists hold eight entries: the caption and then the seven sub-items. Title index 6 is
// therefore the column of sub-item 5, the PVHOST2 machine name.
TEST(LoginUserRow, SevenColumnsAfterTheCaption)
{
    EXPECT_EQ(LoginUserColumnTitles().size(), 8);
    // Compared with 8u because the widths' size() is unsigned, while the titles' size() is
    // compared with a plain int.
    EXPECT_EQ(LoginUserColumnWidths().size(), 8u);
    EXPECT_EQ(LoginUserColumnTitles()[6], QStringLiteral("コンピュータ名"));
}

// A peer's name and away title in a notice line, and in the cells of its row,
// keep the bound of a line: a handle of 20 KB cannot make a line 20 KB wide.
TEST(LoginUserRow, APeersLongTextsAreCutInNoticesAndCells)
{
    // Ten thousand copies of one character, far beyond any line bound, so the cut must take place.
    const QString sLong = QStringLiteral("長").repeated(10000);
    // Later expectations reuse this result, so they check that each notice and cell makes the same
    // cut as PeerTextInLine, whatever length that cut has.
    const QString sCut = PeerTextInLine(sLong);
    ASSERT_TRUE(sCut.endsWith(QStringLiteral("…")));
    // In the titled away case the handle is short and only the title is long, so the title is
    // shown to be cut on its own.
    const struct {
        const char* sName;
        QString sNotice;
        QString sExpected;
    } notices[] = {
        {"login", NoticeLoginText(sLong), u'「' + sCut + QStringLiteral("」がログインしました。")},
        {"logout", NoticeLogoutText(sLong), u'「' + sCut + QStringLiteral("」がログアウトしました。")},
        {"away", NoticeAbsenceText(sLong, QString()),
         u'「' + sCut + QStringLiteral("」が不在状態になりました。")},
        {"away with a title", NoticeAbsenceText(QStringLiteral("花子"), sLong),
         QStringLiteral("「花子」が不在状態(") + sCut + QStringLiteral(")になりました。")},
        {"back", NoticeNonAbsenceText(sLong),
         u'「' + sCut + QStringLiteral("」の不在状態が解除されました。")},
        {"chat login", NoticeChatLoginText(sLong),
         u'「' + sCut + QStringLiteral("」がチャットへ参加しました。")},
        {"chat logout", NoticeChatLogoutText(sLong),
         u'「' + sCut + QStringLiteral("」がチャットから退出しました。")},
        {"message", NoticeRecvText(sLong), u'「' + sCut + QStringLiteral("」からメッセージが届きました。")},
        {"opened", NoticeMessageOpenText(sLong),
         u'「' + sCut + QStringLiteral("」がメッセージを開封しました。")},
    };
    for (const auto& c : notices)
        EXPECT_EQ(c.sNotice, c.sExpected) << c.sName;

    // Every text field is long, but the handle belongs to the caption, which is not among the
    // sub-items, so only the cells listed below are checked.
    TLoginUserReport report = Peer(true, sLong, false, sLong);
    report.Profile.Peer.MachineName = sLong;
    report.Profile.Peer.Discrimination = sLong;
    report.IPAddress = sLong;
    const QStringList slCells = LoginUserSubItems(report);
    // Cells 0, 4, 5 and 6 carry the away title, identifier, machine name and address. The message
    // prints i + 1, the column's index when the caption is counted.
    for (int i : {0, 4, 5, 6})
        EXPECT_EQ(slCells[i], sCut) << "column " << i + 1;
}

} // namespace

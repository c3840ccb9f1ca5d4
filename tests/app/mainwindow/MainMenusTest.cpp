// The rules of the main window's commands and run-time menus, without the window.
#include "MainMenus.h"

#include "CommonForm.h"
#include "LoginUserRow.h"
#include "PeerText.h"
#include "Settings.h"

#include <QAction>
#include <gtest/gtest.h>

namespace {

// SelectionCommands returns three flags from the login state and the selected rows. One row gives
// its own flags, except that a menu-flag row still gives the first one. Two or more rows never
// give the second or third flag, and they give the first unless every row is a menu-flag row. When
// logged out, every flag is false.
TEST(SelectionCommands, FollowTheSelectedRowsAndTheLogIn)
{
    // The row states are aggregates in the order the struct declares its fields; the case names
    // below give their sense.
    const TSelectedRowState present{true, false, true};
    const TSelectedRowState away{true, true, false};
    const TSelectedRowState menuUser{false, false, false};
    const struct {
        const char* sName;
        bool bLoginStates;
        std::vector<TSelectedRowState> selected;
        TSelectionCommands expected;
    } cases[] = {
        {"NothingSelected", true, {}, {false, false, false}},
        {"OnePresentWithFiles", true, {present}, {true, false, true}},
        {"OneAwayWithoutFiles", true, {away}, {true, true, false}},
        // One menu-flag user can still be addressed: the send command warns and drops it.
        {"OneMenuUser", true, {menuUser}, {true, false, false}},
        {"TwoRowsNeverFileOrAway", true, {away, present}, {true, false, false}},
        {"TwoMenuUsers", true, {menuUser, menuUser}, {false, false, false}},
        {"ThreeOneMenuUser", true, {menuUser, away, menuUser}, {true, false, false}},
        {"LoggedOut", false, {present}, {false, false, false}},
    };
    // Table-driven: a failed case prints its name.
    for (const auto& c : cases)
        EXPECT_EQ(SelectionCommands(c.bLoginStates, c.selected), c.expected) << c.sName;
}

// SendTargets keeps only RowKindMessage rows, in selection order, and joins their machine names
// and identifiers with "&|". bSkipped is set when a menu row was dropped. For example, {a, menu,
// b} gives "PVHOST2&|PVHOST3" with bSkipped true.
TEST(SendTargets, OnlyMessageRowsInListOrder)
{
    const TSendTargetRow a{RowKindMessage, "PVHOST2", "Parvane2"};
    const TSendTargetRow b{RowKindMessage, "PVHOST3", "Other"};
    const TSendTargetRow menu{RowKindMenu, "PVHOST9", "Ctl"};
    const struct {
        const char* sName;
        std::vector<TSendTargetRow> selected;
        QString sMachines, sIds;
        bool bSkipped;
    } cases[] = {
        {"None", {}, "", "", false},
        {"OneMenuUserGivesNoRecipients", {menu}, "", "", true},
        {"TwoAndAMenuUser", {a, menu, b}, "PVHOST2&|PVHOST3", "Parvane2&|Other", true},
        {"Two", {b, a}, "PVHOST3&|PVHOST2", "Other&|Parvane2", false},
    };
    for (const auto& c : cases) {
        const TSendTargets t = SendTargets(c.selected);
        EXPECT_EQ(t.sMachines, c.sMachines) << c.sName;
        EXPECT_EQ(t.sDiscriminations, c.sIds) << c.sName;
        EXPECT_EQ(t.bSkipped, c.bSkipped) << c.sName;
    }
}

// Fills only the profile fields these tests vary; the rest keep their defaults.
TPVN_LoginUserInformation User(const QString& sHandle, const QString& sMachine, const QString& sId,
                               bool bAway, bool bMenu, int iFilePort)
{
    TPVN_LoginUserInformation u;
    u.Profile.Peer.HandleName = sHandle;
    u.Profile.Peer.MachineName = sMachine;
    u.Profile.Peer.Discrimination = sId;
    u.Profile.Absence = bAway;
    u.Profile.Menu = bMenu;
    u.Profile.FTPPort = iFilePort;
    return u;
}

// The send list leaves out users with the menu flag. The file list holds only users whose file
// port is not 0, menu-flag users included, which is why 次郎 appears there. Captions are
// "handle<machine>", and the third field follows absence, which is true for 花子.
TEST(UserMenus, MenuFlagAndFilePortDecideTheEntries)
{
    const QList<TPVN_LoginUserInformation> users = {
        User("太郎", "PVHOST1", "Parvane2", false, false, 52000),
        User("制御", "PVHOST9", "Ctl", false, true, 0),
        User("花子", "PVHOST2", "Parvane2", true, false, 0),
        User("次郎", "PVHOST3", "Other", false, true, 52000),
    };
    const TUserMenuEntries entries = UserMenuEntries(users);
    EXPECT_EQ(entries.send, (std::vector<TUserMenuEntry>{{"太郎<PVHOST1>", "太郎<PVHOST1>", false},
                                                         {"花子<PVHOST2>", "花子<PVHOST2>", true}}));
    EXPECT_EQ(entries.file, (std::vector<TUserMenuEntry>{{"太郎<PVHOST1>", "太郎<PVHOST1>", false},
                                                         {"次郎<PVHOST3>", "次郎<PVHOST3>", false}}));
}

// The lookup goes by caption and returns the first matching user in list order, so "First" wins. A
// caption that nobody has gives no value.
TEST(UserMenus, AnItemReachesTheFirstUserOfItsCaption)
{
    // Same handle on the same machine, two identifiers.
    const QList<TPVN_LoginUserInformation> users = {User("花子", "PVHOST2", "First", false, false, 0),
                                                    User("花子", "PVHOST2", "Second", true, false, 0)};
    const auto target = UserMenuTarget(users, "花子<PVHOST2>");
    ASSERT_TRUE(target.has_value());
    EXPECT_EQ(target->Profile.Peer.Discrimination, QStringLiteral("First"));
    EXPECT_FALSE(UserMenuTarget(users, "花子<PVHOST3>").has_value());
}

// Separators show as "-" and disabled items get " (off)", so a comparison also checks which items
// are enabled.
QStringList Captions(const QMenu& menu)
{
    QStringList sl;
    for (QAction* a : menu.actions())
        sl << (a->isSeparator() ? QStringLiteral("-") : a->text() + (a->isEnabled() ? "" : " (off)"));
    return sl;
}

// A second fill replaces the first fill's items in both menus, and clicking an item passes its key
// to the callback. An empty list leaves one disabled placeholder item in each menu.
TEST(UserMenus, FilledMenusReplaceTheirOldItemsAndSayNoneWhenEmpty)
{
    QMenu tray, hotKey;
    QStringList slClicked;
    const auto click = [&](const QString& s) { slClicked << s; };
    UserMenuFill(&tray, &hotKey, {{"a<M1>", "a<M1>", false}, {"b<M2>", "b<M2>", true}}, 0, click);
    UserMenuFill(&tray, &hotKey, {{"c<M3>", "c<M3>", false}}, 0, click);
    EXPECT_EQ(Captions(tray), QStringList{"c<M3>"});
    EXPECT_EQ(Captions(hotKey), QStringList{"c<M3>"});
    hotKey.actions()[0]->trigger();
    EXPECT_EQ(slClicked, QStringList{"c<M3>"});
    UserMenuFill(&tray, &hotKey, {}, 0, click);
    EXPECT_EQ(Captions(tray), QStringList{"（なし） (off)"});
    EXPECT_EQ(Captions(hotKey), QStringList{"（なし） (off)"});
}

// The machine name after the handle tells two users of one name apart: a long
// handle (a department and a name) shows whole, a huge one is cut alone, and the
// item still reaches its user.
TEST(UserMenus, ALongHandleIsCutAloneAndTheMachineNameKept)
{
    const QString sDepartment =
        QStringLiteral("東京本社営業本部第二営業部第三課の課長補佐代理の山田花子です");
    // Qt reads a single "&" in an action's text as a mnemonic marker, so the shown caption is
    // expected to carry it doubled as "&&".
    const QString sHuge = QStringLiteral("長&").repeated(10000);
    const QList<TPVN_LoginUserInformation> users = {User(sDepartment, "PVHOST2", "Parvane2", false, false, 0),
                                                    User(sHuge, "PVHOST3", "Parvane2", true, false, 0)};
    QMenu tray, hotKey;
    QStringList slClicked;
    UserMenuFill(&tray, &hotKey, UserMenuEntries(users).send, 0, [&](const QString& s) { slClicked << s; });
    for (const QMenu* menu : {&tray, &hotKey}) {
        const QStringList slShown = Captions(*menu);
        ASSERT_EQ(slShown.size(), 2);
        EXPECT_EQ(slShown[0], sDepartment + QStringLiteral("<PVHOST2>"));
        // The huge handle is shortened and ends in "…", but the machine name after it is kept
        // whole, and the caption stays below 2 * PeerTextLineMaxBytes characters.
        EXPECT_TRUE(slShown[1].startsWith(QStringLiteral("長&&長&&"))) << slShown[1].left(80).toStdString();
        EXPECT_TRUE(slShown[1].endsWith(QStringLiteral("…<PVHOST3>"))) << slShown[1].right(80).toStdString();
        EXPECT_LT(slShown[1].size(), 2 * PeerTextLineMaxBytes);
    }
    // Even with a shortened caption, the callback receives UserMenuCaption of the whole user, so
    // the item still reaches that user.
    tray.actions()[1]->trigger();
    hotKey.actions()[0]->trigger();
    EXPECT_EQ(slClicked, (QStringList{UserMenuCaption(users[1]), UserMenuCaption(users[0])}));
}

// The menu holds a release item, a separator and one item per title. While away, the item whose
// title matches is checked; when not away, the release item is checked. Triggering release reports
// -1, and triggering a kind reports its index, here 0.
TEST(AbsenceMenu, ReleaseSeparatorAndOneRadioItemPerKind)
{
    QMenu menu;
    std::vector<int> tags;
    const auto choose = [&](int i) { tags.push_back(i); };
    AbsenceMenuFill(&menu, {"離席中", "外出中"}, true, "外出中", choose);
    EXPECT_EQ(Captions(menu), (QStringList{"不在解除", "-", "離席中", "外出中"}));
    const QList<QAction*> items = menu.actions();
    EXPECT_FALSE(items[0]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());
    EXPECT_TRUE(items[3]->isChecked());
    items[0]->trigger();
    items[2]->trigger();
    EXPECT_EQ(tags, (std::vector<int>{-1, 0}));

    AbsenceMenuFill(&menu, {"離席中"}, false, "離席中", choose);
    EXPECT_EQ(Captions(menu), (QStringList{"不在解除", "-", "離席中"}));
    EXPECT_TRUE(menu.actions()[0]->isChecked());
    EXPECT_FALSE(menu.actions()[2]->isChecked());

    // With no titles, only one disabled placeholder remains, and it is unchecked.
    AbsenceMenuFill(&menu, {}, true, "離席中", choose);
    EXPECT_EQ(Captions(menu), QStringList{"（不在設定なし） (off)"});
    EXPECT_FALSE(menu.actions()[0]->isChecked());
}

// AbsenceKindTitles reads the global AbsenceMessage, so the test saves it and puts it back. With
// every entry filled there are 100 titles, and an empty title at index 2 ends the list after two.
TEST(AbsenceMenu, KindsEndAtTheFirstEmptyTitle)
{
    const TAbsenceMessage saved = AbsenceMessage;
    for (auto& kind : AbsenceMessage)
        kind = {QStringLiteral("x"), QStringLiteral("y")};
    EXPECT_EQ(AbsenceKindTitles().size(), 100);
    AbsenceMessage[2].sTitle.clear();
    EXPECT_EQ(AbsenceKindTitles(), (QStringList{"x", "x"}));
    AbsenceMessage = saved;
}

// V{} is the all-shown state, so each case lists only the fields it turns off. Hiding three of the
// four send-type items keeps bLine4, all four hide it as well, and hiding absence also hides
// bLine3.
TEST(TaskMenu, HideSettingsAsATable)
{
    using V = TTaskMenuVisibility;
    const struct {
        const char* sName;
        TTaskHideSettings hide;
        V shown;
    } cases[] = {
        {"NothingHidden", {}, V{}},
        {"LogOnly", {.bLog = true}, {.bLog = false}},
        {"ThreeOfFourKeepTheSeparator",
         {.bSend = true, .bFileSend = true, .bChat = true},
         {.bSend = false, .bFileSend = false, .bChat = false}},
        {"AllFourTakeTheSeparator",
         {.bSend = true, .bFileSend = true, .bChat = true, .bGlobalChat = true},
         {.bSend = false, .bFileSend = false, .bChat = false, .bGlobalChat = false, .bLine4 = false}},
        {"AbsenceTakesItsSeparator", {.bAbsence = true}, {.bAbsence = false, .bLine3 = false}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TaskMenuVisibility(c.hide), c.shown) << c.sName;
}

TEST(TaskMenu, HiddenItemsComeBackWhenTheirSettingIsOff)
{
    TTaskMenu menu(nullptr);
    // Hides every setting at once, then checks the matching actions and separators. The option
    // item and the first separator stay visible.
    menu.pmTaskMenuPopup({.bLog = true,
                          .bSend = true,
                          .bFileSend = true,
                          .bChat = true,
                          .bGlobalChat = true,
                          .bAbsence = true});
    for (QAction* a :
         {menu.miTaskLog, menu.miTaskSend->menuAction(), menu.miTaskFileSend->menuAction(), menu.miTaskChat,
          menu.miTaskGlobalChat, menu.miTaskLine4, menu.miTaskAbsence->menuAction(), menu.miTaskLine3})
        EXPECT_FALSE(a->isVisible()) << qPrintable(a->text());
    EXPECT_TRUE(menu.miTaskOption->isVisible());
    EXPECT_TRUE(menu.miTaskLine1->isVisible());
    // Calling pmTaskMenuPopup with nothing hidden shows every action again, so each call sets
    // visibility both ways rather than only hiding. The caption list then fixes the full order of
    // the menu.
    menu.pmTaskMenuPopup({});
    for (QAction* a : menu.actions())
        EXPECT_TRUE(a->isVisible()) << qPrintable(a->text());
    EXPECT_EQ(Captions(menu),
              (QStringList{"オプション(&O)", "ログビューア(&L)", "-", "メッセージ送信(&S)",
                           "ファイル送信(&F)", "チャット(&C)", "グローバル チャット(&G)", "-", "不在(&A)",
                           "-", "ヘルプ(&H)", "バージョン情報(&V)", "-", "終了(&X)"}));
}

} // namespace

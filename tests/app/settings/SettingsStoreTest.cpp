// The settings store: what an apply sets reaches its followers, named with the
// value it had, and only what took another value is named.
#include "SettingsStore.h"

#include "Settings.h"

#include <QObject>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every setting the cases write, put back as it was.
class SettingsStoreTest : public testing::Test {
protected:
    // Put back the five settings the cases write, from the copies the members below took when the
    // fixture was built, so no value set by one case is seen by the next.
    void TearDown() override
    {
        CustomizeShowTopMost = FShowTopMost;
        CustomizeLog = FLog;
        NoticePosition = FNoticePosition;
        HandleName = FHandleName;
        AbsenceMessage = FAbsence;
    }

    // Initialised when gtest builds the fixture, which happens before each case's body, so these
    // hold the values from before the case ran; a case that writes any other setting is not undone
    // here.
    const bool FShowTopMost = CustomizeShowTopMost;
    const bool FLog = CustomizeLog;
    const int FNoticePosition = NoticePosition;
    const QString FHandleName = HandleName;
    const TAbsenceMessage FAbsence = AbsenceMessage;
};

// Keeps what the followers were told, in order.
struct TFollower {
    // A copy of each change in the order the store emitted it; the test reads the names and
    // before-values from these after the store has moved on.
    std::vector<TSettingsChange> applied;
    // Both signals write into this one list, so a test can check that Applied and Ended alternate
    // in the right order and not only count them.
    QStringList told;
    // The connection context: when the follower goes out of scope Qt drops both connections, so
    // the lambdas that capture this never run on a destroyed follower while the shared store lives
    // on.
    QObject context;

    TFollower()
    {
        TSettingsStore& store = SettingsStore();
        QObject::connect(&store, &TSettingsStore::Applied, &context, [this](const TSettingsChange& change) {
            applied.push_back(change);
            told << QStringLiteral("Applied");
        });
        QObject::connect(&store, &TSettingsStore::ApplyEnded, &context,
                         [this] { told << QStringLiteral("Ended"); });
    }
};

TEST_F(SettingsStoreTest, AChangedSettingReachesTheFollowerWithItsValueBefore)
{
    // Written to the globals directly, not through the store, so these starting values belong to
    // no change; Before later reports them.
    CustomizeShowTopMost = false;
    HandleName = QStringLiteral("太郎");
    NoticePosition = 6;
    TFollower follower;
    TSettingsStore& store = SettingsStore();
    store.Set(CustomizeShowTopMost, true);
    store.Set(HandleName, QStringLiteral("花子"));
    // Unchanged, and changed then set back: neither is named.
    store.Set(CustomizeLog, bool(CustomizeLog));
    // NoticePosition goes 6 → 2 → 6: the change compares the last value set with the one held
    // before the first Set, so it ends unnamed.
    store.Set(NoticePosition, 2);
    store.Set(NoticePosition, 6);
    // Set alone tells the followers nothing; only Publish sends Applied.
    EXPECT_TRUE(follower.applied.empty());
    store.Publish();

    ASSERT_EQ(follower.applied.size(), 1u);
    const TSettingsChange& change = follower.applied[0];
    EXPECT_TRUE(change.Has(CustomizeShowTopMost));
    // Before gives false, the value held before the Set, even though the global now reads true.
    EXPECT_FALSE(change.Before(CustomizeShowTopMost));
    EXPECT_TRUE(CustomizeShowTopMost);
    EXPECT_TRUE(change.Has(HandleName));
    EXPECT_EQ(change.Before(HandleName), QStringLiteral("太郎"));
    EXPECT_EQ(HandleName, QStringLiteral("花子"));
    EXPECT_FALSE(change.Has(CustomizeLog));
    EXPECT_FALSE(change.Has(NoticePosition));
    // A setting the change does not name still answers Before, with 6, the value it had and still
    // has.
    EXPECT_EQ(change.Before(NoticePosition), 6);
    EXPECT_EQ(NoticePosition, 6);
}

TEST_F(SettingsStoreTest, EachApplyIsToldOnceWithOnlyItsOwnChangesAndThenItsEnd)
{
    TFollower follower;
    TSettingsStore& store = SettingsStore();
    // The whole array is copied and set back as one setting, so changing one title names
    // AbsenceMessage as a whole.
    TAbsenceMessage kinds = AbsenceMessage;
    kinds[0].sTitle = AbsenceMessage[0].sTitle + QStringLiteral("改");
    store.Set(AbsenceMessage, kinds);
    const TSettingsChange first = store.Publish();
    // End sends ApplyEnded; the told list shows it comes after that apply's Applied and before the
    // next one.
    store.End();
    // Nothing set: still told, since the followers refresh from the settings.
    const TSettingsChange second = store.Publish();
    store.End();

    EXPECT_EQ(follower.told, (QStringList{QStringLiteral("Applied"), QStringLiteral("Ended"),
                                          QStringLiteral("Applied"), QStringLiteral("Ended")}));
    ASSERT_EQ(follower.applied.size(), 2u);
    EXPECT_TRUE(first.Has(AbsenceMessage));
    EXPECT_TRUE(follower.applied[0].Has(AbsenceMessage));
    // Before returns the array as it was; its first title is compared with the copy the fixture
    // took at construction.
    EXPECT_EQ(follower.applied[0].Before(AbsenceMessage)[0].sTitle, FAbsence[0].sTitle);
    // The second apply does not carry over what the first one set: its change is empty both as
    // returned and as received.
    EXPECT_TRUE(second.IsEmpty());
    EXPECT_TRUE(follower.applied[1].IsEmpty());
}

} // namespace

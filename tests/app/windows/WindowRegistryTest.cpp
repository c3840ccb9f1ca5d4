#include "WindowRegistry.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(WindowRegistry, EventsFindTheWindowByItsTransfer)
{
    TWindowRegistry list = {{0x10010, 0}, {0x10012, 7}, {0x10014, 9}};
    EXPECT_EQ(list[1], (TWindowEntry{0x10012, 7}));
    EXPECT_EQ(list.WindowOf(7), 0x10012u);
    EXPECT_EQ(list.WindowOf(9), 0x10014u);
    // No window has transfer 5; a window without a transfer holds 0, which no event carries.
    EXPECT_EQ(list.WindowOf(5), 0u);
    EXPECT_EQ(list.WindowOf(0), 0u);
    EXPECT_EQ(list.TransferOf(0x10010), 0);
    EXPECT_EQ(list.TransferOf(0x10012), 7);
    EXPECT_EQ(list.TransferOf(0x99999), -1);

    list.TransferSet(0x10012, 11);
    EXPECT_EQ(list.WindowOf(7), 0u);
    EXPECT_EQ(list.WindowOf(11), 0x10012u);
    // A window with no entry is not added by a change of its transfer.
    list.TransferSet(0x99999, 43);
    EXPECT_EQ(list.WindowOf(43), 0u);
    EXPECT_EQ(list.size(), 3);

    list.TransferSet(0x10014, 0);
    EXPECT_EQ(list.WindowOf(9), 0u);
    EXPECT_EQ(list[2], (TWindowEntry{0x10014, 0}));

    list.Remove(0x10012);
    EXPECT_EQ(list.Entries(), (std::vector<TWindowEntry>{{0x10010, 0}, {0x10014, 0}}));
    list.Remove(0x99999);
    EXPECT_EQ(list.size(), 2);
    EXPECT_TRUE(list.Contains(0x10014));
    EXPECT_FALSE(list.Contains(0x10012));
}

// Two windows holding one transfer: an event finds the first registered, in the order of creation.
TEST(WindowRegistry, TheFirstWindowOfATransferIsFoundAndTheWindowsKeepTheirOrder)
{
    TWindowRegistry list;
    list.Add(0x10020, 5);
    list.Add(0x10022, 5);
    list.Add(0x10024);
    EXPECT_EQ(list.WindowOf(5), 0x10020u);
    EXPECT_EQ(list.Windows(), (std::vector<WindowMessage::HWND>{0x10020, 0x10022, 0x10024}));
    EXPECT_EQ(list.last(), (TWindowEntry{0x10024, 0}));
    list.Remove(0x10020);
    EXPECT_EQ(list.WindowOf(5), 0x10022u);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
}

} // namespace

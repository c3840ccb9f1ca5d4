/*
 * Tests the queue of received messages, which keeps messages oldest first in at most
 * TMessageRecvQueue::Capacity slots (256). The tests expect Append to return true only when a full
 * queue had to drop its oldest message to take the new one. RemoveHead and Remove close the gap
 * they leave, so Slot(0) is always the head. A slot past Count reads as an empty message. Remove
 * finds a message by its identifier together with the sender's machine name and discrimination.
 */
#include "MessageRecvQueue.h"

#include <gtest/gtest.h>

namespace {

// Every field carries i, so a slot's contents show which arrival it holds. For example, i = 2
// gives the identifier "000000000002" and bLetter false. All messages share one sender, so only
// the identifier tells them apart for Remove.
TMessageRecvSub Message(int i)
{
    TMessageRecvSub sub;
    sub.sMessage = QStringLiteral("text %1").arg(i);
    sub.sMessageID = QStringLiteral("%1").arg(i, 12, 10, QChar(u'0'));
    sub.bLetter = i % 2 == 1;
    sub.Sender = {QStringLiteral("user"), QStringLiteral("PVHOST2"), QStringLiteral("Parvane2")};
    sub.sRecvTime = QStringLiteral("time %1").arg(i);
    return sub;
}

TEST(MessageRecvQueue, OldestFirstWithoutGaps)
{
    TMessageRecvQueue queue;
    EXPECT_TRUE(queue.Empty());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(queue.Append(Message(i)));
    EXPECT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.Head().sMessage, QStringLiteral("text 0"));
    queue.RemoveHead();
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_EQ(queue.Slot(0).sMessage, QStringLiteral("text 1"));
    EXPECT_EQ(queue.Slot(1).sMessage, QStringLiteral("text 2"));
    EXPECT_TRUE(queue.Slot(2).Sender.MachineName.isEmpty());
    queue.RemoveHead();
    queue.RemoveHead();
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(queue.Count(), 0);
}

// The 257th arrival drops the first and lands in the last slot; nothing else moves out of order.
TEST(MessageRecvQueue, OverflowDropsTheOldestAndKeepsTheNewest)
{
    TMessageRecvQueue queue;
    for (int i = 0; i < TMessageRecvQueue::Capacity; ++i)
        ASSERT_FALSE(queue.Append(Message(i)));
    EXPECT_EQ(queue.Count(), 256);
    // The 257th arrival returns true because it displaced the oldest message, and Count stays at
    // the capacity.
    EXPECT_TRUE(queue.Append(Message(256)));
    EXPECT_EQ(queue.Count(), 256);
    for (int i = 0; i < TMessageRecvQueue::Capacity; ++i)
        EXPECT_EQ(queue.Slot(i).sMessage, QStringLiteral("text %1").arg(i + 1)) << i;
    // The message in the last slot is number 256, which is even, so bLetter is false.
    EXPECT_TRUE(queue.Slot(255).bLetter == false);
    EXPECT_EQ(queue.Slot(255).sRecvTime, QStringLiteral("time 256"));
    queue.RemoveHead();
    EXPECT_EQ(queue.Count(), 255);
    // After the head is removed, slot 255 is past Count and reads as an empty message.
    EXPECT_TRUE(queue.Slot(255).Sender.MachineName.isEmpty());
    EXPECT_FALSE(queue.Slot(255).bLetter);
}

// A message is found by its sender and identifier, wherever the queue has moved it.
TEST(MessageRecvQueue, RemoveTakesOutTheSendersMessageByItsIdentifierOnly)
{
    TMessageRecvQueue queue;
    for (int i = 0; i < 4; ++i)
        queue.Append(Message(i));
    const TMessageRecvSub second = Message(2);
    // A matching identifier alone is not enough: a different machine name or discrimination finds
    // nothing, and the count stays at 4.
    EXPECT_FALSE(queue.Remove(second.sMessageID, QStringLiteral("PVHOST9"), second.Sender.Discrimination));
    EXPECT_FALSE(queue.Remove(second.sMessageID, second.Sender.MachineName, QStringLiteral("Other")));
    EXPECT_EQ(queue.Count(), 4);
    EXPECT_TRUE(queue.Remove(second.sMessageID, second.Sender.MachineName, second.Sender.Discrimination));
    ASSERT_EQ(queue.Count(), 3);
    EXPECT_EQ(queue.Slot(0).sMessage, QStringLiteral("text 0"));
    EXPECT_EQ(queue.Slot(1).sMessage, QStringLiteral("text 1"));
    EXPECT_EQ(queue.Slot(2).sMessage, QStringLiteral("text 3"));
    // The message is already gone, so a second Remove reports false.
    EXPECT_FALSE(queue.Remove(second.sMessageID, second.Sender.MachineName, second.Sender.Discrimination));
}

TEST(MessageRecvQueue, ClearEmptiesEverySlot)
{
    TMessageRecvQueue queue;
    for (int i = 0; i < 5; ++i)
        queue.Append(Message(i));
    queue.Clear();
    EXPECT_TRUE(queue.Empty());
    // After Clear the queue takes new messages from an empty state, so Append drops nothing and
    // returns false.
    EXPECT_FALSE(queue.Append(Message(9)));
    EXPECT_EQ(queue.Count(), 1);
}

} // namespace

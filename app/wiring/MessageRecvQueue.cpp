/*
 * Keeps the unread messages packed from slot 0 with no gaps. Append fills the first empty slot or,
 * when all are full, shifts everything down; each removal shifts the later slots down one and
 * blanks the last slot.
 */
#include "MessageRecvQueue.h"

#include <algorithm>

// Count stops at the first empty machine name, so it depends on the slots staying packed.
int TMessageRecvQueue::Count() const
{
    for (int i = 0; i < Capacity; ++i)
        if (FSlots[i].Sender.MachineName.isEmpty())
            return i;
    return Capacity;
}

bool TMessageRecvQueue::Append(const TMessageRecvSub& sub)
{
    const int iCount = Count();
    if (iCount < Capacity) {
        FSlots[iCount] = sub;
        return false;
    }
    // With all 256 slots full, slot 0 is dropped and the new message goes into slot 255.
    std::move(FSlots.begin() + 1, FSlots.end(), FSlots.begin());
    FSlots[Capacity - 1] = sub;
    return true;
}

void TMessageRecvQueue::RemoveHead()
{
    std::move(FSlots.begin() + 1, FSlots.end(), FSlots.begin());
    FSlots[Capacity - 1] = TMessageRecvSub();
}

bool TMessageRecvQueue::Remove(const QString& sMessageID, const QString& sMachine,
                               const QString& sDiscrimination)
{
    const auto end = FSlots.begin() + Count();
    const auto found = std::find_if(FSlots.begin(), end, [&](const TMessageRecvSub& slot) {
        return slot.sMessageID == sMessageID && slot.Sender.MachineName == sMachine &&
               slot.Sender.Discrimination == sDiscrimination;
    });
    if (found == end)
        return false;
    // Blanking the last slot after the shift keeps the end empty.
    std::move(found + 1, FSlots.end(), found);
    FSlots[Capacity - 1] = TMessageRecvSub();
    return true;
}

void TMessageRecvQueue::Clear()
{
    FSlots.fill(TMessageRecvSub());
}

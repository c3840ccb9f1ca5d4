/*
 * Turns each apply of the settings, and the events around the applies, into signals, from one
 * store made on first use.
 */
#include "SettingsStore.h"

TSettingsChange TSettingsStore::Publish()
{
    // Takes the pending change and leaves an empty one, so the next apply starts from nothing.
    const TSettingsChange change = std::exchange(FPending, TSettingsChange());
    emit Applied(change);
    return change;
}

void TSettingsStore::End()
{
    emit ApplyEnded();
}

void TSettingsStore::EditingSet(bool bEditing)
{
    emit EditingChanged(bEditing);
}

void TSettingsStore::FilesMoveAnnounce()
{
    emit FilesMoving();
}

TSettingsStore& SettingsStore()
{
    static TSettingsStore store;
    return store;
}

/*
 * Keeps two maps in step: entries keyed by machine name and identifier, and the key of each row,
 * so a row leads back to its entry. Put and Remove update both maps together. LoginUserRowWrite
 * fills a row from one report.
 */
#include "LoginUserTable.h"

#include "CommonForm.h"
#include "DropListView.h"

const TLoginUserTable::TEntry* TLoginUserTable::Find(const QString& sMachine,
                                                     const QString& sDiscrimination) const
{
    const auto it = FEntries.find({sMachine, sDiscrimination});
    return it != FEntries.end() ? &it->second : nullptr;
}

const TLoginUserTable::TEntry* TLoginUserTable::FindRow(const TListItem* row) const
{
    const auto it = FRowKeys.find(row);
    // Goes through the stored key, so it answers exactly as Find does for that user.
    return it != FRowKeys.end() ? Find(it->second.first, it->second.second) : nullptr;
}

void TLoginUserTable::Put(const TLoginUserReport& report, TListItem* row)
{
    const TKey key{report.Profile.Peer.MachineName, report.Profile.Peer.Discrimination};
    TEntry& entry = FEntries[key];
    // When the user moves to another row, the old row's key goes, so FindRow on the old row
    // returns nullptr.
    if (entry.Row != row)
        FRowKeys.erase(entry.Row);
    entry = {report, row};
    FRowKeys[row] = key;
}

TListItem* TLoginUserTable::Remove(const QString& sMachine, const QString& sDiscrimination)
{
    const auto it = FEntries.find({sMachine, sDiscrimination});
    if (it == FEntries.end())
        return nullptr;
    TListItem* row = it->second.Row;
    // Both maps forget the user; deleting the returned row is left to the caller.
    FRowKeys.erase(row);
    FEntries.erase(it);
    return row;
}

void TLoginUserTable::Clear()
{
    FEntries.clear();
    FRowKeys.clear();
}

void LoginUserRowWrite(TListItem& row, const TLoginUserReport& report)
{
    const TPVNProfile& profile = report.Profile;
    row.SetCaption(PeerTextInLine(profile.Peer.HandleName));
    row.SetSubItems(LoginUserSubItems(report));
    row.SetImageIndex(LoginUserIconIndex(profile.Peer.Discrimination, profile.Version, profile.Absence));
}

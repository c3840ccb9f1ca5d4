/*
 * Keeps the entries in a vector in order of Add and finds them by linear search, by window for
 * Remove, Contains, TransferOf and TransferSet and by transfer for WindowOf; each acts on the
 * first match. Add does not look for the window, so a window added twice has two entries and
 * Remove takes out one.
 */
#include "WindowRegistry.h"

#include <algorithm>

using WindowMessage::HWND;

void TWindowRegistry::Add(HWND hWindow, int iTransfer)
{
    FEntries.push_back({hWindow, iTransfer});
}

void TWindowRegistry::Remove(HWND hWindow)
{
    const auto it = std::ranges::find(FEntries, hWindow, &TWindowEntry::Window);
    if (it != FEntries.end())
        FEntries.erase(it);
}

bool TWindowRegistry::Contains(HWND hWindow) const
{
    return std::ranges::find(FEntries, hWindow, &TWindowEntry::Window) != FEntries.end();
}

HWND TWindowRegistry::WindowOf(int iTransfer) const
{
    // Negative numbers, like 0, return 0 without a search.
    if (iTransfer <= 0)
        return 0;
    const auto it = std::ranges::find(FEntries, iTransfer, &TWindowEntry::Transfer);
    return it != FEntries.end() ? it->Window : 0;
}

int TWindowRegistry::TransferOf(HWND hWindow) const
{
    const auto it = std::ranges::find(FEntries, hWindow, &TWindowEntry::Window);
    // -1 tells a window without an entry from one whose transfer is 0.
    return it != FEntries.end() ? it->Transfer : -1;
}

void TWindowRegistry::TransferSet(HWND hWindow, int iTransfer)
{
    const auto it = std::ranges::find(FEntries, hWindow, &TWindowEntry::Window);
    // An unknown window is ignored; no entry is made for it.
    if (it != FEntries.end())
        it->Transfer = iTransfer;
}

std::vector<HWND> TWindowRegistry::Windows() const
{
    std::vector<HWND> windows;
    windows.reserve(FEntries.size());
    for (const TWindowEntry& entry : FEntries)
        windows.push_back(entry.Window);
    return windows;
}

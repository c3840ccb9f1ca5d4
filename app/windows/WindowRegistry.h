#pragma once

// The windows of a kind that can be open several at once, in the order of
// creation, each with the engine's transfer it shows when it is a file window.

#include "WindowMessage.h"

#include <QtGlobal>
#include <initializer_list>
#include <vector>

struct TWindowEntry {
    WindowMessage::HWND Window = 0;
    // The engine's number of the file window's transfer or offer; 0 while it has
    // none, and always for the other kinds.
    int Transfer = 0;

    bool operator==(const TWindowEntry&) const = default;
};

class TWindowRegistry {
public:
    TWindowRegistry() = default;
    TWindowRegistry(std::initializer_list<TWindowEntry> entries) : FEntries(entries) {}

    void Add(WindowMessage::HWND hWindow, int iTransfer = 0);
    // Takes out the window's entry; nothing when it has none.
    void Remove(WindowMessage::HWND hWindow);
    bool Contains(WindowMessage::HWND hWindow) const;
    // The window of the first entry that holds the transfer; 0 when none does. Transfer
    // 0 stands for "no transfer", so no event finds a window by it.
    WindowMessage::HWND WindowOf(int iTransfer) const;
    // The window's transfer; -1 when the window has no entry.
    int TransferOf(WindowMessage::HWND hWindow) const;
    // Rewrites the window's own entry with the transfer (0 once it has ended).
    void TransferSet(WindowMessage::HWND hWindow, int iTransfer);
    // The windows in the order of their entries: a copy, so a caller may close them.
    std::vector<WindowMessage::HWND> Windows() const;

    const std::vector<TWindowEntry>& Entries() const { return FEntries; }
    const TWindowEntry& operator[](qsizetype i) const { return FEntries[static_cast<std::size_t>(i)]; }
    const TWindowEntry& last() const { return FEntries.back(); }
    qsizetype size() const { return static_cast<qsizetype>(FEntries.size()); }
    bool isEmpty() const { return FEntries.empty(); }
    void clear() { FEntries.clear(); }
    auto begin() const { return FEntries.begin(); }
    auto end() const { return FEntries.end(); }

private:
    std::vector<TWindowEntry> FEntries;
};

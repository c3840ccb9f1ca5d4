#pragma once

// The kinds of the program's auxiliary windows and what sets one kind apart from
// another: one row per kind (PARVANE_WINDOW_KINDS below), its enumerator beside its
// section, bitmap, flags and status bar, checked when the program is built. The
// view flags and the registry of every kind live in storage indexed by the kind,
// so a new kind is described by its row alone. The windows, the settings reader
// and the program's end all read the rows.

#include "SubUnit.h"
#include "WindowRegistry.h"

#include <QString>
#include <array>
#include <cstddef>
#include <functional>
#include <span>

class IniFile;

// The view flags' keys in a kind's section.
inline const QString KeyShowHeader = QStringLiteral("ShowHeader");
inline const QString KeyShowSend = QStringLiteral("ShowSend");
inline const QString KeyShowStatus = QStringLiteral("ShowStatus");

// Which of ShowHeader, ShowSend and ShowStatus a kind keeps in its section, read
// at start (without a header flag the header always shows).
struct TViewFlagKeys {
    bool Header = false;
    bool Send = false;
    bool Status = false;
};

// One row per kind: ROW(enumerator, the fields of TWindowKindInfo after Kind, in
// their order). The section is the kind's name in users' settings files, so a
// row keeps its section for good. The enumerators follow the rows' order.
#define PARVANE_WINDOW_KINDS(ROW)                                                                            \
    ROW(Send, .sSection = "SendWindow", .bListed = true, .sHeaderBitmap = "HEADER_ICON_SEND",                \
        .Keeps = {.Header = true, .Send = true, .Status = true}, .iStatusPanels = 2)                         \
    ROW(Absence, .sSection = "AbsenceWindow", .bListed = true, .sHeaderBitmap = "HEADER_ICON_ABSENCE",       \
        .Keeps = {.Header = true, .Send = true, .Status = true}, .iStatusPanels = 2)                         \
    /* A file window ends as its transfer does when cancelled: silently. */                                  \
    ROW(FileSend, .sSection = "FileSendWindow", .bListed = true, .sHeaderBitmap = "HEADER_ICON_FILESEND",    \
        .Keeps = {.Header = true, .Send = true, .Status = true}, .iStatusPanels = 3,                         \
        .uCloseMessage = WM_FILEWINDOWCLOSE)                                                                 \
    ROW(FileRecv, .sSection = "FileRecvWindow", .bListed = true, .sHeaderBitmap = "HEADER_ICON_FILESEND",    \
        .Keeps = {.Header = true, .Send = true, .Status = true}, .iStatusPanels = 3,                         \
        .uCloseMessage = WM_FILEWINDOWCLOSE)                                                                 \
    ROW(Recv, .sSection = "RecvWindow", .sHeaderBitmap = "HEADER_ICON_RECV",                                 \
        .Keeps = {.Header = true, .Send = true, .Status = true}, .iStatusPanels = 2)                         \
    ROW(Chat, .sSection = "ChatWindow", .sHeaderBitmap = "HEADER_ICON_CHAT",                                 \
        .Keeps = {.Header = true, .Send = true, .Status = true}, .iStatusPanels = 2)                         \
    ROW(Log, .sSection = "LogWindow", .sHeaderBitmap = "HEADER_ICON_LOG",                                    \
        .Keeps = {.Header = true, .Status = true}, .iStatusPanels = 2)                                       \
    ROW(GlobalChat, .sSection = "GlobalChatWindow", .sHeaderBitmap = "HEADER_ICON_GLOBAL_CHAT",              \
        .Keeps = {.Header = true, .Status = true}, .iStatusPanels = 2)                                       \
    /* The web pages: a header with the program's icon over the page, nothing else. */                       \
    ROW(Update, .sSection = "UpdateWindow", .sHeaderBitmap = "HEADER_ICON_MAIN")                             \
    ROW(Request, .sSection = "RequestWindow", .sHeaderBitmap = "HEADER_ICON_MAIN")                           \
    ROW(Donation, .sSection = "DonationWindow", .sHeaderBitmap = "HEADER_ICON_MAIN")

#define PARVANE_WINDOW_KIND_ENUMERATOR(name, ...) name,
// Count stays last: one enumerator per row before it.
enum class TWindowKind { PARVANE_WINDOW_KINDS(PARVANE_WINDOW_KIND_ENUMERATOR) Count };
#undef PARVANE_WINDOW_KIND_ENUMERATOR

// What a kind keeps in the settings file and how it looks.
struct TWindowKindInfo {
    TWindowKind Kind;
    // Latin-1.
    const char* sSection = nullptr;
    // A kind that can be open several times has its windows in its registry,
    // Registry(Kind). A listed kind shares its transparency among its windows and
    // writes it as the slider moves; a single kind writes it at destruction.
    bool bListed = false;
    const char* sHeaderBitmap = nullptr;
    // The view flags the kind keeps in its section, held in ViewFlags(Kind).
    TViewFlagKeys Keeps{};
    // 0: no status bar, and so no transparency slider and no right-click menu. The
    // file windows have a progress panel in the middle.
    int iStatusPanels = 0;
    // What the program's end sends each window of a listed kind.
    unsigned uCloseMessage = WindowMessage::WM_CLOSE;

    QString Section() const { return QString::fromLatin1(sSection); }
    bool AlphaBlend() const { return iStatusPanels > 0; }
};

const TWindowKindInfo& WindowKindInfo(TWindowKind kind);
// Every kind's row, in the enum's order.
std::span<const TWindowKindInfo> WindowKinds();

// ---- What every window of a kind shares while the program runs

// The kind's view flags, as read at start and toggled since; only those its row
// keeps mean anything.
struct TViewFlags {
    bool ShowHeader = false;
    bool ShowSend = false;
    bool ShowStatus = false;
};

namespace WindowKindStorage {
inline constexpr std::size_t kCount = static_cast<std::size_t>(TWindowKind::Count);
inline constinit std::array<TViewFlags, kCount> Flags{};
// A kind that exists once leaves its registry empty.
inline constinit std::array<TWindowRegistry, kCount> Registries{};
} // namespace WindowKindStorage

constexpr TViewFlags& ViewFlags(TWindowKind kind)
{
    return WindowKindStorage::Flags[static_cast<std::size_t>(kind)];
}
// The windows of a listed kind, in the order of creation.
constexpr TWindowRegistry& Registry(TWindowKind kind)
{
    return WindowKindStorage::Registries[static_cast<std::size_t>(kind)];
}

// At start, ShowHeader, ShowSend and ShowStatus of every kind's section that keeps them.
void SettingsReadViewFlags(const IniFile& ini);
// Every window of every listed kind, with its kind's row, in the order of the
// rows and of creation. Walks copies of the lists, so visit may close windows.
void ForEachListedWindow(const std::function<void(const TWindowKindInfo&, WindowMessage::HWND)>& visit);
// Empties the registry of every listed kind.
void WindowListsClear();
// The program's end: every window of every listed kind gets its kind's close message.
void ListedWindowsClose();

// ---- The names that units and tests use for the storage of the first kinds; a
// new kind needs none of its own.

inline constinit TWindowRegistry& SendWindowList = Registry(TWindowKind::Send);
inline constinit TWindowRegistry& AbsenceWindowList = Registry(TWindowKind::Absence);
inline constinit TWindowRegistry& FileSendWindowList = Registry(TWindowKind::FileSend);
inline constinit TWindowRegistry& FileRecvWindowList = Registry(TWindowKind::FileRecv);

inline constinit bool& SendWindowShowHeader = ViewFlags(TWindowKind::Send).ShowHeader;
inline constinit bool& SendWindowShowSend = ViewFlags(TWindowKind::Send).ShowSend;
inline constinit bool& SendWindowShowStatus = ViewFlags(TWindowKind::Send).ShowStatus;
inline constinit bool& RecvWindowShowHeader = ViewFlags(TWindowKind::Recv).ShowHeader;
inline constinit bool& RecvWindowShowSend = ViewFlags(TWindowKind::Recv).ShowSend;
inline constinit bool& RecvWindowShowStatus = ViewFlags(TWindowKind::Recv).ShowStatus;
inline constinit bool& AbsenceWindowShowHeader = ViewFlags(TWindowKind::Absence).ShowHeader;
inline constinit bool& AbsenceWindowShowSend = ViewFlags(TWindowKind::Absence).ShowSend;
inline constinit bool& AbsenceWindowShowStatus = ViewFlags(TWindowKind::Absence).ShowStatus;
inline constinit bool& ChatWindowShowHeader = ViewFlags(TWindowKind::Chat).ShowHeader;
inline constinit bool& ChatWindowShowSend = ViewFlags(TWindowKind::Chat).ShowSend;
inline constinit bool& ChatWindowShowStatus = ViewFlags(TWindowKind::Chat).ShowStatus;
inline constinit bool& GlobalChatWindowShowHeader = ViewFlags(TWindowKind::GlobalChat).ShowHeader;
inline constinit bool& GlobalChatWindowShowStatus = ViewFlags(TWindowKind::GlobalChat).ShowStatus;
inline constinit bool& LogWindowShowHeader = ViewFlags(TWindowKind::Log).ShowHeader;
inline constinit bool& LogWindowShowStatus = ViewFlags(TWindowKind::Log).ShowStatus;
inline constinit bool& FileSendWindowShowHeader = ViewFlags(TWindowKind::FileSend).ShowHeader;
inline constinit bool& FileSendWindowShowSend = ViewFlags(TWindowKind::FileSend).ShowSend;
inline constinit bool& FileSendWindowShowStatus = ViewFlags(TWindowKind::FileSend).ShowStatus;
inline constinit bool& FileRecvWindowShowHeader = ViewFlags(TWindowKind::FileRecv).ShowHeader;
inline constinit bool& FileRecvWindowShowSend = ViewFlags(TWindowKind::FileRecv).ShowSend;
inline constinit bool& FileRecvWindowShowStatus = ViewFlags(TWindowKind::FileRecv).ShowStatus;

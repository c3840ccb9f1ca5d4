/*
 * Holds one constant row per window kind, in the enum's order, and hands it out by kind or as a
 * span over the whole table. Two compile-time checks reject a table whose rows are out of order,
 * or that lack a section or a bitmap, or, for a kind with a registry, its header flag and status
 * panels. The walkers only touch rows with a registry: ForEachListedWindow visits their windows,
 * ListedWindowsClose sends each window its row's close message, and WindowListsClear empties the
 * registries. SettingsReadViewFlags fills each row's non-null view flags from that kind's section.
 */
#include "WindowKinds.h"

#include "IniFile.h"
#include "Settings.h"

#include <array>

namespace {

// The Count member, kept last, sizes the table. If the list below had fewer rows, the missing ones
// would be value-initialized with Kind equal to the first enumerator, and RowsInEnumOrder rejects
// that.
constexpr int kKindCount = static_cast<int>(TWindowKind::Count);

// Members left out of a designated row keep their defaults: no registry, no flags, no status bar,
// and WM_CLOSE as the close message. So the last three kinds get only a section and a bitmap.
// Recv, Chat, Log and GlobalChat have flags and a status bar but no registry, so the walkers skip
// them. Log and GlobalChat have no send flag.
constexpr std::array<TWindowKindInfo, kKindCount> kWindowKinds = {{
    {.Kind = TWindowKind::Send,
     .pSection = &SectionSendWindow,
     .pRegistry = &SendWindowList,
     .sHeaderBitmap = "HEADER_ICON_SEND",
     .pShowHeader = &SendWindowShowHeader,
     .pShowSend = &SendWindowShowSend,
     .pShowStatus = &SendWindowShowStatus,
     .iStatusPanels = 2},
    {.Kind = TWindowKind::Absence,
     .pSection = &SectionAbsenceWindow,
     .pRegistry = &AbsenceWindowList,
     .sHeaderBitmap = "HEADER_ICON_ABSENCE",
     .pShowHeader = &AbsenceWindowShowHeader,
     .pShowSend = &AbsenceWindowShowSend,
     .pShowStatus = &AbsenceWindowShowStatus,
     .iStatusPanels = 2},
    // A file window ends as its transfer does when cancelled: silently.
    {.Kind = TWindowKind::FileSend,
     .pSection = &SectionFileSendWindow,
     .pRegistry = &FileSendWindowList,
     .sHeaderBitmap = "HEADER_ICON_FILESEND",
     .pShowHeader = &FileSendWindowShowHeader,
     .pShowSend = &FileSendWindowShowSend,
     .pShowStatus = &FileSendWindowShowStatus,
     .iStatusPanels = 3,
     .uCloseMessage = WM_FILEWINDOWCLOSE},
    {.Kind = TWindowKind::FileRecv,
     .pSection = &SectionFileRecvWindow,
     .pRegistry = &FileRecvWindowList,
     .sHeaderBitmap = "HEADER_ICON_FILESEND",
     .pShowHeader = &FileRecvWindowShowHeader,
     .pShowSend = &FileRecvWindowShowSend,
     .pShowStatus = &FileRecvWindowShowStatus,
     .iStatusPanels = 3,
     .uCloseMessage = WM_FILEWINDOWCLOSE},
    {.Kind = TWindowKind::Recv,
     .pSection = &SectionRecvWindow,
     .sHeaderBitmap = "HEADER_ICON_RECV",
     .pShowHeader = &RecvWindowShowHeader,
     .pShowSend = &RecvWindowShowSend,
     .pShowStatus = &RecvWindowShowStatus,
     .iStatusPanels = 2},
    {.Kind = TWindowKind::Chat,
     .pSection = &SectionChatWindow,
     .sHeaderBitmap = "HEADER_ICON_CHAT",
     .pShowHeader = &ChatWindowShowHeader,
     .pShowSend = &ChatWindowShowSend,
     .pShowStatus = &ChatWindowShowStatus,
     .iStatusPanels = 2},
    {.Kind = TWindowKind::Log,
     .pSection = &SectionLogWindow,
     .sHeaderBitmap = "HEADER_ICON_LOG",
     .pShowHeader = &LogWindowShowHeader,
     .pShowStatus = &LogWindowShowStatus,
     .iStatusPanels = 2},
    {.Kind = TWindowKind::GlobalChat,
     .pSection = &SectionGlobalChatWindow,
     .sHeaderBitmap = "HEADER_ICON_GLOBAL_CHAT",
     .pShowHeader = &GlobalChatWindowShowHeader,
     .pShowStatus = &GlobalChatWindowShowStatus,
     .iStatusPanels = 2},
    // The web pages: a header with the program's icon over the page, nothing else.
    {.Kind = TWindowKind::Update, .pSection = &SectionUpdateWindow, .sHeaderBitmap = "HEADER_ICON_MAIN"},
    {.Kind = TWindowKind::Request, .pSection = &SectionRequestWindow, .sHeaderBitmap = "HEADER_ICON_MAIN"},
    {.Kind = TWindowKind::Donation, .pSection = &SectionDonationWindow, .sHeaderBitmap = "HEADER_ICON_MAIN"},
}};

// A row left out or put in the wrong place stops the build here.
constexpr bool RowsInEnumOrder()
{
    // Compares each row's Kind with its index. For example, a Chat row placed at index 4 carries
    // Kind 5 and fails the check.
    for (int i = 0; i < kKindCount; ++i) {
        if (static_cast<int>(kWindowKinds[i].Kind) != i)
            return false;
    }
    return true;
}
// WindowKindInfo indexes the table by the enum value, so this check is what makes a lookup return
// the row of the kind it was asked for.
static_assert(RowsInEnumOrder(), "row i of the window kinds describes kind i");

constexpr bool RowsComplete()
{
    for (const TWindowKindInfo& row : kWindowKinds) {
        // Section() dereferences pSection without a check, so a null section must never get past
        // the build.
        if (row.pSection == nullptr || row.sHeaderBitmap == nullptr)
            return false;
        // The windows of a listed kind follow its flags together, through its messages.
        if (row.pRegistry != nullptr && (row.pShowHeader == nullptr || row.iStatusPanels == 0))
            return false;
    }
    return true;
}
static_assert(RowsComplete(),
              "every kind has a section and a bitmap, a listed kind its flags and status bar");

} // namespace

const TWindowKindInfo& WindowKindInfo(TWindowKind kind)
{
    // Precondition: kind must be below Count. The enum value is used as the index with no range
    // check.
    return kWindowKinds[static_cast<std::size_t>(kind)];
}

std::span<const TWindowKindInfo> WindowKinds()
{
    // The span views the table itself, which has static storage, so the span stays valid for the
    // program's whole life.
    return kWindowKinds;
}

void ForEachListedWindow(const std::function<void(const TWindowKindInfo&, HWND)>& visit)
{
    for (const TWindowKindInfo& kind : kWindowKinds) {
        // Kinds that exist once have no registry and are skipped, so their windows are never
        // visited here.
        if (kind.pRegistry == nullptr)
            continue;
        // A copy, because a closing window takes itself out of its list.
        for (const HWND window : kind.pRegistry->Windows())
            visit(kind, window);
    }
}

void WindowListsClear()
{
    for (const TWindowKindInfo& kind : kWindowKinds) {
        if (kind.pRegistry != nullptr)
            kind.pRegistry->clear();
    }
}

void ListedWindowsClose()
{
    // Each window gets its row's uCloseMessage synchronously: WM_FILEWINDOWCLOSE for the two file
    // kinds, WM_CLOSE for the others. Because the walk goes over copies, a window that leaves its
    // list while closing does not disturb the loop.
    ForEachListedWindow(
        [](const TWindowKindInfo& kind, HWND window) { SendMessageW(window, kind.uCloseMessage, 0, 0); });
}

void SettingsReadViewFlags(const IniFile& ini)
{
    for (const TWindowKindInfo& kind : WindowKinds()) {
        // Each flag pointer is paired with its key. A kind without a given flag leaves that key
        // unread, so a Log row never touches a send flag. A key missing from the file reads as
        // true.
        for (const auto& [pFlag, sKey] :
             {std::pair{kind.pShowHeader, &KeyShowHeader}, std::pair{kind.pShowSend, &KeyShowSend},
              std::pair{kind.pShowStatus, &KeyShowStatus}}) {
            if (pFlag != nullptr)
                *pFlag = ini.ReadBool(kind.Section(), *sKey, true);
        }
    }
}

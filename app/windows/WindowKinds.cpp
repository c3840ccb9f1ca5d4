#include "WindowKinds.h"

#include "IniFile.h"

#include <string_view>
#include <tuple>

namespace {

constexpr int kKindCount = static_cast<int>(TWindowKind::Count);

#define PARVANE_WINDOW_KIND_INFO(name, ...) TWindowKindInfo{.Kind = TWindowKind::name, __VA_ARGS__},
constexpr std::array<TWindowKindInfo, kKindCount> kWindowKinds = {
    {PARVANE_WINDOW_KINDS(PARVANE_WINDOW_KIND_INFO)}};
#undef PARVANE_WINDOW_KIND_INFO

// The enum and the table are made from the same rows; were they ever written
// apart, a row out of its enumerator's place would stop the build here.
constexpr bool RowsInEnumOrder()
{
    for (int i = 0; i < kKindCount; ++i) {
        if (static_cast<int>(kWindowKinds[i].Kind) != i)
            return false;
    }
    return true;
}
static_assert(RowsInEnumOrder(), "row i of the window kinds describes kind i");

constexpr bool RowsComplete()
{
    for (const TWindowKindInfo& row : kWindowKinds) {
        if (row.sSection == nullptr || *row.sSection == '\0' || row.sHeaderBitmap == nullptr)
            return false;
        // The windows of a listed kind follow its flags together, through its messages.
        if (row.bListed && (!row.Keeps.Header || row.iStatusPanels == 0))
            return false;
    }
    return true;
}
static_assert(RowsComplete(),
              "every kind has a section and a bitmap, a listed kind its flags and status bar");

// Two kinds in one section would read and write each other's place and flags.
constexpr bool SectionsDistinct()
{
    for (int i = 0; i < kKindCount; ++i) {
        for (int j = i + 1; j < kKindCount; ++j) {
            if (std::string_view(kWindowKinds[i].sSection) == std::string_view(kWindowKinds[j].sSection))
                return false;
        }
    }
    return true;
}
static_assert(SectionsDistinct(), "every kind has a section of its own");

} // namespace

const TWindowKindInfo& WindowKindInfo(TWindowKind kind)
{
    return kWindowKinds[static_cast<std::size_t>(kind)];
}

std::span<const TWindowKindInfo> WindowKinds()
{
    return kWindowKinds;
}

void ForEachListedWindow(const std::function<void(const TWindowKindInfo&, HWND)>& visit)
{
    for (const TWindowKindInfo& kind : kWindowKinds) {
        if (!kind.bListed)
            continue;
        // A copy, because a closing window takes itself out of its list.
        for (const HWND window : Registry(kind.Kind).Windows())
            visit(kind, window);
    }
}

void WindowListsClear()
{
    for (const TWindowKindInfo& kind : kWindowKinds) {
        if (kind.bListed)
            Registry(kind.Kind).clear();
    }
}

void ListedWindowsClose()
{
    ForEachListedWindow(
        [](const TWindowKindInfo& kind, HWND window) { SendMessageW(window, kind.uCloseMessage, 0, 0); });
}

void SettingsReadViewFlags(const IniFile& ini)
{
    for (const TWindowKindInfo& kind : WindowKinds()) {
        TViewFlags& flags = ViewFlags(kind.Kind);
        for (const auto& [bKept, pFlag, sKey] :
             {std::tuple{kind.Keeps.Header, &flags.ShowHeader, &KeyShowHeader},
              std::tuple{kind.Keeps.Send, &flags.ShowSend, &KeyShowSend},
              std::tuple{kind.Keeps.Status, &flags.ShowStatus, &KeyShowStatus}}) {
            if (bKept)
                *pFlag = ini.ReadBool(kind.Section(), *sKey, true);
        }
    }
}

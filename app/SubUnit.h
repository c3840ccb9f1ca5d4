#pragma once

// The application's private window messages and the registries of the windows
// that can be open several at once.

#include "WindowMessage.h"

#include <QString>
#include <QStringList>

using WindowMessage::HWND;
using WindowMessage::LPARAM;
using WindowMessage::WPARAM;

// ---- The application's private window messages

using WindowMessage::WM_APP;
using WindowMessage::WM_CLOSE;
// wParam 4: take the slider position in lParam; wParam 0: re-apply the own position.
inline constexpr unsigned WM_ALPHABLENDSET = WM_APP + 100;
// Re-apply the kind's header and status visibility flags.
inline constexpr unsigned WM_PANELVISIBLESET = WM_APP + 101;
inline constexpr unsigned WM_FILESENDSTART = WM_APP + 104;
// lParam: percent sent.
inline constexpr unsigned WM_FILESENDING = WM_APP + 105;
inline constexpr unsigned WM_FILESENDEND = WM_APP + 106;
// lParam: the engine's send error code; 2 closes the window without a message.
inline constexpr unsigned WM_ERRORFILESEND = WM_APP + 107;
// lParam: percent received.
inline constexpr unsigned WM_FILERECVING = WM_APP + 108;
inline constexpr unsigned WM_FILERECVEND = WM_APP + 109;
// lParam: the engine's receive error code; 1 closes the window without a message.
inline constexpr unsigned WM_ERRORFILERECV = WM_APP + 110;
// wParam: the transfer's new socket number.
inline constexpr unsigned WM_FILESENDSOCKETCHANGE = WM_APP + 111;

inline constexpr WPARAM AlphaBlendSetPosition = 4;
inline constexpr WPARAM AlphaBlendSetReapply = 0;

// Delivered before it returns; a handle that names no window any more is dropped.
qintptr SendMessageW(HWND hWindow, unsigned uMsg, WPARAM wParam, LPARAM lParam);

// ---- Window registries of the kinds that can be open several at once, in the
// order of creation. Send and away-message entries are the window handle in
// decimal; file-window entries are the handle, "&|", the transfer's socket
// number (0 while the window has none) and "&|".

inline QStringList SendWindowList;
inline QStringList AbsenceWindowList;
inline QStringList FileSendWindowList;
inline QStringList FileRecvWindowList;

QString WindowListEntry(HWND hWindow);
QString FileWindowListEntry(HWND hWindow, int iSocketNo);
// What follows the handle in a file-window entry: "&|", the socket number, "&|".
QString FileWindowEntrySuffix(int iSocketNo);
// Field 0 of an entry; 0 when it is not a number.
HWND WindowListHandle(const QString& sEntry);
// Field 1 of a file-window entry; -1 when it is not a number.
int WindowListSocket(const QString& sEntry);
// Removes the first entry whose window handle is hWindow.
void WindowListRemove(QStringList& slList, HWND hWindow);
// The window of the first entry that holds the socket; 0 when none does. Socket 0
// stands for "no transfer", so no event finds a window by it.
HWND FileWindowFind(const QStringList& slList, int iSocketNo);
// Rewrites the window's own entry with the socket (0 once its transfer has ended).
void FileWindowSocketSet(QStringList& slList, HWND hWindow, int iSocketNo);
// Moves the entry of the old socket to the new one and gives back its window; 0 when none held it.
HWND FileWindowSocketChange(QStringList& slList, int iOldSocketNo, int iNewSocketNo);

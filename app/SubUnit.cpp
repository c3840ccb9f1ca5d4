/*
 * Builds and reads the window-registry entries declared in SubUnit.h, and passes private messages
 * on to WindowMessage::Send. FileWindowListEntry writes file-window entries, and
 * TParvaneNetwork::StringSplit reads them back one field at a time. The lookup, rewrite and
 * removal routines all depend on the handle being field 0 and the socket being field 1.
 */
#include "SubUnit.h"

#include "ParvaneNetwork.h"

qintptr SendMessageW(HWND hWindow, unsigned uMsg, WPARAM wParam, LPARAM lParam)
{
    return WindowMessage::Send(hWindow, uMsg, wParam, lParam);
}

QString WindowListEntry(HWND hWindow)
{
    return QString::number(hWindow);
}

QString FileWindowEntrySuffix(int iSocketNo)
{
    return TParvaneNetwork::FieldSeparator + QString::number(iSocketNo) + TParvaneNetwork::FieldSeparator;
}

QString FileWindowListEntry(HWND hWindow, int iSocketNo)
{
    return QString::number(hWindow) + FileWindowEntrySuffix(iSocketNo);
}

HWND WindowListHandle(const QString& sEntry)
{
    bool ok = false;
    // If field 0 is not a number the result is 0, so a malformed entry reads as handle 0.
    const HWND handle = TParvaneNetwork::StringSplit(sEntry, 0).toULongLong(&ok);
    return ok ? handle : 0;
}

int WindowListSocket(const QString& sEntry)
{
    bool ok = false;
    const int socket = TParvaneNetwork::StringSplit(sEntry, 1).toInt(&ok);
    return ok ? socket : -1;
}

void WindowListRemove(QStringList& slList, HWND hWindow)
{
    for (qsizetype i = 0; i < slList.size(); ++i) {
        if (WindowListHandle(slList[i]) == hWindow) {
            // The return stops at the first match, so any second entry for the same handle stays
            // in the list.
            slList.removeAt(i);
            return;
        }
    }
}

HWND FileWindowFind(const QStringList& slList, int iSocketNo)
{
    // Without this guard, socket 0 would match the entry of every window whose transfer has ended.
    if (iSocketNo <= 0)
        return 0;
    for (const QString& entry : slList) {
        if (WindowListSocket(entry) == iSocketNo)
            return WindowListHandle(entry);
    }
    return 0;
}

void FileWindowSocketSet(QStringList& slList, HWND hWindow, int iSocketNo)
{
    for (QString& entry : slList) {
        if (WindowListHandle(entry) == hWindow) {
            entry = FileWindowListEntry(hWindow, iSocketNo);
            return;
        }
    }
}

HWND FileWindowSocketChange(QStringList& slList, int iOldSocketNo, int iNewSocketNo)
{
    // Moving socket 5 to socket 9 turns entry "1234&|5&|" into "1234&|9&|" and returns 1234.
    if (iOldSocketNo <= 0)
        return 0;
    for (QString& entry : slList) {
        if (WindowListSocket(entry) == iOldSocketNo) {
            const HWND handle = WindowListHandle(entry);
            entry = FileWindowListEntry(handle, iNewSocketNo);
            return handle;
        }
    }
    return 0;
}

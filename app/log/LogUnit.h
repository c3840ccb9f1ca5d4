#pragma once

#include "CommonForm.h"
#include "LogFile.h"

#include <QString>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TLogIndex;
class TLogTableView;

// The log viewer: the whole log file as a table, newest first, with the number
// of records, an optional password lock, a refresh and a delete-all. It reads
// the file only when asked; records written meanwhile show at the next refresh.
// A log of years is read on a thread of its own: the newest records show at
// once, the count once the whole file is read, and the program goes on meanwhile.
class TLogForm : public TCommonForm {
    Q_OBJECT

public:
    TLogForm();
    ~TLogForm() override;

    // Reads the whole file and rebuilds the table and the status text, once the
    // records given to LogWrite before are in the file; the table shows the
    // newest as soon as they are read, the status the count once all are.
    void LogLoad();
    // The records of the last load (so far, while it reads); -1 when the file could not be read.
    int RecordCount() const { return PrRecordCount; }
    // A load under way: the status says the log is being read.
    bool LogReading() const { return PrReading; }
    QString StatusText() const;

    void btPasswordOkClick();
    void btRefreshClick();
    void btAllDeleteClick();
    void btCloseClick();
    void pmBrowserAllSelectClick();
    void pmBrowserCopyClick();

    TLogTableView* wbLog = nullptr;
    QWidget* pnPasswordBack = nullptr;
    QWidget* pnPassword = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edPassword = nullptr;
    QPushButton* btPasswordOk = nullptr;
    QWidget* pnFooter = nullptr;
    QPushButton* btAllDelete = nullptr;
    QPushButton* btRefresh = nullptr;
    QPushButton* btClose = nullptr;
    QMenu* pmBrowser = nullptr;
    QAction* pmBrowserAllSelect = nullptr;
    QAction* pmBrowserCopy = nullptr;

private:
    void StatusTextSet(const QString& sText);
    void LogRead(int iLoad);
    void LogLanded(int iLoad);
    void LogFound(const TLogIndex* index);
    void LogEnded(const TLogIndex* index, bool bRead);
    void LogDelete();
    // What a load of a log just deleted would find, without reading it.
    void LogShowNone();

    int PrRecordCount = 0;
    bool PrReading = false;
    bool PrLocked = false;
    // The latest load, which a load asked for since makes stale.
    int PrLoad = 0;
    // The file of the latest load, and whether the table shows it yet: the last
    // load stays in sight until this one has its first records.
    std::shared_ptr<TLogIndex> PrIndex;
    int PrIndexLoad = 0;
    bool PrIndexShown = false;
    // Records given before the load are still on their way to the file.
    bool PrLanding = false;
    // What the last load said, shown again once the lock is opened.
    QString PrLoadedStatus;
};

// The one log viewer while it is open.
inline TLogForm* LogForm = nullptr;

// Opens the log viewer, or brings the open one to the front.
void LogFormShow();
// Frees the log viewer when it is open (the main window's close).
void LogFormRelease();

// FileBaseName + ".LOG".
QString LogFileName();
// Adds one record at the top of the log file. The file is rewritten on a thread
// of its own, so the call returns at once; a failure loses the record and is
// told to the user by a message box soon after (or by LogWriteWait), not to the caller.
void LogWrite(TLogKind iKind, const QString& sFrom, const QString& sTo, const QString& sText);
// Returns when every record given to LogWrite is in the file or lost, after
// telling the user of the losses not yet told. The program's end waits here.
void LogWriteWait();
// Runs done once every record given to LogWrite so far is in the file or lost,
// without waiting on the program's thread for a rewrite of a long log: at once
// when none is waiting (true), else from the event loop if context is still there.
bool LogWriteThen(QObject* context, std::function<void()> done);

#pragma once

#include "LogTableView.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class TLogFileBytes;

// A log file opened for the viewer. It stays the version of the file that was
// there when it was opened, whatever the writer puts in its place meanwhile (the
// descriptor keeps the old file), so no record shows torn. Where each record
// begins is found on a thread of its own, a block at a time from the file's
// start, where the newest are, and told a part at a time: 8 bytes a record are
// kept, and a record is read from the file when it is asked for.
class TLogIndex : public QObject, public TLogRecords {
    Q_OBJECT

public:
    TLogIndex();
    ~TLogIndex() override;
    TLogIndex(const TLogIndex&) = delete;
    TLogIndex& operator=(const TLogIndex&) = delete;

    // Starts reading the file; Found and Ended tell the rest. A missing file has no records.
    void Open(const QString& sFileName);
    // The whole file has been gone through, or could not be.
    bool Done() const { return FDone; }

    // The records found so far.
    int Count() const override { return static_cast<int>(FStarts.size()); }
    TLogRecord At(int i) const override;
    std::shared_ptr<const TLogRecords> Part(int iFrom, int iTo) const override;

    // The first block the thread reads: the newest records show before the rest is read.
    static constexpr qsizetype kFirstBlockBytes = 64 * 1024;
    static constexpr qsizetype kBlockBytes = 1024 * 1024;
    // How often the thread tells what it has found, so the table grows without
    // laying out its last rows for every block; and the most it holds back, so
    // the parts on their way stay small beside the index.
    static constexpr int kTellEveryMs = 200;
    static constexpr qsizetype kTellRecords = 64 * 1024;

signals:
    // More records were found; Count() says how many there are now.
    void Found();
    // Every record is found (bRead), or the file could not be opened or read to its end.
    void Ended(bool bRead);

private:
    void Run(const std::shared_ptr<const TLogFileBytes>& file);
    // On the owner's thread: the records found since the last part, and where the last of them ends.
    void Take(std::vector<qint64> starts, qint64 iEnd);
    void Finish(bool bRead);

    std::shared_ptr<const TLogFileBytes> FFile;
    // The file's size when it was opened, to make room for its records at once.
    qint64 FSize = 0;
    std::vector<qint64> FStarts;
    // Where the last record found ends.
    qint64 FEnd = 0;
    bool FDone = false;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

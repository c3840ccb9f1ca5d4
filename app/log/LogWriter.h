#pragma once

#include "OncePerTurn.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Puts log records at the top of their file on a thread of its own, so that the
// program's thread never waits for a long log to be rewritten. Records land in
// the order they were added, whatever wrote each: those added in one turn of the
// event loop go to the thread as one batch, and batches that arrive while a
// rewrite is under way go into the file together by the next one, the newest on
// top. A record that cannot be written is lost, as LogFilePrepend says. The
// onLost event the writer was made with hears of it once while the cause lasts:
// the rewrites of that file that keep failing are not told again until one of
// its rewrites has landed.
class TLogWriter {
public:
    // Told, on the thread that made the writer, the file whose records began to be
    // lost: by its event loop soon after, or by Wait.
    using TLostEvent = std::function<void(const QString& sFileName)>;

    explicit TLogWriter(TLostEvent onLost);
    // Writes what is still waiting before it ends; losses are no longer told then.
    ~TLogWriter();
    TLogWriter(const TLogWriter&) = delete;
    TLogWriter& operator=(const TLogWriter&) = delete;

    // Called on the thread that made the writer.
    void Add(const QString& sFileName, const QByteArray& record);
    // Returns when every record added so far is in its file or lost, after
    // telling the losses not yet told.
    void Wait();
    // Runs done once every record added so far is in its file or lost, without
    // waiting for it: at once when none is waiting (true), else on the thread that
    // made the writer after the rewrite that took the last of them, if context is still there.
    bool WhenWritten(QObject* context, std::function<void()> done);

private:
    struct TPending {
        QString sFileName;
        QByteArray records;  // the newest on top
        quint64 iNumber = 0; // of the batch that brought them
    };
    // The records of this turn for one file, oldest first.
    struct TGathered {
        QString sFileName;
        QList<QByteArray> records;
    };
    struct TWhenWritten {
        quint64 iNumber; // the last batch it waits for
        QPointer<QObject> context;
        std::function<void()> done;
    };

    // Gives the thread the batches of this turn.
    void HandOver();
    void Run();
    void TellLost();

    TLostEvent FOnLost;
    // Lives on the thread that made the writer, to bring the losses there.
    std::unique_ptr<QObject> FHome;
    // Only the thread that made the writer touches these two.
    QList<TGathered> FGathered;
    TOncePerTurn FHandOver;
    std::mutex FMutex;
    std::condition_variable FChanged;
    QList<TPending> FPending;
    bool FWriting = false;
    bool FStopping = false;
    // The files whose losses are still to be told, and the one whose last rewrite failed.
    QStringList FLost;
    QString FFailing;
    // The Adds so far, and the last one in its file or lost.
    quint64 FAdded = 0;
    quint64 FWritten = 0;
    QList<TWhenWritten> FWhenWritten;
    std::thread FThread;
};

/*
 * Writes log records on a worker thread so that the thread that made the writer only gathers them.
 * Add groups each turn's records by file in FGathered, and FHandOver runs HandOver once per
 * event-loop turn. HandOver turns each group newest-first, numbers it and queues it in FPending
 * under FMutex. Run merges the leading batches for one file and rewrites that file unlocked, then
 * advances FWritten. It posts due WhenWritten callbacks and loss reports to FHome, so they run on
 * the making thread. The destructor hands over what is still gathered, then stops the thread only
 * after FPending has drained.
 */
#include "LogWriter.h"

#include "LogFile.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <utility>

// FHome is made here on the constructing thread, so the queued callbacks that Run posts to it run
// on that thread.
TLogWriter::TLogWriter(TLostEvent onLost)
    : FOnLost(std::move(onLost)), FHome(std::make_unique<QObject>()), FHandOver([this] { HandOver(); })
{
    FThread = std::thread([this] { Run(); });
}

TLogWriter::~TLogWriter()
{
    // Without this, records gathered in the current turn would never reach FPending before the
    // thread is told to stop.
    FHandOver.RunNow();
    {
        const std::lock_guard lock(FMutex);
        FStopping = true;
    }
    FChanged.notify_all();
    FThread.join();
}

void TLogWriter::Add(const QString& sFileName, const QByteArray& record)
{
    // A new group starts only when the file changes, so order across files holds: adds for A, A,
    // B, A give three groups.
    if (FGathered.isEmpty() || FGathered.back().sFileName != sFileName)
        FGathered.append({sFileName, {}});
    FGathered.back().records.append(record);
    FHandOver.Ask();
}

void TLogWriter::HandOver()
{
    if (FGathered.isEmpty())
        return;
    QList<TPending> batches;
    for (const TGathered& gathered : std::exchange(FGathered, {})) {
        TPending batch{gathered.sFileName, {}};
        // Groups are gathered oldest first and turned newest first here: records r1, r2, r3 become
        // r3 r2 r1.
        for (qsizetype i = gathered.records.size() - 1; i >= 0; --i)
            batch.records += gathered.records[i];
        batches.append(std::move(batch));
    }
    {
        const std::lock_guard lock(FMutex);
        for (TPending& batch : batches) {
            // Numbers count batches, not records, and FAdded ends as the number of the newest
            // batch queued.
            batch.iNumber = ++FAdded;
            FPending.append(std::move(batch));
        }
    }
    FChanged.notify_all();
}

void TLogWriter::Wait()
{
    FHandOver.RunNow();
    {
        std::unique_lock lock(FMutex);
        // FPending is emptied before the rewrite starts, so FWriting is also needed to know the
        // last rewrite has finished.
        FChanged.wait(lock, [this] { return FPending.isEmpty() && !FWriting; });
    }
    TellLost();
}

bool TLogWriter::WhenWritten(QObject* context, std::function<void()> done)
{
    FHandOver.RunNow();
    {
        const std::lock_guard lock(FMutex);
        // FWritten below FAdded means some handed-over batch has not yet been taken through a
        // rewrite; the waiter keeps FAdded as the batch it waits for.
        if (FWritten < FAdded) {
            FWhenWritten.append({FAdded, context, std::move(done)});
            return false;
        }
    }
    done();
    return true;
}

void TLogWriter::Run()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        // Run returns only when stopping finds FPending empty, so a stop still writes every queued
        // batch first.
        FChanged.wait(lock, [this] { return FStopping || !FPending.isEmpty(); });
        if (FPending.isEmpty())
            return;
        // Every record waiting for the same file goes in with one rewrite: the
        // last added on top, as if each had been put there in turn.
        const QString sFileName = FPending.front().sFileName;
        qsizetype count = 0;
        // Only the leading run of batches for one file is taken: for pending A, A, B, count is 2
        // and B waits for the next rewrite.
        while (count < FPending.size() && FPending[count].sFileName == sFileName)
            ++count;
        QByteArray records;
        // Later batches are newer, so they go first: batches A1 then A2 give A2's records above
        // A1's.
        for (qsizetype i = count - 1; i >= 0; --i)
            records += FPending[i].records;
        // Batches are taken in number order, so the last one taken is the highest number written
        // so far.
        const quint64 iTaken = FPending[count - 1].iNumber;
        FPending.remove(0, count);
        FWriting = true;
        // The file is rewritten unlocked so that HandOver, Wait and WhenWritten do not block
        // behind a long rewrite.
        lock.unlock();
        const bool written = LogFilePrepend(sFileName, records);
        lock.lock();
        FWriting = false;
        FWritten = iTaken;
        // i advances only past entries kept, because removing an entry shifts the next one into
        // slot i.
        for (qsizetype i = 0; i < FWhenWritten.size();) {
            if (FWhenWritten[i].iNumber > FWritten) {
                ++i;
                continue;
            }
            // The context is looked at on its own thread, where it may go.
            if (QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    FHome.get(),
                    [context = std::move(FWhenWritten[i].context), done = std::move(FWhenWritten[i].done)] {
                        // The QPointer reads null once the context object is destroyed, and then
                        // done is dropped unrun.
                        if (context)
                            done();
                    },
                    Qt::QueuedConnection);
            FWhenWritten.remove(i);
        }
        // FFailing holds the file whose last rewrite failed, so a run of failures for one file
        // adds it to FLost only once.
        if (written) {
            if (FFailing == sFileName)
                FFailing.clear();
        } else if (FFailing != sFileName) {
            FFailing = sFileName;
            FLost.append(sFileName);
            // Past the program's end there is no one left to tell.
            if (QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    FHome.get(), [this] { TellLost(); }, Qt::QueuedConnection);
        }
        FChanged.notify_all();
    }
}

void TLogWriter::TellLost()
{
    QStringList slLost;
    {
        const std::lock_guard lock(FMutex);
        std::swap(slLost, FLost);
    }
    // Runs on the making thread, either from a queued call or from Wait, and reports each lost
    // file once per swap of FLost.
    if (FOnLost)
        for (const QString& sFileName : slLost)
            FOnLost(sFileName);
}

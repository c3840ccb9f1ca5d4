#include "LogIndex.h"

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The open file, shared by the index, its thread and the parts handed to a copy:
// closed when the last of them lets go.
class TLogFileBytes {
public:
    explicit TLogFileBytes(int iFd) : FFd(iFd) {}
    ~TLogFileBytes() { ::close(FFd); }
    TLogFileBytes(const TLogFileBytes&) = delete;
    TLogFileBytes& operator=(const TLogFileBytes&) = delete;

    // Up to iLength bytes from iFrom into the buffer: how many, 0 at the end, -1 when they cannot be read.
    qint64 Read(qint64 iFrom, char* buffer, qint64 iLength) const
    {
        for (;;) {
            const ssize_t got = ::pread(FFd, buffer, static_cast<size_t>(iLength), iFrom);
            if (got >= 0 || errno != EINTR)
                return got;
        }
    }
    // The record between the offsets; an empty one when its bytes cannot be read.
    TLogRecord Record(qint64 iFrom, qint64 iTo) const
    {
        QByteArray bytes(iTo - iFrom, Qt::Uninitialized);
        for (qint64 done = 0; done < bytes.size();) {
            const qint64 got = Read(iFrom + done, bytes.data() + done, bytes.size() - done);
            if (got <= 0)
                return {};
            done += got;
        }
        return LogRecordRead(bytes);
    }

private:
    const int FFd;
};

namespace {

// Record i of those that begin at the offsets, the last one ending at iEnd.
template <class TStarts>
TLogRecord RecordAt(const TLogFileBytes& file, const TStarts& starts, qint64 iEnd, int i)
{
    return file.Record(starts[i], i + 1 < static_cast<int>(starts.size()) ? starts[i + 1] : iEnd);
}

template <class TStarts>
std::shared_ptr<const TLogRecords> PartOf(const std::shared_ptr<const TLogFileBytes>& file,
                                          const TStarts& starts, qint64 iEnd, int iFrom, int iTo);

// Some records of an index, for another thread.
class TLogFilePart : public TLogRecords {
public:
    TLogFilePart(std::shared_ptr<const TLogFileBytes> file, std::vector<qint64> starts, qint64 iEnd)
        : FFile(std::move(file)), FStarts(std::move(starts)), FEnd(iEnd)
    {
    }
    int Count() const override { return static_cast<int>(FStarts.size()); }
    TLogRecord At(int i) const override { return RecordAt(*FFile, FStarts, FEnd, i); }
    std::shared_ptr<const TLogRecords> Part(int iFrom, int iTo) const override
    {
        return PartOf(FFile, FStarts, FEnd, iFrom, iTo);
    }

private:
    std::shared_ptr<const TLogFileBytes> FFile;
    std::vector<qint64> FStarts;
    qint64 FEnd;
};

template <class TStarts>
std::shared_ptr<const TLogRecords> PartOf(const std::shared_ptr<const TLogFileBytes>& file,
                                          const TStarts& starts, qint64 iEnd, int iFrom, int iTo)
{
    return std::make_shared<TLogFilePart>(file,
                                          std::vector<qint64>(starts.begin() + iFrom, starts.begin() + iTo),
                                          iTo < static_cast<int>(starts.size()) ? starts[iTo] : iEnd);
}

} // namespace

TLogIndex::TLogIndex() = default;

TLogIndex::~TLogIndex()
{
    FStop = true;
    if (FThread.joinable())
        FThread.join();
}

void TLogIndex::Open(const QString& sFileName)
{
    const int fd = ::open(QFile::encodeName(sFileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // No log yet is a log without records.
        const bool bMissing = errno == ENOENT;
        QMetaObject::invokeMethod(
            this, [this, bMissing] { Finish(bMissing); }, Qt::QueuedConnection);
        return;
    }
    struct stat info {};
    FSize = ::fstat(fd, &info) == 0 ? info.st_size : 0;
    FFile = std::make_shared<TLogFileBytes>(fd);
    FThread = std::thread([this, file = FFile] { Run(file); });
}

TLogRecord TLogIndex::At(int i) const
{
    return RecordAt(*FFile, FStarts, FEnd, i);
}

std::shared_ptr<const TLogRecords> TLogIndex::Part(int iFrom, int iTo) const
{
    return PartOf(FFile, FStarts, FEnd, iFrom, iTo);
}

void TLogIndex::Run(const std::shared_ptr<const TLogFileBytes>& file)
{
    TLogRecordStarts finder;
    std::vector<qint64> found;
    QByteArray block(kBlockBytes, Qt::Uninitialized);
    qint64 iWanted = kFirstBlockBytes;
    bool bTold = false;
    QElapsedTimer sinceTold;
    sinceTold.start();
    for (;;) {
        if (FStop)
            return;
        const qint64 got = file->Read(finder.Size(), block.data(), iWanted);
        if (got < 0) {
            QMetaObject::invokeMethod(
                this, [this] { Finish(false); }, Qt::QueuedConnection);
            return;
        }
        if (got == 0)
            break;
        finder.Add(QByteArrayView(block.constData(), got), found);
        iWanted = kBlockBytes;
        // The last record found may go on in the next block: the others are whole.
        if (found.size() > 1 &&
            (!bTold || sinceTold.elapsed() >= kTellEveryMs || qsizetype(found.size()) > kTellRecords)) {
            const qint64 iEnd = found.back();
            std::vector<qint64> whole;
            whole.swap(found);
            whole.pop_back();
            found.push_back(iEnd);
            QMetaObject::invokeMethod(
                this, [this, whole = std::move(whole), iEnd]() mutable { Take(std::move(whole), iEnd); },
                Qt::QueuedConnection);
            bTold = true;
            sinceTold.restart();
        }
    }
    QMetaObject::invokeMethod(
        this,
        [this, found = std::move(found), iEnd = finder.Size()]() mutable {
            Take(std::move(found), iEnd);
            Finish(true);
        },
        Qt::QueuedConnection);
}

void TLogIndex::Take(std::vector<qint64> starts, qint64 iEnd)
{
    if (starts.empty())
        return;
    // Room for every record of the file at the rate found so far, and a tenth
    // more: growing by doubling would hold the index twice over for a while.
    const qint64 iNeeded = qint64(FStarts.size() + starts.size());
    if (iNeeded > qint64(FStarts.capacity()) && iEnd > 0)
        FStarts.reserve(size_t(std::max(iNeeded, iNeeded * std::max(FSize, iEnd) / iEnd * 11 / 10)));
    FStarts.insert(FStarts.end(), starts.begin(), starts.end());
    FEnd = iEnd;
    emit Found();
}

void TLogIndex::Finish(bool bRead)
{
    FDone = true;
    emit Ended(bRead);
}

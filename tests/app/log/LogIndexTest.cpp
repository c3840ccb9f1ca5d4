#include "LogIndex.h"

#include "LogFile.h"
#include "WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QDateTime kWhen(QDate(2011, 8, 29), QTime(7, 5, 9));

bool SameRecord(const TLogRecord& a, const TLogRecord& b)
{
    return a.sKind == b.sKind && a.sDate == b.sDate && a.sFrom == b.sFrom && a.sTo == b.sTo &&
           a.sText == b.sText;
}

class LogIndexTest : public testing::Test {
protected:
    QString Path() const { return FDir.filePath(QStringLiteral("Parvane2.LOG")); }
    void Store(const QByteArray& bytes) const
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // Opens the file and waits for the end; what Ended said.
    std::optional<bool> ReadAll(TLogIndex& index)
    {
        std::optional<bool> ended;
        QObject::connect(&index, &TLogIndex::Ended, [&ended](bool bRead) { ended = bRead; });
        index.Open(Path());
        EXPECT_TRUE(TestSupport::WaitUntil([&ended] { return ended.has_value(); }));
        return ended;
    }

    QTemporaryDir FDir;
};

// A log of years: the newest records are there before the rest of the file is
// read, and every record reads as the whole file's reading gives it.
TEST_F(LogIndexTest, TheNewestRecordsComeFirstAndEveryRecordReadsWhole)
{
    QByteArray log;
    for (int i = 0; log.size() < 4'000'000; ++i)
        log += LogRecordBytes(i % 4, QStringLiteral("花子%1").arg(i % 7), QStringLiteral("太郎"),
                              QStringLiteral("%1件目\r\n%2").arg(i).arg(QString(i % 50, u'あ')), kWhen);
    Store(log);
    const QList<TLogRecord> expected = LogRecordsRead(log);

    TLogIndex index;
    int iFirstFound = -1;
    bool bDoneAtFirst = true;
    QObject::connect(&index, &TLogIndex::Found, [&] {
        if (iFirstFound < 0) {
            iFirstFound = index.Count();
            bDoneAtFirst = index.Done();
        }
    });
    ASSERT_EQ(ReadAll(index), std::optional<bool>(true));
    EXPECT_GT(iFirstFound, 0);
    EXPECT_LT(iFirstFound, expected.size());
    EXPECT_FALSE(bDoneAtFirst);
    ASSERT_EQ(index.Count(), expected.size());
    for (int i = 0; i < index.Count(); ++i)
        ASSERT_TRUE(SameRecord(index.At(i), expected[i])) << i;
    // A part handed to another thread reads the same records.
    const std::shared_ptr<const TLogRecords> part = index.Part(100, 200);
    ASSERT_EQ(part->Count(), 100);
    EXPECT_TRUE(SameRecord(part->At(0), expected[100]));
    EXPECT_TRUE(SameRecord(part->At(99), expected[199]));
}

// The records found reach the index on its owner's thread, where the window reads
// them, never from the reading thread: the window is told through its event loop.
TEST_F(LogIndexTest, RecordsAreTakenOnTheOwnersThread)
{
    QByteArray log;
    for (int i = 0; log.size() < 3'000'000; ++i)
        log += LogRecordBytes(i % 4, QStringLiteral("花子"), QStringLiteral("太郎"),
                              QStringLiteral("%1件目").arg(i), kWhen);
    Store(log);
    TLogIndex index;
    QList<QThread*> told;
    QObject::connect(&index, &TLogIndex::Found, [&told] { told << QThread::currentThread(); });
    QObject::connect(&index, &TLogIndex::Ended, [&told] { told << QThread::currentThread(); });
    ASSERT_EQ(ReadAll(index), std::optional<bool>(true));
    ASSERT_GE(told.size(), 3);
    for (QThread* thread : told)
        EXPECT_EQ(thread, QThread::currentThread());
}

TEST_F(LogIndexTest, AMissingLogHasNoRecordsAndAFolderCannotBeRead)
{
    TLogIndex missing;
    EXPECT_EQ(ReadAll(missing), std::optional<bool>(true));
    EXPECT_EQ(missing.Count(), 0);

    ASSERT_TRUE(QDir().mkdir(Path()));
    TLogIndex folder;
    EXPECT_EQ(ReadAll(folder), std::optional<bool>(false));
}

// The file the index opened stays what it reads, whatever is put in its place.
TEST_F(LogIndexTest, AFileReplacedAfterOpeningIsReadAsItWas)
{
    QByteArray before;
    for (int i = 0; i < 3000; ++i)
        before += LogRecordBytes(1, QStringLiteral("花子"), QStringLiteral("太郎"),
                                 QStringLiteral("前 %1").arg(i), kWhen);
    Store(before);
    TLogIndex index;
    std::optional<bool> ended;
    QObject::connect(&index, &TLogIndex::Ended, [&ended](bool bRead) { ended = bRead; });
    index.Open(Path());
    // A new file in the old one's place, every record of it shifted.
    const QString replacement = FDir.filePath(QStringLiteral("new"));
    {
        QFile file(replacement);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            LogRecordBytes(0, QStringLiteral("太郎"), QStringLiteral("花子"), QStringLiteral("後"), kWhen) +
            before);
    }
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(Path()).constData()), 0);
    ASSERT_TRUE(TestSupport::WaitUntil([&ended] { return ended.has_value(); }));
    const QList<TLogRecord> expected = LogRecordsRead(before);
    ASSERT_EQ(index.Count(), expected.size());
    for (int i = 0; i < index.Count(); ++i)
        ASSERT_TRUE(SameRecord(index.At(i), expected[i])) << i;
}

} // namespace

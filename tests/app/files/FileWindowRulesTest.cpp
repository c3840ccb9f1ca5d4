/*
 * Tests the rules behind the file send and receive windows by calling them directly, with no
 * window open. It covers the save path proposed for an offered name, which full paths are
 * accepted, the size and percentage texts, the order in which a send request is refused and where
 * focus goes, and each error code's warning text. It also covers TTransferPercents, which passes
 * on only changed percentages for each transfer. Most tests run a table of cases and print the
 * input of any case that fails.
 */
#include "FileWindowRules.h"

#include "FileErrorWarnings.h"
#include "TransferPercents.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

TEST(FileRecvProposedPath, UsesTheChosenFolderAndOnlyASafeLastComponent)
{
    // The rows show how iSetting picks the folder: 0 gives the program folder, 1 the last folder,
    // 2 the set folder, and any other value no folder at all.
    struct Case {
        int iSetting;
        const char* sLast;
        const char* sOffered;
        const char* sExpected;
    } const cases[] = {
        {0, "/last/", "a.txt", "/prog/a.txt"},
        {1, "/last/", "a.txt", "/last/a.txt"},
        {1, "/last", "a.txt", "/last/a.txt"},
        {2, "/last/", "a.txt", "/set/a.txt"},
        // No folder: the name alone, which is no full path.
        {3, "/last/", "a.txt", "a.txt"},
        {-1, "/last/", "a.txt", "a.txt"},
        // Hostile names keep only what follows the last separator of either kind.
        {0, "", "../../etc/passwd", "/prog/passwd"},
        {0, "", "..\\..\\boot.ini", "/prog/boot.ini"},
        {0, "", "/etc/shadow", "/prog/shadow"},
        {0, "", "sub/", "/prog/"},
        {0, "", "..", "/prog/.."},
        {0, "", "a\tb\x01\x1f\x7f.txt", "/prog/ab.txt"},
        {0, "", "日本語の名前.txt", "/prog/日本語の名前.txt"},
    };
    for (const Case& c : cases) {
        // The set folder is passed as "/set" with no trailing separator, yet the row expects
        // "/set/a.txt", so a missing separator is added. Tab, 0x01, 0x1f and 0x7f are dropped from
        // the name, so "a\tb…\x7f.txt" becomes "ab.txt".
        EXPECT_EQ(FileRecvProposedPath(c.iSetting, QStringLiteral("/prog/"), QString::fromUtf8(c.sLast),
                                       QStringLiteral("/set"), QString::fromUtf8(c.sOffered)),
                  QString::fromUtf8(c.sExpected))
            << c.iSetting << " " << c.sOffered;
    }
}

// Only whole components of dots are refused, so ".hidden" and "a..b" pass. The proposals "/prog/"
// and "/prog/.." that hostile names produce above would be refused here.
TEST(FileRecvFullPathOk, RefusesRelativeDottedDoubledAndTrailingPaths)
{
    struct Case {
        const char* sPath;
        bool bOk;
    } const cases[] = {
        {"/home/u/a.txt", true},
        {"/a", true},
        {"/home/u/.hidden", true},
        {"/home/u/a..b", true},
        {"a.txt", false},
        {"", false},
        {"/", false},
        {"/home/u/", false},
        {"/home//u/a.txt", false},
        {"/home/u/../a.txt", false},
        {"/home/u/./a.txt", false},
        {"/home/u/..", false},
        {"\\a.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileRecvFullPathOk(QString::fromUtf8(c.sPath)), c.bOk) << c.sPath;
}

TEST(FileRecvFolder, IsThePathUpToItsLastSeparator)
{
    // The folder keeps its trailing separator, and for a file at the root it is "/" alone.
    EXPECT_EQ(FileRecvFolder(QStringLiteral("/home/u/a.txt")), QStringLiteral("/home/u/"));
    EXPECT_EQ(FileRecvFolder(QStringLiteral("/a.txt")), QStringLiteral("/"));
}

TEST(FileSizeText, GroupsDigitsWithTheLocaleSeparatorBeyondTwoGigabytes)
{
    QLocale locale;
    // When the locale gives no group separator, the test expects ",".
    const QString sep = locale.groupSeparator().isEmpty() ? QStringLiteral(",") : locale.groupSeparator();
    EXPECT_EQ(FileSizeText(0), QStringLiteral("0 Byte"));
    EXPECT_EQ(FileSizeText(999), QStringLiteral("999 Byte"));
    EXPECT_EQ(FileSizeText(1234567), QStringLiteral("1") + sep + "234" + sep + "567 Byte");
    // 5368709120 is 5 GiB, above the 32-bit range, so the size must be grouped as a 64-bit value.
    EXPECT_EQ(FileSizeText(5368709120LL), QStringLiteral("5") + sep + "368" + sep + "709" + sep + "120 Byte");
}

TEST(Percent, TruncatesInSixtyFourBitsAndCountsAnEmptyFileComplete)
{
    // Percentages are truncated, so 2/3 gives 66 and 3 GiB − 1 gives 99. A done count above the
    // total gives 100, and a total of 0 also gives 100. 3 GiB × 100 overflows 32 bits, so the
    // product must be formed in 64 bits.
    const qint64 k3GiB = 3LL * 1024 * 1024 * 1024;
    struct Case {
        qint64 iDone, iTotal;
        int iExpected;
    } const cases[] = {
        {0, 0, 100},
        {5, 0, 100},
        {1, 3, 33},
        {2, 3, 66},
        {999, 1000, 99},
        {1000, 1000, 100},
        {0, k3GiB, 0},
        {k3GiB / 2, k3GiB, 50},
        {k3GiB - 1, k3GiB, 99},
        {k3GiB, k3GiB, 100},
        {k3GiB * 2, k3GiB, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Percent(c.iDone, c.iTotal), c.iExpected) << c.iDone << "/" << c.iTotal;
}

TEST(FileSendRefusal, ChecksInOrderAndRefusesWhatIsNoRegularFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString sFile = dir.filePath(QStringLiteral("a.txt"));
    {
        QFile file(sFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    const QString sFifo = dir.filePath(QStringLiteral("pipe"));
    // The pipe exists as a path but is no regular file.
    ASSERT_EQ(mkfifo(QFile::encodeName(sFifo).constData(), 0600), 0);
    const QString sOffline = QStringLiteral("オフライン状態でのファイル送信はできません。\r"
                                            "ParvaneNetworkにログインしてからファイルを送信してください。");
    const QString sNoFile = QStringLiteral("指定されたファイルは存在しません。");
    struct Case {
        bool bLoggedIn;
        QString sPath;
        QString sComment;
        QString sText; // empty: accepted
        TFileSendFocus Focus;
    } const cases[] = {
        {false, dir.filePath("missing"), QStringLiteral("&|"), sOffline, TFileSendFocus::None},
        {true, dir.filePath("missing"), QStringLiteral("&|"), sNoFile, TFileSendFocus::File},
        {true, QString(), QString(), sNoFile, TFileSendFocus::File},
        {true, sFile, QStringLiteral("a&|b"), QStringLiteral("コメント内に「&|」を含めることはできません。"),
         TFileSendFocus::Comment},
        {true, sFile, QStringLiteral("a&:b\\|"),
         QStringLiteral("コメント内に「&:」を含めることはできません。"), TFileSendFocus::Comment},
        {true, sFile, QStringLiteral("a\\|b"),
         QStringLiteral("コメント内に「\\|」を含めることはできません。"), TFileSendFocus::Comment},
        {true, sFile, QStringLiteral("line 1\r\nline 2 & | \\ :"), QString(), TFileSendFocus::None},
    };
    for (const Case& c : cases) {
        // The checks run in order: the logged-out case gets the offline text and no focus. A path
        // that is missing or empty then gets focus on the file. Only then is the comment checked,
        // with focus on the comment. A comment holding both "&:" and "\|" reports "&:" alone.
        const TFileSendRefusal refusal = FileSendRefusal(c.bLoggedIn, c.sPath, c.sComment);
        EXPECT_EQ(refusal.sText, c.sText) << qPrintable(c.sPath) << " " << qPrintable(c.sComment);
        EXPECT_EQ(refusal.Focus, c.Focus) << qPrintable(c.sPath);
    }
    // A folder, a device and a pipe are refused with a text of their own, before the comment is looked at.
    for (const QString& sPath : {dir.path(), QStringLiteral("/dev/null"), sFifo}) {
        const TFileSendRefusal refusal = FileSendRefusal(true, sPath, QStringLiteral("&|"));
        EXPECT_TRUE(refusal.sText.contains(QStringLiteral("通常のファイル"))) << qPrintable(sPath);
        EXPECT_EQ(refusal.Focus, TFileSendFocus::File) << qPrintable(sPath);
    }
}

// Each code against its warning as the user reads it, every line of it; the
// cancels and the receive window's unknown codes have none.
TEST(FileErrorTexts, EachCodeHasItsWarningAndTheCancelsNone)
{
    for (int iCode : {-1, 0, 1, 2, 3, 4, 5, 99})
        EXPECT_EQ(FileSendErrorText(iCode), FileErrorWarnings::Send(iCode)) << iCode;
    EXPECT_EQ(FileSendFailedText(), FileErrorWarnings::SendNoAddress);
    // Send code 2 and receive code 1 are the cancels, which the empty texts show.
    EXPECT_TRUE(FileSendErrorText(2).isEmpty());
    for (int iCode : {-1, 0, 1, 2, 3, 7})
        EXPECT_EQ(FileRecvErrorText(iCode), FileErrorWarnings::Recv(iCode)) << iCode;
    EXPECT_TRUE(FileRecvErrorText(1).isEmpty());
}

// A large file reports a piece at a time; the window hears only of each new percentage.
TEST(TTransferPercents, PassesOnOnlyAChangedPercentageAndForgetsAnEndedTransfer)
{
    TTransferPercents percents;
    std::vector<int> passed;
    const qint64 total = 5LL * 1024 * 1024 * 1024;
    // Each report advances 8192 × 97 = 794624 bytes, while 1% of 5 GiB is about 53.7 million
    // bytes. No percentage is skipped, but most reports repeat the last one.
    const qint64 piece = 8192;
    const auto report = [&](int iTransfer, qint64 iDone, qint64 iTotal) {
        if (const std::optional<int> percent = percents.Changed(iTransfer, iDone, iTotal))
            passed.push_back(*percent);
    };
    for (qint64 done = piece; done <= total; done += piece * 97)
        report(7, done, total);
    report(7, total, total);
    // The first report (8192 bytes) gives 0 and the final one gives 100, so 101 values pass: 0
    // through 100, each once.
    ASSERT_EQ(passed.size(), 101u);
    for (size_t i = 0; i < passed.size(); ++i)
        EXPECT_EQ(passed[i], int(i)) << i;
    // Another transfer keeps its own percentage.
    EXPECT_EQ(percents.Changed(8, 1, 2), std::optional<int>(50));
    // Transfer 7 already passed 100, so the same value is held back.
    EXPECT_EQ(percents.Changed(7, total, total), std::nullopt);
    // Transfers 7 and 8 are each still tracked until they are forgotten.
    EXPECT_EQ(percents.Tracked(), 2u);
    percents.Forget(7);
    percents.Forget(8);
    EXPECT_EQ(percents.Tracked(), 0u);
    // A new report of the same percentage after an end is passed on again.
    EXPECT_EQ(percents.Changed(7, 1, 1), std::optional<int>(100));
}

} // namespace

/*
 * Tests IniFile, a reader and writer of a sectioned key=value profile file kept in code page 932
 * with CRLF lines, against real files in a temporary folder. The IniFileTest fixture gives one
 * file path per test and raw byte helpers, so expectations compare exact bytes instead of going
 * back through IniFile. The cases cover how values parse, name matching, in-place rewrites that
 * keep every other line, and refusal on read-only, missing-folder or unreadable files.
 * IniFileWritingPass stages the writes for one path and saves once when its scope ends. The static
 * hooks SetContentReader and SetSaveWatcher are swapped in by tests and the previous hook put back
 * afterwards.
 */
#include "IniFile.h"

#include "AnsiCodePage.h"
#include "SmallDisk.h"
#include "TestNames.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

class IniFileTest : public testing::Test {
protected:
    // ASSERT in SetUp stops the test before its body runs if the temporary folder could not be
    // made.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }

    // Every call in one test yields the same path, so each IniFile built in a test works on the
    // same file inside the temporary folder.
    QString Path() const { return FDir.filePath(QStringLiteral("Parvane2.INI")); }

    // Writes bytes as given, bypassing IniFile, so a test can set up exact encodings and line
    // ends; opening WriteOnly truncates any earlier content.
    void Store(const QByteArray& bytes) const
    {
        QFile file(Path());
        // An ASSERT inside a void helper returns only from the helper, not from the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // An absent file reads as empty here, the same as an empty file; tests that must tell the two
    // apart use QFile::exists.
    QByteArray Stored() const
    {
        QFile file(Path());
        if (!file.open(QIODevice::ReadOnly))
            return QByteArray();
        return file.readAll();
    }

    QTemporaryDir FDir;
};

// One stored value text and what the integer and bool reads must give for it; across the cases
// only "0" reads false, and unconvertible text keeps the true default.
struct ReadCase {
    const char* stored; // the value as it stands after "Key="
    int asInteger;      // read with the default 7
    bool asBool;        // read with the default True
};

void PrintTo(const ReadCase& c, std::ostream* os)
{
    *os << "stored \"" << c.stored << '"';
}

class IniIntegerRead : public IniFileTest, public testing::WithParamInterface<ReadCase> {};

TEST_P(IniIntegerRead, ConvertsOrFallsBackToTheDefault)
{
    // An empty stored text gives the line "Key=", which exists but holds nothing convertible.
    Store(QByteArray("[Option]\r\nKey=") + GetParam().stored + "\r\n");
    const IniFile ini(Path());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Option"), QStringLiteral("Key"), 7), GetParam().asInteger);
    EXPECT_EQ(ini.ReadBool(QStringLiteral("Option"), QStringLiteral("Key"), true), GetParam().asBool);
}

// Hex forms "$C738", "0xC738" and "xc738" all give 0xC738 = 12*4096 + 7*256 + 3*16 + 8 = 51000.
// "$FFFFFFFF" fits 32 bits and wraps to -1, while "$100000000" and "2147483648" overflow and fall
// back to 7. Leading blanks are accepted, trailing text such as "12abc" or "1 2" is not, and
// quotes around "42" are removed. The minimum is written -2147483647 - 1 because the literal
// 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Forms, IniIntegerRead,
    testing::Values(ReadCase{"51000", 51000, true}, ReadCase{"  51000", 51000, true},
                    ReadCase{"$C738", 51000, true}, ReadCase{"0xC738", 51000, true},
                    ReadCase{"xc738", 51000, true}, ReadCase{"-12", -12, true}, ReadCase{"+12", 12, true},
                    ReadCase{"-$10", -16, true}, ReadCase{"$FFFFFFFF", -1, true},
                    ReadCase{"2147483647", 2147483647, true}, ReadCase{"-2147483648", -2147483647 - 1, true},
                    ReadCase{"2147483648", 7, true}, ReadCase{"$100000000", 7, true}, ReadCase{"0", 0, false},
                    ReadCase{"2", 2, true}, ReadCase{"1", 1, true}, ReadCase{"yes", 7, true},
                    ReadCase{"12abc", 7, true}, ReadCase{"", 7, true}, ReadCase{"$", 7, true},
                    ReadCase{"0x", 7, true}, ReadCase{"-", 7, true}, ReadCase{"1 2", 7, true},
                    ReadCase{"\"42\"", 42, true}),
    [](const testing::TestParamInfo<ReadCase>& info) {
        return "Stored" + TestSupport::ReadableName(QString::fromUtf8(info.param.stored));
    });

// With a false default, unconvertible text gives that default, so ReadBool does not treat any
// non-empty text as true.
TEST_F(IniFileTest, BoolWithFalseDefaultStaysFalseForUnconvertibleText)
{
    Store("[Option]\r\nKey=yes\r\n");
    const IniFile ini(Path());
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Option"), QStringLiteral("Key"), false));
}

TEST_F(IniFileTest, NamesCompareWithoutCaseAndTheFirstKeyWins)
{
    // "[option]" must match "Option", the blanks around " HANDLENAME = Taro " must be trimmed, and
    // the later "handlename=Second" and the key under [Other] must be ignored.
    Store("[option]\r\n  HANDLENAME = Taro \r\nhandlename=Second\r\n[Other]\r\nHandleName=Wrong\r\n");
    const IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Option"), QStringLiteral("HandleName"), QString()),
              QStringLiteral("Taro"));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("OPTION"), QStringLiteral("handleName")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Option"), QStringLiteral("Wrong")));
}

TEST_F(IniFileTest, MissingFileSectionOrKeyGivesTheDefaultAndCreatesNothing)
{
    const IniFile missing(Path());
    EXPECT_EQ(missing.ReadString(QStringLiteral("Option"), QStringLiteral("Key"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(missing.ReadInteger(QStringLiteral("Option"), QStringLiteral("Key"), 5), 5);
    EXPECT_FALSE(missing.ValueExists(QStringLiteral("Option"), QStringLiteral("Key")));
    // Reading a missing file must not create it.
    EXPECT_FALSE(QFile::exists(Path()));

    // "Key=outside" stands before any section header, so it belongs to no section and is not found
    // under [Option].
    Store("Key=outside\r\n[Option]\r\nOther=1\r\n");
    const IniFile present(Path());
    EXPECT_EQ(present.ReadString(QStringLiteral("Option"), QStringLiteral("Key"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(present.ReadString(QStringLiteral("None"), QStringLiteral("Other"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST_F(IniFileTest, EmptyValueExistsAndReadsEmpty)
{
    // "Absence-Title0=" counts as present, and its read returns the empty string rather than the
    // default.
    Store("[Option]\r\nAbsence-Title0=\r\n");
    const IniFile ini(Path());
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Option"), QStringLiteral("Absence-Title0")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Option"), QStringLiteral("Absence-Title0"), QStringLiteral("d")),
              QString());
}

TEST_F(IniFileTest, LongValueIsCutAt2047Characters)
{
    // 3000 characters are written, and the read gives back only the first 2047.
    const QString longText(3000, u'あ');
    IniFile ini(Path());
    ASSERT_TRUE(ini.WriteString(QStringLiteral("Option"), QStringLiteral("Long"), longText));
    const QString read = ini.ReadString(QStringLiteral("Option"), QStringLiteral("Long"), QString());
    EXPECT_EQ(read.size(), 2047);
    EXPECT_EQ(read, longText.left(2047));
    // The file holds the whole value; only reading cuts it.
    EXPECT_TRUE(Stored().contains(AnsiCodePage::Encode(longText)));
}

TEST_F(IniFileTest, TextIsCodePage932WithCrLfAndLfAloneAlsoReads)
{
    // Stored with LF alone; after one write the whole file comes back with CRLF line ends.
    Store(AnsiCodePage::Encode(QStringLiteral("[Option]\nHandleName=山田\n")));
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Option"), QStringLiteral("HandleName"), QString()),
              QStringLiteral("山田"));
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("鈴木")));
    EXPECT_EQ(Stored(), AnsiCodePage::Encode(QStringLiteral("[Option]\r\nHandleName=鈴木\r\n")));
}

TEST_F(IniFileTest, RewriteChangesOneLineInPlaceAndKeepsEverythingElse)
{
    // The fixture mixes a comment, a line without "=", a section header stored as "[OPTION]",
    // bytes that are not valid code page 932, and blank lines between sections.
    const QByteArray before = "; kept comment\r\n"
                              "[MainWindow]\r\n"
                              "Left=10\r\n"
                              "stray line without a key\r\n"
                              "Top=20\r\n"
                              "\r\n"
                              "[OPTION]\r\n"
                              "handlename=Old\r\n"
                              "Raw=\x82\xa0\xff\xfe\r\n"
                              "\r\n"
                              "[Last]\r\n"
                              "X=1\r\n";
    Store(before);
    IniFile ini(Path());
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("New")));
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("MainWindow"), QStringLiteral("Width"), 300));
    ASSERT_TRUE(ini.WriteBool(QStringLiteral("Option"), QStringLiteral("CustomizeLog"), false));
    ASSERT_TRUE(ini.WriteBool(QStringLiteral("NewSection"), QStringLiteral("Flag"), true));
    // The replaced key keeps its stored spelling "handlename". A new key goes after the last key
    // line of its section and before the blank line, as with Width=300 after Top=20. A new section
    // is appended at the end. The raw bytes \xff\xfe must come out unchanged.
    EXPECT_EQ(Stored(), QByteArray("; kept comment\r\n"
                                   "[MainWindow]\r\n"
                                   "Left=10\r\n"
                                   "stray line without a key\r\n"
                                   "Top=20\r\n"
                                   "Width=300\r\n"
                                   "\r\n"
                                   "[OPTION]\r\n"
                                   "handlename=New\r\n"
                                   "Raw=\x82\xa0\xff\xfe\r\n"
                                   "CustomizeLog=0\r\n"
                                   "\r\n"
                                   "[Last]\r\n"
                                   "X=1\r\n"
                                   "[NewSection]\r\n"
                                   "Flag=1\r\n"));
}

TEST_F(IniFileTest, FirstWriteCreatesTheFile)
{
    IniFile ini(Path());
    ASSERT_TRUE(ini.WriteInteger(QStringLiteral("UpdateWindow"), QStringLiteral("Left"), -5));
    // A first write into no file gives just one header and one key line, both ending in CRLF.
    EXPECT_EQ(Stored(), QByteArray("[UpdateWindow]\r\nLeft=-5\r\n"));
}

TEST_F(IniFileTest, DeleteKeyRemovesOnlyThatLineAndNeverCreatesTheFile)
{
    IniFile none(Path());
    // Deleting from a missing file succeeds and still creates nothing.
    EXPECT_TRUE(none.DeleteKey(QStringLiteral("Option"), QStringLiteral("NetworkBroadcast")));
    EXPECT_FALSE(QFile::exists(Path()));

    Store("[Option]\r\nNetworkBroadcast0=a\r\nnetworkbroadcast=b\r\n[Other]\r\nNetworkBroadcast=c\r\n");
    IniFile ini(Path());
    // Only the exact name, compared without case, goes: NetworkBroadcast0 stays, and the key of
    // the same name under [Other] stays.
    EXPECT_TRUE(ini.DeleteKey(QStringLiteral("Option"), QStringLiteral("NetworkBroadcast")));
    // Deleting a key that is not there succeeds and leaves the file as it was.
    EXPECT_TRUE(ini.DeleteKey(QStringLiteral("Option"), QStringLiteral("NetworkBroadcast7")));
    EXPECT_EQ(Stored(), QByteArray("[Option]\r\nNetworkBroadcast0=a\r\n[Other]\r\nNetworkBroadcast=c\r\n"));
}

// Blanks at the ends, quotes and line breaks would not survive the profile format
// as they are; each value must read back as it was written, or at least never
// spill into a line of its own.
TEST_F(IniFileTest, AwkwardValuesReadBackAndStayOnOneLine)
{
    struct Case {
        QString written;
        QString read;
    };
    // Blanks, quotes and extra "=" round-trip unchanged; "\r\n" and "\n" each become one space, so
    // the embedded "[Option]" header cannot start a line of its own.
    const Case cases[] = {
        {QStringLiteral("  padded  "), QStringLiteral("  padded  ")},
        {QStringLiteral("\"quoted\""), QStringLiteral("\"quoted\"")},
        {QStringLiteral("'single'"), QStringLiteral("'single'")},
        {QStringLiteral("a=b=c"), QStringLiteral("a=b=c")},
        {QStringLiteral("one\r\n[Option]\r\nHandleName=x"), QStringLiteral("one [Option] HandleName=x")},
        {QStringLiteral("lf\nalone"), QStringLiteral("lf alone")},
    };
    IniFile ini(Path());
    ASSERT_TRUE(
        ini.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("Me")));
    for (const Case& c : cases) {
        ASSERT_TRUE(ini.WriteString(QStringLiteral("Option"), QStringLiteral("Value"), c.written));
        EXPECT_EQ(ini.ReadString(QStringLiteral("Option"), QStringLiteral("Value"), QString()), c.read);
        // HandleName is checked after every case to show that no written value created a second
        // HandleName line that overrides it.
        EXPECT_EQ(ini.ReadString(QStringLiteral("Option"), QStringLiteral("HandleName"), QString()),
                  QStringLiteral("Me"));
    }
}

TEST_F(IniFileTest, ReadOnlyFileRefusesWritesEvenForRootAndEndsThePass)
{
    Store("[Option]\r\nHandleName=Old\r\n");
    // Mode 0444 makes the file read-only for its owner.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0444), 0);
    IniFile ini(Path());
    EXPECT_FALSE(
        ini.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("New")));
    // A refused write leaves the object in the failed state, and its DeleteKey is refused as well;
    // reads still see the old value.
    EXPECT_TRUE(ini.Failed());
    EXPECT_FALSE(ini.DeleteKey(QStringLiteral("Option"), QStringLiteral("HandleName")));
    EXPECT_EQ(Stored(), QByteArray("[Option]\r\nHandleName=Old\r\n"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Option"), QStringLiteral("HandleName"), QString()),
              QStringLiteral("Old"));

    // Once the file is writable again, a pass that already failed stays failed.
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0644), 0);
    // The failed state belongs to this IniFile object: after the mode is restored it still
    // refuses, while a new object at 475 writes normally.
    EXPECT_FALSE(ini.WriteString(QStringLiteral("Option"), QStringLiteral("Later"), QStringLiteral("x")));
    IniFile next(Path());
    EXPECT_TRUE(next.WriteString(QStringLiteral("Option"), QStringLiteral("Later"), QStringLiteral("x")));
}

TEST_F(IniFileTest, WriteIntoAMissingFolderFails)
{
    // The parent folder does not exist, so the write cannot create the file and the object reports
    // Failed.
    IniFile ini(FDir.filePath(QStringLiteral("no such folder/Parvane2.INI")));
    EXPECT_FALSE(ini.WriteBool(QStringLiteral("Option"), QStringLiteral("Flag"), true));
    EXPECT_TRUE(ini.Failed());
}

// Reading the file as the system gives it: only a file that is not there counts as
// missing; anything else that cannot be read whole is unreadable, and nothing blocks.
TEST_F(IniFileTest, ContentIsWholeMissingOrUnreadable)
{
    Store("[Option]\r\nKey=1\r\n");
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder")));
    const QByteArray fifo = QFile::encodeName(FDir.filePath(QStringLiteral("fifo")));
    // The FIFO has no writer, so a read that waited for one would hang this test.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0644), 0);
    struct Case {
        QString name;
        IniFile::Content::Result result;
    };
    // Only a regular file gives Whole with its bytes, and only an absent name gives Missing. A
    // folder, a FIFO, and a path that treats a regular file as a folder are all Unreadable, with
    // empty bytes.
    const Case cases[] = {
        {QStringLiteral("Parvane2.INI"), IniFile::Content::Whole},
        {QStringLiteral("none.INI"), IniFile::Content::Missing},
        {QStringLiteral("folder"), IniFile::Content::Unreadable},
        {QStringLiteral("fifo"), IniFile::Content::Unreadable},
        {QStringLiteral("Parvane2.INI/below.INI"), IniFile::Content::Unreadable},
    };
    for (const Case& c : cases) {
        const IniFile::Content content = IniFile::ReadContent(FDir.filePath(c.name));
        EXPECT_EQ(content.result, c.result) << c.name.toStdString();
        EXPECT_EQ(content.bytes, c.result == IniFile::Content::Whole ? Stored() : QByteArray())
            << c.name.toStdString();
    }
}

// A reader that fails for one file, as an I/O error or a denied read would.
class IniUnreadableTest : public IniFileTest {
protected:
    void SetUp() override
    {
        IniFileTest::SetUp();
        // SetContentReader returns the reader it replaces; it is kept in FBefore and put back in
        // TearDown so later tests read through the real one. Only this fixture's Path() is
        // reported unreadable; every other name goes to the real ReadContent.
        FBefore = IniFile::SetContentReader([this](const QString& sFileName) {
            if (sFileName == Path())
                return IniFile::Content{IniFile::Content::Unreadable, QByteArray()};
            return IniFile::ReadContent(sFileName);
        });
    }
    void TearDown() override { IniFile::SetContentReader(FBefore); }

    IniFile::ContentReader FBefore;
};

TEST_F(IniUnreadableTest, WritesToAFileThatCannotBeReadFailAndLeaveItAsItWas)
{
    const QByteArray before = "[Option]\r\nHandleName=Old\r\nSecurityLogPassword=x\r\n";
    Store(before);
    IniFile ini(Path());
    // A file that cannot be read gives the default, just as a missing one would.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("d")),
              QStringLiteral("d"));
    // The write is refused rather than saving a file built without the unread content, and the
    // file's bytes, including SecurityLogPassword, stay as stored.
    EXPECT_FALSE(
        ini.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("New")));
    EXPECT_TRUE(ini.Failed());
    IniFile other(Path());
    EXPECT_FALSE(other.DeleteKey(QStringLiteral("Option"), QStringLiteral("HandleName")));
    EXPECT_EQ(Stored(), before);

    // In a pass the first write fails and its caller reports it; the pass adds no report.
    int reports = 0;
    {
        // The callback counts failure reports from the pass; the failing write has already
        // returned false, so the pass must report nothing.
        IniFileWritingPass pass(Path(), [&reports] { ++reports; });
        IniFile inPass(Path());
        EXPECT_FALSE(inPass.WriteInteger(QStringLiteral("MainWindow"), QStringLiteral("Left"), 1));
        // Commit tells the pass's outcome: false here because its first write failed.
        EXPECT_FALSE(pass.Commit());
    }
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(Stored(), before);
}

TEST_F(IniFileTest, APassSavesOnceAtItsEndAndItsReadsSeeItsWrites)
{
    const QByteArray before = "; kept\r\n[Option]\r\nHandleName=Old\r\nGone=1\r\n";
    Store(before);
    int reports = 0;
    {
        const IniFileWritingPass pass(Path(), [&reports] { ++reports; });
        IniFile ini(Path());
        // Another spelling of the same path joins the same pass.
        IniFile other(FDir.path() + QStringLiteral("/./") + QStringLiteral("Parvane2.INI"));
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(ini.WriteInteger(QStringLiteral("Option"), QStringLiteral("Key%1").arg(i), i));
        ASSERT_TRUE(
            other.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("New")));
        ASSERT_TRUE(ini.DeleteKey(QStringLiteral("Option"), QStringLiteral("Gone")));
        ASSERT_TRUE(other.WriteBool(QStringLiteral("MainWindow"), QStringLiteral("Flag"), true));
        // Reads inside the pass see the staged writes and the deletion, while the file on disk
        // still holds the earlier bytes.
        EXPECT_EQ(ini.ReadString(QStringLiteral("Option"), QStringLiteral("HandleName"), QString()),
                  QStringLiteral("New"));
        EXPECT_EQ(other.ReadInteger(QStringLiteral("Option"), QStringLiteral("Key49"), -1), 49);
        EXPECT_FALSE(other.ValueExists(QStringLiteral("Option"), QStringLiteral("Gone")));
        EXPECT_EQ(Stored(), before);
    }
    EXPECT_EQ(reports, 0);
    // HandleName is replaced in place and Gone removed; Key0 to Key49 follow in write order; the
    // new [MainWindow] section comes last.
    QByteArray expected = "; kept\r\n[Option]\r\nHandleName=New\r\n";
    for (int i = 0; i < 50; ++i)
        expected += "Key" + QByteArray::number(i) + '=' + QByteArray::number(i) + "\r\n";
    expected += "[MainWindow]\r\nFlag=1\r\n";
    EXPECT_EQ(Stored(), expected);

    // After the pass each write is saved at once again.
    IniFile after(Path());
    // With no pass open, this single write reaches the file at once.
    ASSERT_TRUE(after.WriteInteger(QStringLiteral("MainWindow"), QStringLiteral("Flag"), 0));
    EXPECT_TRUE(Stored().endsWith("Flag=0\r\n"));
}

TEST_F(IniFileTest, APassThatChangesNothingCreatesNoFileAndAnInnerPassJoinsTheOuter)
{
    {
        const IniFileWritingPass pass(Path());
        IniFile ini(Path());
        // Deleting from a missing file and reading a default change nothing, so the pass saves
        // nothing and no file appears.
        EXPECT_TRUE(ini.DeleteKey(QStringLiteral("Option"), QStringLiteral("Key")));
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("Option"), QStringLiteral("Key"), 3), 3);
    }
    EXPECT_FALSE(QFile::exists(Path()));

    IniFileWritingPass outer(Path());
    {
        // An inner pass on the same path joins the outer one: its Commit succeeds but writes
        // nothing, and the file appears only at the outer Commit.
        IniFileWritingPass inner(Path());
        ASSERT_TRUE(IniFile(Path()).WriteInteger(QStringLiteral("Option"), QStringLiteral("Key"), 1));
        EXPECT_TRUE(inner.Commit());
    }
    EXPECT_FALSE(QFile::exists(Path()));
    EXPECT_TRUE(outer.Commit());
    EXPECT_EQ(Stored(), QByteArray("[Option]\r\nKey=1\r\n"));
}

TEST_F(IniFileTest, ReadOnlyFileFailsThePassAtItsFirstWrite)
{
    Store("[Option]\r\nHandleName=Old\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0444), 0);
    int reports = 0;
    {
        IniFileWritingPass pass(Path(), [&reports] { ++reports; });
        IniFile ini(Path());
        // The first write fails against the read-only file; the second, through another IniFile in
        // the same pass, fails too.
        EXPECT_FALSE(ini.WriteInteger(QStringLiteral("Option"), QStringLiteral("Key"), 1));
        EXPECT_FALSE(IniFile(Path()).WriteInteger(QStringLiteral("Option"), QStringLiteral("Other"), 1));
        EXPECT_FALSE(pass.Commit());
    }
    EXPECT_EQ(reports, 0);
    EXPECT_EQ(Stored(), QByteArray("[Option]\r\nHandleName=Old\r\n"));
}

// Whoever writes, each save is told with its outcome: a single write's at once,
// a pass's once at its end; a file that may not be written is never saved.
TEST_F(IniFileTest, EverySaveIsToldToTheWatcherWithItsOutcome)
{
    std::vector<std::pair<QString, bool>> saves;
    // SetSaveWatcher returns the watcher it replaces, which is put back at 650.
    const IniFile::SaveWatcher before = IniFile::SetSaveWatcher(
        [&](const QString& sFile, bool bSaved) { saves.emplace_back(sFile, bSaved); });
    IniFile single(Path());
    EXPECT_TRUE(
        single.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("a")));
    {
        const IniFileWritingPass pass(Path());
        IniFile ini(Path());
        EXPECT_TRUE(
            ini.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("b")));
        EXPECT_TRUE(
            ini.WriteString(QStringLiteral("Option"), QStringLiteral("CustomizeLog"), QStringLiteral("0")));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0444), 0);
    IniFile readOnly(Path());
    EXPECT_FALSE(
        readOnly.WriteString(QStringLiteral("Option"), QStringLiteral("HandleName"), QStringLiteral("c")));
    IniFile::SetSaveWatcher(before);
    // Two saves are expected: the single write, then the pass's one save for its two writes; the
    // read-only file is never saved, so it adds no entry.
    EXPECT_EQ(saves, (std::vector<std::pair<QString, bool>>{{Path(), true}, {Path(), true}}));
}

// A disk that fills up, or a rename that fails, during the one save of a pass or
// of a single write: the old file stays whole and the failure is reported once.
TEST(IniFileDisk, FullDiskOrFailedRenameLeavesTheOldFileWholeAndIsReportedOnce)
{
    enum Trouble { FullDisk, RenameFails };
    // Both troubles run the same steps, each on a fresh SmallDisk.
    for (const Trouble trouble : {FullDisk, RenameFails}) {
        SCOPED_TRACE(trouble == FullDisk ? "full disk" : "rename fails");
        SmallDisk disk;
        ASSERT_TRUE(disk.IsReady()) << disk.Error().toStdString();
        const QString path = disk.FilePath(QStringLiteral("Parvane2.INI"));
        QByteArray before = "[Option]\r\n";
        for (int i = 0; i < 100; ++i)
            before += "Absence-Title" + QByteArray::number(i) + "=away\r\n";
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(before), before.size());
        }
        // Fill or PinFile is applied after the old file is written, so only the saves under test
        // meet the trouble.
        ASSERT_TRUE(trouble == FullDisk ? disk.Fill() : disk.PinFile(path));
        // The "unreadable" text can never equal the stored content, so a file that cannot be read
        // fails the comparison.
        const auto stored = [&path] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        };

        int reports = 0;
        {
            const IniFileWritingPass pass(path, [&reports] { ++reports; });
            IniFile ini(path);
            // Each write only stages content in the pass and returns true; the failure shows up
            // once, at the pass's save.
            for (int i = 0; i < 100; ++i)
                EXPECT_TRUE(ini.WriteString(QStringLiteral("Option"),
                                            QStringLiteral("Absence-Title%1").arg(i),
                                            QStringLiteral("a longer title than before")));
        }
        EXPECT_EQ(reports, 1);
        EXPECT_EQ(stored(), before);

        IniFile single(path);
        // Without a pass, the same failure is returned by the write itself.
        EXPECT_FALSE(single.WriteString(QStringLiteral("Option"), QStringLiteral("Absence-Title0"),
                                        QStringLiteral("a longer title than before")));
        EXPECT_EQ(stored(), before);
        // No temporary file is left behind to take the disk's last room.
        EXPECT_EQ(QDir(disk.Path()).entryList(QDir::Files).size(), trouble == FullDisk ? 2 : 1);
    }
}

} // namespace

/*
 * Tests how the program's settings are read from and written to its INI file: global options are
 * filled by the SettingsRead functions, with a default for each missing or out-of-range key, and
 * are written back by the SettingsWrite functions through IniFile. The fixture points
 * ProgramDirectory at a fresh temporary directory and clears the user name, so SettingsFileName()
 * names a file there that does not exist at the start of each case. Store and Stored write and
 * read that file's exact text through AnsiCodePage, so cases can set up and compare whole files
 * with their CRLF line ends. The failure cases check that a write which cannot finish returns
 * false and leaves the old bytes as they were.
 */
#include "Settings.h"

#include "AnsiCodePage.h"
#include "FileSaves.h"
#include "LastCheck.h"
#include "OwnProcess.h"
#include "ParvaneNetwork.h"
#include "SmallDisk.h"
#include "WindowKinds.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The directory form ends in a separator, since names are joined onto it directly, as in
        // the next line.
        ProgramDirectory = ProgramDirectoryOf(FDir.path());
        // Cleared so a user name left by the multi-user case adds no user part to the file name.
        WindowsUserName.clear();
        // Set directly rather than through SettingsLocate, so SettingsFileName() is this base name
        // plus ".INI".
        FileBaseName = ProgramDirectory + QStringLiteral("Parvane2");
    }

    // Replaces the whole file with text; each caller writes its own CRLF line ends.
    void Store(const QString& text) const
    {
        QFile file(SettingsFileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(AnsiCodePage::Encode(text));
    }

    QString Stored(const QString& fileName = SettingsFileName()) const
    {
        QFile file(fileName);
        // A missing file reads as an empty string, the same as an empty file.
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return AnsiCodePage::Decode(file.readAll());
    }

    // Every key name of the file, in file order.
    QStringList StoredKeys() const
    {
        QStringList keys;
        // Section headers such as "[Option]" have no '=', and a line that starts with '=' has it
        // at 0, so neither adds a key.
        for (const QString& line : Stored().split(QStringLiteral("\r\n"))) {
            const qsizetype equal = line.indexOf(u'=');
            if (equal > 0)
                keys.append(line.left(equal));
        }
        return keys;
    }

    // Removed with its contents when the fixture is destroyed, so every case starts without a
    // settings file.
    QTemporaryDir FDir;
};

// Values that differ from every default, so a read that skips a key shows.
void SetEveryOptionAwayFromItsDefault()
{
    HandleName = QStringLiteral("junk");
    CustomizeTaskTray = CustomizeTaskBar = CustomizeAutoRecv = CustomizeLetter = true;
    CustomizeLog = CustomizeReloginMessage = CustomizeEnd = false;
    CustomizeSecurityData = true;
    CustomizeHotKey1 = CustomizeHotKey2 = CustomizeHotKey3 = CustomizeHotKey4 = CustomizeHotKey5 = 0;
    CustomizeStartLogin = CustomizeStartVersionCheck = CustomizeAlphaBar = false;
    CustomizeShowTopMost = true;
    CustomizeFileSave = 2;
    CustomizeFileSaveSetPath = QStringLiteral("/elsewhere/");
    SecurityLetter = true;
    SecurityLetterPassword = SecurityOptionPassword = SecurityLogPassword = QStringLiteral("x");
    CustomizeSoundKind = 2;
    CustomizeSoundFile.fill(QStringLiteral("x.wav"));
    AnimationMouse = AnimationTaskTrayIcon = 0;
    NoticeLogin = NoticeAbsenceHide = NoticeAutoClose = false;
    NoticeAutoCloseAbsenceCancel = true;
    NoticePosition = 0;
}

TEST_F(SettingsTest, WithoutAFileEveryKeyTakesItsDefaultAndNothingIsCreated)
{
    SetEveryOptionAwayFromItsDefault();
    // These view flags and the bar setting are not touched by the helper above, so they are moved
    // away from their defaults here.
    SendWindowShowHeader = LogWindowShowStatus = false;
    CustomizeMenuBarHide = true;
    // An IniFile over a file that does not exist; the last check shows that reading through it
    // does not create the file.
    const IniFile ini(SettingsFileName());
    SettingsReadPorts(ini);
    SettingsReadBars(ini);
    SettingsReadViewFlags(ini);
    // The second argument is the handle name used when the file gives none, which the next checks
    // show.
    SettingsReadOption(ini, QStringLiteral("PVHOST1"));

    EXPECT_FALSE(CustomizeSecurityData);
    EXPECT_EQ(HandleName, QStringLiteral("PVHOST1"));
    EXPECT_FALSE(CustomizeTaskTray);
    EXPECT_FALSE(CustomizeLetter);
    EXPECT_TRUE(CustomizeLog);
    EXPECT_TRUE(CustomizeReloginMessage);
    EXPECT_TRUE(CustomizeEnd);
    EXPECT_EQ(CustomizeHotKey1, 49229);
    EXPECT_EQ(CustomizeHotKey2, 49235);
    EXPECT_EQ(CustomizeHotKey3, 49234);
    EXPECT_EQ(CustomizeHotKey4, 49222);
    EXPECT_EQ(CustomizeHotKey5, 49228);
    EXPECT_TRUE(CustomizeStartLogin);
    EXPECT_TRUE(CustomizeStartVersionCheck);
    EXPECT_FALSE(CustomizeShowTopMost);
    EXPECT_TRUE(CustomizeAlphaBar);
    EXPECT_EQ(CustomizeFileSave, 0);
    // Without a key the save path defaults to the program directory itself.
    EXPECT_EQ(CustomizeFileSaveSetPath, ProgramDirectory);
    EXPECT_TRUE(SecurityLetterPassword.isEmpty());
    EXPECT_TRUE(SecurityOptionPassword.isEmpty());
    EXPECT_TRUE(SecurityLogPassword.isEmpty());
    EXPECT_EQ(CustomizeSoundKind, 0);
    for (const QString& file : CustomizeSoundFile)
        EXPECT_TRUE(file.isEmpty());
    EXPECT_EQ(AnimationMouse, 1);
    EXPECT_EQ(AnimationTaskTrayIcon, 1);
    EXPECT_TRUE(NoticeLogin);
    EXPECT_TRUE(NoticeAbsenceHide);
    EXPECT_TRUE(NoticeAutoClose);
    EXPECT_FALSE(NoticeAutoCloseAbsenceCancel);
    EXPECT_EQ(NoticePosition, 6);
    EXPECT_FALSE(NetworkPort);
    // With no key the ports read 51000 and 52000, and the port switch reads off.
    EXPECT_EQ(NetworkPortNo, 51000);
    EXPECT_EQ(NetworkFTPPortNo, 52000);
    EXPECT_FALSE(CustomizeMenuBarHide);
    EXPECT_TRUE(SendWindowShowHeader);
    EXPECT_TRUE(LogWindowShowStatus);
    // Both readers return an empty string when their keys are missing.
    EXPECT_TRUE(SettingsReadBroadcastIP(ini).isEmpty());
    EXPECT_TRUE(SettingsReadLastCheck(ini).isEmpty());
    EXPECT_FALSE(QFile::exists(SettingsFileName()));
}

TEST_F(SettingsTest, OptionsWrittenReadBackUnchanged)
{
    SetEveryOptionAwayFromItsDefault();
    HandleName = QStringLiteral("山田 太郎");
    SecurityLetterPassword = QStringLiteral("秘密");
    SecurityOptionPassword = QString();
    SecurityLogPassword = QStringLiteral("log pass");
    CustomizeSoundFile[7] = QStringLiteral("/音/chat.wav");
    NetworkPort = true;
    NetworkPortNo = 51001;
    NetworkFTPPortNo = 52001;
    AbsenceMessage = {};
    AbsenceMessage[0] = {QStringLiteral("会議"), QStringLiteral("会議中です。\r\n14時に戻ります。")};
    IniFile writer(SettingsFileName());
    // Written before the options, so the last check can show that the options write leaves this
    // key alone.
    ASSERT_TRUE(writer.WriteBool(SectionOption, QStringLiteral("CustomizeMenuBarHide"), true));
    // Writes one broadcast address and, with true, the port keys as well.
    ASSERT_TRUE(SettingsWriteOption(writer, {QStringLiteral("198.18.0.9")}, true));

    const TAbsenceMessage written = AbsenceMessage;
    const auto soundFiles = CustomizeSoundFile;
    // Every option is moved away again, and the next lines clear what the helper leaves alone, so
    // only a value read back from the file can pass the checks.
    SetEveryOptionAwayFromItsDefault();
    AbsenceMessage = {};
    NetworkPort = false;
    NetworkPortNo = NetworkFTPPortNo = 0;
    // The helper sets this true, so it is cleared here to show that the read really sets it.
    CustomizeSecurityData = false;
    const IniFile reader(SettingsFileName());
    SettingsReadPorts(reader);
    SettingsReadOption(reader, QStringLiteral("PVHOST1"));
    EXPECT_TRUE(CustomizeSecurityData);
    SettingsReadAbsence(reader);
    EXPECT_EQ(HandleName, QStringLiteral("山田 太郎"));
    EXPECT_TRUE(CustomizeTaskTray);
    EXPECT_FALSE(CustomizeEnd);
    // 0 is what was written, and it differs from the default 49234, so a skipped key would show
    // here.
    EXPECT_EQ(CustomizeHotKey3, 0);
    EXPECT_EQ(CustomizeFileSave, 2);
    EXPECT_EQ(CustomizeFileSaveSetPath, QStringLiteral("/elsewhere/"));
    EXPECT_EQ(SecurityLetterPassword, QStringLiteral("秘密"));
    EXPECT_TRUE(SecurityOptionPassword.isEmpty());
    EXPECT_EQ(SecurityLogPassword, QStringLiteral("log pass"));
    EXPECT_EQ(CustomizeSoundFile, soundFiles);
    EXPECT_EQ(NoticePosition, 0);
    EXPECT_TRUE(NoticeAutoCloseAbsenceCancel);
    EXPECT_TRUE(NetworkPort);
    EXPECT_EQ(NetworkPortNo, 51001);
    EXPECT_EQ(NetworkFTPPortNo, 52001);
    EXPECT_EQ(AbsenceMessage[0].sTitle, written[0].sTitle);
    EXPECT_EQ(AbsenceMessage[0].sMessage, written[0].sMessage);
    EXPECT_EQ(SettingsReadBroadcastIP(reader), QStringLiteral("198.18.0.9"));
    // The bar key is the main window's; the options leave it as it stood.
    EXPECT_TRUE(reader.ReadBool(SectionOption, QStringLiteral("CustomizeMenuBarHide"), false));
}

TEST_F(SettingsTest, OptionKeysAreWrittenInTheirOrderWithPortsLast)
{
    IniFile ini(SettingsFileName());
    // Two broadcast addresses and true, so the numbered address keys and the port keys are both
    // written.
    ASSERT_TRUE(SettingsWriteOption(ini, {QStringLiteral("a"), QStringLiteral("b")}, true));
    const QStringList keys = StoredKeys();
    const QStringList anchors = {"HandleName",
                                 "CustomizeTaskTray",
                                 "CustomizeEnd",
                                 "CustomizeSecurityData",
                                 "CustomizeHotKey1",
                                 "CustomizeHotKey5",
                                 "CustomizeFileSaveSetPath",
                                 "SecurityLogPassword",
                                 "CustomizeSoundKind",
                                 "CustomizeSoundFile0",
                                 "CustomizeSoundFile7",
                                 "AnimationTaskTrayIcon",
                                 "Absence-Title0",
                                 "Absence-Message0",
                                 "Absence-Title1",
                                 "Absence-Message99",
                                 "NoticeLogin",
                                 "NoticeAbsenceHide",
                                 "NetworkBroadcast0",
                                 "NetworkBroadcast1",
                                 "NetworkPort",
                                 "NetworkPortNo",
                                 "NetworkFTPPortNo"};
    // Each anchor must be found and must come after the one before it; other keys may fall in
    // between.
    qsizetype previous = -1;
    for (const QString& anchor : anchors) {
        const qsizetype at = keys.indexOf(anchor);
        ASSERT_GE(at, 0) << anchor.toStdString();
        EXPECT_GT(at, previous) << anchor.toStdString();
        previous = at;
    }
    EXPECT_EQ(keys.last(), QStringLiteral("NetworkFTPPortNo"));
    EXPECT_FALSE(keys.contains(QStringLiteral("CustomizeToolBarHide")));
    // Addresses go only to numbered keys; the single key is not written.
    EXPECT_FALSE(keys.contains(QStringLiteral("NetworkBroadcast")));

    // With ports from the command line the port keys stay as they were.
    QFile::remove(SettingsFileName());
    IniFile again(SettingsFileName());
    ASSERT_TRUE(SettingsWriteOption(again, {}, false));
    EXPECT_FALSE(StoredKeys().contains(QStringLiteral("NetworkPort")));
    EXPECT_FALSE(StoredKeys().contains(QStringLiteral("NetworkPortNo")));
}

TEST_F(SettingsTest, PasswordsAreStoredScrambledTwice)
{
    const struct {
        QString plain;
        int digits;
    } cases[] = {{QString(), 6}, {QStringLiteral("a"), 10}, {QStringLiteral("秘密"), 6 + 4 * 4}};
    const QRegularExpression upperHex(QStringLiteral("^[0-9A-F]+$"));
    for (const auto& c : cases) {
        const QString stored = PasswordStoredForm(c.plain);
        EXPECT_EQ(stored.size(), c.digits) << stored.toStdString();
        EXPECT_TRUE(upperHex.match(stored).hasMatch()) << stored.toStdString();
        EXPECT_EQ(PasswordFromStoredForm(stored), c.plain);
        // Running the network unscrambler twice over the stored form gives back the plain text,
        // which is why the stored form counts as scrambled twice.
        EXPECT_EQ(TParvaneNetwork::PasswordToString(TParvaneNetwork::PasswordToString(stored)), c.plain);
    }
}

TEST_F(SettingsTest, StoredPasswordThatDoesNotUnscrambleReadsEmpty)
{
    const QString cases[] = {
        QStringLiteral("ABC"),                                      // three characters or fewer
        QStringLiteral("8A8B8C8D8"),                                // odd length
        QStringLiteral("8AZZ8C8D8E"),                               // a pair that is not hexadecimal
        TParvaneNetwork::StringToPassword(QStringLiteral("plain")), // scrambled only once
        QStringLiteral("password"),
    };
    for (const QString& stored : cases) {
        Store(QStringLiteral("[Option]\r\nSecurityLogPassword=") + stored + QStringLiteral("\r\n"));
        // Set to a leftover value so the check shows that a bad stored form clears the password
        // and does not leave the old one.
        SecurityLogPassword = QStringLiteral("left over");
        SettingsReadOption(IniFile(SettingsFileName()), QStringLiteral("PVHOST1"));
        EXPECT_TRUE(SecurityLogPassword.isEmpty()) << stored.toStdString();
    }
}

TEST_F(SettingsTest, AwayKindsDefaultOnlyWhenTheFirstTitleIsMissing)
{
    // A leftover in slot 5 shows that reading the defaults also clears the slots after the three
    // default ones.
    AbsenceMessage[5] = {QStringLiteral("left"), QStringLiteral("over")};
    SettingsReadAbsence(IniFile(SettingsFileName()));
    EXPECT_EQ(AbsenceMessage[0].sTitle, QStringLiteral("離席中"));
    EXPECT_EQ(AbsenceMessage[0].sMessage, QStringLiteral("席を外しています。"));
    EXPECT_EQ(AbsenceMessage[1].sTitle, QStringLiteral("外出中"));
    EXPECT_EQ(AbsenceMessage[1].sMessage, QStringLiteral("外出しています。"));
    EXPECT_EQ(AbsenceMessage[2].sTitle, QStringLiteral("電話中"));
    EXPECT_EQ(AbsenceMessage[2].sMessage, QStringLiteral("電話応対中です。"));
    EXPECT_TRUE(AbsenceMessage[3].sTitle.isEmpty());
    EXPECT_TRUE(AbsenceMessage[5].sTitle.isEmpty());
    // Reading the defaults does not create the file.
    EXPECT_FALSE(QFile::exists(SettingsFileName()));

    // A first title that is present but empty is enough to stop the defaults, so slot 2 stays
    // empty.
    Store(QStringLiteral("[Option]\r\nAbsence-Title0=\r\nAbsence-Title1=Hidden\r\n"));
    SettingsReadAbsence(IniFile(SettingsFileName()));
    EXPECT_TRUE(AbsenceMessage[0].sTitle.isEmpty());
    EXPECT_TRUE(AbsenceMessage[2].sTitle.isEmpty());

    // "&|" in a stored message reads back as CRLF, and a slot with no key reads empty.
    Store(QStringLiteral("[Option]\r\nAbsence-Title0=Out\r\nAbsence-Message0=Gone&|Back soon\r\n"));
    SettingsReadAbsence(IniFile(SettingsFileName()));
    EXPECT_EQ(AbsenceMessage[0].sTitle, QStringLiteral("Out"));
    EXPECT_EQ(AbsenceMessage[0].sMessage, QStringLiteral("Gone\r\nBack soon"));
    EXPECT_TRUE(AbsenceMessage[1].sTitle.isEmpty());
}

TEST_F(SettingsTest, AwayMessageLineBreaksOfEveryFormAreStoredAsTheSeparator)
{
    AbsenceMessage = {};
    AbsenceMessage[0] = {QStringLiteral("T"), QStringLiteral("one\r\ntwo\nthree\rfour")};
    IniFile ini(SettingsFileName());
    ASSERT_TRUE(SettingsWriteAbsence(ini));
    // Each of the three break forms is written as the same "&|" separator.
    EXPECT_TRUE(Stored().contains(QStringLiteral("\r\nAbsence-Message0=one&|two&|three&|four\r\n")));
    // All slots up to 99 are written, empty ones included.
    EXPECT_TRUE(Stored().contains(QStringLiteral("\r\nAbsence-Title99=\r\nAbsence-Message99=\r\n")));
    SettingsReadAbsence(ini);
    // On reading, every separator becomes CRLF, whatever break form was written.
    EXPECT_EQ(AbsenceMessage[0].sMessage, QStringLiteral("one\r\ntwo\r\nthree\r\nfour"));
}

TEST_F(SettingsTest, ExtraAddressesSingleKeyWinsAndNumberedKeysStopAtTheFirstGap)
{
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"NetworkBroadcast=198.18.0.5&|198.18.0.6\r\nNetworkBroadcast0=10.0.0.1\r\n",
         "198.18.0.5&|198.18.0.6"},
        {"NetworkBroadcast=\r\nNetworkBroadcast0=10.0.0.1\r\n", "10.0.0.1"},
        {"NetworkBroadcast0=a\r\nNetworkBroadcast1=b\r\nNetworkBroadcast3=d\r\n", "a&|b"},
        {"NetworkBroadcast0=\r\nNetworkBroadcast1=b\r\n", ""},
    };
    for (const auto& c : cases) {
        Store(QStringLiteral("[Option]\r\n") + QString::fromLatin1(c.file));
        EXPECT_EQ(SettingsReadBroadcastIP(IniFile(SettingsFileName())), QString::fromLatin1(c.expected))
            << c.file;
    }
}

TEST_F(SettingsTest, ShorterAddressListEndsAtItsOwnLengthAndDropsTheSingleKey)
{
    // An old single key that the numbered write must remove.
    Store(QStringLiteral("[Option]\r\nNetworkBroadcast=old\r\n"));
    IniFile ini(SettingsFileName());
    ASSERT_TRUE(SettingsWriteBroadcastIP(ini, {"a0", "a1", "a2", "a3", "a4"}));
    EXPECT_EQ(SettingsReadBroadcastIP(ini), QStringLiteral("a0&|a1&|a2&|a3&|a4"));
    ASSERT_TRUE(SettingsWriteBroadcastIP(ini, {"b0", "b1"}));
    EXPECT_EQ(SettingsReadBroadcastIP(ini), QStringLiteral("b0&|b1"));
    // Writing two items removes key 2 and the single key; keys 3 and 4 from the longer list stay,
    // but the reader stops at the missing key 2 and never reaches them.
    EXPECT_EQ(StoredKeys(), QStringList({"NetworkBroadcast0", "NetworkBroadcast1", "NetworkBroadcast3",
                                         "NetworkBroadcast4"}));

    // An empty item must not end the list early for the reader.
    ASSERT_TRUE(SettingsWriteBroadcastIP(ini, {"c0", "", "c2"}));
    // The empty item is not written as an empty key, which the reader would take as the end of the
    // list, so c2 is still read.
    EXPECT_EQ(SettingsReadBroadcastIP(ini), QStringLiteral("c0&|c2"));
}

TEST_F(SettingsTest, MultiUserFilesAreNamedAfterTheUserAndTheModeStaysInTheSharedFile)
{
    // Before the mode is written, locating leaves the user name empty and the base name shared.
    SettingsLocate(QStringLiteral("user1"));
    EXPECT_TRUE(WindowsUserName.isEmpty());
    EXPECT_EQ(FileBaseName, ProgramDirectory + QStringLiteral("Parvane2"));
    EXPECT_EQ(SettingsFileName(), ProgramDirectory + QStringLiteral("Parvane2.INI"));

    // Writes the mode to the shared file; only a locate after that adds the user part to the
    // names.
    ASSERT_TRUE(SettingsWriteMultiUser(true));
    SettingsLocate(QStringLiteral("user1"));
    EXPECT_EQ(WindowsUserName, QStringLiteral("user1"));
    EXPECT_EQ(FileBaseName, ProgramDirectory + QStringLiteral("Parvane2 -user1-"));
    EXPECT_EQ(SettingsFileName(), ProgramDirectory + QStringLiteral("Parvane2 -user1-.INI"));

    IniFile own(SettingsFileName());
    ASSERT_TRUE(own.WriteString(SectionOption, QStringLiteral("HandleName"), QStringLiteral("u1")));
    ASSERT_TRUE(SettingsWriteMultiUser(true));
    // The shared file gets only the [AllUsers] mode key, and the user's own file keeps just its
    // own key.
    EXPECT_EQ(Stored(SharedSettingsFileName()), QStringLiteral("[AllUsers]\r\nMultiUser=1\r\n"));
    EXPECT_EQ(Stored(), QStringLiteral("[Option]\r\nHandleName=u1\r\n"));

    // A name that cannot be read leaves the base name with nothing between the dashes.
    SettingsLocate(QString());
    EXPECT_EQ(FileBaseName, ProgramDirectory + QStringLiteral("Parvane2 --"));
}

TEST_F(SettingsTest, HandleNameThatTheOptionsWouldRefuseFallsBackToTheComputerName)
{
    const struct {
        const char* stored;
        const char* expected;
    } cases[] = {
        {"Taro", "Taro"}, {"", "PVHOST1"}, {"a&|b", "PVHOST1"}, {"a&:b", "PVHOST1"}, {"a\\|b", "PVHOST1"}};
    for (const auto& c : cases) {
        Store(QStringLiteral("[Option]\r\nHandleName=") + QString::fromLatin1(c.stored) +
              QStringLiteral("\r\n"));
        SettingsReadOption(IniFile(SettingsFileName()), QStringLiteral("PVHOST1"));
        EXPECT_EQ(HandleName, QString::fromLatin1(c.expected)) << c.stored;
    }
}

TEST_F(SettingsTest, PortOutsideTheAllowedRangeReadsAsItsDefault)
{
    const struct {
        const char* stored;
        int expected;
    } cases[] = {{"$C739", 51001}, {"1024", 1024}, {"65535", 65535}, {"1023", 51000},
                 {"65536", 51000}, {"0", 51000},   {"-1", 51000}};
    for (const auto& c : cases) {
        Store(QStringLiteral("[Option]\r\nNetworkPort=1\r\nNetworkPortNo=") + QString::fromLatin1(c.stored) +
              QStringLiteral("\r\n"));
        SettingsReadPorts(IniFile(SettingsFileName()));
        EXPECT_EQ(NetworkPortNo, c.expected) << c.stored;
        // The FTP port has no key in these files, so it reads its default in every case.
        EXPECT_EQ(NetworkFTPPortNo, 52000);
    }
}

TEST_F(SettingsTest, ChoiceOutsideItsSetReadsAsItsDefault)
{
    const struct {
        const char* stored;
        int position, mouse, tray;
    } cases[] = {{"0", 0, 0, 0}, {"2", 2, 2, 2}, {"3", 3, 3, 0},
                 {"6", 6, 1, 0}, {"7", 6, 1, 0}, {"-1", 6, 1, 0}};
    for (const auto& c : cases) {
        const QString value = QString::fromLatin1(c.stored);
        Store(QStringLiteral(
                  "[Option]\r\nNoticePosition=%1\r\nAnimationMouse=%1\r\nAnimationTaskTrayIcon=%1\r\n")
                  .arg(value));
        SettingsReadOption(IniFile(SettingsFileName()), QStringLiteral("PVHOST1"));
        EXPECT_EQ(NoticePosition, c.position) << c.stored;
        EXPECT_EQ(AnimationMouse, c.mouse) << c.stored;
        EXPECT_EQ(AnimationTaskTrayIcon, c.tray) << c.stored;
    }
}

TEST_F(SettingsTest, ViewFlagsComeFromEachWindowsSection)
{
    Store(QStringLiteral(
        "[sendwindow]\r\nShowHeader=0\r\n[FileRecvWindow]\r\nShowStatus=0\r\nShowSend=yes\r\n"));
    // Cleared first, so each of these reading true comes from the read and is not left over.
    SendWindowShowStatus = FileRecvWindowShowSend = RecvWindowShowHeader = false;
    SettingsReadViewFlags(IniFile(SettingsFileName()));
    EXPECT_FALSE(SendWindowShowHeader);
    EXPECT_TRUE(SendWindowShowStatus);
    EXPECT_FALSE(FileRecvWindowShowStatus);
    EXPECT_TRUE(FileRecvWindowShowSend);
    EXPECT_TRUE(RecvWindowShowHeader);
    EXPECT_TRUE(FileSendWindowShowStatus);
}

TEST_F(SettingsTest, LastCheckIsTheDateWithSlashes)
{
    IniFile ini(SettingsFileName());
    ASSERT_TRUE(SettingsWriteLastCheck(ini, QDate(2011, 8, 29)));
    EXPECT_EQ(SettingsReadLastCheck(ini), QStringLiteral("2011/08/29"));
    // The date is stored as yyyy/MM/dd under [UpdateWindow].
    EXPECT_EQ(Stored(), QStringLiteral("[UpdateWindow]\r\nLastCheck=2011/08/29\r\n"));
}

TEST_F(SettingsTest, ReadOnlyFileMakesTheOptionsWriteFailAndStaysUnchanged)
{
    Store(QStringLiteral("[Option]\r\nHandleName=Old\r\n"));
    // Makes the file read-only for the write that follows.
    ASSERT_EQ(::chmod(QFile::encodeName(SettingsFileName()).constData(), 0444), 0);
    HandleName = QStringLiteral("New");
    IniFile ini(SettingsFileName());
    EXPECT_FALSE(SettingsWriteOption(ini, {}, true));
    EXPECT_EQ(Stored(), QStringLiteral("[Option]\r\nHandleName=Old\r\n"));
    // Outside multi-user mode the shared file is this same file.
    EXPECT_FALSE(SettingsWriteMultiUser(true));
    EXPECT_EQ(Stored(), QStringLiteral("[Option]\r\nHandleName=Old\r\n"));
}

QByteArray FileBytes(const QString& sFileName)
{
    QFile file(sFileName);
    // A file that cannot be opened gives a marker rather than empty bytes, so it does not compare
    // equal to an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST_F(SettingsTest, TheOptionsAreSavedInOneAtomicSave)
{
    Store(QStringLiteral("[MainWindow]\r\nLeft=5\r\n"));
    // Counts the saves of this file name in the directory; the whole option write must come to
    // exactly one.
    FileSaves saves(FDir.path(), QStringLiteral("Parvane2.INI"));
    ASSERT_TRUE(saves.IsReady());
    IniFile ini(SettingsFileName());
    ASSERT_TRUE(SettingsWriteOption(ini, {QStringLiteral("a"), QStringLiteral("b")}, true));
    EXPECT_EQ(saves.Count(), 1);
    EXPECT_TRUE(StoredKeys().contains(QStringLiteral("Absence-Message99")));
    // The section that was already in the file stays first, with the options added after it.
    EXPECT_TRUE(Stored().startsWith(QStringLiteral("[MainWindow]\r\nLeft=5\r\n[Option]\r\n")));
}

TEST_F(SettingsTest, SettingsFileThatCannotBeReadIsNeitherWrittenNorEmptied)
{
    Store(QStringLiteral("[AllUsers]\r\nMultiUser=0\r\n[Option]\r\nHandleName=Old\r\n"
                         "SecurityLogPassword=stored\r\nAbsence-Title0=会議\r\n"));
    const QByteArray before = FileBytes(SettingsFileName());
    const QString unreadable = SettingsFileName();
    // Swaps the content reader that IniFile uses and keeps the old one; only the settings file
    // reads as Unreadable, and every other file is read as usual.
    const IniFile::ContentReader previous = IniFile::SetContentReader([unreadable](const QString& sFileName) {
        if (sFileName == unreadable)
            return IniFile::Content{IniFile::Content::Unreadable, QByteArray()};
        return IniFile::ReadContent(sFileName);
    });
    HandleName = QStringLiteral("New");
    IniFile ini(SettingsFileName());
    const bool optionsWritten = SettingsWriteOption(ini, {}, true);
    IniFile other(SettingsFileName());
    const bool dateWritten = SettingsWriteLastCheck(other, QDate(2011, 8, 29));
    // Outside multi-user mode the shared file is this same file, so the mode write fails too.
    const bool modeWritten = SettingsWriteMultiUser(true);
    // Put back before the checks, so the rest of the run reads files through the normal reader.
    IniFile::SetContentReader(previous);
    EXPECT_FALSE(optionsWritten);
    EXPECT_FALSE(dateWritten);
    EXPECT_FALSE(modeWritten);
    EXPECT_EQ(FileBytes(SettingsFileName()), before);
}

TEST_F(SettingsTest, FullDiskOrFailedRenameDuringTheOptionsSaveLeavesTheOldFileWhole)
{
    enum Trouble { FullDisk, RenameFails };
    // Each loop makes a fresh SmallDisk, so the two troubles do not share a disk.
    for (const Trouble trouble : {FullDisk, RenameFails}) {
        SCOPED_TRACE(trouble == FullDisk ? "full disk" : "rename fails");
        SmallDisk disk;
        ASSERT_TRUE(disk.IsReady()) << disk.Error().toStdString();
        // Moves the settings file onto the small disk for this pass.
        ProgramDirectory = ProgramDirectoryOf(disk.Path());
        FileBaseName = ProgramDirectory + QStringLiteral("Parvane2");
        Store(QStringLiteral("[Option]\r\nHandleName=Old\r\nSecurityLogPassword=stored\r\n"));
        const QByteArray before = FileBytes(SettingsFileName());
        // Either fills the disk or pins the settings file before the write.
        ASSERT_TRUE(trouble == FullDisk ? disk.Fill() : disk.PinFile(SettingsFileName()));
        HandleName = QStringLiteral("New");
        IniFile ini(SettingsFileName());
        EXPECT_FALSE(SettingsWriteOption(ini, {QStringLiteral("198.18.0.9")}, true));
        EXPECT_EQ(FileBytes(SettingsFileName()), before);
    }
}

// A fresh process holds every option at its default before anything reads the
// file: the windows made before the read see what a start without a file gives.
TEST(SettingsStart, AFreshProcessHoldsTheDefaultsBeforeTheFileIsRead)
{
    // In the first process this reruns the case in a process of its own and passes only if that
    // run passes; the new process goes on past this branch.
    if (!TestSupport::InOwnProcess()) {
        EXPECT_TRUE(TestSupport::RunInOwnProcess());
        return;
    }
    // Reads the options fresh on each call, so the result can be taken once before the read and
    // once after it.
    const auto options = [] {
        return std::tuple{
            CustomizeTaskTray, CustomizeLog,          CustomizeReloginMessage, CustomizeEnd,
            CustomizeHotKey1,  CustomizeHotKey5,      CustomizeStartLogin,     CustomizeAlphaBar,
            CustomizeFileSave, CustomizeSoundKind,    AnimationMouse,          AnimationTaskTrayIcon,
            NoticeLogin,       NoticePosition,        NoticeAutoClose,         NoticeAutoCloseAbsenceCancel,
            NoticeAbsenceHide, SecurityLetterPassword};
    };
    // Taken before any file has been read, so it holds the values the process started with.
    const auto atStart = options();
    EXPECT_TRUE(CustomizeLog);
    EXPECT_EQ(CustomizeHotKey1, 49229);
    EXPECT_EQ(NoticePosition, 6);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file gives every default; equal results show that the start values already were
    // those defaults.
    SettingsReadOption(IniFile(dir.filePath(QStringLiteral("none.INI"))), QStringLiteral("PC1"));
    EXPECT_EQ(options(), atStart);
}

} // namespace

// The program as its package installs it, started the way a person starts a
// desktop program: by a user who is not root, with a home folder that has never
// seen it, on a host of the test LAN with a colleague's copy in the next host.
// Run by parvane2.sh once the package is installed; it needs the package, root
// (for the LAN and for the other user's ids), Xvfb and xdotool.
#include "AnsiCodePage.h"
#include "IniFile.h"
#include "LogFile.h"
#include "PeerProcess.h"
#include "ProgramCopy.h"
#include "TestLan.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using TestSupport::PeerProcess;
using TestSupport::PollFor;
using TestSupport::ProgramCopy;

// Where the package puts the program: the command on the PATH and the folder
// that holds the program with what it loads.
const QString kCommand = QStringLiteral("/usr/bin/parvane2");
const QString kProgramFolder = QStringLiteral("/usr/libexec/parvane2");
// A user without an account, as far from the test's own as ids go.
constexpr uint kUserId = 61234;

const QString kMain = QStringLiteral("^Parvane 2$");
const QString kSend = QStringLiteral("^メッセージ送信 - Parvane 2$");
const QString kRecv = QStringLiteral("^受信メッセージ - Parvane 2$");
const QString kOptions = QStringLiteral("^オプション - Parvane 2$");
const QString kFileRecv = QStringLiteral("ファイル受信");
const QString kFileRecvDone = QStringLiteral("^ファイル受信完了");
const QString kFileName = QStringLiteral("写真 2.bin");

// Every file and folder of the package's folders with its size, mode, owner and
// times: what any write there, by anyone, would change.
QStringList InstalledState()
{
    QStringList state;
    for (const QString& sFolder : {kProgramFolder, QStringLiteral("/usr/share/doc/parvane2")}) {
        QDirIterator it(sFolder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        state << sFolder + u' ' + QFileInfo(sFolder).lastModified().toString(Qt::ISODateWithMs);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            state << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(info.filePath())
                         .arg(info.size())
                         .arg(int(info.permissions()), 0, 16)
                         .arg(info.ownerId())
                         .arg(info.lastModified().toString(Qt::ISODateWithMs));
        }
    }
    state.sort();
    return state;
}

// What dpkg says of the package's files that differ from what it installed.
QString PackageChanges()
{
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("--verify"), QStringLiteral("parvane2")});
    if (!dpkg.waitForFinished(60000))
        return QStringLiteral("dpkg --verify did not answer");
    return QString::fromUtf8(dpkg.readAllStandardOutput() + dpkg.readAllStandardError()) +
           (dpkg.exitCode() == 0 ? QString() : QStringLiteral("(exit %1)").arg(dpkg.exitCode()));
}

QByteArray FileBytes(const QString& sPath)
{
    QFile file(sPath);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One program on the screen of its copy, driven by keys at a person's pace.
class TInstalled : public ProgramCopy {
public:
    using ProgramCopy::ProgramCopy;

    bool WaitShows(const QString& sPattern, int iTimeoutMs = 20000) const
    {
        return PollFor([&] { return !Find(sPattern).isEmpty(); }, iTimeoutMs, 200);
    }
    bool WaitGone(const QString& sPattern, int iTimeoutMs = 20000) const
    {
        return PollFor([&] { return Find(sPattern).isEmpty(); }, iTimeoutMs, 200);
    }
    bool Press(const QStringList& keys) const { return Keys(keys, 120); }
    // The main window takes the keys, and then these.
    bool MainKeys(const QStringList& keys) const { return !Focus(kMain).isEmpty() && Press(keys); }
    // Quits by the menu's command and the question's Yes.
    bool Quit()
    {
        if (!MainKeys({QStringLiteral("alt+m"), QStringLiteral("x")}) ||
            !PollFor([&] { return FocusBox(); }, 15000, 200))
            return false;
        return Press({QStringLiteral("alt+y")}) && WaitEnded(20000);
    }
};

class InstalledProgram : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* sTool : {"Xvfb", "xdotool", "setpriv"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QString::fromLatin1(sTool)).isEmpty()) << sTool;
        ASSERT_TRUE(QFileInfo(kCommand).isExecutable()) << "the package is not installed";
        ASSERT_TRUE(QFileInfo::exists(kProgramFolder + QStringLiteral("/parvane2.installed")));
        ASSERT_TRUE(FLan.IsReady()) << qPrintable(FLan.Error());
        ASSERT_TRUE(FRoot.isValid());
        // The other user passes through to its home, which only it may enter.
        ASSERT_TRUE(QFile::setPermissions(FRoot.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner | QFileDevice::ExeOther));
        ASSERT_TRUE(QDir().mkpath(Home()));
        ASSERT_EQ(::chown(QFile::encodeName(Home()).constData(), kUserId, kUserId), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(Home()).constData(), 0700), 0);
        FBefore = InstalledState();
        ASSERT_GT(FBefore.size(), 3);
        ASSERT_EQ(PackageChanges().toStdString(), "");
        ASSERT_TRUE(FPeer.StartLoggedIn(FLan, 1, QStringLiteral("花子")));
    }

    void TearDown() override
    {
        // Nothing of the package changed, by the user or by root.
        EXPECT_EQ(InstalledState().join(u'\n').toStdString(), FBefore.join(u'\n').toStdString());
        EXPECT_EQ(PackageChanges().toStdString(), "");
    }

    QString Home() const { return FRoot.filePath(QStringLiteral("home")); }
    QString InHome(const QString& sPath) const { return Home() + u'/' + sPath; }
    ProgramCopy::TUser User() const { return {kUserId, kUserId, Home()}; }

    // The peer's next event of that name whose first parameters are these.
    std::optional<QStringList> PeerEvent(const QString& sName, const QStringList& first,
                                         int iTimeoutMs = 30000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < iTimeoutMs) {
            const std::optional<QStringList> event =
                FPeer.WaitEvent(sName, int(iTimeoutMs - timer.elapsed()));
            if (!event)
                return std::nullopt;
            if (event->mid(0, first.size()) == first)
                return event;
        }
        return std::nullopt;
    }

    // Every file under the home folder belongs to its user.
    void ExpectHomeOwnedByItsUser() const
    {
        QDirIterator it(Home(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            EXPECT_EQ(info.ownerId(), kUserId) << info.filePath().toStdString();
        }
    }

    TestLan FLan{2};
    QTemporaryDir FRoot;
    QStringList FBefore;
    PeerProcess FPeer;
};

// The whole day of a new user: listed and listing, a message each way, a new
// handle name kept over a restart, and a file from the colleague in the
// download folder; everything it wrote lies in its home.
TEST_F(InstalledProgram, AFreshUserTalksKeepsANewNameAndReceivesAFileAllInItsHome)
{
    const QString sMachine = FLan.MachineName(0);
    {
        TInstalled copy(FLan, 0);
        ASSERT_TRUE(copy.StartInstalled(kCommand, User()));
        // Listed by the colleague under its computer name, the handle name of a first start.
        ASSERT_TRUE(PeerEvent(QStringLiteral("OnLogin"), {sMachine}).has_value());

        // It lists the colleague: the last row (its own sorts first) takes a message.
        ASSERT_TRUE(PollFor(
            [&] {
                copy.MainKeys({QStringLiteral("End"), QStringLiteral("alt+m"), QStringLiteral("s")});
                return copy.WaitShows(kSend, 5000);
            },
            60000));
        ASSERT_FALSE(copy.Focus(kSend).isEmpty());
        ASSERT_TRUE(copy.Type(QStringLiteral("hello from the installed copy")));
        ASSERT_TRUE(copy.Press({QStringLiteral("alt+s")}));
        const std::optional<QStringList> sent =
            PeerEvent(QStringLiteral("OnMessage"), {QStringLiteral("hello from the installed copy")});
        ASSERT_TRUE(sent.has_value());
        EXPECT_EQ(sent->value(3), sMachine);
        ASSERT_TRUE(copy.WaitGone(kSend));

        // A message from the colleague is logged in the user's folder and shown: its
        // read notice comes back once the receive window shows it.
        const QString sMessageId =
            FPeer.Call(QStringLiteral("MessageSend"), {QStringLiteral("お疲れさまです"), FLan.Address(0),
                                                       QStringLiteral("Parvane2"), QStringLiteral("0")});
        ASSERT_FALSE(sMessageId.isEmpty());
        ASSERT_TRUE(PeerEvent(QStringLiteral("OnMessageOk"), {sMessageId}).has_value());
        const QString sLog = InHome(QStringLiteral(".local/share/Parvane2/Parvane2.LOG"));
        ASSERT_TRUE(PollFor(
            [&] {
                const QList<TLogRecord> records = LogRecordsRead(FileBytes(sLog));
                return !records.isEmpty() && records[0].sText == QStringLiteral("お疲れさまです");
            },
            15000, 200));
        const QList<TLogRecord> records = LogRecordsRead(FileBytes(sLog));
        ASSERT_EQ(records.size(), 2);
        EXPECT_EQ(records[0].sFrom, QStringLiteral("花子"));
        EXPECT_EQ(records[1].sText, QStringLiteral("hello from the installed copy"));
        ASSERT_TRUE(copy.MainKeys({QStringLiteral("alt+m"), QStringLiteral("r")}));
        ASSERT_TRUE(copy.WaitShows(kRecv));
        EXPECT_TRUE(PeerEvent(QStringLiteral("OnMessageOpen"), {sMessageId}).has_value());
        ASSERT_FALSE(copy.Focus(kRecv).isEmpty());
        ASSERT_TRUE(copy.Press({QStringLiteral("alt+c")}));
        ASSERT_TRUE(copy.WaitGone(kRecv));

        // The options change the handle name; the colleague hears of it.
        ASSERT_TRUE(copy.MainKeys({QStringLiteral("alt+v"), QStringLiteral("o")}));
        ASSERT_TRUE(copy.WaitShows(kOptions));
        ASSERT_FALSE(copy.Focus(kOptions).isEmpty());
        ASSERT_TRUE(copy.Press({QStringLiteral("ctrl+a")}));
        ASSERT_TRUE(copy.Type(QStringLiteral("Installed")));
        ASSERT_TRUE(copy.Press({QStringLiteral("alt+o")}));
        ASSERT_TRUE(copy.WaitGone(kOptions));
        ASSERT_TRUE(
            PeerEvent(QStringLiteral("OnInfoChange"), {sMachine, QStringLiteral("Installed")}).has_value());
        ASSERT_TRUE(copy.Quit());
    }
    const QString sSettings = InHome(QStringLiteral(".local/share/Parvane2/Parvane2.INI"));
    EXPECT_EQ(
        IniFile(sSettings).ReadString(QStringLiteral("Option"), QStringLiteral("HandleName"), QString()),
        QStringLiteral("Installed"));

    // Started again, it comes back under the name it was given.
    TInstalled copy(FLan, 0);
    ASSERT_TRUE(copy.StartInstalled(kCommand, User()));
    ASSERT_TRUE(PeerEvent(QStringLiteral("OnLogin"), {QStringLiteral("Installed"), sMachine}).has_value());

    // A file from the colleague, accepted where it is proposed: the download folder.
    QTemporaryDir source;
    ASSERT_TRUE(source.isValid());
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    QRandomGenerator(56).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    {
        QFile file(source.filePath(kFileName));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    ASSERT_NE(FPeer.Call(QStringLiteral("FileSend"), {source.filePath(kFileName), QStringLiteral("どうぞ"),
                                                      sMachine, QStringLiteral("Parvane2")}),
              QStringLiteral("0"));
    ASSERT_TRUE(copy.WaitShows(kFileRecv, 30000));
    ASSERT_FALSE(copy.Focus(kFileRecv).isEmpty());
    ASSERT_TRUE(copy.Press({QStringLiteral("alt+r")}));
    ASSERT_TRUE(PeerEvent(QStringLiteral("OnFileSendEnd"), {}, 60000).has_value());
    const QString sReceived = InHome(QStringLiteral("Downloads/") + kFileName);
    ASSERT_TRUE(PollFor([&] { return QFileInfo(sReceived).size() == bytes.size(); }, 20000, 200));
    EXPECT_EQ(QCryptographicHash::hash(FileBytes(sReceived), QCryptographicHash::Sha256),
              QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    ASSERT_TRUE(copy.WaitShows(kFileRecvDone));
    ASSERT_FALSE(copy.Focus(kFileRecvDone).isEmpty());
    ASSERT_TRUE(copy.FocusBox());
    ASSERT_TRUE(copy.Press({QStringLiteral("Return")}));
    ASSERT_TRUE(copy.Quit());
    ExpectHomeOwnedByItsUser();
}

// Root may write the program's folder, and still the program keeps out of it.
TEST_F(InstalledProgram, StartedByRootItStillWritesOnlyInTheHomeFolder)
{
    TInstalled copy(FLan, 0);
    ASSERT_TRUE(copy.StartInstalledAsOwnUser(kCommand, Home()));
    ASSERT_TRUE(PeerEvent(QStringLiteral("OnLogin"), {FLan.MachineName(0)}).has_value());
    const QString sMessageId =
        FPeer.Call(QStringLiteral("MessageSend"), {QStringLiteral("root"), FLan.Address(0),
                                                   QStringLiteral("Parvane2"), QStringLiteral("0")});
    ASSERT_FALSE(sMessageId.isEmpty());
    ASSERT_TRUE(PeerEvent(QStringLiteral("OnMessageOk"), {sMessageId}).has_value());
    ASSERT_TRUE(copy.Quit());
    EXPECT_TRUE(QFileInfo::exists(InHome(QStringLiteral(".local/share/Parvane2/Parvane2.INI"))));
    EXPECT_TRUE(QFileInfo::exists(InHome(QStringLiteral(".local/share/Parvane2/Parvane2.LOG"))));
}

// What the desktop's menu runs: the entry's command, found on the PATH, opens the
// program under a window manager, and its window says it belongs to that entry.
// The set PARVANE_SHOTS names a folder for a picture of it.
TEST_F(InstalledProgram, TheMenuEntryOpensTheProgramUnderAWindowManager)
{
    const IniFile entry(QStringLiteral("/usr/share/applications/org.parvane2.parvane2.desktop"));
    const QString sExec =
        entry.ReadString(QStringLiteral("Desktop Entry"), QStringLiteral("Exec"), QString());
    const QString sClass =
        entry.ReadString(QStringLiteral("Desktop Entry"), QStringLiteral("StartupWMClass"), QString());
    ASSERT_FALSE(sExec.isEmpty());
    const QString sCommand = QStandardPaths::findExecutable(sExec.section(u' ', 0, 0));
    ASSERT_EQ(QFileInfo(sCommand).canonicalFilePath(), kProgramFolder + QStringLiteral("/parvane2"));

    TInstalled copy(FLan, 0);
    copy.AddWindowManager();
    ASSERT_TRUE(copy.StartInstalled(sCommand, User(), QStringLiteral("1024x640x24")));
    ASSERT_TRUE(PeerEvent(QStringLiteral("OnLogin"), {FLan.MachineName(0)}).has_value());
    QByteArray windowClass;
    ASSERT_TRUE(copy.Client(QStringLiteral("xprop"),
                            {QStringLiteral("-id"), copy.MainWindow(), QStringLiteral("WM_CLASS"),
                             QStringLiteral("_NET_WM_ICON")},
                            &windowClass));
    EXPECT_TRUE(windowClass.contains("\"" + sClass.toUtf8() + "\"")) << windowClass.left(200).constData();
    EXPECT_TRUE(windowClass.contains("_NET_WM_ICON(CARDINAL)")) << "the window carries no icon";
    const QString sShots = qEnvironmentVariable("PARVANE_SHOTS");
    if (!sShots.isEmpty()) {
        QDir().mkpath(sShots);
        // Time for the colleague's row and the log-in notice to show.
        QThread::sleep(2);
        EXPECT_TRUE(copy.Shot(sShots + QStringLiteral("/installed-menu-entry.png")));
    }
    ASSERT_TRUE(copy.Quit());
}

} // namespace

#include "ProgramCopy.h"

#include "Openbox.h"
#include "ProcessEnd.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace TestSupport {

namespace {

// A server compiling its keymap and a program laying out its first window can each take
// many seconds while a parallel test run loads every core; a start that succeeds returns
// as soon as it has.
constexpr int kStartWaitMs = 40000;
// A start that fails all the same (a server that gives up while many start at once) is
// made again, on a new server.
constexpr int kStartTries = 3;

} // namespace

ProgramCopy::~ProgramCopy()
{
    EndAll();
}

void ProgramCopy::EndAll()
{
    ProcessEnd(FProgram);
    for (TCompanion& companion : FCompanions) {
        if (companion.process)
            ProcessEnd(*companion.process);
        companion.process.reset();
    }
    ProcessEnd(FServer);
}

void ProgramCopy::AddCompanion(const QString& sProgram, const QStringList& args, const QString& sReadyPattern)
{
    FCompanions.push_back({sProgram, args, sReadyPattern, false, nullptr});
}

void ProgramCopy::AddTrayHost()
{
    AddCompanion(QStringLiteral("trayer"),
                 {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                  QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("request"),
                  QStringLiteral("--height"), QStringLiteral("24"), QStringLiteral("--SetDockType"),
                  QStringLiteral("true"), QStringLiteral("--tint"), QStringLiteral("0xd0d0d0"),
                  QStringLiteral("--transparent"), QStringLiteral("true"), QStringLiteral("--alpha"),
                  QStringLiteral("0")},
                 QStringLiteral("^panel$"));
}

void ProgramCopy::AddWindowManager()
{
    AddCompanion(QStringLiteral("openbox"), OpenboxArguments(FDir.path()));
    FCompanions.back().bManager = true;
}

bool ProgramCopy::StartCompanions()
{
    for (TCompanion& companion : FCompanions) {
        if (!companion.bManager) {
            if (!StartCompanion(companion))
                return false;
            continue;
        }
        // A manager that ends as it starts (openbox does, once in a while, saying nothing)
        // may already have taken the screen's map requests: a window the program then
        // shows would never appear. So the program waits for a manager that stays.
        bool bAnnounced = false;
        for (int i = 0; i < kStartTries && !bAnnounced; ++i) {
            if (!StartCompanion(companion))
                return false;
            bAnnounced =
                PollFor([&] { return companion.process->state() != QProcess::Running || ManagerAnnounced(); },
                        kStartWaitMs) &&
                companion.process->state() == QProcess::Running;
        }
        if (!bAnnounced) {
            qWarning("program copy: %s never took %s", qPrintable(companion.sProgram), qPrintable(FDisplay));
            return false;
        }
    }
    return true;
}

bool ProgramCopy::StartCompanion(TCompanion& companion)
{
    if (companion.process)
        ProcessEnd(*companion.process);
    companion.process = std::make_unique<QProcess>();
    companion.process->setProcessEnvironment(Environment());
    companion.process->setProcessChannelMode(QProcess::ForwardedChannels);
    FLan.PlaceProcess(*companion.process, FHost);
    companion.process->start(companion.sProgram, companion.args);
    if (!companion.process->waitForStarted(10000)) {
        qWarning("program copy: %s could not be started", qPrintable(companion.sProgram));
        return false;
    }
    if (!companion.sReadyPattern.isEmpty() &&
        !PollFor([&] { return !Find(companion.sReadyPattern).isEmpty(); }, kStartWaitMs)) {
        qWarning("program copy: %s showed no window on %s", qPrintable(companion.sProgram),
                 qPrintable(FDisplay));
        return false;
    }
    return true;
}

bool ProgramCopy::ManagerAnnounced() const
{
    // "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x400001"
    QByteArray output;
    return Client(QStringLiteral("xprop"),
                  {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}, &output) &&
           output.contains("window id");
}

QStringList ProgramCopy::ShownWindows() const
{
    return SearchShown({});
}

QStringList ProgramCopy::SearchShown(const QStringList& options) const
{
    if (FProgram.state() != QProcess::Running)
        return {};
    return Tool(QStringList{QStringLiteral("search"), QStringLiteral("--onlyvisible")} + options +
                QStringList{QStringLiteral("--pid"), QString::number(FProgram.processId())})
        .split(u'\n', Qt::SkipEmptyParts);
}

QString ProgramCopy::NewMenu(const QStringList& before) const
{
    // Straight on the screen: a tray icon sits in its tray.
    for (const QString& sWindow : SearchShown({QStringLiteral("--maxdepth"), QStringLiteral("1")})) {
        if (before.contains(sWindow))
            continue;
        // Without a title of its own; a window gone since it was listed gives no answer, and is no menu.
        QByteArray name;
        if (Client(QStringLiteral("xprop"), {QStringLiteral("-id"), sWindow, QStringLiteral("WM_NAME")},
                   &name) &&
            QString::fromUtf8(name).section(u'=', 1).remove(u'"').trimmed().isEmpty())
            return sWindow;
    }
    return {};
}

bool ProgramCopy::Start(const QByteArray& settings, const QString& sScreen)
{
    if (!FDir.isValid())
        return false;
    const QString sProgram = FDir.filePath(QStringLiteral("parvane2"));
    if (!QFile::copy(QStringLiteral(PARVANE2_PATH), sProgram))
        return false;
    for (int i = 0; i < kStartTries; ++i) {
        // Each try starts from the settings given, whatever a failed one wrote.
        QFile file(FDir.filePath(QStringLiteral("Parvane2.INI")));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            return false;
        file.close();
        if (StartOnce(sProgram, sScreen))
            return true;
        EndAll();
        FNumber = std::make_unique<XDisplayNumber>();
    }
    return false;
}

bool ProgramCopy::StartInstalled(const QString& sProgram, const TUser& user, const QString& sScreen)
{
    FUser = user;
    FHome = user.sHome;
    return StartInstalledOnce(sProgram, sScreen);
}

bool ProgramCopy::StartInstalledAsOwnUser(const QString& sProgram, const QString& sHome,
                                          const QString& sScreen)
{
    FUser.reset();
    FHome = sHome;
    return StartInstalledOnce(sProgram, sScreen);
}

bool ProgramCopy::StartInstalledOnce(const QString& sProgram, const QString& sScreen)
{
    if (!FDir.isValid())
        return false;
    // The user's runtime folder, which only it may enter, in this copy's folder.
    const QString sRuntime = RuntimeFolder();
    if (!QDir().mkpath(sRuntime) ||
        !QFile::setPermissions(FDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                QFileDevice::ExeOther) ||
        !QFile::setPermissions(sRuntime,
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        (FUser && ::chown(QFile::encodeName(sRuntime).constData(), FUser->iUid, FUser->iGid) != 0))
        return false;
    for (int i = 0; i < kStartTries; ++i) {
        if (StartOnce(sProgram, sScreen))
            return true;
        EndAll();
        FNumber = std::make_unique<XDisplayNumber>();
    }
    return false;
}

QString ProgramCopy::RuntimeFolder() const
{
    return FDir.filePath(QStringLiteral("runtime"));
}

bool ProgramCopy::StartOnce(const QString& sProgram, const QString& sScreen)
{
    // The X server is in the host too, so that its clients there reach it by any socket.
    FLan.PlaceProcess(FServer, FHost);
    if (!FNumber->IsValid())
        return false;
    FDisplay = FNumber->Display();
    // An X server starts afresh when its last client leaves: the probe below is a client,
    // and a program connecting while the server resets lost its connection at once.
    FServer.start(QStringLiteral("Xvfb"),
                  {FDisplay, QStringLiteral("-screen"), QStringLiteral("0"), sScreen,
                   QStringLiteral("-nolisten"), QStringLiteral("tcp"), QStringLiteral("-noreset")});
    if (!FServer.waitForStarted(5000))
        return false;
    // The program starts only once the server answers, so that it never meets a server still
    // setting up or one that has given up.
    if (!PollFor(
            [&] {
                return FServer.state() != QProcess::Running ||
                       !Tool({QStringLiteral("getdisplaygeometry")}).isEmpty();
            },
            kStartWaitMs) ||
        FServer.state() != QProcess::Running) {
        qWarning("program copy: the X server on %s did not answer (%s)", qPrintable(FDisplay),
                 FServer.state() == QProcess::Running ? "still running" : "ended");
        return false;
    }

    if (!StartCompanions())
        return false;
    FProgram.setProcessEnvironment(ProgramEnvironment());
    FProgram.setProcessChannelMode(QProcess::ForwardedChannels);
    FLan.PlaceProcess(FProgram, FHost);
    // Another user's program: it takes that user's ids once it is in its host.
    if (FUser)
        FProgram.start(QStringLiteral("setpriv"),
                       {QStringLiteral("--reuid=%1").arg(FUser->iUid),
                        QStringLiteral("--regid=%1").arg(FUser->iGid), QStringLiteral("--clear-groups"),
                        QStringLiteral("--"), sProgram});
    else
        FProgram.start(sProgram, {});
    if (!FProgram.waitForStarted(10000))
        return false;
    if (PollFor(
            [&] {
                FMainWindow = Find(QStringLiteral("^Parvane 2$"));
                return !FMainWindow.isEmpty();
            },
            kStartWaitMs))
        return true;
    // What the window list held instead, for the failure to say.
    qWarning("program copy: no main window on %s (program %s); windows named there: %s", qPrintable(FDisplay),
             FProgram.state() == QProcess::Running ? "running" : "ended",
             Tool({QStringLiteral("search"), QStringLiteral("--name"), QStringLiteral("."),
                   QStringLiteral("getwindowname"), QStringLiteral("%@")})
                 .toUtf8()
                 .constData());
    return false;
}

QProcessEnvironment ProgramCopy::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FDisplay);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.path());
    return environment;
}

QProcessEnvironment ProgramCopy::ProgramEnvironment() const
{
    QProcessEnvironment environment = Environment();
    if (FHome.isEmpty())
        return environment;
    environment.insert(QStringLiteral("HOME"), FHome);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), RuntimeFolder());
    for (const char* sName : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        environment.remove(QString::fromLatin1(sName));
    return environment;
}

bool ProgramCopy::Client(const QString& sProgram, const QStringList& args, QByteArray* output,
                         QByteArray* errors) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    FLan.PlaceProcess(process, FHost);
    process.start(sProgram, args);
    if (!process.waitForFinished(20000))
        return false;
    if (output != nullptr)
        *output = process.readAllStandardOutput();
    if (errors != nullptr)
        *errors = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString ProgramCopy::Tool(const QStringList& args) const
{
    QByteArray output;
    QByteArray errors;
    // A search walks every window of the screen; one that goes during the walk (a
    // notice fading out) ends it with an X error and nothing found, although the
    // window asked for is there. Such a walk is made again.
    for (int iTry = 0; iTry < 5; ++iTry) {
        Client(QStringLiteral("xdotool"), args, &output, &errors);
        if (!errors.contains("X Error"))
            break;
        qWarning("program copy: xdotool %s made again after: %s", qPrintable(args.join(u' ')),
                 errors.trimmed().constData());
    }
    return QString::fromUtf8(output).trimmed();
}

QString ProgramCopy::Find(const QString& sPattern) const
{
    return Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                 sPattern})
        .section(u'\n', 0, 0);
}

QString ProgramCopy::Focus(const QString& sPattern) const
{
    const QString sWindow = Find(sPattern);
    if (!sWindow.isEmpty())
        Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), sWindow});
    return sWindow;
}

bool ProgramCopy::FocusBox() const
{
    const QStringList windows = Tool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                      QStringLiteral("--name"), QStringLiteral("^Parvane 2$")})
                                    .split(u'\n', Qt::SkipEmptyParts);
    for (const QString& sWindow : windows) {
        if (sWindow != FMainWindow) {
            Tool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), sWindow});
            return true;
        }
    }
    return false;
}

bool ProgramCopy::Keys(const QStringList& keys, int iDelayMs) const
{
    return Client(QStringLiteral("xdotool"),
                  QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QString::number(iDelayMs)} +
                      keys);
}

bool ProgramCopy::Type(const QString& sText, int iDelayMs) const
{
    return Client(QStringLiteral("xdotool"),
                  {QStringLiteral("type"), QStringLiteral("--delay"), QString::number(iDelayMs), sText});
}

bool ProgramCopy::Shot(const QString& sFile) const
{
    return Client(QStringLiteral(LANSHOTS_PATH), {QStringLiteral("grab"), sFile});
}

} // namespace TestSupport

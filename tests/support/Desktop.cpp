/*
 * Brings up a small desktop on the X server held in FServer: openbox as the window manager, then
 * trayer as a docked panel along the bottom edge, each with DISPLAY and a cache folder of this
 * object's own. The constructor polls root window properties through xprop until the manager has
 * announced itself and the work area has shrunk by the panel's height, starting openbox again once
 * and the panel whenever it has ended. Any failure leaves a message in FError and returns early;
 * the destructor ends the panel before the manager.
 */
#include "Desktop.h"

#include "Openbox.h"
#include "ProcessEnd.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>

namespace TestSupport {

Desktop::Desktop()
{
    if (!FServer.IsReady()) {
        FError = FServer.Error();
        return;
    }
    const QStringList manager = OpenboxArguments(FCache.path());
    if (manager.isEmpty()) {
        FError = QStringLiteral("the window manager's configuration could not be written");
        return;
    }
    const QStringList panel = {
        QStringLiteral("--edge"),        QStringLiteral("bottom"),      QStringLiteral("--align"),
        QStringLiteral("left"),          QStringLiteral("--widthtype"), QStringLiteral("percent"),
        QStringLiteral("--width"),       QStringLiteral("100"),         QStringLiteral("--heighttype"),
        QStringLiteral("pixel"),         QStringLiteral("--height"),    QString::number(kPanelHeight),
        QStringLiteral("--SetDockType"), QStringLiteral("true"),        QStringLiteral("--SetPartialStrut"),
        QStringLiteral("true"),          QStringLiteral("--tint"),      QStringLiteral("0x404040"),
        QStringLiteral("--alpha"),       QStringLiteral("0"),           QStringLiteral("--transparent"),
        QStringLiteral("true")};
    if (!Start(FWindowManager, QStringLiteral("openbox"), manager))
        return;
    // The panel asks the window manager for its strip; only a running manager gives it.
    QElapsedTimer timer;
    timer.start();
    bool bPanel = false;
    // Once in a while openbox ends as it starts, saying nothing; a second start takes.
    bool bManagerAgain = true;
    // Polled for up to 30 seconds; each round waits about 100 ms plus its xprop calls, each capped
    // at 5 seconds.
    while (timer.elapsed() < 30000) {
        // A manager that ended is started again only once; a second end becomes the error, with
        // its exit code, error output and log.
        if (FWindowManager.state() != QProcess::Running) {
            const QString sEnd = QStringLiteral("openbox ended (exit %1): ").arg(FWindowManager.exitCode()) +
                                 QString::fromLocal8Bit(FWindowManager.readAllStandardError()) + ManagerLog();
            if (!bManagerAgain) {
                FError = sEnd;
                return;
            }
            bManagerAgain = false;
            if (!Start(FWindowManager, QStringLiteral("openbox"), manager))
                return;
        }
        // The panel once the manager has announced itself, and again should it have ended.
        if ((!bPanel && ManagerAnnounced()) || (bPanel && FPanel.state() == QProcess::NotRunning)) {
            bPanel = Start(FPanel, QStringLiteral("trayer"), panel);
            if (!bPanel)
                return;
        }
        const QRect area = WorkArea();
        // The screen is taken as 800 pixels high, so a work area exactly kPanelHeight shorter
        // means the panel's strip is reserved; any other height keeps the loop waiting.
        if (area.isValid() && area.height() == 800 - kPanelHeight)
            return;
        // Serves as the pause between rounds and returns early when openbox ends, so the next
        // round sees it at once.
        FWindowManager.waitForFinished(100);
    }
    FError = QStringLiteral("the work area never made room for the panel");
}

Desktop::~Desktop()
{
    ProcessEnd(FPanel);
    ProcessEnd(FWindowManager);
}

bool Desktop::Start(QProcess& process, const QString& sProgram, const QStringList& args)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FServer.Display());
    // Openbox writes what it says to a log in the cache folder, not to its error
    // output: a folder of this desktop's own keeps it from every other desktop's.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), FCache.path());
    process.setProcessEnvironment(environment);
    process.start(sProgram, args);
    // Only a failure to start is reported here; a program that starts and then ends is caught by
    // the polling loop.
    if (process.waitForStarted(10000))
        return true;
    FError = sProgram + QStringLiteral(" could not be started: install the package of that name");
    return false;
}

QString Desktop::ManagerLog() const
{
    QFile log(FCache.filePath(QStringLiteral("openbox/openbox.log")));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

QString Desktop::RootProperty(const QString& sName) const
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), FServer.Display());
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral("xprop"), {QStringLiteral("-root"), sName});
    // A timeout, or an xprop that never started, yields an empty string, which both callers read
    // as not yet.
    if (!probe.waitForFinished(5000))
        return {};
    return QString::fromLatin1(probe.readAll());
}

bool Desktop::ManagerAnnounced() const
{
    // "_NET_SUPPORTING_WM_CHECK(WINDOW): window id # 0x400001"
    return RootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains(QStringLiteral("window id"));
}

QRect Desktop::WorkArea() const
{
    const QString sArea = RootProperty(QStringLiteral("_NET_WORKAREA"));
    // "_NET_WORKAREA(CARDINAL) = 0, 0, 1280, 776"
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)")).match(sArea);
    // An unset property or other output gives a null QRect, which is not valid and so never ends
    // the wait.
    if (!match.hasMatch())
        return {};
    // Only the first rectangle is read; EWMH lists one per virtual desktop, and the first is the
    // one checked.
    return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                 match.captured(4).toInt());
}

} // namespace TestSupport

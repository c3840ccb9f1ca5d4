// Log viewer benchmark: the whole program in host 1 of the test LAN, on an X
// server of its own, with a log of years (100 MB unless another size is given,
// about 185 bytes a record). A colleague's engine in host 2 writes it a message
// every 250 ms and waits for its receipt; two seconds in, the viewer is opened
// by the program's command (the View menu's log item, typed by xdotool), and
// once it has counted the log, it is used: End, select all and copy (which the
// whole log is too long for: the box that says so is closed), refresh.
// Reported: the time from the key that opens the viewer until its first rows are
// painted and until the status shows the count, the program's resident memory
// (before, at its peak and at the end with the viewer open), the colleague's
// round trips (while the viewer opens and over the whole run) and the datagrams
// the program's host dropped for a full receive buffer.
//
// The screen is watched by a client of its own (xcb) that looks at two places of
// the viewer, which opens at a known place: the table, for the tint of the
// newest row, and the status bar, for text past where the reading notice ends.
//
// With a folder for pictures, the screen has a window manager (openbox) and is
// pictured as the viewer reads, once it has read and after each step; the
// window then lies elsewhere than the watch looks, so those runs are for looking at.
//
// Run as root (the test LAN needs it): build/bin/LogViewerBench [MB [seconds [folder]]]
#include "Colleague.h"
#include "LogFile.h"
#include "ParvaneNetwork.h"
#include "PeakMemory.h"
#include "ProgramCopy.h"
#include "TestLan.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRect>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace {

const QString kId = QStringLiteral("Parvane2");
constexpr int kMessageMs = 250;
// A receipt later than this counts as none.
constexpr int kLateMs = 10000;
constexpr int kOpenAtMs = 2000;
// The viewer's place: no window manager, so it goes where its settings say.
const QRect kViewer(0, 0, 687, 438);
// A strip across the table's rows, and the status bar past the end of the
// reading notice, where only the count's text reaches.
const QRect kRowStrip(300, 60, 8, 330);
const QRect kCountPlace(240, 420, 120, 16);
constexpr quint32 kTint = 0xeeeeff;

// Milliseconds on a clock the watching thread shares.
double Now()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Watches the screen of a display from a thread of its own: when the table first
// shows a tinted row, and when the status bar first holds text where the count goes.
class ScreenWatch {
public:
    explicit ScreenWatch(const QString& sDisplay)
    {
        FConnection = xcb_connect(sDisplay.toLatin1().constData(), nullptr);
        if (xcb_connection_has_error(FConnection))
            return;
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
        FThread = std::thread([this] { Run(); });
    }
    ~ScreenWatch()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        xcb_disconnect(FConnection);
    }
    bool IsOpen() const { return !xcb_connection_has_error(FConnection); }
    double RowsAt() const { return FRowsAt; }
    double CountAt() const { return FCountAt; }

private:
    // Whether any pixel of the place passes the test; false when it cannot be read.
    template <class F> bool Any(const QRect& place, F&& test)
    {
        xcb_get_image_reply_t* reply = xcb_get_image_reply(
            FConnection,
            xcb_get_image(FConnection, XCB_IMAGE_FORMAT_Z_PIXMAP, FRoot, qint16(place.x()), qint16(place.y()),
                          quint16(place.width()), quint16(place.height()), ~0u),
            nullptr);
        if (!reply)
            return false;
        const auto* pixels = reinterpret_cast<const quint32*>(xcb_get_image_data(reply));
        const int count = xcb_get_image_data_length(reply) / 4;
        bool found = false;
        for (int i = 0; i < count && !found; ++i)
            found = test(pixels[i] & 0xffffff);
        free(reply);
        return found;
    }

    void Run()
    {
        while (!FStop && FCountAt == 0) {
            if (FRowsAt == 0 && Any(kRowStrip, [](quint32 pixel) { return pixel == kTint; }))
                FRowsAt = Now();
            // The screen behind a window not yet shown is dark too: only the viewer's counts.
            if (FRowsAt != 0 && Any(kCountPlace, [](quint32 pixel) {
                    return (pixel >> 16 & 0xff) < 0x60 && (pixel >> 8 & 0xff) < 0x60 && (pixel & 0xff) < 0x60;
                }))
                FCountAt = Now();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = 0;
    std::thread FThread;
    std::atomic<bool> FStop{false};
    std::atomic<double> FRowsAt{0};
    std::atomic<double> FCountAt{0};
};

// Keys typed on the program's screen by a tool that runs beside the bench, so
// that its event loop goes on taking the colleague's receipts meanwhile.
class KeysLater {
public:
    KeysLater(const TestLan& lan, const TestSupport::ProgramCopy& program) : FLan(lan), FProgram(program) {}
    // xdotool with these arguments.
    void Type(const QStringList& args)
    {
        auto tool = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), FProgram.Display());
        tool->setProcessEnvironment(environment);
        FLan.PlaceProcess(*tool, 0);
        tool->start(QStringLiteral("xdotool"), args);
        FTools.push_back(std::move(tool));
    }
    ~KeysLater()
    {
        for (auto& tool : FTools)
            tool->waitForFinished(10000);
    }

private:
    const TestLan& FLan;
    const TestSupport::ProgramCopy& FProgram;
    std::vector<std::unique_ptr<QProcess>> FTools;
};

// A log of about iMegabytes, a piece of 1 MB written over and over; its records counted.
QByteArray LogOf(int iMegabytes, qint64& iRecords)
{
    QByteArray piece;
    const QDateTime when = QDateTime::currentDateTime();
    for (int i = 0; piece.size() < 1'000'000; ++i)
        piece += LogRecordBytes(i % 4, QStringLiteral("花子"), QStringLiteral("太郎"),
                                QStringLiteral("連絡 %1").arg(i), when);
    const qsizetype pieceRecords = LogRecordsRead(piece).size();
    QByteArray log;
    log.reserve(qsizetype(iMegabytes) * 1'000'000 + piece.size());
    for (iRecords = 0; log.size() < qsizetype(iMegabytes) * 1'000'000; iRecords += pieceRecords)
        log += piece;
    return log;
}

double MiB(qint64 iKiB)
{
    return iKiB / 1024.0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int iMegabytes = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int iSeconds = argc > 2 ? std::max(6, atoi(argv[2])) : 16;
    TestLan lan(2);
    if (!lan.IsReady()) {
        std::fprintf(stderr, "LogViewerBench: the test LAN cannot be made: %s\n", qPrintable(lan.Error()));
        return 1;
    }
    TestSupport::ProgramCopy program(lan, 0);
    const QString sShots = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (!sShots.isEmpty())
        program.AddWindowManager();
    const auto shot = [&](const QString& sName) {
        if (!sShots.isEmpty())
            program.Shot(sShots + u'/' + sName + QStringLiteral(".png"));
    };
    qint64 iRecords = 0;
    {
        const QByteArray log = LogOf(iMegabytes, iRecords);
        QFile file(program.FilePath(QStringLiteral("Parvane2.LOG")));
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) {
            std::fprintf(stderr, "LogViewerBench: the log cannot be written\n");
            return 1;
        }
    }
    if (!program.Start("[Option]\r\nHandleName=Taro\r\nCustomizeStartVersionCheck=0\r\n"
                       "[MainWindow]\r\nLeft=720\r\nTop=0\r\nWidth=400\r\nHeight=300\r\n"
                       "[LogWindow]\r\nLeft=0\r\nTop=0\r\nWidth=687\r\nHeight=438\r\n",
                       QStringLiteral("1200x700x24"))) {
        std::fprintf(stderr, "LogViewerBench: the program does not start\n");
        return 1;
    }
    const pid_t pid = pid_t(program.ProcessId());
    if (program.Focus(QStringLiteral("^Parvane 2$")).isEmpty()) {
        std::fprintf(stderr, "LogViewerBench: the main window cannot be focused\n");
        return 1;
    }
    ScreenWatch watch(program.Display());
    if (!watch.IsOpen()) {
        std::fprintf(stderr, "LogViewerBench: the screen cannot be watched\n");
        return 1;
    }
    const qint64 iDroppedBefore = lan.UdpReceiveBufferErrors(0);
    lan.Enter(1);
    int result = 0;
    {
        TParvaneNetwork colleague;
        if (!ColleagueLogsIn(colleague)) {
            std::fprintf(stderr, "LogViewerBench: the colleague does not see the program\n");
            return 1;
        }
        const qint64 iBeforeKiB = TestSupport::ProcessMemoryKiB("VmRSS", pid);
        KeysLater keys(lan, program);
        QMap<QString, double> sentAt;
        QMap<QString, double> answeredAt;
        colleague.OnMessageOk = [&](TParvaneNetwork*, const QString& id, const TPVNPeer&) {
            if (sentAt.contains(id) && !answeredAt.contains(id))
                answeredAt[id] = Now();
        };
        const double start = Now();
        double openedAt = 0;
        double countSeenAt = 0;
        bool bMenu = false;
        int iMessages = 0;
        // After the count, a second apart: End, select all and copy, the box that
        // refuses the copy closed, the viewer's refresh.
        const QString key = QStringLiteral("key");
        const QList<QStringList> use = {
            {key, QStringLiteral("End")},
            {key, QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")},
            {key, QStringLiteral("Return")},
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
             QStringLiteral("^ログビューア - Parvane 2$"), QStringLiteral("windowfocus"),
             QStringLiteral("--sync"), key, QStringLiteral("alt+r")}};
        int iUsed = 0;
        int iShots = 0;
        // With the viewer open on the whole log, before it is used.
        qint64 iReadKiB = -1;
        const double end = start + iSeconds * 1000.0;
        while (Now() < end + kLateMs) {
            const double now = Now();
            if (now < end && now >= start + iMessages * kMessageMs) {
                const QString id = colleague.MessageSend(QStringLiteral("用件%1").arg(iMessages),
                                                         lan.MachineName(0), kId, false);
                if (!id.isEmpty())
                    sentAt[id] = Now();
                ++iMessages;
            }
            if (!bMenu && now >= start + kOpenAtMs - 300) {
                keys.Type({QStringLiteral("key"), QStringLiteral("alt+v")});
                bMenu = true;
            }
            if (openedAt == 0 && now >= start + kOpenAtMs) {
                openedAt = Now();
                keys.Type({QStringLiteral("key"), QStringLiteral("l")});
            }
            if (countSeenAt == 0 && watch.CountAt() != 0)
                countSeenAt = watch.CountAt();
            // Under a window manager the watch does not find the viewer: the steps go by the clock.
            if (!sShots.isEmpty() && openedAt != 0) {
                if (iShots == 0 && now >= openedAt + 20) {
                    shot(QStringLiteral("log-reading"));
                    ++iShots;
                }
                if (iShots == 1 && now >= openedAt + 4000) {
                    shot(QStringLiteral("log-read"));
                    countSeenAt = now;
                    ++iShots;
                }
                if (iShots >= 2 && iShots - 2 < iUsed && now >= countSeenAt + 1000 * (iShots - 1) + 500) {
                    shot(QStringLiteral("log-step%1").arg(iShots - 1));
                    ++iShots;
                }
            }
            if (countSeenAt != 0 && iReadKiB < 0 && now >= countSeenAt + 900)
                iReadKiB = TestSupport::ProcessMemoryKiB("VmRSS", pid);
            if (countSeenAt != 0 && iUsed < use.size() && now >= countSeenAt + 1000 * (iUsed + 1))
                keys.Type(use[iUsed++]);
            if (now >= end && answeredAt.size() == sentAt.size())
                break;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        colleague.OnMessageOk = nullptr;
        shot(QStringLiteral("log-end"));
        const qint64 iEndKiB = TestSupport::ProcessMemoryKiB("VmRSS", pid);
        const qint64 iPeakKiB = TestSupport::ProcessMemoryKiB("VmHWM", pid);

        // The receipts of the messages sent while the viewer opened: from the key
        // until a second after it showed its first rows (or the count, whichever came later).
        const double openEnd = std::max(watch.RowsAt(), watch.CountAt()) + 1000;
        QMap<QString, double> sentOpening;
        for (auto it = sentAt.cbegin(); it != sentAt.cend(); ++it)
            if (it.value() >= openedAt && (watch.CountAt() == 0 || it.value() <= openEnd))
                sentOpening.insert(it.key(), it.value());

        std::printf("log viewer on a log of %d MB (about %lld records), a colleague's message every %d ms\n",
                    iMegabytes, static_cast<long long>(iRecords), kMessageMs);
        if (watch.RowsAt() == 0)
            std::printf("  first rows painted:   never\n");
        else
            std::printf("  first rows painted:   %.0f ms after the key\n", watch.RowsAt() - openedAt);
        if (watch.CountAt() == 0)
            std::printf("  count shown:          never\n");
        else
            std::printf("  count shown:          %.0f ms after the key\n", watch.CountAt() - openedAt);
        std::printf(
            "  resident memory:      %.1f MiB before, %.1f MiB with the log read, peak %.1f MiB, %.1f MiB "
            "at the end\n",
            MiB(iBeforeKiB), MiB(iReadKiB), MiB(iPeakKiB), MiB(iEndKiB));
        std::printf(
            "  steps done:           %d of %lld (End, select all and copy, the box closed, refresh)\n", iUsed,
            static_cast<long long>(use.size()));
        RoundTripsPrint("round trips while it opened", 34,
                        RoundTripsOf(sentOpening, answeredAt, int(sentOpening.size()), kLateMs));
        RoundTripsPrint("round trips over the whole run", 34,
                        RoundTripsOf(sentAt, answeredAt, iMessages, kLateMs));
        std::printf("  dropped datagrams:    %lld\n",
                    static_cast<long long>(lan.UdpReceiveBufferErrors(0) - iDroppedBefore));
        if (watch.RowsAt() == 0 || watch.CountAt() == 0)
            result = 1;
    }
    lan.Leave();
    return result;
}

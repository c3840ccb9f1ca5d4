// usershots: pictures of what a user meets in one program copy on a test LAN, with
// a window manager, for a person to look at (run by hand as root: usershots OUTDIR):
//   main-moved.png       the main window, saved on a larger screen partly past this
//                        one's edge, opened moved whole onto the 800x600 screen
//   filesend-comment.png the file send window after one Tab from the path and a
//                        comment typed, which the comment holds
//   log-paste.png        three records of the log viewer, selected, copied and pasted
//                        into a plain text editor (textpad)
#include "AnsiCodePage.h"
#include "ProgramCopy.h"
#include "TestLan.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <cstdio>

namespace {

using TestSupport::PollFor;
using TestSupport::ProgramCopy;

const QString kScreen = QStringLiteral("800x600x24");

bool Shows(const ProgramCopy& copy, const QString& sTitle)
{
    return !copy.Find(QStringLiteral("^") + QRegularExpression::escape(sTitle)).isEmpty();
}

bool WaitShows(const ProgramCopy& copy, const QString& sTitle)
{
    return PollFor([&] { return Shows(copy, sTitle); }, 15000, 200);
}

QByteArray Settings(const QString& sMainWindow)
{
    return AnsiCodePage::Encode(
        QStringLiteral("[Option]\r\nHandleName=太郎\r\nCustomizeStartVersionCheck=0\r\n"
                       "[MainWindow]\r\n") +
        sMainWindow);
}

QByteArray Record(const QString& sKind, const QString& sFrom, const QString& sTo, const QString& sText)
{
    return AnsiCodePage::Encode(QStringLiteral("【%1】\r\n\r\n≪日時≫ 2026年12月13日 10時15分00秒\r\n"
                                               "≪送信者≫ %2\r\n≪受信者≫ %3\r\n\r\n%4\r\n")
                                    .arg(sKind, sFrom, sTo, sText) +
                                QString(80, u'-') + QStringLiteral("\r\n"));
}

int Fail(const char* sWhat)
{
    std::fprintf(stderr, "usershots: %s\n", sWhat);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: usershots OUTDIR\n", stderr);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QDir out(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    QDir().mkpath(out.path());
    TestLan lan(1);
    if (!lan.IsReady()) {
        std::fprintf(stderr, "no test LAN: %s\n", qPrintable(lan.Error()));
        return 1;
    }
    {
        // Saved at 320,200 at 642 x 425 on a 1280 x 800 screen.
        ProgramCopy copy(lan, 0);
        copy.AddWindowManager();
        if (!copy.Start(Settings(QStringLiteral("Left=320\r\nTop=200\r\nWidth=642\r\nHeight=425\r\n")),
                        kScreen))
            return Fail("the copy did not start");
        QThread::msleep(1500);
        copy.Shot(out.filePath(QStringLiteral("main-moved.png")));

        // The file send hot key, the own row of its menu, a path, one Tab, a comment.
        copy.Keys({QStringLiteral("ctrl+alt+f")}, 150);
        QThread::msleep(800);
        copy.Keys({QStringLiteral("Down"), QStringLiteral("Return")}, 150);
        if (!WaitShows(copy, QStringLiteral("ファイル送信 - Parvane 2")))
            return Fail("no file send window");
        copy.Type(QStringLiteral("/etc/hostname"));
        copy.Keys({QStringLiteral("Tab")}, 150);
        copy.Type(QStringLiteral("Shiryou desu. Kaigi wa 3-ji kara."));
        QThread::msleep(500);
        copy.Shot(out.filePath(QStringLiteral("filesend-comment.png")));
    }
    {
        ProgramCopy copy(lan, 0);
        copy.AddWindowManager();
        copy.AddCompanion(QStringLiteral(TEXTPAD_PATH), {}, QStringLiteral("^textpad$"));
        QFile log(copy.FilePath(QStringLiteral("Parvane2.LOG")));
        if (!log.open(QIODevice::WriteOnly))
            return Fail("no log");
        log.write(Record(QStringLiteral("メッセージ送信"), QStringLiteral("太郎"),
                         QStringLiteral("花子, 次郎"), QStringLiteral("了解です。")) +
                  Record(QStringLiteral("メッセージ受信"), QStringLiteral("花子"), QStringLiteral("太郎"),
                         QStringLiteral("会議は三時からです。\r\n資料を持ってきてください。")) +
                  Record(QStringLiteral("チャット受信"), QStringLiteral("次郎"),
                         QStringLiteral("(チャット全体)"), QStringLiteral("a &lt; b")));
        log.close();
        if (!copy.Start(Settings(QStringLiteral("Left=10\r\nTop=10\r\nWidth=500\r\nHeight=260\r\n")),
                        kScreen))
            return Fail("the copy did not start");
        copy.Keys({QStringLiteral("ctrl+alt+l")}, 150);
        if (!WaitShows(copy, QStringLiteral("ログビューア - Parvane 2")))
            return Fail("no log viewer");
        QThread::msleep(800);
        copy.Focus(QStringLiteral("^ログビューア - Parvane 2$"));
        copy.Keys({QStringLiteral("ctrl+a"), QStringLiteral("ctrl+c")}, 150);
        QThread::msleep(800);
        copy.Focus(QStringLiteral("^textpad$"));
        const QString sPad = copy.Find(QStringLiteral("^textpad$"));
        copy.Tool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), sPad});
        copy.Keys({QStringLiteral("ctrl+v")}, 150);
        QThread::msleep(800);
        copy.Shot(out.filePath(QStringLiteral("log-paste.png")));
    }
    return 0;
}

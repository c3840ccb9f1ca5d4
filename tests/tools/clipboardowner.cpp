// clipboardowner: holds the clipboard of $DISPLAY with a text and answers the
// programs that ask for it late, or never, as a busy or hung program does.
//   clipboardowner FILE DELAY_MS   the text is FILE's (UTF-8); each request is
//                                  answered DELAY_MS late, or never when DELAY_MS
//                                  is negative. Prints "owned" once it holds the
//                                  clipboard, and runs until it is ended.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("usage: clipboardowner FILE DELAY_MS\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const int iDelayMs = QByteArray(argv[2]).toInt();
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QString::fromUtf8(file.readAll()));
    while (!clipboard->ownsClipboard())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::puts("owned");
    std::fflush(stdout);
    // The requests wait in the X connection while this thread sleeps.
    for (;;) {
        QThread::msleep(static_cast<unsigned long>(iDelayMs < 0 ? 1000 : iDelayMs));
        if (iDelayMs >= 0)
            QCoreApplication::processEvents();
    }
}

#pragma once

// Another program that holds the clipboard of this program's X server and answers
// the requests for it late, or never, as a busy or hung program does
// (tests/tools/clipboardowner), for the tests that paste from it. The test program
// defines CLIPBOARDOWNER_PATH.
#include "WaitUntil.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>

namespace TestSupport {

class ClipboardOwner {
public:
    // Holds sText; each request is answered iDelayMs late, or never when iDelayMs is negative.
    ClipboardOwner(const QString& sText, int iDelayMs)
    {
        QFile file(FDir.filePath(QStringLiteral("clipboard.txt")));
        if (!FDir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(sText.toUtf8()) < 0)
            return;
        file.close();
        bool bChanged = false;
        const QMetaObject::Connection heard = QObject::connect(
            QGuiApplication::clipboard(), &QClipboard::dataChanged, [&bChanged] { bChanged = true; });
        FOwner.start(QStringLiteral(CLIPBOARDOWNER_PATH), {file.fileName(), QString::number(iDelayMs)});
        // Ready once it holds the clipboard and this program has heard of the new owner,
        // as it would have long before a user pastes.
        FReady = FOwner.waitForReadyRead(20000) && FOwner.readLine().trimmed() == "owned" &&
                 WaitUntil([&bChanged] { return bChanged; }, 10000);
        QObject::disconnect(heard);
    }
    ~ClipboardOwner()
    {
        FOwner.kill();
        FOwner.waitForFinished(5000);
    }
    ClipboardOwner(const ClipboardOwner&) = delete;
    ClipboardOwner& operator=(const ClipboardOwner&) = delete;

    bool IsReady() const { return FReady; }

private:
    QTemporaryDir FDir;
    QProcess FOwner;
    bool FReady = false;
};

} // namespace TestSupport

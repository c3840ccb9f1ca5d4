#pragma once

// A fake engine for the file windows and a fixture with its own settings file
// whose message boxes are answered by the test.

#include "EngineEvents.h"
#include "FileTransferEngine.h"
#include "FileWindowRules.h"
#include "MessageBox.h"
#include "Settings.h"
#include "SubUnit.h"
#include "WaitUntil.h"
#include "WindowServices.h"
#include "WindowTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

// Reports the cancels as the engine does: at once, through the engine's events.
struct TFakeFileEngine : TFileTransferEngine {
    // Where the cancels are reported; none when nothing listens.
    TEngineEvents* pEvents = nullptr;
    bool bLoggedIn = true;
    bool bAbsent = false;
    int iNextSocket = 41;
    QString sHandle = QStringLiteral("花子");
    struct Send {
        QString sFile, sComment, sMachine, sDiscrimination;
    };
    std::vector<Send> sends;
    std::vector<int> sendCancels;
    std::vector<int> recvCancels;
    // The offers the windows said the user is answering, in the order told.
    std::vector<int> recvAnswering;
    struct Accept {
        int iTransfer = 0;
        QString sPath;
        bool bReplace = false;
    };
    std::vector<Accept> recvAccepts;
    // The path of the last acceptance that was answered Accepted.
    QString sAccepted;
    // Runs inside a cancel, after its routed report.
    std::function<void(int iTransfer)> OnCancel;

    bool LoginStates() const override { return bLoggedIn; }
    bool PeerAbsent(const QString&, const QString&) const override { return bAbsent; }
    int FileSend(const QString& f, const QString& c, const QString& m, const QString& d) override
    {
        sends.push_back({f, c, m, d});
        return iNextSocket;
    }
    bool FileSendCancel(int iTransfer) override
    {
        sendCancels.push_back(iTransfer);
        if (pEvents)
            emit pEvents->FileSendFailed(iTransfer, FileSendErrorCancelled);
        if (OnCancel)
            OnCancel(iTransfer);
        return true;
    }
    bool FileRecvCancel(int iTransfer) override
    {
        recvCancels.push_back(iTransfer);
        if (pEvents)
            emit pEvents->FileRecvFailed(iTransfer, FileRecvErrorCancelled);
        if (OnCancel)
            OnCancel(iTransfer);
        return true;
    }
    bool FileRecvAnswering(int iTransfer) override
    {
        recvAnswering.push_back(iTransfer);
        return true;
    }
    // As the engine answers: something at the path is not replaced unasked.
    TParvaneNetwork::TFileRecvAcceptResult FileRecvAccept(int iTransfer, const QString& sPath,
                                                          bool bReplace) override
    {
        recvAccepts.push_back({iTransfer, sPath, bReplace});
        const QFileInfo there(sPath);
        if (!bReplace && (there.exists() || there.isSymLink()))
            return TParvaneNetwork::TFileRecvAcceptResult::Exists;
        sAccepted = sPath;
        return TParvaneNetwork::TFileRecvAcceptResult::Accepted;
    }
    QString UserHandle(const QString&, const QString&) const override { return sHandle; }
};

class FileWindowTest : public TestSupport::WindowTest {
protected:
    void SetUp() override
    {
        WindowTestOn::SetUp();
        if (HasFatalFailure())
            return;
        CustomizeShowTopMost = false;
        CustomizeFileSave = 0;
        CustomizeFileSaveSetPath.clear();
        SetFileTransferEngine(&FEngine);
        FEngine.pEvents = &FEvents;
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SetFileTransferEngine(nullptr);
        WindowTestOn::TearDown();
    }

    void BoxShown(const MessageBox::Request&) override
    {
        if (FOnBox) {
            auto onBox = FOnBox;
            FOnBox = nullptr;
            onBox();
        }
    }

    static void Pump(int iMs) { TestSupport::PumpFor(iMs); }

    static void FreeClosed() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // What the windows are made with: the engine's events, which the test emits as the engine would.
    TWindowServicesRef Services() const { return FServices; }

    TFakeFileEngine FEngine;
    TEngineEvents FEvents;
    std::shared_ptr<TWindowServices> FServicesRecord =
        std::make_shared<TWindowServices>(TWindowServices{.Events = &FEvents});
    TWindowServicesRef FServices{FServicesRecord};
    // Runs once, inside the next box, before it is answered.
    std::function<void()> FOnBox;
};

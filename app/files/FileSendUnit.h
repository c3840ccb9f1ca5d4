#pragma once

#include "FileTransferForm.h"

#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class TMarkLabel;
class TOpenDialogEx;

// The file send window: one file with a comment to one peer, then the transfer
// as the engine reports it, until it ends. Any number can be open at once.
class TFileSendForm : public TFileTransferForm {
    Q_OBJECT

public:
    explicit TFileSendForm(const TWindowServicesRef& services = {});
    ~TFileSendForm() override;

    void sbFileSearchClick();
    void btSendClick();
    void btCancelClick();

    // What the engine tells of the window's transfer (EngineEvents.h).
    void TransferStarted();
    void TransferProgress(int iPercent);
    void TransferEnded();
    void TransferFailed(int iError);

    TMarkLabel* MarkLabel1 = nullptr;
    QLineEdit* mmSendFile = nullptr;
    QToolButton* sbFileSearch = nullptr;
    TMarkLabel* MarkLabel2 = nullptr;
    QPlainTextEdit* mmSendComment = nullptr;
    QPushButton* btSend = nullptr;
    QPushButton* btCancel = nullptr;
    TOpenDialogEx* NOpenDialog = nullptr;

protected:
    void WindowMessageReceived(WindowMessage::Event& message) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InputsEnable(bool bEnabled);
};

// Opens a new file send window for the peer with the path filled in (empty when none is known).
TFileSendForm* FileSendFormShow(const QString& sFileName, const TPeer& peer,
                                const TWindowServicesRef& services = {});

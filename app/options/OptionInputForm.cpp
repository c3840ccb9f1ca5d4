/*
 * Builds the shared input dialog: a prompt label, a field label that is the buddy of one TEditEx,
 * and OK and Cancel buttons, stacked vertically. The OK button calls the derived dialog's
 * btOkClick, which checks the text and then calls either Refuse, which warns and leaves the dialog
 * open, or Accept, which sets PrOkFlag and closes it. Cancel clears PrOkFlag and rejects. The
 * caller runs the dialog modally with exec or through RunWithLoop, then reads PrOkFlag and Text.
 */
#include "OptionInputForm.h"

#include "AppTexts.h"
#include "EditEx.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "Settings.h"
#include "WidgetHelpers.h"
#include "WindowRoutines.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The client height the layout is drawn for; the width comes from each dialog.
constexpr int kDesignClientHeight = 83;
}

TOptionInputForm::TOptionInputForm(const QString& sCaption, const QString& sPrompt, const QString& sField,
                                   const QString& sEditName, int iClientWidth)
{
    setWindowTitle(sCaption);
    // Closing only hides the dialog; the options handlers keep it on the stack, so deleting it on
    // close would free it twice.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // Stays on top when the options window's dialogs are set to.
    if (CustomizeShowTopMost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    laAbsence1 = new QLabel(sPrompt, this);
    laAbsence1->setObjectName(QStringLiteral("laAbsence1"));
    laProfile2 = new QLabel(sField, this);
    laProfile2->setObjectName(QStringLiteral("laProfile2"));
    edInput = new TEditEx(this);
    edInput->setObjectName(sEditName);
    laProfile2->setBuddy(edInput);
    // Return presses the focused button, and OK from the edit: a dialog's first
    // such button after the focus is its default.
    btOk = AutoDefaultButton(QStringLiteral("OK(&O)"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    btCancel = AutoDefaultButton(QStringLiteral("キャンセル(&C)"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(4);
    layout->addWidget(laAbsence1);
    auto* row = new QHBoxLayout;
    row->addWidget(laProfile2);
    row->addWidget(edInput, 1);
    layout->addLayout(row);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    layout->addLayout(buttons);
    setTabOrder(edInput, btOk);
    setTabOrder(btOk, btCancel);

    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancel, &QPushButton::clicked, this, &TOptionInputForm::btCancelClick);

    // Drawn for this size in the windows' font; the border is fixed (SystemMenuTrim).
    resize(iClientWidth, kDesignClientHeight);
    SystemMenuTrim(this);
    edInput->setFocus();
}

void TOptionInputForm::btCancelClick()
{
    // Cleared, so the caller does not take the text even if an earlier OK set the flag.
    PrOkFlag = false;
    reject();
}

QString TOptionInputForm::Text() const
{
    return edInput->text();
}

void TOptionInputForm::RunWithLoop()
{
    show();
    WindowForeground(this);
    QEventLoop loop;
    // accept and reject emit finished, which ends the loop.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    // If the dialog already closed before the loop starts, finished has been emitted, and exec
    // would never return.
    if (isVisible())
        loop.exec();
}

void TOptionInputForm::Refuse(const QString& sText, bool bSelect)
{
    edInput->setFocus();
    if (bSelect)
        edInput->selectAll();
    // A warning under ApplicationTitle; the dialog stays open for another try.
    MessageBoxShow(sText, ApplicationTitle, MessageBox::MB_ICONWARNING);
}

void TOptionInputForm::Accept()
{
    PrOkFlag = true;
    accept();
}

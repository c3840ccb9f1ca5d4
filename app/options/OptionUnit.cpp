#include "OptionUnit.h"

#include "HelpFile.h"
#include "MessageBoxes.h"
#include "OptionControls.h"
#include "PageControlEx.h"
#include "ParvaneNetwork.h"
#include "SettingsStore.h"
#include "WindowPlacement.h"
#include "WindowRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWhatsThis>
#include <QWheelEvent>

using namespace OptionControls;

namespace {

constexpr int kWheelStep = 9;

const QString kCaption = QStringLiteral("オプション - Parvane 2");

} // namespace

// ---------------------------------------------------------------- opening

void OptionFormShow(const TOptionOwner& owner)
{
    if (OptionForm) {
        if (OptionForm->OpenDialog())
            WindowForeground(OptionForm->OpenDialog());
        else
            WindowForeground(OptionForm);
        return;
    }
    OptionForm = new TOptionForm(owner);
    QScreen* monitor = OptionForm->OwnerScreen();
    const QRect bounds = monitor ? monitor->geometry() : QRect();
    const QRect workArea = monitor ? monitor->availableGeometry() : QRect();
    const QSize size = OptionForm->size();
    if (const QWidget* beside = owner.window; beside && beside->isVisible()) {
        // Held by its frame, which the window manager draws only once it shows: the owner's
        // frame, drawn by the same manager, is the guess until then.
        const QSize frameExtra = beside->frameGeometry().size() - beside->size();
        const QRect frame(beside->pos() + QPoint(10, 30), size + frameExtra);
        OptionForm->move(HoldOnMonitor(frame, bounds, workArea));
        HoldOnMonitorWhenFramed(OptionForm, bounds, workArea);
    } else {
        OptionForm->move(bounds.left() + (bounds.width() - size.width()) / 2,
                         bounds.top() + (bounds.height() - size.height()) / 2);
    }
    OptionForm->show();
    WindowForeground(OptionForm);
}

void OptionFormRelease()
{
    WindowRelease(OptionForm);
}

// ---------------------------------------------------------------- creation

QScreen* TOptionForm::OwnerScreen() const
{
    if (PrOwner.window && PrOwner.window->screen())
        return PrOwner.window->screen();
    return QGuiApplication::primaryScreen();
}

TOptionForm::TOptionForm(const TOptionOwner& owner) : PrOwner(owner)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(kCaption);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    CreatePages();
    FormCreate();
}

void TOptionForm::FormCreate()
{
    SystemMenuTrim(this);
    if (CustomizeShowTopMost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    connect(&SettingsStore(), &TSettingsStore::Applied, this, &TOptionForm::SettingsApplied);
    // No display time is set for the hints: Qt keeps one up for ten seconds, and
    // longer for long ones, which is the time asked for.

    PrAbsenceMessage = AbsenceMessage;
    edMachineName->setText(PrOwner.sMachineName);
    mmIPAddress->setPlainText(PrOwner.slIPAddress.join(u'\n'));
    {
        const QSignalBlocker quiet(cbCustomizeMultiUser);
        cbCustomizeMultiUser->setChecked(!WindowsUserName.isEmpty());
    }

    for (const TOptionControlRow& row : OptionControlRows())
        OptionControlFill(*this, row);

    for (const TAbsenceMessageSub& kind : PrAbsenceMessage) {
        if (kind.sTitle.isEmpty())
            break;
        cbAbsence->addItem(kind.sTitle);
    }
    cbAbsence->setCurrentIndex(-1);
    for (const QString& address : NetworkBroadcast.split(TParvaneNetwork::FieldSeparator)) {
        if (address.isEmpty())
            break;
        lbNetworkList->addItem(address);
    }
    sbSound->verticalScrollBar()->setValue(0);
    sbCustomize->verticalScrollBar()->setValue(0);

    DependentsEnable();
    cbEventAbsenceHideClick();
    cbAbsenceClick();
    lbNetworkListClick();
    btUpdate->setEnabled(false);

    const bool bLocked = SecurityOption;
    for (int i = 0; i < pcOption->count(); ++i)
        pcOption->setTabVisible(i, (pcOption->widget(i) == tsPassword) == bLocked);
    pcOption->setCurrentWidget(bLocked ? tsPassword : tsProfile);

    SettingsStore().EditingSet(true);
}

void TOptionForm::SettingsApplied(const TSettingsChange& change)
{
    if (!change.Has(CustomizeShowTopMost))
        return;
    // The new flag hides the window; it shows again where it was.
    const bool bVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, CustomizeShowTopMost);
    if (bVisible)
        show();
}

TOptionForm::~TOptionForm()
{
    qApp->removeEventFilter(this);
    // An input dialog still open ends its loop; its caller finds this window gone.
    if (PrDialog)
        PrDialog->close();
    SettingsStore().EditingSet(false);
    if (OptionForm == this)
        OptionForm = nullptr;
}

void TOptionForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first show only: the re-show that applies the top-most setting keeps the
    // focus where the user was.
    if (PrShown)
        return;
    PrShown = true;
    if (pcOption->currentWidget() == tsProfile)
        edHandleName->setFocus();
    else
        edPassword->setFocus();
}

void TOptionForm::closeEvent(QCloseEvent* event)
{
    // An open input dialog belongs to this window; it goes first.
    if (PrDialog)
        PrDialog->close();
    event->accept();
}

void TOptionForm::keyPressEvent(QKeyEvent* event)
{
    // Esc presses キャンセル, as in the input dialogs; a control that takes Esc (a
    // hot-key field, an open list) keeps it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        btCancelClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

QList<QWidget*> TOptionForm::VisiblePages() const
{
    QList<QWidget*> pages;
    for (int i = 0; i < pcOption->count(); ++i)
        if (pcOption->isTabVisible(i))
            pages << pcOption->widget(i);
    return pages;
}

// ---------------------------------------------------------------- keyboard, wheel and help

bool TOptionForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::WhatsThis) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->window() == this) {
            FormHelp(w);
            QWhatsThis::leaveWhatsThisMode();
            return true;
        }
        return false;
    }
    // The page keys turn the page wherever the focus is in the window, before a
    // control takes them for itself (a list of choices searches by a key's text).
    if (event->type() == QEvent::KeyPress) {
        const int iStep = TPageControlEx::PageKeyStep(*static_cast<QKeyEvent*>(event));
        auto* w = qobject_cast<QWidget*>(watched);
        if (iStep != 0 && w && w->window() == this) {
            pcOption->SelectNextPage(iStep > 0);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress && watched->property(kEnterOk).toBool()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btOkClick();
            return true;
        }
    }
    if (event->type() == QEvent::Wheel &&
        (watched == sbSound->viewport() || watched == sbCustomize->viewport())) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        if (delta == 0)
            return false;
        QScrollBar* bar = (watched == sbSound->viewport() ? sbSound : sbCustomize)->verticalScrollBar();
        bar->setValue(bar->value() - kWheelStep * (delta > 0 ? 1 : -1));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TOptionForm::FormHelp(QWidget* control)
{
    // The nearest control with a help number of its own answers for the control.
    for (QWidget* w = control; w && w != this; w = w->parentWidget()) {
        bool ok = false;
        const int iHelp = w->property(kHelpContext).toInt(&ok);
        if (ok && iHelp > 0) {
            HelpShow(iHelp);
            return;
        }
    }
}

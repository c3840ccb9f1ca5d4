// The options window's handlers: what each control does before the apply, the
// away kinds and the extra addresses edited in the window's copy, the sounds and
// folders chosen, OK and cancel.

#include "AppTexts.h"
#include "EventSound.h"
#include "FolderDialog.h"
#include "LivenessToken.h"
#include "MessageBoxes.h"
#include "NoticeUnit.h"
#include "OpenDialogEx.h"
#include "OptionAbsenceAddUnit.h"
#include "OptionAbsenceNameUnit.h"
#include "OptionControls.h"
#include "OptionNetworkAddUnit.h"
#include "OptionUnit.h"
#include "PageControlEx.h"
#include "WindowPlacement.h"
#include "WindowRoutines.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>

using namespace OptionControls;

namespace {

// Shown in the disabled message memo while no away kind is selected (cbAbsenceClick).
const QString kNoAbsenceSelected = QStringLiteral("不在の種類を選択してください。");
// Asked when the multi-user box is turned on while WindowsUserName is empty; a No answer puts the
// box back.
const QString kMultiUserOnQuestion = QStringLiteral("以前、マルチユーザ機能を使用したことがある場合は、ユーザ"
                                                    "毎に設定ファイルとログファイルが保存されています。"
                                                    "\rこの機能を有効にして適用すると、現在ログオンしているユ"
                                                    "ーザの以前の設定とログファイルが現在のものに上書き"
                                                    "保存されます。\r\rこの機能を有効にしますか？");
// Asked when the multi-user box is turned off while WindowsUserName is set.
const QString kMultiUserOffQuestion = QStringLiteral(
    "この機能を解除して適用すると、以前の全ユーザに対する設定とログファイルが現在のものに上書き保存"
    "されます。\rこの機能を解除いたしますか？");
// Appended to the selected kind's title, so the question starts with the title.
const QString kAbsenceDeleteQuestion = QStringLiteral(" を削除してもよろしいですか？");
// Warned when the combo already holds AbsenceMessageCount kinds.
const QString kAbsenceFull = QStringLiteral("不在の種類はこれ以上追加できません。");
const QString kNetworkDeleteQuestion = QStringLiteral("選択されているアドレスを削除します。よろしいですか？");
// Filter and title given to NOpenDialog in ConnectHandlers.
const QString kSoundFilter = QStringLiteral("WAVEファイル(*.WAV)|*.WAV");
const QString kSoundTitle = QStringLiteral("Parvane 2 -サウンドファイル選択-");
// The prompt of the folder chooser NSF.
const QString kFolderInformation =
    QStringLiteral("ファイルを受信した際に保存するデフォルトのパスを選択してください。");

} // namespace

// ---------------------------------------------------------------- wiring

// Every control's handler, the keys of the window and its dialogs.
void TOptionForm::ConnectHandlers()
{
    // The apply button btUpdate is enabled by edHandleNameChange, which every change handler below
    // ends in; btOkClick applies only while it is enabled.
    connect(btOk, &QPushButton::clicked, this, &TOptionForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TOptionForm::btCancelClick);
    connect(btUpdate, &QPushButton::clicked, this, &TOptionForm::btUpdateClick);
    connect(btPasswordOk, &QPushButton::clicked, this, &TOptionForm::btPasswordOkClick);
    // Return in the password field checks the password just as its button does.
    connect(edPassword, &QLineEdit::returnPressed, this, &TOptionForm::btPasswordOkClick);
    // An edit in these fields only enables apply; the values are taken from the controls at apply
    // time, not here.
    const auto changed = [this] { edHandleNameChange(); };
    for (QLineEdit* e :
         {edHandleName, edCustomizeFileSaveSetPath, edSecurityLetterPassword, edSecurityOptionPassword,
          edSecurityLogPassword, edNetworkPortNo, edNetworkFTPPortNo})
        connect(e, &QLineEdit::textChanged, this, changed);
    // The sound fields, numbered from 1 by the play and search handlers.
    for (QLineEdit* e : edCustomizeSoundFile)
        connect(e, &QLineEdit::textChanged, this, changed);
    for (QComboBox* c : {cbNoticePosition, cbAnimationMouse, cbAnimationTaskTrayIcon})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    // The switches of the dependencies and every choice of a group set what is usable.
    std::vector<std::pair<QAbstractButton*, void (TOptionForm::*)()>> own = {
        {cbNoticeAutoClose, &TOptionForm::cbEventAbsenceHideClick},
        {cbNoticeAutoCloseAbsenceCancel, &TOptionForm::cbEventAbsenceHideClick},
        {cbCustomizeMultiUser, &TOptionForm::cbCustomizeMultiUserClick},
    };
    // Each dependency's source box runs DependentsEnable, which also marks the change itself, so
    // these boxes need no plain change handler.
    for (const TOptionDependency& dependency : OptionDependencies())
        own.emplace_back(dependency.source(*this), &TOptionForm::DependentsEnable);
    // Every radio button of a choice group also goes to DependentsEnable.
    for (const TOptionControlRow& row : OptionControlRows())
        if (const auto* group = std::get_if<TOptionChoiceGroup>(&row.control))
            for (const auto& [button, iValue] : group->buttons)
                own.emplace_back(this->*button, &TOptionForm::DependentsEnable);
    // toggled fires on checking and unchecking alike, and also on setChecked from code, as in the
    // multi-user revert.
    for (const auto& [b, handler] : own)
        connect(b, &QAbstractButton::toggled, this, handler);
    // Boxes already wired above are skipped, so no box gets both its own handler and the plain
    // change handler; every other check box only marks a change.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        const bool bOwn =
            std::any_of(own.begin(), own.end(), [box](const auto& p) { return p.first == box; });
        if (!bOwn)
            connect(box, &QCheckBox::toggled, this, changed);
    }
    // activated fires only on the user's choice, not on setCurrentIndex from the add, rename and
    // delete handlers, which call cbAbsenceClick themselves.
    connect(cbAbsence, &QComboBox::activated, this, [this] { cbAbsenceClick(); });
    connect(mmAbsenceMessage, &QPlainTextEdit::textChanged, this, &TOptionForm::mmAbsenceMessageChange);
    connect(btAbsenceAdd, &QPushButton::clicked, this, &TOptionForm::btAbsenceAddClick);
    connect(btAbsenceRename, &QPushButton::clicked, this, &TOptionForm::btAbsenceRenameClick);
    connect(btAbsenceDelete, &QPushButton::clicked, this, &TOptionForm::btAbsenceDeleteClick);
    // Keeps delete usable only while some address is selected.
    connect(lbNetworkList, &QListWidget::itemSelectionChanged, this, &TOptionForm::lbNetworkListClick);
    connect(btNetworkAdd, &QPushButton::clicked, this, &TOptionForm::btNetworkAddClick);
    connect(btNetworkDelete, &QPushButton::clicked, this, &TOptionForm::btNetworkDeleteClick);
    connect(btNoticeShowTest, &QPushButton::clicked, this, &TOptionForm::btNoticeShowTestClick);

    // Enter runs OK from the fields that take no line breaks of their own.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->property(kEnterOk).toBool())
            w->installEventFilter(this);
    // F1 (and the title bar's help button where the window manager has one) opens
    // the help of the control under focus or under the pointer.
    auto* f1 = new QShortcut(QKeySequence::HelpContents, this);
    // The filter installed on qApp receives the events of every object in the application, not
    // only those of this window.
    connect(f1, &QShortcut::activated, this, [this] { FormHelp(QApplication::focusWidget()); });
    qApp->installEventFilter(this);

    // The sound and folder choosers are made once here and reused by every search button.
    NOpenDialog = new TOpenDialogEx(this);
    NOpenDialog->SetFilter(kSoundFilter);
    NOpenDialog->SetTitle(kSoundTitle);
    NOpenDialog->setFileMode(QFileDialog::ExistingFile);
    NSF = new TFolderDialog(this);
    NSF->SetInformation(kFolderInformation);
}

// ---------------------------------------------------------------- lock, change tracking, dependencies

void TOptionForm::btPasswordOkClick()
{
    // On a wrong password the text is selected, so the next typing replaces it.
    if (edPassword->text() != SecurityOptionPassword) {
        edPassword->selectAll();
        edPassword->setFocus();
        Warn(WrongPasswordText);
        return;
    }
    // Once unlocked, every tab except the password tab is shown, and the password tab is hidden.
    for (int i = 0; i < pcOption->count(); ++i)
        pcOption->setTabVisible(i, pcOption->widget(i) != tsPassword);
    pcOption->setCurrentWidget(tsProfile);
    edHandleName->setFocus();
}

// Every change ends here; an enabled apply button is what btOkClick reads as "something to apply".
void TOptionForm::edHandleNameChange()
{
    btUpdate->setEnabled(true);
}

void TOptionForm::DependentsEnable()
{
    // Dependents are enabled only when the source box is checked and the also test, if given,
    // holds. When two dependencies list the same widget, the later one in the list decides.
    for (const TOptionDependency& dependency : OptionDependencies()) {
        const bool bOn =
            dependency.source(*this)->isChecked() && (dependency.also == nullptr || dependency.also());
        for (QWidget* w : dependency.dependents(*this))
            w->setEnabled(bOn);
    }
    edHandleNameChange();
}

void TOptionForm::cbEventAbsenceHideClick()
{
    // The absence-cancel box is usable only with auto close. Hiding on absence is disabled only
    // when both boxes are checked: with auto close off it stays enabled, whatever the second box
    // holds.
    cbNoticeAutoCloseAbsenceCancel->setEnabled(cbNoticeAutoClose->isChecked());
    cbEventAbsenceHide->setEnabled(
        !(cbNoticeAutoClose->isChecked() && cbNoticeAutoCloseAbsenceCancel->isChecked()));
    edHandleNameChange();
}

void TOptionForm::lbNetworkListClick()
{
    btNetworkDelete->setEnabled(!lbNetworkList->selectedItems().isEmpty());
}

void TOptionForm::cbCustomizeMultiUserClick()
{
    // PrMultiUserQuiet guards the revert below: setChecked emits toggled again, re-enters this
    // handler, and the question is then skipped.
    if (!PrMultiUserQuiet) {
        const bool bChecked = cbCustomizeMultiUser->isChecked();
        const TLivenessWatch alive(this);
        bool bKeep = true;
        // A question is asked only when the change switches the mode against WindowsUserName; in
        // every other case bKeep stays true.
        if (bChecked && WindowsUserName.isEmpty())
            bKeep = AskYes(kMultiUserOnQuestion);
        else if (!bChecked && !WindowsUserName.isEmpty())
            bKeep = AskYes(kMultiUserOffQuestion);
        // AskYes runs a loop during which the window can be freed; no member may be touched after
        // that.
        if (!alive)
            return;
        if (!bKeep) {
            PrMultiUserQuiet = true;
            cbCustomizeMultiUser->setChecked(!bChecked);
            PrMultiUserQuiet = false;
        }
    }
    edHandleNameChange();
}

// ---------------------------------------------------------------- away kinds

void TOptionForm::cbAbsenceClick()
{
    // -1 when nothing is selected, as after a delete.
    const int i = cbAbsence->currentIndex();
    // Disabled before setPlainText, so the textChanged this causes is ignored by
    // mmAbsenceMessageChange and writes nothing into PrAbsenceMessage.
    mmAbsenceMessage->setEnabled(false);
    if (i >= 0) {
        mmAbsenceMessage->setPlainText(PrAbsenceMessage[size_t(i)].sMessage);
        mmAbsenceMessage->setEnabled(true);
    } else {
        mmAbsenceMessage->setPlainText(kNoAbsenceSelected);
    }
    btAbsenceRename->setEnabled(i >= 0);
    btAbsenceDelete->setEnabled(i >= 0);
}

void TOptionForm::mmAbsenceMessageChange()
{
    // Text set by cbAbsenceClick arrives while the memo is disabled and is not an edit.
    if (!mmAbsenceMessage->isEnabled())
        return;
    edHandleNameChange();
    const int i = cbAbsence->currentIndex();
    if (i >= 0) {
        // Kept with CR LF line breaks, as the list and the file hold them.
        QString text = mmAbsenceMessage->toPlainText();
        // The memo gives "a\nb", which is stored as "a\r\nb".
        text.replace(u'\n', QStringLiteral("\r\n"));
        PrAbsenceMessage[size_t(i)].sMessage = text;
    }
}

// Centres the dialog on the window's frame. For example, a frame at (100,100) of 600x400 and a
// 200x100 dialog give (300,250). That rectangle then goes to HoldOnMonitor with the owner screen's
// full and available areas; without a screen it is used as it is.
void TOptionForm::DialogPlace(QWidget* dialog)
{
    const QRect own = frameGeometry();
    const QRect frame(own.left() + (own.width() - dialog->width()) / 2,
                      own.top() + (own.height() - dialog->height()) / 2, dialog->width(), dialog->height());
    QScreen* monitor = OwnerScreen();
    if (monitor) {
        dialog->move(HoldOnMonitor(frame, monitor->geometry(), monitor->availableGeometry()));
        HoldOnMonitorWhenFramed(dialog, monitor->geometry(), monitor->availableGeometry());
    } else
        dialog->move(frame.topLeft());
}

// Runs an input dialog over the disabled window. On OK, accepted updates the window's copy and
// names the widget to focus; otherwise focus goes back to where it was.
void TOptionForm::InputDialogRun(TOptionInputForm& dialog, bool bModal,
                                 const std::function<QWidget*()>& accepted)
{
    // Disabling the window takes the focus away from the button that opened the dialog.
    QPointer<QWidget> focus = focusWidget();
    // No control of the window takes input while the dialog runs.
    setEnabled(false);
    PrDialog = &dialog;
    DialogPlace(&dialog);
    const TLivenessWatch alive(this);
    if (bModal)
        dialog.exec();
    else
        dialog.RunWithLoop();
    // If the window was freed during the loop, PrDialog and the disabled state are left as they
    // are.
    if (!alive)
        return;
    // accepted runs only on OK, and its returned widget replaces the saved focus. The QPointer
    // turns null if the saved widget is deleted, so setFocus is then skipped.
    if (dialog.PrOkFlag)
        focus = accepted();
    PrDialog = nullptr;
    setEnabled(true);
    if (focus)
        focus->setFocus();
    WindowForeground(this);
}

void TOptionForm::btAbsenceAddClick()
{
    QStringList slTitles;
    for (int i = 0; i < cbAbsence->count(); ++i)
        slTitles << cbAbsence->itemText(i);
    // n is both the count and the new kind's index: with 3 kinds, the title goes to
    // PrAbsenceMessage[3] and combo index 3. This relies on the kinds filling a prefix of the
    // array, which the delete keeps.
    const int n = cbAbsence->count();
    // There is no entry beyond the hundredth kind.
    if (n >= AbsenceMessageCount) {
        Warn(kAbsenceFull);
        return;
    }
    TOptionAbsenceAddForm dialog(slTitles);
    // The lambda captures by reference; this holds because InputDialogRun returns before dialog
    // leaves scope.
    InputDialogRun(dialog, false, [&]() -> QWidget* {
        PrAbsenceMessage[size_t(n)].sTitle = dialog.Text();
        cbAbsence->addItem(dialog.Text());
        cbAbsence->setCurrentIndex(n);
        // Called directly because setCurrentIndex does not emit activated; it loads the new kind's
        // message and enables the memo.
        cbAbsenceClick();
        edHandleNameChange();
        // The new kind's message is what the user writes next.
        return mmAbsenceMessage;
    });
}

void TOptionForm::btAbsenceRenameClick()
{
    const int i = cbAbsence->currentIndex();
    if (i < 0)
        return;
    QStringList slTitles;
    for (int k = 0; k < cbAbsence->count(); ++k)
        slTitles << cbAbsence->itemText(k);
    // Besides the titles, the dialog is given the index of the kind being renamed.
    TOptionAbsenceNameForm dialog(slTitles, i);
    dialog.edInput->setText(cbAbsence->itemText(i));
    InputDialogRun(dialog, true, [&]() -> QWidget* {
        PrAbsenceMessage[size_t(i)].sTitle = dialog.Text();
        cbAbsence->setItemText(i, dialog.Text());
        cbAbsence->setCurrentIndex(i);
        cbAbsenceClick();
        edHandleNameChange();
        return cbAbsence;
    });
}

void TOptionForm::btAbsenceDeleteClick()
{
    const int i = cbAbsence->currentIndex();
    const TLivenessWatch alive(this);
    // Short-circuit: with no selection there is no question, and after AskYes a freed window ends
    // the handler.
    if (i < 0 || !AskYes(cbAbsence->itemText(i) + kAbsenceDeleteQuestion) || !alive)
        return;
    // Shifting down keeps the kinds a prefix of the array. Deleting index 1 of [A,B,C] leaves
    // [A,C], with the last slot reset to a default TAbsenceMessageSub.
    for (int k = i; k < AbsenceMessageCount - 1; ++k)
        PrAbsenceMessage[size_t(k)] = PrAbsenceMessage[size_t(k + 1)];
    PrAbsenceMessage[AbsenceMessageCount - 1] = TAbsenceMessageSub();
    cbAbsence->removeItem(i);
    // Clears the selection, so the memo shows the placeholder and rename and delete are disabled.
    cbAbsence->setCurrentIndex(-1);
    cbAbsenceClick();
    edHandleNameChange();
}

// ---------------------------------------------------------------- extra addresses

void TOptionForm::btNetworkAddClick()
{
    QStringList slList;
    for (int i = 0; i < lbNetworkList->count(); ++i)
        slList << lbNetworkList->item(i)->text();
    TOptionNetworkAddForm dialog(slList);
    InputDialogRun(dialog, false, [&]() -> QWidget* {
        lbNetworkList->addItem(dialog.Text());
        // The new address is the last item; the list scrolls to put it at the top.
        lbNetworkList->scrollToItem(lbNetworkList->item(lbNetworkList->count() - 1),
                                    QAbstractItemView::PositionAtTop);
        lbNetworkListClick();
        edHandleNameChange();
        return lbNetworkList;
    });
}

// Lets the user see the notice at the chosen position before applying.
void TOptionForm::btNoticeShowTestClick()
{
    // The place chosen in the window, not yet applied.
    NoticeShow(QStringLiteral("ここにイベントの内容が表示されます。"), cbNoticePosition->currentIndex(),
               true);
}

void TOptionForm::btNetworkDeleteClick()
{
    const TLivenessWatch alive(this);
    if (!AskYes(kNetworkDeleteQuestion) || !alive)
        return;
    // Walking backwards means takeItem's shifting never moves an item that is not yet checked.
    // With 1 and 2 selected of 0..3, item 2 goes first, then item 1. takeItem only removes an
    // item, so delete frees it.
    for (int i = lbNetworkList->count() - 1; i >= 0; --i)
        if (lbNetworkList->item(i)->isSelected())
            delete lbNetworkList->takeItem(i);
    lbNetworkListClick();
    edHandleNameChange();
}

// ---------------------------------------------------------------- sounds and folders

void TOptionForm::sbCustomizeSoundPlayClick(int n)
{
    // n is 1-based: button 1 plays the first field's file.
    SoundFilePlay(edCustomizeSoundFile[size_t(n - 1)]->text());
}

void TOptionForm::sbCustomizeSoundSearchClick(int n)
{
    QLineEdit* field = edCustomizeSoundFile[size_t(n - 1)];
    // The chooser starts from the field's current text; the field changes only if the chooser
    // returns true and the window still exists.
    NOpenDialog->SetInitialDir(field->text());
    const TLivenessWatch alive(this);
    if (!NOpenDialog->ExecuteEx(CustomizeShowTopMost) || !alive)
        return;
    field->setText(NOpenDialog->FileName());
    field->setFocus();
}

void TOptionForm::sbCustomizeFileSaveSetPathClick()
{
    const TLivenessWatch alive(this);
    // As with the sounds: the path is written only when the chooser returns true and the window
    // still exists.
    if (!NSF->ExecuteEx(CustomizeShowTopMost) || !alive)
        return;
    edCustomizeFileSaveSetPath->setText(NSF->Path());
    edCustomizeFileSaveSetPath->setFocus();
}

// ---------------------------------------------------------------- OK, Cancel

void TOptionForm::btOkClick()
{
    // The apply's boxes run the program's loop, whose end frees this window.
    const TLivenessWatch alive(this);
    // PrClose is read again after the apply; if it is false by then, the window stays open.
    PrClose = true;
    if (btUpdate->isEnabled())
        btUpdateClick();
    if (alive && PrClose)
        close();
}

void TOptionForm::btCancelClick()
{
    // Closes without applying; nothing is taken from the controls.
    close();
}

/*
 * Builds the options window's controls and moves each setting between its control and the settings
 * store. The maker helpers give every control a help topic and a name that findChild can find
 * again; all except buttons also get the Enter-runs-OK property. OptionControlRows pairs each
 * setting with the way its control is found: a few fixed rows, plus one named row for each
 * key-table entry that names a control. OptionControlFill shows a row's value, and
 * OptionControlTake stores it back. Ports given on the command line are shown but not taken, and
 * OptionDependencies lists which widgets hang on which button.
 */
#include "OptionControls.h"

#include "AppTexts.h"
#include "CommandLine.h"
#include "EditEx.h"
#include "HotKeyEx.h"
#include "MessageBoxes.h"
#include "OptionUnit.h"
#include "SettingsStore.h"
#include "WidgetHelpers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace {

// The name of the setting's control in its row of the key table.
QString OptionControlName(const bool& setting)
{
    // Searches both key lists for the key whose bool pointer is this very setting's address, so
    // settings with equal values never get mixed up; a setting with no key gets an empty name.
    for (const std::vector<TOptionKey>& keys : {OptionKeysBeforeAbsence(), OptionKeysAfterAbsence()})
        for (const TOptionKey& key : keys)
            if (const auto* pFlag = std::get_if<bool*>(&key.variable); pFlag && *pFlag == &setting)
                return key.control;
    return QString();
}

} // namespace

namespace OptionControls {

// Warn and Inform differ only in their icon; both use the application's title.
void Warn(const QString& sText)
{
    MessageBoxShow(sText, ApplicationTitle, MessageBox::MB_ICONWARNING);
}

void Inform(const QString& sText)
{
    MessageBoxShow(sText, ApplicationTitle, MessageBox::MB_ICONINFORMATION);
}

// The help topic of a control (F1 and the context help).
QWidget* ControlHelp(QWidget* w, int iHelp)
{
    // Returns the widget, so the call can wrap a freshly made control in place.
    w->setProperty(kHelpContext, iHelp);
    return w;
}

// Enter in the control runs OK.
void EnterOkSet(QWidget* w)
{
    w->setProperty(kEnterOk, true);
}

// A check box by its name; for the boxes of no [Option] setting's (the
// multi-user mode, the port switch) the name is written here.
QCheckBox* CheckBoxNamed(QCheckBox*& box, const QString& sName, const QString& sCaption, int iHelp,
                         QWidget* parent, const QString& sHint)
{
    // The out parameter fills the form's member; the return value serves the layout code.
    box = new QCheckBox(sCaption, parent);
    box->setObjectName(sName);
    ControlHelp(box, iHelp);
    EnterOkSet(box);
    // An empty hint leaves the tooltip unset.
    if (!sHint.isEmpty())
        box->setToolTip(sHint);
    return box;
}

// The setting's check box, named as its row of the key table says: the fill-in
// and the apply find it by that name.
QCheckBox* CheckBoxMake(const bool& setting, const QString& sCaption, int iHelp, QWidget* parent,
                        const QString& sHint)
{
    // A throwaway out pointer: the setting's box is found later by name through CheckBoxOf, not
    // through a form member.
    QCheckBox* box = nullptr;
    return CheckBoxNamed(box, OptionControlName(setting), sCaption, iHelp, parent, sHint);
}

QCheckBox* CheckBoxOf(const QWidget& window, const bool& setting)
{
    // Finds the box by the same key-table name that CheckBoxMake gave it, so both depend on the
    // same key lists.
    return window.findChild<QCheckBox*>(OptionControlName(setting));
}

QRadioButton* RadioMake(QRadioButton*& button, const char* name, const QString& sCaption, int iHelp,
                        QWidget* parent)
{
    button = new QRadioButton(sCaption, parent);
    button->setObjectName(QString::fromLatin1(name));
    ControlHelp(button, iHelp);
    EnterOkSet(button);
    return button;
}

TEditEx* EditMake(QLineEdit*& line, const char* name, int iHelp, QWidget* parent)
{
    auto* edit = new TEditEx(parent);
    // The TEditEx is stored in the form's QLineEdit member, while the derived pointer is returned
    // to the caller.
    line = edit;
    edit->setObjectName(QString::fromLatin1(name));
    ControlHelp(edit, iHelp);
    EnterOkSet(edit);
    return edit;
}

QComboBox* ComboMake(QComboBox*& box, const char* name, int iHelp, const QStringList& slItems,
                     QWidget* parent)
{
    box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(slItems);
    ControlHelp(box, iHelp);
    EnterOkSet(box);
    return box;
}

QPushButton* ButtonMake(QPushButton*& b, const char* name, const QString& sCaption, int iHelp,
                        QWidget* parent)
{
    // Buttons get no Enter-runs-OK property, unlike the controls of the other makers.
    b = AutoDefaultButton(sCaption, parent);
    b->setObjectName(QString::fromLatin1(name));
    ControlHelp(b, iHelp);
    return b;
}

// A control set in under the one it depends on.
QHBoxLayout* Indented(QWidget* w)
{
    auto* row = new QHBoxLayout;
    // 16 pixels of space, then the control takes the rest of the row.
    row->addSpacing(16);
    row->addWidget(w, 1);
    return row;
}

QLabel* BuddyLabel(const QString& sText, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(sText, parent);
    // The label's mnemonic moves the focus to its buddy.
    l->setBuddy(buddy);
    return l;
}

QLabel* SectionTitle(const QString& sTitle, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Both colours are passed through ReadableOnLabel against this label, and the title is
    // HTML-escaped, so "<" or "&" show as typed.
    label->setTextFormat(Qt::RichText);
    // Red and teal, as readable on the page's colour as a dark desktop style leaves them.
    label->setText(QStringLiteral("<span style=\"color:%1; font-weight:bold;\">■</span>"
                                  "<span style=\"color:%2; font-weight:bold;\">%3</span>")
                       .arg(ReadableOnLabel(QColor(0xff, 0x00, 0x00), label).name(),
                            ReadableOnLabel(QColor(0x00, 0x80, 0x80), label).name(), sTitle.toHtmlEscaped()));
    return label;
}

// Shows a row's setting in its control. A stored choice outside the list shows
// the layout's first item; ports from the command line are shown and fixed.
void OptionControlFill(TOptionForm& form, const TOptionControlRow& row)
{
    // std::visit over the two variants calls the lambda with the row's actual pair of control kind
    // and setting pointer; a pair that matches no if constexpr branch compiles to nothing and
    // leaves the control as it was.
    std::visit(
        [&form](const auto& control, auto setting) {
            using C = std::decay_t<decltype(control)>;
            using S = decltype(setting);
            if constexpr (std::is_same_v<C, TOptionNamedControl>) {
                // A named control is looked up by name and cast to the kind its setting needs; a
                // missing or mismatched widget is skipped.
                QWidget* widget = form.findChild<QWidget*>(control.sName);
                if constexpr (std::is_same_v<S, bool*>) {
                    if (auto* box = qobject_cast<QCheckBox*>(widget))
                        box->setChecked(*setting);
                } else if constexpr (std::is_same_v<S, QString*>) {
                    if (auto* edit = qobject_cast<QLineEdit*>(widget))
                        edit->setText(*setting);
                } else if (auto* field = qobject_cast<THotKeyEx*>(widget)) {
                    field->SetHotKey(TShortCut(*setting));
                } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                    // Example: a stored index of 5 with three items shows index 2, and -1 shows
                    // index 0.
                    combo->setCurrentIndex(std::clamp(*setting, 0, combo->count() - 1));
                }
            } else if constexpr (std::is_same_v<C, TOptionPortSwitch> && std::is_same_v<S, bool*>) {
                QCheckBox* box = form.*control.box;
                // PortOverrideMsg alone decides whether an override is in force, here and for both
                // port edits below; in that case the FTP edit shows its own override value,
                // PortOverrideFile.
                if (PortOverrideMsg != -1) {
                    box->setChecked(true);
                    box->setEnabled(false);
                } else {
                    box->setChecked(*setting);
                }
            } else if constexpr (std::is_same_v<C, TOptionPortEdit> && std::is_same_v<S, int*>) {
                (form.*control.edit)
                    ->setText(QString::number(PortOverrideMsg != -1 ? *control.pOverride : *setting));
            } else if constexpr (std::is_same_v<C, TOptionChoiceGroup> && std::is_same_v<S, int*>) {
                // Checks the button whose value equals the setting; a value that no button carries
                // leaves every button as it was.
                for (const auto& [button, iValue] : control.buttons)
                    if (iValue == *setting)
                        (form.*button)->setChecked(true);
            }
        },
        row.control, row.setting);
}

// Takes a row's setting from its control, through the settings store; ports from
// the command line are not the user's and are not taken.
void OptionControlTake(const TOptionForm& form, const TOptionControlRow& row)
{
    TSettingsStore& store = SettingsStore();
    std::visit(
        [&form, &store](const auto& control, auto setting) {
            using C = std::decay_t<decltype(control)>;
            using S = decltype(setting);
            if constexpr (std::is_same_v<C, TOptionNamedControl>) {
                QWidget* widget = form.findChild<QWidget*>(control.sName);
                if constexpr (std::is_same_v<S, bool*>) {
                    if (auto* box = qobject_cast<QCheckBox*>(widget))
                        store.Set(*setting, box->isChecked());
                } else if constexpr (std::is_same_v<S, QString*>) {
                    if (auto* edit = qobject_cast<QLineEdit*>(widget))
                        store.Set(*setting, edit->text());
                } else if (auto* field = qobject_cast<THotKeyEx*>(widget)) {
                    store.Set(*setting, int(field->HotKey()));
                } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                    store.Set(*setting, combo->currentIndex());
                }
            } else if constexpr (std::is_same_v<C, TOptionPortSwitch> && std::is_same_v<S, bool*>) {
                // With a command-line port, the switch and both edits keep their stored values,
                // whatever the controls show.
                if (PortOverrideMsg == -1)
                    store.Set(*setting, (form.*control.box)->isChecked());
            } else if constexpr (std::is_same_v<C, TOptionPortEdit> && std::is_same_v<S, int*>) {
                if (PortOverrideMsg == -1)
                    store.Set(*setting, OptionPortValue((form.*control.edit)->text(), *setting));
            } else if constexpr (std::is_same_v<C, TOptionChoiceGroup> && std::is_same_v<S, int*>) {
                // Example: with no button checked, the file-save group stores FileSaveSetFolder,
                // its last button's value; otherwise the first checked button wins.
                int iChosen = control.buttons.back().second;
                for (const auto& [button, iValue] : control.buttons)
                    if ((form.*button)->isChecked()) {
                        iChosen = iValue;
                        break;
                    }
                store.Set(*setting, iChosen);
            }
        },
        row.control, row.setting);
}

} // namespace OptionControls

// ---------------------------------------------------------------- the rows

const std::vector<TOptionControlRow>& OptionControlRows()
{
    using F = TOptionForm;
    // Built once, on the first call, and shared by every form. The order is the fixed rows, then
    // the keys before the absence page, then the keys after it.
    static const std::vector<TOptionControlRow> rows = [] {
        std::vector<TOptionControlRow> all = {
            {TOptionNamedControl{QStringLiteral("edHandleName")}, &HandleName},
            {TOptionChoiceGroup{{{&F::rbCustomizeFileSaveRun, FileSaveProgramFolder},
                                 {&F::rbCustomizeFileSaveLast, FileSaveLastFolder},
                                 {&F::rbCustomizeFileSaveSet, FileSaveSetFolder}}},
             &CustomizeFileSave},
            {TOptionChoiceGroup{{{&F::rbCustomizeSoundOff, SoundKindNone},
                                 {&F::rbCustomizeSoundBeep, SoundKindBeep},
                                 {&F::rbCustomizeSoundWave, SoundKindWave}}},
             &CustomizeSoundKind},
            {TOptionPortSwitch{&F::cbNetworkPort}, &NetworkPort},
            {TOptionPortEdit{&F::edNetworkPortNo, &PortOverrideMsg}, &NetworkPortNo},
            {TOptionPortEdit{&F::edNetworkFTPPortNo, &PortOverrideFile}, &NetworkFTPPortNo},
        };
        for (const std::vector<TOptionKey>& keys : {OptionKeysBeforeAbsence(), OptionKeysAfterAbsence()})
            for (const TOptionKey& key : keys) {
                // A key that names no control gets no row, so fill and take pass over it.
                if (key.control.isEmpty())
                    continue;
                const TOptionNamedControl control{key.control};
                std::visit(
                    [&all, &control](auto variable) {
                        // A password key contributes its text field, so its row holds a plain
                        // setting pointer like the others.
                        if constexpr (std::is_same_v<decltype(variable), TOptionPassword>)
                            all.push_back({control, variable.text});
                        else
                            all.push_back({control, variable});
                    },
                    key.variable);
            }
        return all;
    }();
    return rows;
}

const std::vector<TOptionDependency>& OptionDependencies()
{
    using F = TOptionForm;
    using W = std::vector<QWidget*>;
    // Each row names a button and the widgets that depend on it. Both are read through functions
    // of the form passed in, so the shared static table holds no widget pointer of any one window.
    static const std::vector<TOptionDependency> rows = {
        {[](const F& f) -> QAbstractButton* { return f.cbCustomizeTaskTray; },
         [](const F& f) {
             return W{f.cbCustomizeTaskBar,        f.cbCustomizeTaskHideLog,
                      f.cbCustomizeTaskHideSend,   f.cbCustomizeTaskHideFileSend,
                      f.cbCustomizeTaskHideChat,   f.cbCustomizeTaskHideGlobalChat,
                      f.cbCustomizeTaskHideAbsence};
         }},
        {[](const F& f) -> QAbstractButton* { return f.cbSecurityFileRecvCancel; },
         [](const F& f) { return W{f.cbSecurityFileRecvCancelAbsence}; }},
        {[](const F& f) -> QAbstractButton* { return f.cbCustomizeAutoRecv; },
         [](const F& f) { return W{f.cbCustomizeAutoRecvAbsence}; }},
        {[](const F& f) -> QAbstractButton* { return f.cbEventOtherChatLogin; },
         [](const F& f) { return W{f.cbNoticeChatLoginAnytime}; }},
        {[](const F& f) -> QAbstractButton* { return f.cbEventOtherChatLogout; },
         [](const F& f) { return W{f.cbNoticeChatLogoutAnytime}; }},
        {[](const F& f) -> QAbstractButton* { return f.cbSecurityLetter; },
         [](const F& f) {
             return W{f.edSecurityLetterPassword, f.laSecurityLetterPassword};
         }},
        {[](const F& f) -> QAbstractButton* { return f.cbSecurityOption; },
         [](const F& f) {
             return W{f.edSecurityOptionPassword, f.laSecurityOptionPassword};
         }},
        {[](const F& f) -> QAbstractButton* { return f.cbSecurityLog; },
         [](const F& f) {
             return W{f.edSecurityLogPassword, f.laSecurityLogPassword};
         }},
        {[](const F& f) -> QAbstractButton* { return f.rbCustomizeFileSaveSet; },
         [](const F& f) {
             return W{f.edCustomizeFileSaveSetPath, f.sbCustomizeFileSaveSetPath,
                      f.laCustomizeFileSaveSetPath};
         }},
        {[](const F& f) -> QAbstractButton* { return f.rbCustomizeSoundWave; },
         [](const F& f) {
             // Four widgets for each sound-file slot, in the order label, edit, play, search.
             W dependents;
             for (size_t k = 0; k < SoundFileCount; ++k)
                 dependents.insert(dependents.end(),
                                   {f.laCustomizeSoundFile[k], f.edCustomizeSoundFile[k],
                                    f.sbCustomizeSoundPlay[k], f.sbCustomizeSoundSearch[k]});
             return dependents;
         }},
        {[](const F& f) -> QAbstractButton* { return f.cbNetworkPort; },
         [](const F& f) {
             // This row alone adds a third function, which holds only while no message port came
             // from the command line.
             return W{f.laNetworkPort, f.laNetworkFTPPort, f.edNetworkPortNo, f.edNetworkFTPPortNo};
         },
         [] { return PortOverrideMsg == -1; }},
    };
    return rows;
}

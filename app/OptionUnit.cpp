/*
 * Builds the options window, fills its controls from the settings, tracks edits and applies them.
 * Two tables drive it: OptionControlRows pairs each control with its setting, and
 * OptionDependencies says which switch makes which controls usable. Opening fills every row, then
 * sets the usable states and turns Apply off. Every edit turns Apply on, and Apply checks the
 * entries, settles text that cannot be sent, switches the multi-user mode if asked, takes each row
 * through the settings store, publishes and writes the file. While the window lives the store is
 * marked as editing, and while the options are locked only the password page shows.
 */
#include "OptionUnit.h"

#include "AppTexts.h"
#include "CommandLine.h"
#include "CommonForm.h"
#include "EventSound.h"
#include "FolderDialog.h"
#include "HelpFile.h"
#include "HotKeyEx.h"
#include "IniFile.h"
#include "MemoEx.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "NoticeUnit.h"
#include "OpenDialogEx.h"
#include "OptionAbsenceAddUnit.h"
#include "OptionAbsenceNameUnit.h"
#include "OptionNetworkAddUnit.h"
#include "PageControlEx.h"
#include "ParvaneNetwork.h"
#include "ProjectImages.h"
#include "SettingsStore.h"
#include "TaskIcon.h"
#include "UnsendableText.h"
#include "UserName.h"
#include "WindowRoutines.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>
#include <QWheelEvent>

namespace {

// The client size the pages are laid out for; CreatePages resizes the window to it once every page
// is built.
const QSize kDesignClientSize(453, 366);
// Between the window's edge, the pages and the buttons.
constexpr int kFormMargin = 6;
// Between the rows of a page: its check boxes stand as close as the layout drew them.
constexpr int kRowSpacing = 2;
// Pixels per wheel event on the two scrolling pages, whatever the wheel's delta: a notch up moves
// the page up by 9.
constexpr int kWheelStep = 9;
// A port field takes at most five characters.
constexpr int kPortDigits = 5;
// The longest away message the memo accepts.
constexpr int kAbsenceMessageLength = 1024;
// Names of the dynamic properties set on controls: the help number read by FormHelp, and the
// Enter-runs-OK mark read when the event filters are installed.
const char* const kHelpContext = "HelpContext";
const char* const kEnterOk = "EnterOk";

const QString kCaption = QStringLiteral("オプション - Parvane 2");
const QString kNoAbsenceSelected = QStringLiteral("不在の種類を選択してください。");
// Asked when the box is turned on while no Windows user name is in use; a No puts the box back.
const QString kMultiUserOnQuestion = QStringLiteral("以前、マルチユーザ機能を使用したことがある場合は、ユーザ"
                                                    "毎に設定ファイルとログファイルが保存されています。"
                                                    "\rこの機能を有効にして適用すると、現在ログオンしているユ"
                                                    "ーザの以前の設定とログファイルが現在のものに上書き"
                                                    "保存されます。\r\rこの機能を有効にしますか？");
// Asked when the box is turned off while a Windows user name is in use.
const QString kMultiUserOffQuestion = QStringLiteral(
    "この機能を解除して適用すると、以前の全ユーザに対する設定とログファイルが現在のものに上書き保存"
    "されます。\rこの機能を解除いたしますか？");
// Appended to the title of the kind to be deleted, forming the question.
const QString kAbsenceDeleteQuestion = QStringLiteral(" を削除してもよろしいですか？");
// Shown when the combo already holds AbsenceMessageCount kinds.
const QString kAbsenceFull = QStringLiteral("不在の種類はこれ以上追加できません。");
const QString kNetworkDeleteQuestion = QStringLiteral("選択されているアドレスを削除します。よろしいですか？");
// Shown after an apply that changed the port switch, or a port number while the switch is on.
const QString kPortNote = QStringLiteral("ポート番号の設定は、Parvane 2を再起動後に有効になります。");
const QString kSoundFilter = QStringLiteral("WAVEファイル(*.WAV)|*.WAV");
const QString kSoundTitle = QStringLiteral("Parvane 2 -サウンドファイル選択-");
const QString kFolderInformation =
    QStringLiteral("ファイルを受信した際に保存するデフォルトのパスを選択してください。");
// Leading blanks in the header text leave room for the 16-pixel picture that PageCreate sets over
// the strip's left end.
const QString kHeaderBlanks = QStringLiteral("     ");

// Both helpers go through MessageBoxShow, so the top-most setting applies to them.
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
    // A number of 0 or below gives the control no topic of its own: FormHelp then looks further up
    // the parents.
    w->setProperty(kHelpContext, iHelp);
    return w;
}

// Enter in the control runs OK.
void EnterOkSet(QWidget* w)
{
    // Only widgets marked here get the event filter in ConnectHandlers, and through it Enter runs
    // OK.
    w->setProperty(kEnterOk, true);
}

// A check box by its name; for the boxes of no [Option] setting's (the
// multi-user mode, the port switch) the name is written here.
QCheckBox* CheckBoxNamed(QCheckBox*& box, const QString& sName, const QString& sCaption, int iHelp,
                         QWidget* parent, const QString& sHint = QString())
{
    // The new box is stored through the reference, so the form's member is set as it is made; the
    // tooltip is set only when a hint is given.
    box = new QCheckBox(sCaption, parent);
    box->setObjectName(sName);
    ControlHelp(box, iHelp);
    EnterOkSet(box);
    if (!sHint.isEmpty())
        box->setToolTip(sHint);
    return box;
}

// The name of the setting's control in its row of the key table.
QString OptionControlName(const bool& setting)
{
    // Finds the row whose bool pointer is this very variable, checking the before-away and
    // after-away key tables in that order; two settings with the same value never match each
    // other. With no match the name is empty, and fill and apply cannot find the box.
    for (const std::vector<TOptionKey>& keys : {OptionKeysBeforeAbsence(), OptionKeysAfterAbsence()})
        for (const TOptionKey& key : keys)
            if (const auto* pFlag = std::get_if<bool*>(&key.variable); pFlag && *pFlag == &setting)
                return key.control;
    // An empty name: the box is still made and shown, but no row reaches it.
    return QString();
}

// The setting's check box, named as its row of the key table says: the fill-in
// and the apply find it by that name.
QCheckBox* CheckBoxMake(QCheckBox*& box, const bool& setting, const QString& sCaption, int iHelp,
                        QWidget* parent, const QString& sHint = QString())
{
    // The name comes from the key table, so a box made here is filled and taken without code of
    // its own.
    return CheckBoxNamed(box, OptionControlName(setting), sCaption, iHelp, parent, sHint);
}

// The same for a box that no other code of the window names (a new setting's
// needs no member).
[[maybe_unused]] QCheckBox* CheckBoxMake(const bool& setting, const QString& sCaption, int iHelp,
                                         QWidget* parent, const QString& sHint = QString())
{
    // The member pointer is a local here and is dropped after the call.
    QCheckBox* box = nullptr;
    return CheckBoxMake(box, setting, sCaption, iHelp, parent, sHint);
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

QLineEdit* EditMake(QLineEdit*& line, const char* name, int iHelp, QWidget* parent)
{
    line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    ControlHelp(line, iHelp);
    EnterOkSet(line);
    return line;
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
    b = new QPushButton(sCaption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // No button becomes the default for Enter; Enter reaches OK only through the event filter.
    b->setAutoDefault(false);
    ControlHelp(b, iHelp);
    return b;
}

// A control set in under the one it depends on.
QHBoxLayout* Indented(QWidget* w)
{
    // The 16-pixel indent is the one every dependent row on the pages uses.
    auto* row = new QHBoxLayout;
    row->addSpacing(16);
    row->addWidget(w, 1);
    return row;
}

QLabel* BuddyLabel(const QString& sText, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(sText, parent);
    // The label's access key moves the focus to its buddy.
    l->setBuddy(buddy);
    return l;
}

// A bold square and title in two colours, each passed through ReadableOnLabel against the label;
// the title is HTML-escaped, so an & or < in it shows as written.
QLabel* SectionTitle(const QString& sTitle, QWidget* parent)
{
    auto* label = new QLabel(parent);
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
    // Dispatches on both the control kind and the setting's pointer type; the compile-time
    // branches skip any pairing that no row uses. For a combo the stored index is clamped into the
    // list: with seven items a stored 9 shows item 6 and a stored −1 shows item 0.
    std::visit(
        [&form](const auto& control, auto setting) {
            using C = std::decay_t<decltype(control)>;
            using S = decltype(setting);
            if constexpr (std::is_same_v<C, TOptionNamedControl>) {
                // Looked up by object name across the whole window; a name that matches no widget,
                // or a widget of another kind, leaves the setting unshown.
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
                    combo->setCurrentIndex(std::clamp(*setting, 0, combo->count() - 1));
                }
            } else if constexpr (std::is_same_v<C, TOptionPortSwitch> && std::is_same_v<S, bool*>) {
                QCheckBox* box = form.*control.box;
                // PortOverrideMsg other than −1 means the ports came from the command line; the
                // switch then shows on and is locked.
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
                // Every button whose value equals the setting is checked; with none equal the
                // default checked at creation stays, Wave for sounds and the set folder for
                // saving.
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
    // The mirror of OptionControlFill: each value goes through the settings store rather than
    // straight into the variable, for the store to publish later.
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
                    // The hot key is stored as its int value.
                    store.Set(*setting, int(field->HotKey()));
                } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                    store.Set(*setting, combo->currentIndex());
                }
            } else if constexpr (std::is_same_v<C, TOptionPortSwitch> && std::is_same_v<S, bool*>) {
                // With a command-line override the switch and the ports are not taken, so the
                // stored values stay.
                if (PortOverrideMsg == -1)
                    store.Set(*setting, (form.*control.box)->isChecked());
            } else if constexpr (std::is_same_v<C, TOptionPortEdit> && std::is_same_v<S, int*>) {
                // The text is turned into a number by OptionPortValue, given the current value as
                // well.
                if (PortOverrideMsg == -1)
                    store.Set(*setting, OptionPortValue((form.*control.edit)->text(), *setting));
            } else if constexpr (std::is_same_v<C, TOptionChoiceGroup> && std::is_same_v<S, int*>) {
                // With no button checked the group's last value is taken, e.g. SoundKindWave for
                // the sound group.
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

} // namespace

// ---------------------------------------------------------------- opening

const std::vector<TOptionControlRow>& OptionControlRows()
{
    using F = TOptionForm;
    // Built once, on the first call: the radio groups and ports written here, then a named row for
    // every key table entry that names a control.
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
        // Before-away keys come before after-away keys, the order OptionControlName searches in
        // too.
        for (const std::vector<TOptionKey>& keys : {OptionKeysBeforeAbsence(), OptionKeysAfterAbsence()})
            for (const TOptionKey& key : keys) {
                // A key with no control name has no control in this window and gets no row.
                if (key.control.isEmpty())
                    continue;
                const TOptionNamedControl control{key.control};
                std::visit(
                    [&all, &control](auto variable) {
                        // A password key's row points at its text, which the edit shows and takes.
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

// Each row is a switch, the controls it makes usable, and an optional extra condition that must
// also hold. DependentsEnable reads the rows at every change and ConnectHandlers connects each
// switch.
const std::vector<TOptionDependency>& OptionDependencies()
{
    using F = TOptionForm;
    using W = std::vector<QWidget*>;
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
             W dependents;
             // All four widgets of every sound row depend on the Wave choice: 4 × SoundFileCount
             // widgets.
             for (size_t k = 0; k < SoundFileCount; ++k)
                 dependents.insert(dependents.end(),
                                   {f.laCustomizeSoundFile[k], f.edCustomizeSoundFile[k],
                                    f.sbCustomizeSoundPlay[k], f.sbCustomizeSoundSearch[k]});
             return dependents;
         }},
        {[](const F& f) -> QAbstractButton* { return f.cbNetworkPort; },
         [](const F& f) {
             // The port fields and labels follow the switch only when no command-line override is
             // set; with one they stay greyed even though the switch shows on.
             return W{f.laNetworkPort, f.laNetworkFTPPort, f.edNetworkPortNo, f.edNetworkFTPPortNo};
         },
         [] { return PortOverrideMsg == -1; }},
    };
    return rows;
}

void OptionFormShow(const TOptionOwner& owner)
{
    // Only one options window exists; a second call brings it forward, or its open input dialog
    // when there is one, and makes nothing new.
    if (OptionForm) {
        if (OptionForm->OpenDialog())
            WindowForeground(OptionForm->OpenDialog());
        else
            WindowForeground(OptionForm);
        return;
    }
    // The global pointer is set by this call and cleared by the destructor.
    OptionForm = new TOptionForm(owner);
    QScreen* monitor = OptionForm->OwnerScreen();
    // Without a screen both rectangles stay empty.
    const QRect bounds = monitor ? monitor->geometry() : QRect();
    const QRect workArea = monitor ? monitor->availableGeometry() : QRect();
    const QSize size = OptionForm->size();
    if (const QWidget* beside = owner.window; beside && beside->isVisible()) {
        // Held by its frame, which the window manager draws only once it shows: the owner's
        // frame, drawn by the same manager, is the guess until then.
        const QSize frameExtra = beside->frameGeometry().size() - beside->size();
        // Example: an owner at (100, 200) puts the frame at (110, 230), its size the window's plus
        // the owner's frame extra.
        const QRect frame(beside->pos() + QPoint(10, 30), size + frameExtra);
        OptionForm->move(HoldOnMonitor(frame, bounds, workArea));
        // The placement is checked again once the window manager has drawn the real frame.
        HoldOnMonitorWhenFramed(OptionForm, bounds, workArea);
    } else {
        // Centred on the monitor's full area: a 1920×1080 screen and a 453×366 window give (733,
        // 357).
        OptionForm->move(bounds.left() + (bounds.width() - size.width()) / 2,
                         bounds.top() + (bounds.height() - size.height()) / 2);
    }
    OptionForm->show();
    WindowForeground(OptionForm);
}

void OptionFormRelease()
{
    // Deleting runs the destructor, which clears OptionForm; with no window the pointer is null
    // and nothing happens.
    delete OptionForm;
}

// ---------------------------------------------------------------- creation

QScreen* TOptionForm::OwnerScreen() const
{
    // Falls back to the primary screen when the owner has no window or no screen.
    if (PrOwner.window && PrOwner.window->screen())
        return PrOwner.window->screen();
    return QGuiApplication::primaryScreen();
}

TOptionForm::TOptionForm(const TOptionOwner& owner) : PrOwner(owner)
{
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(kCaption);
    // Closing destroys the window; the destructor then clears the global pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // The title bar's help button sends WhatsThis events, which eventFilter turns into FormHelp.
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    // The controls are made first, since FormCreate fills them and looks them up by name.
    CreatePages();
    FormCreate();
}

// Each page is a header strip over a body the caller fills; the tab is added in call order, so the
// order of the Create calls is the tab order.
QWidget* TOptionForm::PageCreate(const QString& sCaption, const QString& sHeader, QWidget*& page,
                                 const QString& sPageName)
{
    page = new QWidget;
    page->setObjectName(sPageName);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The header strip: black, white bold text after the picture.
    auto* strip = new QLabel(kHeaderBlanks + sHeader, page);
    strip->setObjectName(QStringLiteral("pnHeader"));
    strip->setAutoFillBackground(true);
    strip->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    QPalette colours = strip->palette();
    colours.setColor(QPalette::Window, Qt::black);
    colours.setColor(QPalette::WindowText, Qt::white);
    strip->setPalette(colours);
    QFont bold = strip->font();
    bold.setBold(true);
    strip->setFont(bold);
    // The strip's 22-pixel height leaves the 16-pixel picture 3 pixels top and bottom, where it is
    // placed.
    strip->setFixedHeight(22);
    strip->setIndent(10);
    auto* picture = new QLabel(strip);
    picture->setPixmap(ProjectImages::OptionHeaderImage());
    picture->setGeometry(6, 3, 16, 16);
    layout->addWidget(strip);
    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("pnBody"));
    layout->addWidget(body, 1);
    // Returns the body, not the page; the caller's layout goes on the body.
    pcOption->addTab(page, sCaption);
    return body;
}

QWidget* TOptionForm::ScrollPageCreate(const QString& sCaption, const QString& sHeader, QWidget*& page,
                                       const QString& sPageName, QScrollArea*& area, const QString& sAreaName)
{
    QWidget* body = PageCreate(sCaption, sHeader, page, sPageName);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    // The inner box is what the caller fills; with widgetResizable it takes the area's width, and
    // the horizontal bar stays off.
    area = new QScrollArea(body);
    area->setObjectName(sAreaName);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(area);
    auto* box = new QWidget;
    area->setWidget(box);
    // The wheel scrolls the area by the window's own step.
    area->viewport()->installEventFilter(this);
    return box;
}

void TOptionForm::CreatePages()
{
    pcOption = new TPageControlEx(this);
    pcOption->setObjectName(QStringLiteral("pcOption"));
    // Mouse tracking on the tab bar is turned on here, before the pages are added.
    pcOption->tabBar()->setMouseTracking(true);
    CreateProfilePage();
    CreateAbsencePage();
    CreateEventPage();
    CreateSoundPage();
    CreateCustomizePage();
    CreateNetworkPage();
    CreatePasswordPage();
    // The buttons come after the pages because their layout holds pcOption.
    CreateButtons();
    // Connected after every page is built, since the handlers find their controls with
    // findChildren.
    ConnectHandlers();
    pcOption->Loaded();
    // Drawn for this size in the windows' font; the border is fixed (SystemMenuTrim).
    resize(kDesignClientSize);
}

// The own handle name, computer name and addresses.
void TOptionForm::CreateProfilePage()
{
    // The handle name is the only field here that can be edited; the machine name and addresses
    // show the owner's values.
    QWidget* body =
        PageCreate(QStringLiteral("プロファイル"), QStringLiteral("個人情報を設定、閲覧することができます。"),
                   tsProfile, QStringLiteral("tsProfile"));
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SectionTitle(QStringLiteral("設定"), body));
    EditMake(edHandleName, "edHandleName", 73, body);
    auto* form = new QFormLayout;
    form->addRow(BuddyLabel(QStringLiteral("ハンドル名"), edHandleName, body), edHandleName);
    layout->addLayout(form);
    layout->addWidget(SectionTitle(QStringLiteral("情報"), body));
    auto* info = new QFormLayout;
    EditMake(edMachineName, "edMachineName", 74, body);
    // Read-only, with the button background that marks a field that cannot be edited.
    edMachineName->setReadOnly(true);
    edMachineName->setBackgroundRole(QPalette::Button);
    mmIPAddress = new QPlainTextEdit(body);
    mmIPAddress->setObjectName(QStringLiteral("mmIPAddress"));
    mmIPAddress->setReadOnly(true);
    mmIPAddress->setBackgroundRole(QPalette::Button);
    ControlHelp(mmIPAddress, 75);
    info->addRow(BuddyLabel(QStringLiteral("コンピュータ名"), edMachineName, body), edMachineName);
    info->addRow(BuddyLabel(QStringLiteral("IPアドレス"), mmIPAddress, body), mmIPAddress);
    layout->addLayout(info);
    layout->addStretch(1);
}

// The away kinds and the message of the one chosen.
void TOptionForm::CreateAbsencePage()
{
    QWidget* body =
        PageCreate(QStringLiteral("不在"), QStringLiteral("複数の不在メッセージを設定することができます。"),
                   tsAbsence, QStringLiteral("tsAbsence"));
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SectionTitle(QStringLiteral("不在メッセージ設定"), body));
    auto* row = new QHBoxLayout;
    // The kinds are added by FormCreate from the working copy, in its order.
    ComboMake(cbAbsence, "cbAbsence", 80, {}, body);
    row->addWidget(BuddyLabel(QStringLiteral("不在の種類"), cbAbsence, body));
    row->addWidget(cbAbsence, 1);
    row->addWidget(ButtonMake(btAbsenceAdd, "btAbsenceAdd", QStringLiteral("追加(&N)"), 81, body));
    row->addWidget(ButtonMake(btAbsenceRename, "btAbsenceRename", QStringLiteral("名前変更(&R)"), 82, body));
    row->addWidget(ButtonMake(btAbsenceDelete, "btAbsenceDelete", QStringLiteral("削除(&D)"), 83, body));
    layout->addLayout(row);
    auto* memo = new TMemoEx(body);
    memo->SetMaxLength(kAbsenceMessageLength);
    mmAbsenceMessage = memo;
    mmAbsenceMessage->setObjectName(QStringLiteral("mmAbsenceMessage"));
    ControlHelp(mmAbsenceMessage, 84);
    mmAbsenceMessage->setFont(QFont(QStringLiteral("ＭＳ ゴシック")));
    // Tab moves the focus out instead of going into the message.
    mmAbsenceMessage->setTabChangesFocus(true);
    layout->addWidget(BuddyLabel(QStringLiteral("不在メッセージ"), mmAbsenceMessage, body));
    layout->addWidget(mmAbsenceMessage, 1);
}

// Which events make a notice, where it shows and when it closes.
void TOptionForm::CreateEventPage()
{
    QWidget* body = PageCreate(QStringLiteral("通知"),
                               QStringLiteral("イベントの通知についての設定をすることができます。"), tsEvent,
                               QStringLiteral("tsEvent"));
    auto* columns = new QHBoxLayout(body);
    auto* left = new QVBoxLayout;
    left->setSpacing(kRowSpacing);
    left->addWidget(SectionTitle(QStringLiteral("通知するイベント"), body));
    const QString sAnytimeHint =
        QStringLiteral("自分がチャットに参加していない状態でも通知されるようにします");
    // Each setting box gets its name from the key table through the setting's address, which fill
    // and apply use.
    left->addWidget(CheckBoxMake(cbEventOtherLogin, NoticeLogin, QStringLiteral("ユーザのログイン"), 86, body,
                                 QStringLiteral("他のユーザがログインした時に通知します")));
    left->addWidget(CheckBoxMake(cbEventOtherLogout, NoticeLogout, QStringLiteral("ユーザのログアウト"), 87,
                                 body, QStringLiteral("他のユーザがログアウトした時に通知します")));
    left->addWidget(CheckBoxMake(cbEventOtherChatLogin, NoticeChatLogin,
                                 QStringLiteral("ユーザのチャットログイン"), 151, body,
                                 QStringLiteral("他のユーザがチャットへログインした時に通知します")));
    // The anytime boxes are usable only while the chat box above each is on, by the
    // OptionDependencies rows.
    left->addLayout(
        Indented(CheckBoxMake(cbNoticeChatLoginAnytime, NoticeChatLoginAnytime,
                              QStringLiteral("参加状態に限らず通知する"), 89, body, sAnytimeHint)));
    left->addWidget(CheckBoxMake(cbEventOtherChatLogout, NoticeChatLogout,
                                 QStringLiteral("ユーザのチャットログアウト"), 152, body,
                                 QStringLiteral("他のユーザがチャットからログアウトした時に通知します")));
    left->addLayout(
        Indented(CheckBoxMake(cbNoticeChatLogoutAnytime, NoticeChatLogoutAnytime,
                              QStringLiteral("参加状態に限らず通知する"), 89, body, sAnytimeHint)));
    left->addWidget(CheckBoxMake(cbEventRecv, NoticeRecv, QStringLiteral("メッセージの受信"), 90, body,
                                 QStringLiteral("メッセージを受信した時に通知します")));
    left->addWidget(CheckBoxMake(cbEventMessageOpen, NoticeMessageOpen,
                                 QStringLiteral("送信したメッセージの開封"), 91, body,
                                 QStringLiteral("送信したメッセージが開封された時に通知します")));
    left->addWidget(CheckBoxMake(cbEventOtherAbsence, NoticeAbsence, QStringLiteral("ユーザの不在設定"), 88,
                                 body, QStringLiteral("他のユーザが不在状態になった時に通知します")));
    left->addWidget(CheckBoxMake(cbEventOtherNonAbsence, NoticeNonAbsence,
                                 QStringLiteral("ユーザの不在設定解除"), 89, body,
                                 QStringLiteral("他のユーザが不在状態を解除した時に通知します")));
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(kRowSpacing);
    right->addWidget(SectionTitle(QStringLiteral("表示位置"), body));
    // Help number 0, so F1 here finds no topic of its own; the index chosen, 0 to 6, is what the
    // apply stores.
    ComboMake(cbNoticePosition, "cbNoticePosition", 0,
              {QStringLiteral("左上"), QStringLiteral("中央上"), QStringLiteral("右上"),
               QStringLiteral("中央"), QStringLiteral("左下"), QStringLiteral("中央下"),
               QStringLiteral("右下")},
              body);
    cbNoticePosition->setToolTip(QStringLiteral("通知が表示される位置を設定します"));
    right->addWidget(cbNoticePosition);
    ButtonMake(btNoticeShowTest, "btNoticeShowTest", QStringLiteral("表示テスト(&T)"), 0, body);
    btNoticeShowTest->setToolTip(QStringLiteral("通知をテスト表示します"));
    right->addWidget(btNoticeShowTest);
    right->addWidget(SectionTitle(QStringLiteral("表示"), body));
    right->addWidget(
        CheckBoxMake(cbNoticeAutoClose, NoticeAutoClose, QStringLiteral("一定時間後に自動で閉じる"), 29, body,
                     QStringLiteral("通知が表示された一定時間後に通知を自動で閉じるようにします")));
    // Usable only while auto close is on; cbEventAbsenceHideClick keeps that.
    right->addLayout(Indented(CheckBoxMake(
        cbNoticeAutoCloseAbsenceCancel, NoticeAutoCloseAbsenceCancel, QStringLiteral("不在設定時は閉じない"),
        29, body, QStringLiteral("自分が不在設定をしている間は自動で通知が閉じないようにします"))));
    right->addWidget(CheckBoxMake(cbEventAbsenceHide, NoticeAbsenceHide,
                                  QStringLiteral("不在設定時は通知しない"), 29, body,
                                  QStringLiteral("自分が不在設定をしている間は通知されないようにします")));
    right->addStretch(1);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
}

// The sounds and the animations of the events.
void TOptionForm::CreateSoundPage()
{
    QWidget* box =
        ScrollPageCreate(QStringLiteral("効果"), QStringLiteral("イベント時の効果を設定することができます。"),
                         tsSound, QStringLiteral("tsSound"), sbSound, QStringLiteral("sbSound"));
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(SectionTitle(QStringLiteral("サウンド"), box));
    layout->addWidget(RadioMake(rbCustomizeSoundOff, "rbCustomizeSoundOff",
                                QStringLiteral("サウンドを使用しない"), 104, box));
    layout->addWidget(RadioMake(rbCustomizeSoundBeep, "rbCustomizeSoundBeep",
                                QStringLiteral("イベント時にBEEP音を鳴らす"), 105, box));
    layout->addWidget(RadioMake(rbCustomizeSoundWave, "rbCustomizeSoundWave",
                                QStringLiteral("イベント時に以下のWAVEファイルを鳴らす"), 106, box));
    // Checked as a default until the fill checks the stored kind.
    rbCustomizeSoundWave->setChecked(true);
    // Screen order of the rows: the event, caption, help number. A row's control
    // number is its event's number + 1.
    const struct {
        // The row's event is its index into the form's four sound arrays.
        TEventSound sound;
        const char* sCaption;
        int iHelp;
    } rows[] = {{SoundLogin, "ユーザログイン", 107},          {SoundLogout, "ユーザログアウト", 108},
                {SoundMessage, "メッセージ受信", 109},        {SoundFileRecv, "ファイル受信", 169},
                {SoundChatLogin, "チャットログイン", 167},    {SoundChatLogout, "チャットログアウト", 168},
                {SoundChatMessage, "チャットメッセージ", 79}, {SoundControl, "通信制御", 170}};
    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 0, 0);
    const QIcon play = ProjectImages::SoundButtonImage();
    const QIcon search = ProjectImages::SearchButtonImage();
    int r = 0;
    for (const auto& row : rows) {
        // k indexes the arrays; n, one higher, goes into the object names and the handler's
        // argument, so event 0 gets edCustomizeSoundFile1.
        const int k = row.sound;
        const int n = k + 1;
        QLineEdit*& field = edCustomizeSoundFile[size_t(k)];
        // The name is built as Latin-1 bytes because EditMake takes a char pointer; the temporary
        // lasts through the call.
        EditMake(field, QStringLiteral("edCustomizeSoundFile%1").arg(n).toLatin1().constData(), row.iHelp,
                 box);
        laCustomizeSoundFile[size_t(k)] = BuddyLabel(QString::fromUtf8(row.sCaption), field, box);
        auto* playButton = new QToolButton(box);
        playButton->setObjectName(QStringLiteral("sbCustomizeSoundPlay%1").arg(n));
        playButton->setIcon(play);
        playButton->setToolTip(QStringLiteral("テスト再生"));
        auto* searchButton = new QToolButton(box);
        searchButton->setObjectName(QStringLiteral("sbCustomizeSoundSearch%1").arg(n));
        searchButton->setIcon(search);
        searchButton->setToolTip(QStringLiteral("ファイル参照"));
        sbCustomizeSoundPlay[size_t(k)] = playButton;
        sbCustomizeSoundSearch[size_t(k)] = searchButton;
        // The handlers get n and subtract 1 again to reach the field.
        connect(playButton, &QToolButton::clicked, this, [this, k] { sbCustomizeSoundPlayClick(k + 1); });
        connect(searchButton, &QToolButton::clicked, this, [this, k] { sbCustomizeSoundSearchClick(k + 1); });
        grid->addWidget(laCustomizeSoundFile[size_t(k)], r, 0);
        grid->addWidget(field, r, 1);
        grid->addWidget(playButton, r, 2);
        grid->addWidget(searchButton, r, 3);
        ++r;
    }
    layout->addLayout(grid);
    layout->addWidget(SectionTitle(QStringLiteral("メッセージ受信アニメーション"), box));
    auto* animations = new QFormLayout;
    ComboMake(cbAnimationMouse, "cbAnimationMouse", 117,
              {QStringLiteral("（アニメーションなし）"), QStringLiteral("サークル"),
               QStringLiteral("スクエア"), QStringLiteral("シューティング ライト")},
              box);
    ComboMake(cbAnimationTaskTrayIcon, "cbAnimationTaskTrayIcon", 172,
              {QStringLiteral("（アニメーションなし）"), QStringLiteral("点滅"), QStringLiteral("流星")},
              box);
    animations->addRow(BuddyLabel(QStringLiteral("マウスポインタ"), cbAnimationMouse, box), cbAnimationMouse);
    animations->addRow(BuddyLabel(QStringLiteral("タスクトレイアイコン"), cbAnimationTaskTrayIcon, box),
                       cbAnimationTaskTrayIcon);
    layout->addLayout(animations);
    layout->addStretch(1);
    // The three radio buttons form one exclusive group.
    auto* group = new QButtonGroup(box);
    for (QRadioButton* b : {rbCustomizeSoundOff, rbCustomizeSoundBeep, rbCustomizeSoundWave})
        group->addButton(b);
}

// Behaviour, security, windows, received files, tray menu, start and hot keys.
void TOptionForm::CreateCustomizePage()
{
    QWidget* box = ScrollPageCreate(
        QStringLiteral("カスタマイズ"), QStringLiteral("より使いやすくカスタマイズすることができます。"),
        tsCustomize, QStringLiteral("tsCustomize"), sbCustomize, QStringLiteral("sbCustomize"));
    auto* layout = new QVBoxLayout(box);
    auto add = [&](QWidget* w) { layout->addWidget(w); };
    // A masked password field with its label on an indented row; both are the dependents of the
    // check box added before each call.
    auto password = [&](QLabel*& l, QLineEdit*& e, const char* name, int iHelp) {
        EditMake(e, name, iHelp, box);
        e->setEchoMode(QLineEdit::Password);
        l = BuddyLabel(QStringLiteral("パスワード"), e, box);
        auto* row = new QHBoxLayout;
        row->addSpacing(16);
        row->addWidget(l);
        row->addWidget(e, 1);
        layout->addLayout(row);
    };
    add(SectionTitle(QStringLiteral("一般動作"), box));
    // Named by hand: no key table row holds it, FormCreate sets it from WindowsUserName, and the
    // apply handles it on its own.
    add(CheckBoxNamed(cbCustomizeMultiUser, "cbCustomizeMultiUser",
                      QStringLiteral("Windowsのログオンユーザ毎に設定とログを管理する"), 143, box));
    // The tray box makes the taskbar box and the six tray-menu boxes usable.
    add(CheckBoxMake(cbCustomizeTaskTray, CustomizeTaskTray, QStringLiteral("タスクトレイを使用する"), 98,
                     box));
    layout->addLayout(Indented(
        CheckBoxMake(cbCustomizeTaskBar, CustomizeTaskBar,
                     QStringLiteral("最小化時にメインウィンドウをタスクバーに表示しない"), 99, box)));
    add(CheckBoxMake(cbCustomizeRecvWithMessage, CustomizeRecvWithMessage,
                     QStringLiteral("返信時に元のメッセージを引用する"), 118, box));
    add(CheckBoxMake(cbCustomizeChatLocate, CustomizeChatLocate,
                     QStringLiteral("チャットの発言内容をハンドル名の隣に表示する"), 150, box));
    add(CheckBoxMake(cbCustomizeIME, CustomizeIME, QStringLiteral("IMEを自動的に起動する"), 153, box));
    add(CheckBoxMake(cbCustomizeLog, CustomizeLog, QStringLiteral("メッセージのログを保存する"), 119, box));
    add(CheckBoxMake(cbCustomizeReloginMessage, CustomizeReloginMessage,
                     QStringLiteral("自動再ログイン時にメッセージを表示する"), 103, box));
    add(CheckBoxMake(cbCustomizeEnd, CustomizeEnd, QStringLiteral("終了時に確認する"), 131, box));
    add(SectionTitle(QStringLiteral("セキュリティ"), box));
    add(CheckBoxMake(cbCustomizeSecurityData, CustomizeSecurityData,
                     QStringLiteral("メッセージを暗号化して送信する"), 154, box));
    add(CheckBoxMake(cbSecurityFileRecvCancel, SecurityFileRecvCancel,
                     QStringLiteral("ファイルの受信要求を自動的に拒否する"), 155, box));
    layout->addLayout(Indented(CheckBoxMake(cbSecurityFileRecvCancelAbsence, SecurityFileRecvCancelAbsence,
                                            QStringLiteral("不在設定時のみ拒否する"), 38, box)));
    add(CheckBoxMake(cbCustomizeLetter, CustomizeLetter, QStringLiteral("受信メッセージを全て封書扱いにする"),
                     148, box));
    add(CheckBoxMake(cbSecurityLetter, SecurityLetter,
                     QStringLiteral("封書メッセージを閲覧する時にパスワードを要求する"), 8, box));
    password(laSecurityLetterPassword, edSecurityLetterPassword, "edSecurityLetterPassword", 12);
    add(CheckBoxMake(cbSecurityOption, SecurityOption,
                     QStringLiteral("オプション画面を開く時にパスワードを要求する"), 45, box));
    password(laSecurityOptionPassword, edSecurityOptionPassword, "edSecurityOptionPassword", 52);
    add(CheckBoxMake(cbSecurityLog, SecurityLog, QStringLiteral("ログビューアを開く時にパスワードを要求する"),
                     56, box));
    password(laSecurityLogPassword, edSecurityLogPassword, "edSecurityLogPassword", 60);
    add(SectionTitle(QStringLiteral("ウィンドウ"), box));
    add(CheckBoxMake(cbCustomizeAutoRecv, CustomizeAutoRecv,
                     QStringLiteral("メッセージ受信時に受信ウィンドウを開く"), 120, box));
    layout->addLayout(
        Indented(CheckBoxMake(cbCustomizeAutoRecvAbsence, CustomizeAutoRecvAbsence,
                              QStringLiteral("不在設定時は受信ウィンドウを開かない"), 144, box)));
    add(CheckBoxMake(cbCustomizeReplyHide, CustomizeReplyHide,
                     QStringLiteral("返信時に受信ウィンドウを閉じる"), 121, box));
    add(CheckBoxMake(cbCustomizeSendHide, CustomizeSendHide,
                     QStringLiteral("メッセージ送信後にメインウィンドウを閉じる"), 122, box));
    add(CheckBoxMake(cbCustomizeShowTopMost, CustomizeShowTopMost,
                     QStringLiteral("メインウィンドウを常に手前に表示する"), 102, box));
    add(SectionTitle(QStringLiteral("ファイル受信"), box));
    add(RadioMake(rbCustomizeFileSaveRun, "rbCustomizeFileSaveRun",
                  QStringLiteral("起動フォルダをデフォルトの保存先に設定する"), 158, box));
    add(RadioMake(rbCustomizeFileSaveLast, "rbCustomizeFileSaveLast",
                  QStringLiteral("前回保存したフォルダをデフォルトの保存先に設定する"), 159, box));
    add(RadioMake(rbCustomizeFileSaveSet, "rbCustomizeFileSaveSet",
                  QStringLiteral("デフォルトの保存先を手動で設定する"), 160, box));
    // Checked as a default until the fill checks the stored choice.
    rbCustomizeFileSaveSet->setChecked(true);
    {
        EditMake(edCustomizeFileSaveSetPath, "edCustomizeFileSaveSetPath", 161, box);
        laCustomizeFileSaveSetPath = BuddyLabel(QStringLiteral("保存先"), edCustomizeFileSaveSetPath, box);
        sbCustomizeFileSaveSetPath = new QToolButton(box);
        sbCustomizeFileSaveSetPath->setObjectName(QStringLiteral("sbCustomizeFileSaveSetPath"));
        sbCustomizeFileSaveSetPath->setIcon(ProjectImages::SearchButtonImage());
        sbCustomizeFileSaveSetPath->setToolTip(QStringLiteral("保存先参照"));
        // The folder chosen is written to the field, which marks the window changed.
        connect(sbCustomizeFileSaveSetPath, &QToolButton::clicked, this,
                &TOptionForm::sbCustomizeFileSaveSetPathClick);
        auto* row = new QHBoxLayout;
        row->addSpacing(16);
        row->addWidget(laCustomizeFileSaveSetPath);
        row->addWidget(edCustomizeFileSaveSetPath, 1);
        row->addWidget(sbCustomizeFileSaveSetPath);
        layout->addLayout(row);
    }
    // The save choices form one exclusive group, apart from the sound group.
    auto* saveGroup = new QButtonGroup(box);
    for (QRadioButton* b : {rbCustomizeFileSaveRun, rbCustomizeFileSaveLast, rbCustomizeFileSaveSet})
        saveGroup->addButton(b);
    add(SectionTitle(QStringLiteral("タスクトレイメニュー"), box));
    add(CheckBoxMake(cbCustomizeTaskHideLog, CustomizeTaskHideLog,
                     QStringLiteral("タスクトレイメニューに「ログビューア」項目を表示しない"), 162, box));
    add(CheckBoxMake(cbCustomizeTaskHideSend, CustomizeTaskHideSend,
                     QStringLiteral("タスクトレイメニューに「メッセージ送信」項目を表示しない"), 163, box));
    add(CheckBoxMake(cbCustomizeTaskHideFileSend, CustomizeTaskHideFileSend,
                     QStringLiteral("タスクトレイメニューに「ファイル送信」項目を表示しない"), 6, box));
    add(CheckBoxMake(cbCustomizeTaskHideChat, CustomizeTaskHideChat,
                     QStringLiteral("タスクトレイメニューに「チャット」項目を表示しない"), 165, box));
    add(CheckBoxMake(cbCustomizeTaskHideGlobalChat, CustomizeTaskHideGlobalChat,
                     QStringLiteral("タスクトレイメニューに「グローバルチャット」項目を表示しない"), 164,
                     box));
    add(CheckBoxMake(cbCustomizeTaskHideAbsence, CustomizeTaskHideAbsence,
                     QStringLiteral("タスクトレイメニューに「不在」項目を表示しない"), 166, box));
    add(SectionTitle(QStringLiteral("起動動作"), box));
    add(CheckBoxMake(cbCustomizeStartLogin, CustomizeStartLogin, QStringLiteral("起動時にログインする"), 100,
                     box));
    add(CheckBoxMake(cbCustomizeStartFormHide, CustomizeStartFormHide,
                     QStringLiteral("起動時にメインウィンドウを表示しない"), 101, box));
    add(CheckBoxMake(cbCustomizeStartVersionCheck, CustomizeStartVersionCheck,
                     QStringLiteral("起動時に新しいバージョンが公開されているか確認する"), 101, box));
    add(SectionTitle(QStringLiteral("ホットキー"), box));
    // The loop reads keys[k] for every k below HotKeyCount, so the table needs at least that many
    // rows.
    const struct {
        const char* sCaption;
        int iHelp;
    } keys[] = {{"メインウィンドウ表示", 135},
                {"メッセージ送信", 136},
                {"メッセージ受信", 137},
                {"ファイル送信", 66},
                {"ログビューア表示", 72}};
    auto* hotKeys = new QFormLayout;
    hotKeys->setContentsMargins(16, 0, 0, 0);
    for (size_t k = 0; k < HotKeyCount; ++k) {
        auto* field = new THotKeyEx(box);
        // Named hkCustomizeHotKey1 and up, the names the key table rows use.
        field->setObjectName(QStringLiteral("hkCustomizeHotKey%1").arg(k + 1));
        field->SetInvalidKeys(hcNone | hcShift | hcCtrl | hcAlt);
        field->SetModifiers(hkCtrl | hkAlt);
        ControlHelp(field, keys[k].iHelp);
        hkCustomizeHotKey[k] = field;
        hotKeys->addRow(BuddyLabel(QString::fromUtf8(keys[k].sCaption), field, box), field);
        // A change of hot key turns Apply on like any other edit.
        field->OnUpdate = [this](QObject*) { edHandleNameChange(); };
    }
    layout->addLayout(hotKeys);
    layout->addStretch(1);
}

// The extra addresses and the ports.
void TOptionForm::CreateNetworkPage()
{
    QWidget* body = PageCreate(QStringLiteral("ネットワーク"),
                               QStringLiteral("ネットワークに関する設定をすることができます。"), tsNetwork,
                               QStringLiteral("tsNetwork"));
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SectionTitle(QStringLiteral("直接メッセージを送るアドレス"), body));
    layout->addWidget(
        new QLabel(QStringLiteral("直接メッセージを送るコンピュータを指定することができます。\n"
                                  "通信できないコンピュータがある場合に指定してください。\n"
                                  "アドレスを設定し合うことでインターネット経由での通信も可能です。"),
                   body));
    auto* row = new QHBoxLayout;
    lbNetworkList = new QListWidget(body);
    lbNetworkList->setObjectName(QStringLiteral("lbNetworkList"));
    // Several addresses can be selected; Delete removes all selected ones.
    lbNetworkList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ControlHelp(lbNetworkList, 113);
    EnterOkSet(lbNetworkList);
    row->addWidget(lbNetworkList, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ButtonMake(btNetworkAdd, "btNetworkAdd", QStringLiteral("追加(&N)"), 114, body));
    buttons->addWidget(ButtonMake(btNetworkDelete, "btNetworkDelete", QStringLiteral("削除(&D)"), 115, body));
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addLayout(row, 1);
    layout->addWidget(SectionTitle(QStringLiteral("使用ポート番号"), body));
    layout->addWidget(
        new QLabel(QStringLiteral("使用するポート番号を指定することができます。\n"
                                  "特定の人のみと通信したい場合や、他のアプリケーションとポート番号が競合\n"
                                  "している場合に設定してください。"),
                   body));
    // Named by hand; the TOptionPortSwitch row reaches it through the member.
    layout->addWidget(
        CheckBoxNamed(cbNetworkPort, "cbNetworkPort", QStringLiteral("使用ポート番号を指定する"), 11, body));
    auto* ports = new QHBoxLayout;
    ports->addSpacing(16);
    EditMake(edNetworkPortNo, "edNetworkPortNo", 116, body);
    EditMake(edNetworkFTPPortNo, "edNetworkFTPPortNo", 173, body);
    for (QLineEdit* e : {edNetworkPortNo, edNetworkFTPPortNo}) {
        e->setMaxLength(kPortDigits);
        // Input methods are turned off, so only direct key input reaches the port fields.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    laNetworkPort = BuddyLabel(QStringLiteral("メッセージポート"), edNetworkPortNo, body);
    laNetworkFTPPort = BuddyLabel(QStringLiteral("ファイル転送ポート"), edNetworkFTPPortNo, body);
    ports->addWidget(laNetworkPort);
    ports->addWidget(edNetworkPortNo);
    ports->addSpacing(12);
    ports->addWidget(laNetworkFTPPort);
    ports->addWidget(edNetworkFTPPortNo);
    ports->addStretch(1);
    layout->addLayout(ports);
}

// The page a locked window shows alone: the password.
void TOptionForm::CreatePasswordPage()
{
    QWidget* body = PageCreate(QStringLiteral("パスワード"),
                               QStringLiteral("オプションを設定するにはパスワードが必要です。"), tsPassword,
                               QStringLiteral("tsPassword"));
    auto* layout = new QVBoxLayout(body);
    layout->addWidget(SectionTitle(QStringLiteral("パスワード要求"), body));
    layout->addWidget(new QLabel(QStringLiteral("セキュリティにより、オプションの変更がロックされています。\n"
                                                "ロックを解除するにはパスワードが必要です。"),
                                 body));
    auto* row = new QHBoxLayout;
    // Not part of the rows: the password is compared when OK is pressed and never stored from
    // here.
    edPassword = new QLineEdit(body);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    ControlHelp(edPassword, 85);
    row->addWidget(BuddyLabel(QStringLiteral("パスワード"), edPassword, body));
    row->addWidget(edPassword, 1);
    // Enter in the password field does the same, by the returnPressed connection.
    row->addWidget(ButtonMake(btPasswordOk, "btPasswordOk", QStringLiteral("OK(&E)"), 97, body));
    layout->addLayout(row);
    layout->addStretch(1);
}

// OK, cancel and apply under the pages.
void TOptionForm::CreateButtons()
{
    btOk = new QPushButton(QStringLiteral("OK(&O)"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // The buttons carry help numbers but not the Enter mark, so Enter on them does not run OK.
    btOk->setProperty(kHelpContext, 76);
    btCancel = new QPushButton(QStringLiteral("キャンセル(&C)"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    btCancel->setProperty(kHelpContext, 77);
    btUpdate = new QPushButton(QStringLiteral("適用(&A)"), this);
    btUpdate->setObjectName(QStringLiteral("btUpdate"));
    btUpdate->setProperty(kHelpContext, 78);
    for (QPushButton* b : {btOk, btCancel, btUpdate})
        b->setAutoDefault(false);
    // The window's layout: the pages take the free height, the buttons sit on a right-aligned row
    // under them.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    layout->setSpacing(kFormMargin);
    layout->addWidget(pcOption, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    buttons->addWidget(btUpdate);
    layout->addLayout(buttons);
}

// Every control's handler, the keys of the window and its dialogs.
void TOptionForm::ConnectHandlers()
{
    connect(btOk, &QPushButton::clicked, this, &TOptionForm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &TOptionForm::btCancelClick);
    connect(btUpdate, &QPushButton::clicked, this, &TOptionForm::btUpdateClick);
    connect(btPasswordOk, &QPushButton::clicked, this, &TOptionForm::btPasswordOkClick);
    connect(edPassword, &QLineEdit::returnPressed, this, &TOptionForm::btPasswordOkClick);
    // edHandleNameChange turns Apply on; every edit is routed to it.
    const auto changed = [this] { edHandleNameChange(); };
    for (QLineEdit* e :
         {edHandleName, edCustomizeFileSaveSetPath, edSecurityLetterPassword, edSecurityOptionPassword,
          edSecurityLogPassword, edNetworkPortNo, edNetworkFTPPortNo})
        connect(e, &QLineEdit::textChanged, this, changed);
    for (QLineEdit* e : edCustomizeSoundFile)
        connect(e, &QLineEdit::textChanged, this, changed);
    // Filling a combo fires this too; FormCreate turns Apply off again at its end.
    for (QComboBox* c : {cbNoticePosition, cbAnimationMouse, cbAnimationTaskTrayIcon})
        connect(c, &QComboBox::currentIndexChanged, this, changed);
    // The switches of the dependencies and every choice of a group set what is usable.
    std::vector<std::pair<QAbstractButton*, void (TOptionForm::*)()>> own = {
        {cbNoticeAutoClose, &TOptionForm::cbEventAbsenceHideClick},
        {cbNoticeAutoCloseAbsenceCancel, &TOptionForm::cbEventAbsenceHideClick},
        {cbCustomizeMultiUser, &TOptionForm::cbCustomizeMultiUserClick},
    };
    // A switch's toggle resets the usable states of every row and turns Apply on.
    for (const TOptionDependency& dependency : OptionDependencies())
        own.emplace_back(dependency.source(*this), &TOptionForm::DependentsEnable);
    // Each radio of a group is connected too; toggled fires for the button turned off as well as
    // the one turned on, so a change of choice runs DependentsEnable twice.
    for (const TOptionControlRow& row : OptionControlRows())
        if (const auto* group = std::get_if<TOptionChoiceGroup>(&row.control))
            for (const auto& [button, iValue] : group->buttons)
                own.emplace_back(this->*button, &TOptionForm::DependentsEnable);
    for (const auto& [b, handler] : own)
        connect(b, &QAbstractButton::toggled, this, handler);
    // Each remaining check box only turns Apply on; boxes with a handler of their own are skipped
    // because those handlers already do so.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        const bool bOwn =
            std::any_of(own.begin(), own.end(), [box](const auto& p) { return p.first == box; });
        if (!bOwn)
            connect(box, &QCheckBox::toggled, this, changed);
    }
    // activated fires only for the user's choice, not for setCurrentIndex in code.
    connect(cbAbsence, &QComboBox::activated, this, [this] { cbAbsenceClick(); });
    // Also fires when the text is set in code; mmAbsenceMessageChange ignores it while the memo is
    // disabled.
    connect(mmAbsenceMessage, &QPlainTextEdit::textChanged, this, &TOptionForm::mmAbsenceMessageChange);
    connect(btAbsenceAdd, &QPushButton::clicked, this, &TOptionForm::btAbsenceAddClick);
    connect(btAbsenceRename, &QPushButton::clicked, this, &TOptionForm::btAbsenceRenameClick);
    connect(btAbsenceDelete, &QPushButton::clicked, this, &TOptionForm::btAbsenceDeleteClick);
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
    // F1 asks for the help of the control with the focus.
    connect(f1, &QShortcut::activated, this, [this] { FormHelp(QApplication::focusWidget()); });
    // The application-wide filter sees events for every widget, which is how WhatsThis clicks and
    // page keys on any control of this window are caught; the destructor removes it.
    qApp->installEventFilter(this);

    // Both dialogs are made once, owned by the window, and used again at each click.
    NOpenDialog = new TOpenDialogEx(this);
    NOpenDialog->SetFilter(kSoundFilter);
    NOpenDialog->SetTitle(kSoundTitle);
    NOpenDialog->setFileMode(QFileDialog::ExistingFile);
    NSF = new TFolderDialog(this);
    NSF->SetInformation(kFolderInformation);
}

void TOptionForm::FormCreate()
{
    // SystemMenuTrim gives the window its fixed border.
    SystemMenuTrim(this);
    if (CustomizeShowTopMost)
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // No display time is set for the hints: Qt keeps one up for ten seconds, and
    // longer for long ones, which is the time asked for.

    PrAbsenceMessage = AbsenceMessage;
    // The profile's information comes from the owner as it was when the window was made.
    edMachineName->setText(PrOwner.sMachineName);
    mmIPAddress->setPlainText(PrOwner.slIPAddress.join(u'\n'));
    {
        // Blocked so that setting the box does not ask the multi-user question.
        const QSignalBlocker quiet(cbCustomizeMultiUser);
        cbCustomizeMultiUser->setChecked(!WindowsUserName.isEmpty());
    }

    // Runs before the usable states are set, which read the filled switches.
    for (const TOptionControlRow& row : OptionControlRows())
        OptionControlFill(*this, row);

    // Kinds are packed from index 0, so the first empty title ends the list and combo index i is
    // array index i.
    for (const TAbsenceMessageSub& kind : PrAbsenceMessage) {
        if (kind.sTitle.isEmpty())
            break;
        cbAbsence->addItem(kind.sTitle);
    }
    // No kind selected, so cbAbsenceClick shows the hint and leaves the memo greyed.
    cbAbsence->setCurrentIndex(-1);
    // Stops at the first empty piece: an empty setting splits into one empty string and adds
    // nothing.
    for (const QString& address : NetworkBroadcast.split(TParvaneNetwork::FieldSeparator)) {
        if (address.isEmpty())
            break;
        lbNetworkList->addItem(address);
    }
    // Both scroll pages start at their top.
    sbSound->verticalScrollBar()->setValue(0);
    sbCustomize->verticalScrollBar()->setValue(0);

    // The derived states run once after the fill, and each of them can turn Apply on.
    DependentsEnable();
    cbEventAbsenceHideClick();
    cbAbsenceClick();
    lbNetworkListClick();
    // Turned off last, after every fill and derived state has fired the change handlers.
    btUpdate->setEnabled(false);

    // Locked, only the password page is visible; unlocked, every page but it.
    const bool bLocked = SecurityOption;
    for (int i = 0; i < pcOption->count(); ++i)
        pcOption->setTabVisible(i, (pcOption->widget(i) == tsPassword) == bLocked);
    pcOption->setCurrentWidget(bLocked ? tsPassword : tsProfile);

    // Marked for as long as the window lives; the destructor clears it.
    SettingsStore().EditingSet(true);
}

TOptionForm::~TOptionForm()
{
    // Removed first, so the filter is no longer called for this window while it is being
    // destroyed.
    qApp->removeEventFilter(this);
    // An input dialog still open ends its loop; its caller finds this window gone.
    if (PrDialog)
        PrDialog->close();
    // Cleared whether the window closed by Cancel, OK or release.
    SettingsStore().EditingSet(false);
    // Cleared only when the pointer still names this window.
    if (OptionForm == this)
        OptionForm = nullptr;
}

void TOptionForm::showEvent(QShowEvent* event)
{
    // The base show runs first, then the focus is set on the first show only.
    QWidget::showEvent(event);
    // The first show only: the re-show that applies the top-most setting keeps the
    // focus where the user was.
    if (PrShown)
        return;
    // Set before the focus is placed, so a re-show never moves the focus again.
    PrShown = true;
    // The profile page's handle name, or the password field when the window opened locked.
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
    // Accepting lets the close go on, and the window is then deleted.
    event->accept();
}

// The tabs that are visible, in tab order.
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
    // Only widgets of this window answer a WhatsThis click here; others pass on to their own
    // handling.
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
        // PageKeyStep gives 0 for any key that does not turn a page, positive for forward and
        // negative for back.
        const int iStep = TPageControlEx::PageKeyStep(*static_cast<QKeyEvent*>(event));
        auto* w = qobject_cast<QWidget*>(watched);
        if (iStep != 0 && w && w->window() == this) {
            pcOption->SelectNextPage(iStep > 0);
            return true;
        }
    }
    // Enter in a marked control runs OK and is eaten, so the control does not act on it as well.
    if (event->type() == QEvent::KeyPress && watched->property(kEnterOk).toBool()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            btOkClick();
            return true;
        }
    }
    // Wheel events over either scroll page's viewport move it by kWheelStep instead of the area's
    // own step.
    if (event->type() == QEvent::Wheel &&
        (watched == sbSound->viewport() || watched == sbCustomize->viewport())) {
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        // A delta of 0, as from a sideways wheel, is passed on untouched.
        if (delta == 0)
            return false;
        QScrollBar* bar = (watched == sbSound->viewport() ? sbSound : sbCustomize)->verticalScrollBar();
        // Example: an upward notch, delta +120, lowers the value by 9 and the page moves up.
        bar->setValue(bar->value() - kWheelStep * (delta > 0 ? 1 : -1));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Walks up from the control to the window; the first positive help number wins. A control with 0,
// such as cbNoticePosition, passes to its body, which has none, and nothing shows.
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

// ---------------------------------------------------------------- lock, change tracking, dependencies

void TOptionForm::btPasswordOkClick()
{
    // Compared as typed; a wrong password keeps the lock, selects the text and warns.
    if (edPassword->text() != SecurityOptionPassword) {
        edPassword->selectAll();
        edPassword->setFocus();
        Warn(WrongPasswordText);
        return;
    }
    // The reverse of the locked view: every page but the password page shows.
    for (int i = 0; i < pcOption->count(); ++i)
        pcOption->setTabVisible(i, pcOption->widget(i) != tsPassword);
    pcOption->setCurrentWidget(tsProfile);
    edHandleName->setFocus();
}

void TOptionForm::edHandleNameChange()
{
    // Despite its name it is the window's common changed mark, called for every edit.
    btUpdate->setEnabled(true);
}

void TOptionForm::LabelEnable(QLabel* label, bool bEnabled)
{
    // Grey like the disabled control beside it.
    label->setEnabled(bEnabled);
}

// Each row's widgets are usable only when its switch is checked and its extra condition, if any,
// holds.
void TOptionForm::DependentsEnable()
{
    for (const TOptionDependency& dependency : OptionDependencies()) {
        const bool bOn =
            dependency.source(*this)->isChecked() && (dependency.also == nullptr || dependency.also());
        for (QWidget* w : dependency.dependents(*this))
            w->setEnabled(bOn);
    }
    // Ends by turning Apply on, as every change of a switch is an edit.
    edHandleNameChange();
}

void TOptionForm::cbEventAbsenceHideClick()
{
    // The away exception to auto close is usable only with auto close on.
    cbNoticeAutoCloseAbsenceCancel->setEnabled(cbNoticeAutoClose->isChecked());
    // With auto close on and the away exception checked, the hide-while-away box is greyed;
    // otherwise it is usable.
    cbEventAbsenceHide->setEnabled(
        !(cbNoticeAutoClose->isChecked() && cbNoticeAutoCloseAbsenceCancel->isChecked()));
    edHandleNameChange();
}

void TOptionForm::lbNetworkListClick()
{
    // Delete is usable only while an address is selected.
    btNetworkDelete->setEnabled(!lbNetworkList->selectedItems().isEmpty());
}

void TOptionForm::cbCustomizeMultiUserClick()
{
    // PrMultiUserQuiet keeps the handler from asking again when it sets the box back itself.
    if (!PrMultiUserQuiet) {
        const bool bChecked = cbCustomizeMultiUser->isChecked();
        bool bKeep = true;
        // Asks only when the box now differs from the current mode, which is on exactly when
        // WindowsUserName is not empty.
        if (bChecked && WindowsUserName.isEmpty())
            bKeep = AskYes(kMultiUserOnQuestion);
        else if (!bChecked && !WindowsUserName.isEmpty())
            bKeep = AskYes(kMultiUserOffQuestion);
        // On a No the box is put back; Apply still turns on.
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
    const int i = cbAbsence->currentIndex();
    // Greyed before the text is set, so mmAbsenceMessageChange ignores the change made here.
    mmAbsenceMessage->setEnabled(false);
    if (i >= 0) {
        mmAbsenceMessage->setPlainText(PrAbsenceMessage[size_t(i)].sMessage);
        mmAbsenceMessage->setEnabled(true);
    } else {
        // With no kind selected the hint text shows and the memo stays greyed.
        mmAbsenceMessage->setPlainText(kNoAbsenceSelected);
    }
    // Rename and delete need a selected kind.
    btAbsenceRename->setEnabled(i >= 0);
    btAbsenceDelete->setEnabled(i >= 0);
}

void TOptionForm::mmAbsenceMessageChange()
{
    // Changes while the memo is greyed are the code's own and are neither stored nor counted as
    // edits.
    if (!mmAbsenceMessage->isEnabled())
        return;
    edHandleNameChange();
    const int i = cbAbsence->currentIndex();
    if (i >= 0) {
        // Kept with CR LF line breaks, as the list and the file hold them.
        QString text = mmAbsenceMessage->toPlainText();
        // Example: "a\nb" is kept as "a\r\nb".
        text.replace(u'\n', QStringLiteral("\r\n"));
        PrAbsenceMessage[size_t(i)].sMessage = text;
    }
}

void TOptionForm::DialogPlace(QWidget* dialog)
{
    // The dialog is centred over this window's frame, then held on the owner's monitor.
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

void TOptionForm::InputDialogRun(TOptionInputForm& dialog, bool bModal, const std::function<void()>& accepted)
{
    // The window is greyed and PrDialog is set while the dialog runs, so closeEvent and the
    // destructor can close it.
    setEnabled(false);
    PrDialog = &dialog;
    DialogPlace(&dialog);
    // The guard tells whether this window was destroyed while the dialog's loop ran; if so,
    // nothing of it is touched afterwards.
    const QPointer<TOptionForm> self(this);
    if (bModal)
        dialog.exec();
    else
        dialog.RunWithLoop();
    if (!self)
        return;
    // The callback runs only when the dialog ended by OK.
    if (dialog.PrOkFlag)
        accepted();
    // PrDialog is cleared after the callback and before the window is usable again.
    PrDialog = nullptr;
    setEnabled(true);
    WindowForeground(this);
}

void TOptionForm::btAbsenceAddClick()
{
    QStringList slTitles;
    for (int i = 0; i < cbAbsence->count(); ++i)
        slTitles << cbAbsence->itemText(i);
    // The new kind goes at index n, the first empty slot, since the kinds are packed from 0.
    const int n = cbAbsence->count();
    // There is no entry beyond the hundredth kind.
    if (n >= AbsenceMessageCount) {
        Warn(kAbsenceFull);
        return;
    }
    TOptionAbsenceAddForm dialog(slTitles);
    // Runs after OK only: stores the title, adds and selects it, shows its empty message and turns
    // Apply on.
    InputDialogRun(dialog, false, [&] {
        PrAbsenceMessage[size_t(n)].sTitle = dialog.Text();
        cbAbsence->addItem(dialog.Text());
        cbAbsence->setCurrentIndex(n);
        cbAbsenceClick();
        edHandleNameChange();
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
    // Modal, given the titles and its own index, with the current title already typed in.
    TOptionAbsenceNameForm dialog(slTitles, i);
    dialog.edInput->setText(cbAbsence->itemText(i));
    InputDialogRun(dialog, true, [&] {
        PrAbsenceMessage[size_t(i)].sTitle = dialog.Text();
        cbAbsence->setItemText(i, dialog.Text());
        cbAbsence->setCurrentIndex(i);
        cbAbsenceClick();
        edHandleNameChange();
    });
}

void TOptionForm::btAbsenceDeleteClick()
{
    const int i = cbAbsence->currentIndex();
    // Deleted only with a kind selected and a Yes to the question.
    if (i < 0 || !AskYes(cbAbsence->itemText(i) + kAbsenceDeleteQuestion))
        return;
    // The later kinds move down one slot and the last is emptied, so kinds stay packed: A, B, C
    // with B deleted become A, C and an empty slot.
    for (int k = i; k < AbsenceMessageCount - 1; ++k)
        PrAbsenceMessage[size_t(k)] = PrAbsenceMessage[size_t(k + 1)];
    PrAbsenceMessage[AbsenceMessageCount - 1] = TAbsenceMessageSub();
    // The combo loses the same row, so its indexes keep matching the array.
    cbAbsence->removeItem(i);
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
    // The dialog is given the addresses already in the list.
    TOptionNetworkAddForm dialog(slList);
    InputDialogRun(dialog, false, [&] {
        lbNetworkList->addItem(dialog.Text());
        // The new address goes at the end and is scrolled to.
        lbNetworkList->scrollToItem(lbNetworkList->item(lbNetworkList->count() - 1),
                                    QAbstractItemView::PositionAtTop);
        lbNetworkListClick();
        edHandleNameChange();
    });
}

// The test notice uses the position chosen in the combo, not the stored one.
void TOptionForm::btNoticeShowTestClick()
{
    // The place chosen in the window, not yet applied.
    NoticeShow(QStringLiteral("ここにイベントの内容が表示されます。"), cbNoticePosition->currentIndex(),
               true);
}

void TOptionForm::btNetworkDeleteClick()
{
    if (!AskYes(kNetworkDeleteQuestion))
        return;
    // Removed from the end so the indexes still to visit do not move.
    for (int i = lbNetworkList->count() - 1; i >= 0; --i)
        if (lbNetworkList->item(i)->isSelected())
            delete lbNetworkList->takeItem(i);
    lbNetworkListClick();
    edHandleNameChange();
}

// ---------------------------------------------------------------- sounds and folders

void TOptionForm::sbCustomizeSoundPlayClick(int n)
{
    // n counts from 1, as the handlers pass it.
    SoundFilePlay(edCustomizeSoundFile[size_t(n - 1)]->text());
}

void TOptionForm::sbCustomizeSoundSearchClick(int n)
{
    QLineEdit* field = edCustomizeSoundFile[size_t(n - 1)];
    // The dialog starts from the text in the field.
    NOpenDialog->SetInitialDir(field->text());
    // The dialog is raised above other windows when CustomizeShowTopMost is on; a cancelled dialog
    // leaves the field as it was.
    if (!NOpenDialog->ExecuteEx(CustomizeShowTopMost))
        return;
    field->setText(NOpenDialog->FileName());
    field->setFocus();
}

void TOptionForm::sbCustomizeFileSaveSetPathClick()
{
    if (!NSF->ExecuteEx(CustomizeShowTopMost))
        return;
    edCustomizeFileSaveSetPath->setText(NSF->Path());
    edCustomizeFileSaveSetPath->setFocus();
}

// ---------------------------------------------------------------- OK, Cancel

void TOptionForm::btOkClick()
{
    // btUpdateClick clears PrClose at its start and sets it again only once its checks pass, so a
    // refused apply keeps the window open.
    PrClose = true;
    // With Apply greyed there is nothing to apply and OK only closes.
    if (btUpdate->isEnabled())
        btUpdateClick();
    if (PrClose)
        close();
}

void TOptionForm::btCancelClick()
{
    close();
}

// ---------------------------------------------------------------- the apply

QWidget* TOptionForm::EntryShow(TOptionPage page, int iAbsenceIndex, const QString& sControl)
{
    // Indexed by the TOptionPage value, so the enumerators must follow this tab order.
    QWidget* pages[] = {tsProfile, tsAbsence, tsEvent, tsSound, tsCustomize, tsNetwork, tsPassword};
    pcOption->setCurrentWidget(pages[int(page)]);
    // An index of 0 or above selects that away kind, so its message is what shows.
    if (iAbsenceIndex >= 0) {
        cbAbsence->setCurrentIndex(iAbsenceIndex);
        cbAbsenceClick();
    }
    // The control may be missing; the callers check for null.
    return findChild<QWidget*>(sControl);
}

void TOptionForm::RefusalShow(const TOptionRefusal& refusal)
{
    // The page and control of the refused entry are brought into view, its text selected and
    // focused, then the reason is shown.
    QWidget* control = EntryShow(refusal.Page, refusal.iAbsenceIndex, refusal.sControl);
    if (auto* line = qobject_cast<QLineEdit*>(control))
        line->selectAll();
    else if (auto* memo = qobject_cast<QPlainTextEdit*>(control))
        memo->selectAll();
    if (control)
        control->setFocus();
    Warn(refusal.sText);
}

bool TOptionForm::UnsendableSettled(const TOptionEntries& entries)
{
    // Each entry's control is shown and settled in turn; a false answer from UnsendableSettle
    // stops the whole apply at that entry.
    for (const TOptionUnsendable& entry : OptionUnsendableEntries(entries)) {
        QWidget* control = EntryShow(entry.Page, entry.iAbsenceIndex, entry.sControl);
        if (auto* line = qobject_cast<QLineEdit*>(control); line && !UnsendableSettle(line, entry.sWhere))
            return false;
        if (auto* memo = qobject_cast<QPlainTextEdit*>(control);
            memo && !UnsendableSettle(memo, entry.sWhere))
            return false;
    }
    return true;
}

void TOptionForm::btUpdateClick()
{
    // From here until the checks pass, OK does not close the window.
    PrClose = false;
    // Ports from the command line are shown, not the user's to fix: only edited ones are checked.
    const TOptionEntries entries{edHandleName->text(), &PrAbsenceMessage,
                                 PortOverrideMsg == -1 && cbNetworkPort->isChecked(), edNetworkPortNo->text(),
                                 edNetworkFTPPortNo->text()};
    // Nothing is written when a check refuses; the window shows the entry and the reason.
    if (const auto refusal = OptionApplyCheck(entries)) {
        RefusalShow(*refusal);
        return;
    }
    // Stored as they go out: the peers and the settings file hold "?" for them.
    if (!UnsendableSettled(entries))
        return;

    const bool bMultiUser = cbCustomizeMultiUser->isChecked();
    // Only a change of mode switches: the box against whether WindowsUserName is set.
    if (bMultiUser != !WindowsUserName.isEmpty()) {
        // Records still on their way go into the log before it moves.
        SettingsStore().FilesMoveAnnounce();
        // A warning means the switch failed: it is shown, the box goes back quietly, and nothing
        // is applied.
        if (const auto warning = MultiUserSwitch(bMultiUser, LoginUserName())) {
            Warn(*warning);
            PrMultiUserQuiet = true;
            cbCustomizeMultiUser->setChecked(!bMultiUser);
            PrMultiUserQuiet = false;
            return;
        }
    }
    // A failed write stops the apply before any setting changes, and OK leaves the window open.
    if (!SettingsWriteMultiUser(bMultiUser)) {
        SettingsSaveErrorShow();
        return;
    }

    // From here on OK closes the window, even if the file write below fails.
    PrClose = true;
    TSettingsStore& store = SettingsStore();
    // The whole working copy of the away kinds replaces the stored one.
    store.Set(AbsenceMessage, PrAbsenceMessage);
    // Every row's control is taken through the store, in the order of OptionControlRows.
    for (const TOptionControlRow& row : OptionControlRows())
        OptionControlTake(*this, row);
    // Ports are written only when no command-line override is set.
    const bool bWritePorts = PortOverrideMsg == -1;
    QStringList slBroadcast;
    for (int i = 0; i < lbNetworkList->count(); ++i)
        slBroadcast << lbNetworkList->item(i)->text();
    // Joined with the separator FormCreate splits on.
    store.Set(NetworkBroadcast, slBroadcast.join(TParvaneNetwork::FieldSeparator));
    WindowForeground(this);
    {
        // Changing the window flag hides a visible window, so it is shown again afterwards.
        const bool bVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, CustomizeShowTopMost);
        if (bVisible)
            show();
    }

    // The store publishes what changed, and Has tells which variables did.
    const TSettingsChange change = store.Publish();
    // What the main window changed of its place stays behind this window.
    if (change.Has(CustomizeTaskTray) || change.Has(CustomizeTaskBar) || change.Has(CustomizeShowTopMost))
        WindowForeground(this);

    // The file is written after the publish; a failure warns but the new settings stay in effect.
    IniFile ini(SettingsFileName());
    if (!SettingsWriteOption(ini, slBroadcast, bWritePorts))
        SettingsSaveErrorShow();

    // Example: with the switch left off, editing a port number gives no note; turning the switch
    // on or off does.
    if (bWritePorts && (change.Has(NetworkPort) ||
                        (NetworkPort && (change.Has(NetworkPortNo) || change.Has(NetworkFTPPortNo)))))
        Inform(kPortNote);
    // Ends the store's apply, and Apply greys until the next edit.
    store.End();
    btUpdate->setEnabled(false);
}

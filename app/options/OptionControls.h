#pragma once

#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class TEditEx;
class QPushButton;
class QRadioButton;
class QWidget;
class TOptionForm;
struct TOptionControlRow;

// The parts the options window is made of: the makers of its controls, which
// give each its name, help number and Enter key, and the machinery that fills a
// row of OptionControlRows in and takes it back. The rows and the dependencies
// themselves are declared with the window (OptionUnit.h).
namespace OptionControls {

// A control's help number (F1 and the context help), a property of the control.
inline constexpr const char* kHelpContext = "HelpContext";
// Enter in a control with this property set runs OK.
inline constexpr const char* kEnterOk = "EnterOk";

// ---- Makers
QWidget* ControlHelp(QWidget* w, int iHelp);
void EnterOkSet(QWidget* w);
// The setting's check box, named as its row of the key table says: the fill-in
// and the apply find it by that name. The usual way to add a box to a page
// (a row of the page's table); where the window's code names the box, its
// member finds it with CheckBoxOf.
QCheckBox* CheckBoxMake(const bool& setting, const QString& sCaption, int iHelp, QWidget* parent,
                        const QString& sHint = QString());
// The setting's check box among the window's controls, by the name its row of
// the key table gives it; for the few boxes the window's code names.
QCheckBox* CheckBoxOf(const QWidget& window, const bool& setting);
// A check box by its name; for the boxes of no [Option] setting's (the
// multi-user mode, the port switch) the name is written here.
QCheckBox* CheckBoxNamed(QCheckBox*& box, const QString& sName, const QString& sCaption, int iHelp,
                         QWidget* parent, const QString& sHint = QString());
QRadioButton* RadioMake(QRadioButton*& button, const char* name, const QString& sCaption, int iHelp,
                        QWidget* parent);
TEditEx* EditMake(QLineEdit*& line, const char* name, int iHelp, QWidget* parent);
QComboBox* ComboMake(QComboBox*& box, const char* name, int iHelp, const QStringList& slItems,
                     QWidget* parent);
QPushButton* ButtonMake(QPushButton*& b, const char* name, const QString& sCaption, int iHelp,
                        QWidget* parent);
// A control set in under the one it depends on.
QHBoxLayout* Indented(QWidget* w);
QLabel* BuddyLabel(const QString& sText, QWidget* buddy, QWidget* parent);
QLabel* SectionTitle(const QString& sTitle, QWidget* parent);

// ---- The table machinery
// Shows a row's setting in its control. A stored choice outside the list shows
// the layout's first item; ports from the command line are shown and fixed.
void OptionControlFill(TOptionForm& form, const TOptionControlRow& row);
// Takes a row's setting from its control, through the settings store; ports from
// the command line are not the user's and are not taken.
void OptionControlTake(const TOptionForm& form, const TOptionControlRow& row);

// ---- The window's message boxes, under ApplicationTitle
void Warn(const QString& sText);
void Inform(const QString& sText);

} // namespace OptionControls

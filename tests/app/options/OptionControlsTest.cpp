// Every control of the options window against its settings key, both ways: a
// value put into the control is written under its key by the apply, and a value
// under the key is shown in its control when the window opens. Each case holds
// every other control at its second value, so that two controls whose keys were
// swapped, or a control read or written the wrong way round, show.
#include "HotKeyEx.h"
#include "IniFile.h"
#include "OptionFormFixture.h"
#include "OptionUnit.h"
#include "Settings.h"
#include "TestNames.h"
#include "WindowTest.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <variant>
#include <vector>

namespace {

// One control and its key: Put sets the control to the first value (A) or the
// second (B); Shown reads the control as the key stores it.
struct TOptionControl {
    // The case's name, used as the test name by CaseName and in failure messages; Expected also
    // finds the tried control by comparing names, so every name in the list must differ from the
    // others.
    std::string sName;
    // The key in the option section of the settings file; the two choices of one radio group share
    // a key, which is how Expected and the fill-in test tell them apart from the rest.
    QString sKey;
    // The value as the key stores it when the control is put to A; only the tried control is
    // expected to hold it.
    QString sA;
    // The value as stored when the control is put to B, where every other control is held; it must
    // differ from sA, or the case could not show a swap.
    QString sB;
    // Sets the control on the form: bA true puts it to A, false to B.
    std::function<void(TOptionForm&, bool bA)> Put;
    // Reads the control back as text in the stored form, so it compares directly with sA or sB.
    std::function<QString(TOptionForm&)> Shown;
    // A password is stored scrambled: the cases compare its plain form.
    bool bPassword = false;
    // Filled from the settings when the window opens (not from the engine).
    bool bFilledIn = true;
};

// Cases print as their names.
void PrintTo(const TOptionControl& control, std::ostream* os)
{
    *os << control.sName;
}

using TRadio = QRadioButton* TOptionForm::*;

// A check box by its name, as the fill-in and the apply find it.
QCheckBox* BoxNamed(TOptionForm& form, const char* sName)
{
    // Found by object name, the same way the window's own code looks the box up, so a box the form
    // no longer names this way fails here.
    auto* box = form.findChild<QCheckBox*>(QString::fromLatin1(sName));
    // A missing box is a non-fatal failure; the null is returned and each caller checks it.
    if (box == nullptr)
        ADD_FAILURE() << "no check box " << sName;
    return box;
}

// A check box stores "1" when checked and "0" when not; A is checked, B unchecked. The lambdas
// keep only the name pointer, so callers pass string literals that outlive the cases.
TOptionControl Box(const char* sKey, const char* sName)
{
    return {sName,
            QString::fromLatin1(sKey),
            QStringLiteral("1"),
            QStringLiteral("0"),
            [sName](TOptionForm& form, bool bA) {
                if (QCheckBox* box = BoxNamed(form, sName))
                    box->setChecked(bA);
            },
            [sName](TOptionForm& form) {
                QCheckBox* box = BoxNamed(form, sName);
                // "missing" equals neither "1" nor "0", so a box that cannot be found fails the
                // comparison and names itself in the message.
                return box == nullptr     ? QStringLiteral("missing")
                       : box->isChecked() ? QStringLiteral("1")
                                          : QStringLiteral("0");
            }};
}

// One choice of a group of radio buttons; the group's first choice is B.
TOptionControl Radio(TRadio choice, int iA, TRadio first, const char* sKey, const char* sName)
{
    // Putting A checks the given choice and stores iA; putting B checks the group's first choice
    // and stores "0". Putting a sibling choice of the same group to B checks the first choice
    // again, which is why same-key controls are left out of the expectations.
    return {sName,
            QString::fromLatin1(sKey),
            QString::number(iA),
            QStringLiteral("0"),
            [choice, first](TOptionForm& form, bool bA) { (form.*(bA ? choice : first))->setChecked(true); },
            [choice, first, iA](TOptionForm& form) {
                // When neither the choice nor the first is checked, for example a third choice of
                // the group is on, the result is "other", which matches no expected value.
                return (form.*choice)->isChecked()  ? QString::number(iA)
                       : (form.*first)->isChecked() ? QStringLiteral("0")
                                                    : QStringLiteral("other");
            }};
}

// A combo stores its current index as a number; A and B are two indices, e.g. cbNoticePosition at
// index 2 reads back as "2".
TOptionControl Combo(QComboBox* TOptionForm::*combo, int iA, int iB, const char* sKey, const char* sName)
{
    return {sName,
            QString::fromLatin1(sKey),
            QString::number(iA),
            QString::number(iB),
            [combo, iA, iB](TOptionForm& form, bool bA) { (form.*combo)->setCurrentIndex(bA ? iA : iB); },
            [combo](TOptionForm& form) { return QString::number((form.*combo)->currentIndex()); }};
}

// The edit is reached through a getter rather than a member pointer so that array elements, such
// as the sound file edits, fit as well; the text is stored unchanged.
TOptionControl Edit(std::function<QLineEdit*(TOptionForm&)> edit, const QString& sA, const QString& sB,
                    const QString& sKey, const std::string& sName)
{
    return {sName,
            sKey,
            sA,
            sB,
            [edit, sA, sB](TOptionForm& form, bool bA) { edit(form)->setText(bA ? sA : sB); },
            [edit](TOptionForm& form) { return edit(form)->text(); }};
}

// A fixed phrase for A and an empty text for B; bPassword makes the apply test unscramble the
// stored text and the fill-in test scramble the value before writing it.
TOptionControl Password(QLineEdit* TOptionForm::*edit, const char* sKey, const char* sName)
{
    TOptionControl control = Edit([edit](TOptionForm& form) { return form.*edit; }, QStringLiteral("合言葉A"),
                                  QString(), QString::fromLatin1(sKey), sName);
    control.bPassword = true;
    return control;
}

// Hot key k counts from 0 but its name and key count from 1: k = 0 gives hkCustomizeHotKey1 under
// CustomizeHotKey1, with A being Ctrl+Alt+A; k = 4 gives hkCustomizeHotKey5 with Ctrl+Alt+E. B is
// 0, and the key stores the shortcut's number.
TOptionControl HotKey(size_t k)
{
    const TShortCut keyA = scCtrl | scAlt | TShortCut('A' + k);
    return {"hkCustomizeHotKey" + std::to_string(k + 1),
            QStringLiteral("CustomizeHotKey%1").arg(k + 1),
            QString::number(keyA),
            QStringLiteral("0"),
            [k, keyA](TOptionForm& form, bool bA) { form.hkCustomizeHotKey[k]->SetHotKey(bA ? keyA : 0); },
            [k](TOptionForm& form) { return QString::number(form.hkCustomizeHotKey[k]->HotKey()); }};
}

// The whole list of controls; the apply test puts them to B in this order before putting the tried
// one to A.
std::vector<TOptionControl> OptionControls()
{
    std::vector<TOptionControl> controls = {
        Edit([](TOptionForm& form) { return form.edHandleName; }, QStringLiteral("花子"),
             QStringLiteral("太郎"), QStringLiteral("HandleName"), "edHandleName"),
        Box("CustomizeTaskTray", "cbCustomizeTaskTray"),
        Box("CustomizeTaskBar", "cbCustomizeTaskBar"),
        Box("CustomizeAutoRecv", "cbCustomizeAutoRecv"),
        Box("CustomizeAutoRecvAbsence", "cbCustomizeAutoRecvAbsence"),
        Box("CustomizeReplyHide", "cbCustomizeReplyHide"),
        Box("CustomizeSendHide", "cbCustomizeSendHide"),
        Box("CustomizeRecvWithMessage", "cbCustomizeRecvWithMessage"),
        Box("CustomizeLetter", "cbCustomizeLetter"),
        Box("CustomizeChatLocate", "cbCustomizeChatLocate"),
        Box("CustomizeIME", "cbCustomizeIME"),
        Box("CustomizeLog", "cbCustomizeLog"),
        Box("CustomizeReloginMessage", "cbCustomizeReloginMessage"),
        Box("CustomizeEnd", "cbCustomizeEnd"),
        Box("CustomizeStartLogin", "cbCustomizeStartLogin"),
        Box("CustomizeStartFormHide", "cbCustomizeStartFormHide"),
        Box("CustomizeStartVersionCheck", "cbCustomizeStartVersionCheck"),
        Box("CustomizeShowTopMost", "cbCustomizeShowTopMost"),
        Radio(&TOptionForm::rbCustomizeFileSaveLast, 1, &TOptionForm::rbCustomizeFileSaveRun,
              "CustomizeFileSave", "rbCustomizeFileSaveLast"),
        Radio(&TOptionForm::rbCustomizeFileSaveSet, 2, &TOptionForm::rbCustomizeFileSaveRun,
              "CustomizeFileSave", "rbCustomizeFileSaveSet"),
        Edit([](TOptionForm& form) { return form.edCustomizeFileSaveSetPath; }, QStringLiteral("/保存先/A"),
             QStringLiteral("/保存先/B"), QStringLiteral("CustomizeFileSaveSetPath"),
             "edCustomizeFileSaveSetPath"),
        Box("CustomizeTaskHideLog", "cbCustomizeTaskHideLog"),
        Box("CustomizeTaskHideSend", "cbCustomizeTaskHideSend"),
        Box("CustomizeTaskHideFileSend", "cbCustomizeTaskHideFileSend"),
        Box("CustomizeTaskHideChat", "cbCustomizeTaskHideChat"),
        Box("CustomizeTaskHideGlobalChat", "cbCustomizeTaskHideGlobalChat"),
        Box("CustomizeTaskHideAbsence", "cbCustomizeTaskHideAbsence"),
        Box("SecurityFileRecvCancel", "cbSecurityFileRecvCancel"),
        Box("SecurityFileRecvCancelAbsence", "cbSecurityFileRecvCancelAbsence"),
        Box("SecurityLetter", "cbSecurityLetter"),
        Password(&TOptionForm::edSecurityLetterPassword, "SecurityLetterPassword",
                 "edSecurityLetterPassword"),
        Box("SecurityOption", "cbSecurityOption"),
        Password(&TOptionForm::edSecurityOptionPassword, "SecurityOptionPassword",
                 "edSecurityOptionPassword"),
        Box("SecurityLog", "cbSecurityLog"),
        Password(&TOptionForm::edSecurityLogPassword, "SecurityLogPassword", "edSecurityLogPassword"),
        Radio(&TOptionForm::rbCustomizeSoundBeep, 1, &TOptionForm::rbCustomizeSoundOff, "CustomizeSoundKind",
              "rbCustomizeSoundBeep"),
        Radio(&TOptionForm::rbCustomizeSoundWave, 2, &TOptionForm::rbCustomizeSoundOff, "CustomizeSoundKind",
              "rbCustomizeSoundWave"),
        Combo(&TOptionForm::cbAnimationMouse, 3, 0, "AnimationMouse", "cbAnimationMouse"),
        Combo(&TOptionForm::cbAnimationTaskTrayIcon, 2, 0, "AnimationTaskTrayIcon",
              "cbAnimationTaskTrayIcon"),
        Box("NoticeLogin", "cbEventOtherLogin"),
        Box("NoticeLogout", "cbEventOtherLogout"),
        Box("NoticeChatLogin", "cbEventOtherChatLogin"),
        Box("NoticeChatLoginAnytime", "cbNoticeChatLoginAnytime"),
        Box("NoticeChatLogout", "cbEventOtherChatLogout"),
        Box("NoticeChatLogoutAnytime", "cbNoticeChatLogoutAnytime"),
        Box("NoticeAbsence", "cbEventOtherAbsence"),
        Box("NoticeNonAbsence", "cbEventOtherNonAbsence"),
        Box("NoticeRecv", "cbEventRecv"),
        Box("NoticeMessageOpen", "cbEventMessageOpen"),
        Combo(&TOptionForm::cbNoticePosition, 2, 0, "NoticePosition", "cbNoticePosition"),
        Box("NoticeAutoClose", "cbNoticeAutoClose"),
        Box("NoticeAutoCloseAbsenceCancel", "cbNoticeAutoCloseAbsenceCancel"),
        Box("NoticeAbsenceHide", "cbEventAbsenceHide"),
        Box("NetworkPort", "cbNetworkPort"),
        Edit([](TOptionForm& form) { return form.edNetworkPortNo; }, QStringLiteral("51001"),
             QStringLiteral("51000"), QStringLiteral("NetworkPortNo"), "edNetworkPortNo"),
        Edit([](TOptionForm& form) { return form.edNetworkFTPPortNo; }, QStringLiteral("52001"),
             QStringLiteral("52000"), QStringLiteral("NetworkFTPPortNo"), "edNetworkFTPPortNo"),
    };
    // Five hot keys, indices 0 to 4 of the form's hkCustomizeHotKey array.
    for (size_t k = 0; k < 5; ++k)
        controls.push_back(HotKey(k));
    // One edit per sound file, counted from 0 in both name and key, e.g. k = 2 gives
    // edCustomizeSoundFile2 under CustomizeSoundFile2 with A "/音/a2.wav".
    for (size_t k = 0; k < size_t(SoundFileCount); ++k)
        controls.push_back(Edit([k](TOptionForm& form) { return form.edCustomizeSoundFile[k]; },
                                QStringLiteral("/音/a%1.wav").arg(k), QString(),
                                QStringLiteral("CustomizeSoundFile%1").arg(k),
                                "edCustomizeSoundFile" + std::to_string(k)));
    // The first away kind's message, through the kind chosen in the list and its memo.
    controls.push_back({"mmAbsenceMessage", QStringLiteral("Absence-Message0"), QStringLiteral("外出中A"),
                        QStringLiteral("外出中B"),
                        [](TOptionForm& form, bool bA) {
                            // The memo edits the message of whichever away kind is chosen in the
                            // list, so kind 0 is chosen and its click handler run before the text
                            // is set; otherwise the text could land on another kind.
                            form.cbAbsence->setCurrentIndex(0);
                            form.cbAbsenceClick();
                            form.mmAbsenceMessage->setPlainText(bA ? QStringLiteral("外出中A")
                                                                   : QStringLiteral("外出中B"));
                        },
                        [](TOptionForm& form) {
                            // Shown makes the same choice first, so it reads kind 0's message and
                            // not the last one shown.
                            form.cbAbsence->setCurrentIndex(0);
                            form.cbAbsenceClick();
                            return form.mmAbsenceMessage->toPlainText();
                        }});
    // Appended after the loops; its place in the list has no bearing on the expectations, which go
    // by name and key.
    controls.push_back(Box("CustomizeSecurityData", "cbCustomizeSecurityData"));
    // The first broadcast address, under NetworkBroadcast0: A is a list of one entry, B an empty
    // list. The trailing false, false mark it as no password and as not filled in from the
    // settings, so only the apply test takes it.
    controls.push_back(
        {"lbNetworkList", QStringLiteral("NetworkBroadcast0"), QStringLiteral("198.18.255.255"), QString(),
         [](TOptionForm& form, bool bA) {
             // Clearing first makes B leave no entry and A exactly one, whatever the window held
             // before.
             form.lbNetworkList->clear();
             if (bA)
                 form.lbNetworkList->addItem(QStringLiteral("198.18.255.255"));
         },
         [](TOptionForm& form) {
             // An empty list reads as an empty text, matching sB.
             return form.lbNetworkList->count() > 0 ? form.lbNetworkList->item(0)->text() : QString();
         },
         false, false});
    return controls;
}

// Drops each control whose bFilledIn is false; in this list that is only lbNetworkList.
std::vector<TOptionControl> FilledInControls()
{
    std::vector<TOptionControl> controls = OptionControls();
    std::erase_if(controls, [](const TOptionControl& control) { return !control.bFilledIn; });
    return controls;
}

// What each control must hold (as shown, or as its key stores it) when the case's
// control is at A and every other one at B; a control that shares the case's key
// (another choice of its radio group) is not told apart and is left out.
std::vector<std::pair<const TOptionControl*, QString>> Expected(const std::vector<TOptionControl>& controls,
                                                                const TOptionControl& tried)
{
    // Example: when rbCustomizeSoundWave (key CustomizeSoundKind, A "2") is tried, it expects "2",
    // rbCustomizeSoundBeep shares its key and is skipped, and cbAnimationMouse expects its B, "0".
    std::vector<std::pair<const TOptionControl*, QString>> expected;
    for (const TOptionControl& control : controls) {
        if (control.sName == tried.sName)
            expected.emplace_back(&control, control.sA);
        else if (control.sKey != tried.sKey)
            expected.emplace_back(&control, control.sB);
    }
    // The pairs point into controls, so that vector must stay alive while the result is used; both
    // tests keep it as a local for the whole loop.
    return expected;
}

// A window opened on settings reset to their defaults, with a parameter of its own.
template <class Param>
class OptionWindowTestOf : public OptionFormFixture, public testing::WithParamInterface<Param> {
protected:
    // The settings file the apply writes and the fill-in test prepares, placed by the fixture's
    // Path.
    QString SettingsFile() const { return Path(QStringLiteral("Parvane2.INI")); }
};

using OptionControlTest = OptionWindowTestOf<TOptionControl>;
// Two suites over one parameter type, so each gets its own instantiation with its own list of
// cases.
class OptionApplyTest : public OptionControlTest {};
class OptionFillInTest : public OptionControlTest {};

// Every control is put to B first and the tried one to A last, so its A is what the window holds
// when the apply runs, even where it shares a radio group with an earlier control.
TEST_P(OptionApplyTest, TheControlsValueIsWrittenUnderItsKey)
{
    const std::vector<TOptionControl> controls = OptionControls();
    TOptionForm& form = Open();
    for (const TOptionControl& control : controls)
        control.Put(form, false);
    GetParam().Put(form, true);
    form.btUpdateClick();

    // Read only after btUpdateClick, which wrote the file.
    const IniFile ini(SettingsFile());
    for (const auto& [control, sValue] : Expected(controls, GetParam())) {
        // A key absent from the file reads as an empty text.
        const QString sStored = ini.ReadString(SectionOption, control->sKey, QString());
        EXPECT_EQ(control->bPassword ? PasswordFromStoredForm(sStored) : sStored, sValue)
            << control->sName << " under " << control->sKey.toStdString();
    }
}

// The file is written with the case's values, the settings are read from it, and only then is the
// window opened, since it fills its controls from the settings when it opens.
TEST_P(OptionFillInTest, TheKeysValueIsShownInItsControl)
{
    const std::vector<TOptionControl> controls = FilledInControls();
    {
        // The writing object's scope ends before a second one reads the same file.
        IniFile ini(SettingsFile());
        // The away kinds are read while their titles go on.
        ASSERT_TRUE(ini.WriteString(SectionOption, QStringLiteral("Absence-Title0"), QStringLiteral("外出")));
        for (const TOptionControl& control : controls) {
            const QString sValue = control.sName == GetParam().sName ? control.sA : control.sB;
            // A sibling choice of the tried radio group would write "0" under the same key and
            // overwrite the tried value, e.g. rbCustomizeFileSaveLast over rbCustomizeFileSaveSet
            // under CustomizeFileSave, so it is not written.
            if (control.sName != GetParam().sName && control.sKey == GetParam().sKey)
                continue;
            // Passwords go into the file in their scrambled form, as the window's settings reader
            // expects them.
            ASSERT_TRUE(ini.WriteString(SectionOption, control.sKey,
                                        control.bPassword ? PasswordStoredForm(sValue) : sValue));
        }
    }
    const IniFile ini(SettingsFile());
    // The ports, the options and the away kinds are each read into the settings, so every control
    // the window fills in has its value there.
    SettingsReadPorts(ini);
    SettingsReadOption(ini, QStringLiteral("PC1"));
    SettingsReadAbsence(ini);
    TOptionForm& form = Open();
    for (const auto& [control, sValue] : Expected(controls, GetParam()))
        EXPECT_EQ(control->Shown(form), sValue) << control->sName << " from " << control->sKey.toStdString();
}

// Every row of the window's own control table, flipped and applied: the setting
// takes the control's new value and the file holds it under the setting's key.
using OptionControlRowTest = OptionWindowTestOf<size_t>;

// The row's control set away from what it shows; gives the value as the file stores it.
QString Flip(TOptionForm& form, const TOptionControlRow& row, size_t iRow)
{
    // A named control is found by object name, then handled by its widget class.
    if (const auto* named = std::get_if<TOptionNamedControl>(&row.control)) {
        QWidget* widget = form.findChild<QWidget*>(named->sName);
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            box->setChecked(!box->isChecked());
            return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        }
        // Tested before the line edit: a hot key field also counts as a line edit (the page test
        // below requires a text setting's edit not to be one), and setting its text would not
        // change its hot key. The two numbers alternate, so the new key always differs from the
        // old.
        if (auto* field = qobject_cast<THotKeyEx*>(widget)) {
            field->SetHotKey(TShortCut(field->HotKey() == 49229 ? 49230 : 49229));
            return QString::number(field->HotKey());
        }
        // The text carries the row number, e.g. row 3 gives "行3の値", so rows written under swapped
        // keys would show.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            const QString sText = QStringLiteral("行%1の値").arg(iRow);
            edit->setText(sText);
            return sText;
        }
        // Moves to the next index and wraps, e.g. index 2 of 3 entries goes to 0.
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
            return QString::number(combo->currentIndex());
        }
        ADD_FAILURE() << "no control named " << named->sName.toStdString();
        return QString();
    }
    // Port switches and port edits are reached through member pointers, not names.
    if (const auto* port = std::get_if<TOptionPortSwitch>(&row.control)) {
        QCheckBox* control = form.*port->box;
        control->setChecked(!control->isChecked());
        return control->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    }
    // The port number goes up by one, e.g. "51000" to "51001"; text that is no number reads as 0
    // and becomes "1".
    if (const auto* port = std::get_if<TOptionPortEdit>(&row.control)) {
        QLineEdit* control = form.*port->edit;
        control->setText(QString::number(control->text().toInt() + 1));
        return control->text();
    }
    // If no button is checked, iChecked stays at the last one, so the next is the first. The value
    // returned is the number paired with the button, not its position.
    if (const auto* group = std::get_if<TOptionChoiceGroup>(&row.control)) {
        const auto& buttons = group->buttons;
        size_t iChecked = buttons.size() - 1;
        for (size_t i = 0; i < buttons.size(); ++i)
            if ((form.*buttons[i].first)->isChecked())
                iChecked = i;
        const auto& [next, iValue] = buttons[(iChecked + 1) % buttons.size()];
        (form.*next)->setChecked(true);
        return QString::number(iValue);
    }
    ADD_FAILURE() << "a row of no known kind";
    return QString();
}

// The row's setting as the file stores it: a bool as "1" or "0", a text as is, any other pointed
// value as its number.
QString SettingText(const TOptionControlRow& row)
{
    return std::visit(
        [](auto setting) {
            using S = decltype(setting);
            if constexpr (std::is_same_v<S, bool*>)
                return *setting ? QStringLiteral("1") : QStringLiteral("0");
            else if constexpr (std::is_same_v<S, QString*>)
                return *setting;
            else
                return QString::number(*setting);
        },
        row.setting);
}

TEST_P(OptionControlRowTest, AFlippedControlIsTakenAndWrittenUnderItsSettingsKey)
{
    const TOptionControlRow& row = OptionControlRows()[GetParam()];
    // The setting's address, without its type, is what OptionKeyName looks up to find the key.
    const void* pVariable = std::visit([](auto setting) -> const void* { return setting; }, row.setting);
    const QString sKey = OptionKeyName(pVariable);
    // An empty name means the row's variable is in no row of the key table, so the file check
    // below would have no key.
    ASSERT_FALSE(sKey.isEmpty()) << "row " << GetParam() << " is no setting of the key table";
    TOptionForm& form = Open();
    const QString sValue = Flip(form, row, GetParam());
    form.btUpdateClick();
    // A changed port switch only says that the ports change at the next start.
    QStringList slBoxes = BoxTexts();
    if (std::holds_alternative<TOptionPortSwitch>(row.control))
        slBoxes.removeAll(QStringLiteral("ポート番号の設定は、Parvane 2を再起動後に有効になります。"));
    ASSERT_TRUE(slBoxes.isEmpty()) << slBoxes.join(u'\n').toStdString();

    // The setting variable itself must have taken the new value, not only the file.
    EXPECT_EQ(SettingText(row), sValue) << sKey.toStdString();
    // A missing key reads as "-", which is none of the values Flip returns.
    const QString sStored = IniFile(SettingsFile()).ReadString(SectionOption, sKey, QStringLiteral("-"));
    // A key whose name ends in Password is stored scrambled and is compared in its plain form.
    EXPECT_EQ(sKey.endsWith(QStringLiteral("Password")) ? PasswordFromStoredForm(sStored) : sStored, sValue)
        << sKey.toStdString();
}

// The widgets a row fills in and takes.
std::vector<QWidget*> RowWidgets(const TOptionForm& form, const TOptionControlRow& row)
{
    // A choice group gives all its buttons; every other kind gives one widget.
    return std::visit(
        [&form](auto control) -> std::vector<QWidget*> {
            using C = decltype(control);
            if constexpr (std::is_same_v<C, TOptionNamedControl>)
                return {form.findChild<QWidget*>(control.sName)};
            else if constexpr (std::is_same_v<C, TOptionPortSwitch>)
                return {form.*control.box};
            else if constexpr (std::is_same_v<C, TOptionPortEdit>)
                return {form.*control.edit};
            else {
                std::vector<QWidget*> buttons;
                for (const auto& [button, iValue] : control.buttons)
                    buttons.push_back(form.*button);
                return buttons;
            }
        },
        row.control);
}

using OptionControlTableTest = OptionFormFixture;

// A control that holds a value and has no row would be neither filled in nor
// taken by the apply; only these few are handled beside the table.
TEST_F(OptionControlTableTest, EveryControlThatHoldsASettingHasARow)
{
    TOptionForm& form = Open();
    std::vector<QWidget*> covered = {
        form.edMachineName,        // the engine's, shown only
        form.cbCustomizeMultiUser, // moves the files
        form.cbAbsence,            // chooses the away kind the memo edits
        form.edPassword,           // opens the locked window
    };
    // Every widget any row fills in and takes is added to the four handled beside the table.
    for (const TOptionControlRow& row : OptionControlRows())
        for (QWidget* widget : RowWidgets(form, row))
            covered.push_back(widget);
    std::vector<QWidget*> controls;
    // Only check boxes, radio buttons, line edits and combos count as holding a value; push
    // buttons and other widgets are not checked.
    for (QWidget* w : form.findChildren<QWidget*>())
        if (w->window() != &form) // the file dialogs'
            continue;
        else if (qobject_cast<QAbstractButton*>(w)
                     ? qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)
                     : qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))
            controls.push_back(w);
    // Without this, a form whose walk found nothing would pass.
    ASSERT_FALSE(controls.empty());
    for (QWidget* control : controls)
        EXPECT_NE(std::find(covered.begin(), covered.end(), control), covered.end())
            << control->objectName().toStdString();
}

// Every row of the key table that names a control finds exactly one control of
// that name on one of the window's pages, of the kind its setting takes: else
// the setting would be neither shown nor taken by the apply.
TEST_F(OptionControlTableTest, EveryKeyWithAControlHasItOnAPage)
{
    TOptionForm& form = Open();
    // The seven pages of the window; a control outside all of them is never shown.
    const std::vector<QWidget*> pages = {form.tsProfile,   form.tsAbsence, form.tsEvent,   form.tsSound,
                                         form.tsCustomize, form.tsNetwork, form.tsPassword};
    // Counts the keys that name a control, so the final check shows that the loop tested at least
    // one.
    int iNamed = 0;
    for (const std::vector<TOptionKey>& keys : {OptionKeysBeforeAbsence(), OptionKeysAfterAbsence()})
        for (const TOptionKey& key : keys) {
            if (key.control.isEmpty())
                continue;
            ++iNamed;
            SCOPED_TRACE(key.name.toStdString());
            // Exactly one match: none means the setting is never shown, two mean the fill-in and
            // the apply could pick different widgets.
            const QList<QWidget*> found = form.findChildren<QWidget*>(key.control);
            ASSERT_EQ(found.size(), 1) << key.control.toStdString();
            QWidget* control = found[0];
            EXPECT_TRUE(std::any_of(pages.begin(), pages.end(),
                                    [control](QWidget* page) { return page->isAncestorOf(control); }));
            // A bool setting needs a check box, an int one a combo or a hot key field, and any
            // other a line edit that is not a hot key field.
            const bool bKind = std::visit(
                [control](auto variable) {
                    using V = decltype(variable);
                    if constexpr (std::is_same_v<V, bool*>)
                        return qobject_cast<QCheckBox*>(control) != nullptr;
                    else if constexpr (std::is_same_v<V, int*>)
                        return qobject_cast<QComboBox*>(control) != nullptr ||
                               qobject_cast<THotKeyEx*>(control) != nullptr;
                    else
                        return qobject_cast<QLineEdit*>(control) != nullptr &&
                               qobject_cast<THotKeyEx*>(control) == nullptr;
                },
                key.variable);
            EXPECT_TRUE(bKind) << control->metaObject()->className();
        }
    EXPECT_GT(iNamed, 0);
}

// The control's name becomes the test name, so each name must be a valid test name and unique
// within a suite.
std::string CaseName(const testing::TestParamInfo<TOptionControl>& info)
{
    return info.param.sName;
}

INSTANTIATE_TEST_SUITE_P(EveryControl, OptionApplyTest, testing::ValuesIn(OptionControls()), CaseName);
INSTANTIATE_TEST_SUITE_P(EveryControl, OptionFillInTest, testing::ValuesIn(FilledInControls()), CaseName);
// One case per row index; each case is named after the key the row's setting is stored under.
INSTANTIATE_TEST_SUITE_P(EveryRow, OptionControlRowTest,
                         testing::Range(size_t(0), OptionControlRows().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             const TOptionControlRow& row = OptionControlRows()[info.param];
                             return TestSupport::ReadableName(OptionKeyName(std::visit(
                                 [](auto setting) -> const void* { return setting; }, row.setting)));
                         });

} // namespace

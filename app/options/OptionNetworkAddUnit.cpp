/*
 * Runs the dialog that asks for one extra address. OK hands the typed text, the listed addresses
 * and a resolver to NetworkAddCheck. Depending on the result, it refuses the text, asks before
 * keeping a name that does not resolve, or writes the checked address back into the field and
 * accepts.
 */
#include "OptionNetworkAddUnit.h"

#include "AppTexts.h"
#include "MessageBox.h"
#include "MessageBoxes.h"
#include "OptionRules.h"
#include "ParvaneNetwork.h"
#include "WidgetHelpers.h"

#include <QLineEdit>

TOptionNetworkAddForm::TOptionNetworkAddForm(QStringList slList)
    : TOptionInputForm(QStringLiteral("アドレス追加 - Parvane 2"),
                       QStringLiteral("追加するアドレスを入力してください。"),
                       QStringLiteral("追加するアドレス"), QStringLiteral("edNetworkAdd"), 281),
      Resolve(&TParvaneNetwork::DomainToIPAddress), PrList(std::move(slList))
{
    edInput->setAttribute(Qt::WA_InputMethodEnabled, false);
}

void TOptionNetworkAddForm::btOkClick()
{
    // The system's resolver holds the program until it answers, seconds for a name it
    // does not know.
    std::function<QString(const QString&)> resolve;
    // With Resolve left empty, resolve stays empty too, and NetworkAddCheck then accepts any
    // well-formed name without looking it up.
    if (Resolve)
        resolve = [this](const QString& sName) {
            const TBusyCursor busy;
            return Resolve(sName);
        };
    const TNetworkAddCheck check = NetworkAddCheck(edInput->text(), PrList, resolve);
    if (check.Result == TNetworkAddCheck::Refuse) {
        Refuse(check.sText, true);
        return;
    }
    // Any answer but Yes keeps the dialog open with the text selected, so it can be retyped.
    // MB_DEFBUTTON2 makes No the default.
    if (check.Result == TNetworkAddCheck::Ask &&
        MessageBoxShow(check.sText, ApplicationTitle,
                       MessageBox::MB_YESNO | MessageBox::MB_ICONWARNING | MessageBox::MB_DEFBUTTON2) !=
            MessageBox::IDYES) {
        edInput->setFocus();
        edInput->selectAll();
        return;
    }
    // The field receives the trimmed address, so whoever reads the field after Accept gets the
    // checked value rather than the raw input.
    edInput->setText(check.sAddress);
    Accept();
}

#include "WidgetHelpers.h"

#include "MemoEx.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <cmath>
#include <memory>

TBusyCursor::TBusyCursor()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor()
{
    QGuiApplication::restoreOverrideCursor();
}

QPushButton* AutoDefaultButton(const QString& sCaption, QWidget* parent)
{
    auto* button = new QPushButton(sCaption, parent);
    button->setAutoDefault(true);
    return button;
}

void FlatButtonsAfter(QWidget* last, const QList<QWidget*>& buttons)
{
    for (QWidget* button : buttons) {
        QWidget::setTabOrder(last, button);
        last = button;
    }
}

QPlainTextEdit* MessageViewCreate(const QString& sObjectName, QWidget* parent)
{
    auto* edit = new TMemoEx(parent);
    edit->setObjectName(sObjectName);
    edit->setReadOnly(true);
    edit->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setTabChangesFocus(true);
    return edit;
}

namespace {

const QString kSelectAllItem = QStringLiteral("すべてを選択(&A)");

// Shows the edit's own menu in place of the one the toolkit would, with the item renamed.
template <class TEdit> class TEditMenu : public QObject {
public:
    TEditMenu(TEdit* edit, QWidget* target) : QObject(edit), FEdit(edit) { target->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ContextMenu)
            return false;
        // The menu is the edit's child: a window freed while it is open takes it along.
        const QPointer<QMenu> menu(FEdit->createStandardContextMenu());
        // The text edits name the item; the line edit's is known by its shortcut alone.
        const QString sShortcut =
            u'\t' + QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText);
        for (QAction* action : menu->actions()) {
            if (action->objectName() == QStringLiteral("select-all") || action->text().endsWith(sShortcut))
                action->setText(kSelectAllItem + sShortcut);
        }
        menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
        // Nothing of the filter, which went with its edit if the window did.
        delete menu.data();
        return true;
    }

private:
    TEdit* FEdit;
};

} // namespace

void EditMenuSet(QLineEdit* edit)
{
    new TEditMenu<QLineEdit>(edit, edit);
}

void EditMenuSet(QPlainTextEdit* edit)
{
    // The text area is the viewport, which gets the menu's event.
    new TEditMenu<QPlainTextEdit>(edit, edit->viewport());
}

namespace {

constexpr double kKeptContrast = 3.0;
constexpr double kReadableContrast = 4.5;

double RelativeLuminance(const QColor& colour)
{
    const auto linear = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableColour(const QColor& colour, const QColor& background)
{
    if (ContrastRatio(colour, background) >= kKeptContrast)
        return colour;
    // Away from the background: toward white on a dark one, toward black on a light one.
    const bool bLighter = RelativeLuminance(background) < 0.18;
    const QColor hsl = colour.toHsl();
    QColor moved = colour;
    for (int lightness = hsl.lightness(); lightness >= 0 && lightness <= 255;
         lightness += bLighter ? 1 : -1) {
        moved = QColor::fromHsl(hsl.hslHue(), hsl.hslSaturation(), lightness, colour.alpha());
        if (ContrastRatio(moved, background) >= kReadableContrast)
            break;
    }
    return moved.toRgb();
}

QColor ReadableOnLabel(const QColor& colour, const QLabel* label)
{
    return ReadableColour(colour, label->palette().color(label->backgroundRole()));
}

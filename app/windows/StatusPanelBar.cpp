/*
 * Draws a bar of panels laid left to right, each with a width (50 by default), a text and an
 * optional colour. Setters ignore indexes out of range, keep widths at zero or more and schedule a
 * repaint. PanelRect sums the earlier widths to find a panel's left edge, which both painting and
 * an owner placing widgets over a panel rely on. The height is fixed at construction from the
 * font; each resize emits Resized so the owner can set the widths again.
 */
#include "StatusPanelBar.h"

#include <QPainter>

namespace {

// Room above and below the text of a panel.
constexpr int kVerticalPadding = 6;

} // namespace

TStatusPanelBar::TStatusPanelBar(QWidget* parent) : QWidget(parent)
{
    SetPanelCount(1);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

void TStatusPanelBar::SetPanelCount(int iCount)
{
    // A negative count gives no panels; panels kept by the resize keep their settings, and new
    // ones start at width 50.
    FPanels.resize(qMax(0, iCount));
    update();
}

int TStatusPanelBar::PanelWidth(int iIndex) const
{
    return (iIndex >= 0 && iIndex < FPanels.size()) ? FPanels[iIndex].width : 0;
}

void TStatusPanelBar::SetPanelWidth(int iIndex, int iWidth)
{
    if (iIndex < 0 || iIndex >= FPanels.size())
        return;
    FPanels[iIndex].width = qMax(0, iWidth);
    update();
}

QString TStatusPanelBar::PanelText(int iIndex) const
{
    return (iIndex >= 0 && iIndex < FPanels.size()) ? FPanels[iIndex].text : QString();
}

void TStatusPanelBar::SetPanelText(int iIndex, const QString& sText)
{
    if (iIndex < 0 || iIndex >= FPanels.size())
        return;
    FPanels[iIndex].text = sText;
    update();
}

QColor TStatusPanelBar::PanelColor(int iIndex) const
{
    return (iIndex >= 0 && iIndex < FPanels.size()) ? FPanels[iIndex].color : QColor();
}

void TStatusPanelBar::SetPanelColor(int iIndex, const QColor& color)
{
    if (iIndex < 0 || iIndex >= FPanels.size())
        return;
    FPanels[iIndex].color = color;
    update();
}

QRect TStatusPanelBar::PanelRect(int iIndex) const
{
    int left = 0;
    // Widths 120, 50, 91: panel 2 starts at 170. Past the last panel the sum stops, and PanelWidth
    // gives 0.
    for (int i = 0; i < iIndex && i < FPanels.size(); ++i)
        left += FPanels[i].width;
    return QRect(left, 0, PanelWidth(iIndex), height());
}

QSize TStatusPanelBar::sizeHint() const
{
    // The height is the font's height plus 6; the constructor fixes the bar at it.
    return QSize(200, fontMetrics().height() + kVerticalPadding);
}

void TStatusPanelBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    for (int i = 0; i < FPanels.size(); ++i) {
        const QRect panel = PanelRect(i);
        // A sunken edge between panels, as the styles draw none of their own here.
        if (i + 1 < FPanels.size()) {
            painter.setPen(palette().color(QPalette::Mid));
            // The edge takes the panel's own two rightmost columns, and the last panel gets none.
            painter.drawLine(panel.right() - 1, 2, panel.right() - 1, height() - 3);
            painter.setPen(palette().color(QPalette::Light));
            painter.drawLine(panel.right(), 2, panel.right(), height() - 3);
        }
        painter.setPen(FPanels[i].color.isValid() ? FPanels[i].color : palette().color(QPalette::WindowText));
        // The text starts one pixel right of the panel's left edge.
        painter.drawText(panel.adjusted(1, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter, FPanels[i].text);
    }
}

void TStatusPanelBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Emitted after the base handling, so a handler reading width() sees the new size.
    emit Resized();
}

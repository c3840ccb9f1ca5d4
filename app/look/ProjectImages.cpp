/*
 * Draws every built-in image of the program with QPainter on transparent pixmaps, in coordinates
 * of an ImageSize square. Draw wraps each paint routine with antialiasing on a blank pixmap.
 * PaintMark draws the flame mark, and TaskIconStrip repeats it across one strip in colour and in
 * grey, with a sweep sector for each animation frame. Toolbar images come from small shape helpers
 * such as Envelope, Arrow and Bubble. Each toolbar image also gets a disabled variant from
 * Disabled. Greyed and Disabled rewrite pixels through QImage; the other public functions each
 * draw a single icon.
 */
#include "ProjectImages.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <functional>

namespace ProjectImages {

namespace {

// Each sweep frame turns the sector by 24 degrees, so fifteen frames make one full turn of 360
// degrees.
constexpr int MeteorFrames = 15;

QPainterPath FlamePath()
{
    QPainterPath path;
    path.moveTo(8.0, 15.5);
    path.cubicTo(2.0, 15.5, 1.0, 10.0, 4.0, 6.5);
    path.cubicTo(5.0, 8.5, 6.0, 8.5, 6.5, 8.0);
    path.cubicTo(5.5, 5.0, 7.5, 2.0, 10.0, 0.5);
    path.cubicTo(9.5, 3.5, 15.0, 6.5, 14.0, 11.0);
    path.cubicTo(13.5, 14.0, 11.0, 15.5, 8.0, 15.5);
    path.closeSubpath();
    return path;
}

QPainterPath CorePath()
{
    QPainterPath path;
    path.moveTo(8.0, 14.5);
    path.cubicTo(5.5, 14.5, 5.0, 11.5, 6.5, 9.5);
    path.cubicTo(7.0, 11.0, 8.0, 11.0, 8.5, 8.0);
    path.cubicTo(10.5, 9.5, 11.5, 12.0, 10.5, 13.5);
    path.cubicTo(10.0, 14.2, 9.0, 14.5, 8.0, 14.5);
    path.closeSubpath();
    return path;
}

QPixmap Blank()
{
    QPixmap pixmap(ImageSize, ImageSize);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPixmap Draw(const std::function<void(QPainter&)>& paint)
{
    QPixmap pixmap = Blank();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return pixmap;
}

QPixmap Greyed(const QPixmap& source, qreal rFade)
{
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int grey = qGray(c.rgb());
            const int lifted = grey + int((255 - grey) * rFade);
            image.setPixelColor(x, y, QColor(lifted, lifted, lifted, c.alpha()));
        }
    return QPixmap::fromImage(image);
}

// How much of a disabled image shows over the window behind it.
constexpr qreal kDisabledOpacity = 0.35;

// An image drawn disabled on any window colour: grey and mostly see-through, so
// that it fades into a light window and a dark one alike (an image lightened
// instead shines on a dark one as brightly as an enabled one).
QPixmap Disabled(const QPixmap& source)
{
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int grey = qGray(c.rgb());
            // The colour is dropped to grey and the alpha is scaled: a fully opaque pixel, 255,
            // becomes qRound(255 * 0.35) = 89.
            image.setPixelColor(x, y, QColor(grey, grey, grey, qRound(c.alpha() * kDisabledOpacity)));
        }
    return QPixmap::fromImage(image);
}

// The flame on a 16 x 16 painter, with an optional dark sector of the meteor sweep (frame 1..15).
void PaintMark(QPainter& p, bool bColour, int iFrame)
{
    {
        const QPainterPath flame = FlamePath();
        QLinearGradient fill(0, 16, 0, 0);
        if (bColour) {
            fill.setColorAt(0.0, QColor(0xd8, 0x20, 0x10));
            fill.setColorAt(0.6, QColor(0xf8, 0x80, 0x10));
            fill.setColorAt(1.0, QColor(0xff, 0xd0, 0x40));
        } else {
            fill.setColorAt(0.0, QColor(0x60, 0x60, 0x60));
            fill.setColorAt(1.0, QColor(0xc0, 0xc0, 0xc0));
        }
        p.fillPath(flame, fill);
        p.fillPath(CorePath(), bColour ? QColor(0xff, 0xf0, 0xa0) : QColor(0xe8, 0xe8, 0xe8));
        // Frame 0 draws the plain mark with no sector.
        if (iFrame > 0) {
            p.save();
            // The clip keeps the dark sector inside the flame's outline.
            p.setClipPath(flame);
            QPainterPath sector;
            sector.moveTo(8, 8);
            // The sector starts at 90 - 24 * frame degrees and spans 60: frame 1 starts at 66
            // degrees, and frame 15 is back at 90.
            sector.arcTo(QRectF(-4, -4, 24, 24), 90.0 - iFrame * 24.0, 60.0);
            sector.closeSubpath();
            p.fillPath(sector, QColor(0, 0, 0, 120));
            p.restore();
        }
        // The outline is drawn last so that the fills and the sector do not cover it.
        p.setPen(QPen(bColour ? QColor(0x80, 0x10, 0x00) : QColor(0x40, 0x40, 0x40), 0.8));
        p.drawPath(flame);
    }
}

QPixmap Mark(bool bColour, int iFrame)
{
    return Draw([&](QPainter& p) { PaintMark(p, bColour, iFrame); });
}

QPixmap Badge(const QColor& colour, const QString& sLetter, bool bRound)
{
    return Draw([&](QPainter& p) {
        p.setPen(QPen(colour.darker(160), 1.0));
        p.setBrush(colour);
        if (bRound)
            p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        else
            p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        QFont font;
        font.setPixelSize(10);
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, sLetter);
    });
}

QPixmap Envelope(bool bOpen)
{
    return Draw([&](QPainter& p) {
        p.setPen(QPen(QColor(0x40, 0x50, 0x80), 1.0));
        p.setBrush(QColor(0xf4, 0xf4, 0xff));
        p.drawRect(QRectF(1.5, 4.5, 13, 9));
        if (bOpen) {
            p.drawLine(QPointF(1.5, 4.5), QPointF(8, 1));
            p.drawLine(QPointF(8, 1), QPointF(14.5, 4.5));
            p.drawLine(QPointF(1.5, 13.5), QPointF(8, 8.5));
            p.drawLine(QPointF(8, 8.5), QPointF(14.5, 13.5));
        } else {
            p.drawLine(QPointF(1.5, 4.5), QPointF(8, 9.5));
            p.drawLine(QPointF(8, 9.5), QPointF(14.5, 4.5));
        }
    });
}

// The base is taken by value and the arrow is painted over its lower right corner; the arrow's
// shape reaches to 16 on both axes.
QPixmap Arrow(QPixmap base)
{
    QPainter p(&base);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(9, 11);
    arrow.lineTo(12, 11);
    arrow.lineTo(12, 9);
    arrow.lineTo(15.5, 12.5);
    arrow.lineTo(12, 16);
    arrow.lineTo(12, 14);
    arrow.lineTo(9, 14);
    arrow.closeSubpath();
    p.fillPath(arrow, QColor(0x20, 0xa0, 0x30));
    return base;
}

QPixmap Bubble(const QColor& colour, const QRectF& rect, const QString& sText)
{
    return Draw([&](QPainter& p) {
        p.setPen(QPen(colour.darker(170), 1.0));
        p.setBrush(colour);
        p.drawRoundedRect(rect, 3, 3);
        QPolygonF tail;
        // The tail points hang below the bubble's bottom edge, near its left end.
        tail << QPointF(rect.left() + 3, rect.bottom()) << QPointF(rect.left() + 2, rect.bottom() + 3)
             << QPointF(rect.left() + 6, rect.bottom());
        p.drawPolygon(tail);
        if (!sText.isEmpty()) {
            QFont font;
            font.setPixelSize(9);
            font.setBold(true);
            p.setFont(font);
            p.setPen(colour.darker(250));
            p.drawText(rect, Qt::AlignCenter, sText);
        }
    });
}

// The list's order is the toolbar's index, which ToolbarImages and ToolbarDisabledImage both rely
// on; the fourth entry is an empty image.
QList<QPixmap> ToolbarPixmaps()
{
    QList<QPixmap> images;
    images << Arrow(Envelope(false));
    images << Envelope(true);
    images << Bubble(QColor(0xff, 0xe8, 0x90), QRectF(1.5, 1.5, 13, 10), QStringLiteral("?"));
    images << Blank();
    images << Arrow(Draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.0));
        p.setBrush(Qt::white);
        QPolygonF page;
        page << QPointF(2.5, 0.5) << QPointF(8.5, 0.5) << QPointF(11.5, 3.5) << QPointF(11.5, 14.5)
             << QPointF(2.5, 14.5);
        p.drawPolygon(page);
        for (int y = 5; y <= 11; y += 3)
            p.drawLine(QPointF(4.5, y), QPointF(9.5, y));
    }));
    images << Draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x30, 0x60, 0x30), 1.0));
        p.setBrush(QColor(0xb0, 0xe8, 0xb0));
        p.drawRoundedRect(QRectF(0.5, 0.5, 10, 7), 2, 2);
        p.setBrush(QColor(0xb0, 0xd0, 0xff));
        p.setPen(QPen(QColor(0x30, 0x40, 0x80), 1.0));
        p.drawRoundedRect(QRectF(5.5, 6.5, 10, 7), 2, 2);
        p.drawLine(QPointF(12.5, 13.5), QPointF(13.5, 15.5));
    });
    images << Draw([](QPainter& p) {
        QPainterPath moon;
        moon.addEllipse(QRectF(1.5, 1.5, 13, 13));
        QPainterPath bite;
        bite.addEllipse(QRectF(6, -1, 12, 12));
        p.fillPath(moon.subtracted(bite), QColor(0xe0, 0xb0, 0x20));
        p.setPen(QPen(QColor(0x80, 0x60, 0x00), 0.8));
        p.drawPath(moon.subtracted(bite));
    });
    images << Draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x60, 0x40, 0x20), 1.0));
        p.setBrush(QColor(0xf0, 0xe0, 0xc0));
        p.drawRect(QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1.0));
        for (int y = 4; y <= 12; y += 2)
            p.drawLine(QPointF(4.5, y + 0.5), QPointF(11.5, y + 0.5));
    });
    images << Draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x10, 0x50, 0x90), 1.0));
        p.setBrush(QColor(0x90, 0xc8, 0xf0));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(3, 4.5), QPointF(13, 4.5));
        p.drawLine(QPointF(3, 11.5), QPointF(13, 11.5));
    });
    return images;
}

} // namespace

QPixmap TaskIconStrip()
{
    // Thirty-three cells: cell 0 stays transparent, cells 1 to 16 hold the colour mark for frames
    // 0 to 15, and cells 17 to 32 hold the grey mark for the same frames.
    QPixmap strip(ImageSize * 33, ImageSize);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    for (int i = 1; i <= 1 + MeteorFrames; ++i) {
        // Cell i holds frame i - 1, so cell 1 is the plain colour mark and cell 2 is the first
        // sweep frame.
        painter.drawPixmap((i)*ImageSize, 0, Mark(true, i - 1));
        painter.drawPixmap((i + 16) * ImageSize, 0, Mark(false, i - 1));
    }
    return strip;
}

QIcon TaskIconImage(int iIndex)
{
    // The strip is built once, on the first call, and every later call cuts from it.
    static const QPixmap strip = TaskIconStrip();
    // An index outside the strip falls back to cell 0, which is transparent.
    if (iIndex < 0 || iIndex >= 33)
        iIndex = 0;
    return QIcon(strip.copy(iIndex * ImageSize, 0, ImageSize, ImageSize));
}

QList<QIcon> LoginUserImages()
{
    QList<QIcon> icons;
    icons << QIcon(Badge(QColor(0x90, 0x90, 0x90), QStringLiteral("?"), true));
    const QPixmap older = Badge(QColor(0xe0, 0x60, 0x20), QStringLiteral("P"), true);
    // The second badge is also offered greyed, lifted 30 percent toward white, as the next entry.
    icons << QIcon(older) << QIcon(Greyed(older, 0.3));
    icons << QIcon(Badge(QColor(0x30, 0x80, 0xd0), QStringLiteral("V"), false));
    icons << QIcon(Badge(QColor(0x30, 0xa0, 0x50), QStringLiteral("T"), false));
    icons << QIcon(Badge(QColor(0x90, 0x40, 0xb0), QStringLiteral("D"), false));
    icons << QIcon(Badge(QColor(0xb0, 0x80, 0x20), QStringLiteral("K"), false));
    icons << QIcon(Badge(QColor(0xd0, 0xa0, 0x10), QStringLiteral("K"), true));
    // The list ends with the flame mark in colour, then in grey.
    icons << QIcon(Mark(true, 0)) << QIcon(Mark(false, 0));
    return icons;
}

QList<QIcon> ToolbarImages()
{
    QList<QIcon> icons;
    const QList<QPixmap> pixmaps = ToolbarPixmaps();
    for (const QPixmap& pixmap : pixmaps) {
        QIcon icon(pixmap);
        // Each icon carries its Disabled variant, so that Qt shows it when the control is
        // disabled.
        icon.addPixmap(Disabled(pixmap), QIcon::Disabled);
        icons << icon;
    }
    return icons;
}

QPixmap ToolbarDisabledImage(int iIndex)
{
    // Each call draws the whole toolbar set again in order to take one image; an index outside the
    // set gives a blank image.
    const QList<QPixmap> pixmaps = ToolbarPixmaps();
    if (iIndex < 0 || iIndex >= pixmaps.size())
        return Blank();
    return Disabled(pixmaps[iIndex]);
}

QImage ProgramMarkImage(int iSize)
{
    QImage image(iSize, iSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The scale maps the mark's ImageSize coordinates onto iSize pixels, so the mark fills any
    // requested size.
    painter.scale(qreal(iSize) / ImageSize, qreal(iSize) / ImageSize);
    PaintMark(painter, true, 0);
    return image;
}

QPixmap NoticeIconImage()
{
    // The pixmap is twice ImageSize on each side, and the painter is scaled by 2 so the mark fills
    // it.
    QPixmap pixmap(2 * ImageSize, 2 * ImageSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(2.0, 2.0);
    PaintMark(painter, true, 0);
    return pixmap;
}

QPixmap OptionHeaderImage()
{
    return Draw([](QPainter& painter) {
        painter.setPen(QPen(QColor(200, 200, 200), 1));
        painter.setBrush(QColor(90, 140, 210));
        // Eight small squares are each rotated 45 degrees further around the centre (8, 8),
        // ringing the circle drawn below.
        for (int i = 0; i < 8; ++i) {
            painter.save();
            painter.translate(8, 8);
            painter.rotate(45.0 * i);
            painter.drawRect(QRectF(-1.5, -7.5, 3, 3));
            painter.restore();
        }
        painter.drawEllipse(QPointF(8, 8), 5, 5);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(8, 8), 2, 2);
    });
}

QIcon SoundButtonImage()
{
    return QIcon(Draw([](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(40, 40, 40));
        painter.drawPolygon(QPolygonF(
            {QPointF(2, 6), QPointF(5, 6), QPointF(9, 2), QPointF(9, 14), QPointF(5, 10), QPointF(2, 10)}));
        painter.setPen(QPen(QColor(30, 90, 200), 1.4));
        painter.setBrush(Qt::NoBrush);
        // Angles are in sixteenths of a degree: each arc runs from -60 to +60 degrees, so the two
        // arcs open to the right of the speaker shape.
        painter.drawArc(QRectF(7, 4, 6, 8), -60 * 16, 120 * 16);
        painter.drawArc(QRectF(7, 1.5, 9, 13), -60 * 16, 120 * 16);
    }));
}

QIcon SearchButtonImage()
{
    return QIcon(Draw([](QPainter& painter) {
        painter.setPen(QPen(QColor(40, 40, 40), 2));
        painter.setBrush(QColor(200, 230, 255));
        painter.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        // A round-capped 3-pixel pen draws the handle from the lens edge down to the lower right
        // corner.
        painter.setPen(QPen(QColor(120, 70, 20), 3, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(10, 10), QPointF(14, 14));
    }));
}

} // namespace ProjectImages

// How the windows look under a dark desktop style (Qt's Fusion style with a dark
// palette, as a desktop that follows a dark theme gives it) beside the light one:
// what is disabled looks disabled, and headings stand out from the window.
#include "DarkPalette.h"
#include "MainFormFixture.h"
#include "OptionFormFixture.h"
#include "WidgetHelpers.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolBar>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>

namespace {

// How far a picture stands out from its background: the summed difference in
// grey of every pixel from the colour of its top left corner.
qint64 StandOut(const QImage& picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const int background = qGray(image.pixel(0, 0));
    qint64 iSum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            iSum += std::abs(qGray(image.pixel(x, y)) - background);
    return iSum;
}

// The palettes the windows are tried in: the desktop's light one (Qt's own) and a dark one.
struct PaletteCase {
    const char* sName;
    std::optional<QPalette> palette;
};
const PaletteCase kPalettes[] = {{"light", std::nullopt}, {"dark", TestSupport::DarkPalette()}};

// Fusion, as both palettes are drawn with, for the time of a test.
class DarkStyle {
public:
    explicit DarkStyle(const PaletteCase& c)
        : FStyle(QApplication::style()->name()), FPalette(QApplication::palette())
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(c.palette ? *c.palette : QApplication::style()->standardPalette());
    }
    ~DarkStyle()
    {
        QApplication::setStyle(QStyleFactory::create(FStyle));
        QApplication::setPalette(FPalette);
    }

private:
    QString FStyle;
    QPalette FPalette;
};

// A colour that reads on its background stays; one that does not keeps its hue
// and moves away from the background until it reads as body text does.
TEST(ReadableColour, KeepsWhatReadsAndMovesTheRestInItsOwnHue)
{
    // The measure: 21 for black on white, 1 for a colour on itself, either way round.
    EXPECT_NEAR(ContrastRatio(QColor(Qt::black), QColor(Qt::white)), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(Qt::white), QColor(Qt::black)), 21.0, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0, 0.001);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), QColor(Qt::white)), 4.48, 0.01);

    const QColor teal(0x00, 0x80, 0x80), blue(Qt::blue), red(Qt::red), yellow(Qt::yellow);
    const QColor light(0xef, 0xef, 0xef), dark(0x35, 0x35, 0x35), mid(0x80, 0x80, 0x80);
    const struct {
        const char* sCase;
        QColor colour;
        QColor background;
        bool bKept;
    } cases[] = {
        {"teal on a light window", teal, light, true},
        {"teal on a dark window", teal, dark, false},
        {"blue on a light window", blue, light, true},
        {"blue on a dark window", blue, dark, false},
        {"red on a dark window", red, dark, true},
        {"yellow on white", yellow, QColor(Qt::white), false},
        {"white on black", QColor(Qt::white), QColor(Qt::black), true},
        {"teal on mid grey", teal, mid, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sCase);
        const QColor readable = ReadableColour(c.colour, c.background);
        if (c.bKept) {
            EXPECT_EQ(readable, c.colour) << qPrintable(readable.name());
            continue;
        }
        EXPECT_GE(ContrastRatio(readable, c.background), 4.5) << qPrintable(readable.name());
        EXPECT_NEAR(readable.hslHue(), c.colour.hslHue(), 1) << qPrintable(readable.name());
        // Lighter on a dark background, darker on a light one.
        EXPECT_EQ(readable.lightness() > c.colour.lightness(), c.background.lightness() < 0x70)
            << qPrintable(readable.name());
    }
}

class DarkStyleMainTest : public MainFormFixture {};

// A disabled command's button stands out from the tool bar far less than the same
// button enabled, on a dark palette as on a light one.
TEST_F(DarkStyleMainTest, DisabledToolBarImagesFadeIntoTheBarOnEveryPalette)
{
    for (const PaletteCase& c : kPalettes) {
        SCOPED_TRACE(c.sName);
        const DarkStyle style(c);
        TMainForm& form = Start();
        ASSERT_FALSE(form.StartFailed());
        form.show();
        for (QAction* action :
             {form.miMessageRecv, form.miToolAbsence, form.miMessageSend, form.miToolFileSend}) {
            SCOPED_TRACE(action->toolTip().toStdString());
            QWidget* button = form.tbMenu->widgetForAction(action);
            ASSERT_NE(button, nullptr);
            action->setEnabled(false);
            const qint64 iDisabled = StandOut(button->grab().toImage());
            action->setEnabled(true);
            const qint64 iEnabled = StandOut(button->grab().toImage());
            action->setEnabled(false);
            EXPECT_LE(2 * iDisabled, iEnabled) << "disabled " << iDisabled << ", enabled " << iEnabled;
        }
        FForm.reset();
    }
}

class DarkStyleOptionTest : public OptionFormFixture {};

// The text of a section heading (after its red square) keeps its teal where that
// reads on the window, and is made readable where it does not: on a dark palette
// it has the contrast of body text against the window.
TEST_F(DarkStyleOptionTest, SectionHeadingsReadOnEveryPalette)
{
    for (const PaletteCase& c : kPalettes) {
        SCOPED_TRACE(c.sName);
        const DarkStyle style(c);
        TOptionForm& form = Open();
        int iHeadings = 0;
        for (QLabel* label : form.findChildren<QLabel*>()) {
            if (!label->text().contains(QStringLiteral("■")))
                continue;
            ++iHeadings;
            const QImage image = label->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QColor window = label->palette().color(QPalette::Window);
            // The heading's text: of the greenish pixels (the square is red), the one
            // that stands out most from the window, which a bold stroke draws in full.
            QColor text = window;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    if (pixel.green() > pixel.red() + 20 &&
                        ContrastRatio(pixel, window) > ContrastRatio(text, window))
                        text = pixel;
                }
            SCOPED_TRACE(label->text().toStdString());
            EXPECT_GE(ContrastRatio(text, window), c.palette ? 4.5 : 3.0) << qPrintable(text.name());
            if (!c.palette) {
                EXPECT_EQ(text, QColor(0x00, 0x80, 0x80)) << qPrintable(text.name());
            }
        }
        EXPECT_GE(iHeadings, 10);
        OptionFormRelease();
    }
}

} // namespace

#pragma once

// A dark desktop style as a desktop that follows a dark theme gives it to Qt:
// light text on dark windows, every colour role derived from them, for the tests
// and pictures of how the windows look there.
#include <QColor>
#include <QPalette>

namespace TestSupport {

inline QPalette DarkPalette()
{
    const QColor window(0x35, 0x35, 0x35);
    const QColor text(0xee, 0xee, 0xee);
    const QColor base(0x2a, 0x2a, 0x2a);
    QPalette palette(text, window, window.lighter(160), window.darker(160), window.darker(120), text,
                     QColor(Qt::white), base, window);
    palette.setColor(QPalette::AlternateBase, window.lighter(110));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
    palette.setColor(QPalette::Highlight, QColor(0x2a, 0x82, 0xda));
    palette.setColor(QPalette::HighlightedText, QColor(Qt::white));
    palette.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xee));
    palette.setColor(QPalette::LinkVisited, QColor(0xb4, 0x8e, 0xe0));
    const QColor disabledText(0x80, 0x80, 0x80);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabledText);
    return palette;
}

} // namespace TestSupport

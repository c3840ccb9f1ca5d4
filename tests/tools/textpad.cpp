// textpad: a plain text editor window, titled "textpad", for the pictures of what a
// user pastes from the program (run by hand: textpad on an X server).
#include <QApplication>
#include <QFontDatabase>
#include <QPlainTextEdit>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QPlainTextEdit editor;
    editor.setWindowTitle(QStringLiteral("textpad"));
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setFamilies({QStringLiteral("IPAGothic"), font.family()});
    editor.setFont(font);
    // A tab as wide as a column of the log's table, so that the cells stand in columns.
    editor.setTabStopDistance(QFontMetricsF(font).horizontalAdvance(u' ') * 16);
    editor.resize(790, 300);
    editor.move(0, 290);
    editor.show();
    return app.exec();
}

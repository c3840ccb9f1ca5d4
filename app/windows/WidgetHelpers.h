#pragma once

// Small widgets made as every window of the program makes them.

#include <QColor>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

// The busy cursor over every window of the program while it lives, for a wait that
// holds the program and that the user would not see otherwise.
class TBusyCursor {
public:
    TBusyCursor();
    ~TBusyCursor();
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

// A button that Return presses while it has the focus, as in a dialog.
QPushButton* AutoDefaultButton(const QString& sCaption, QWidget* parent);
// The flat buttons beside a field (browse, play) were no tab stops where the windows
// were drawn: Tab goes from the field to the next control, and the buttons follow
// last in this order, where the keyboard still reaches them.
void FlatButtonsAfter(QWidget* last, const QList<QWidget*>& buttons);
// A message shown to be read: selectable by keyboard and mouse, not changed, Tab leaves it.
QPlainTextEdit* MessageViewCreate(const QString& sObjectName, QWidget* parent);
// An edit's right-click menu: the toolkit's own, its select-all item named as
// the windows name it, "すべてを選択(&A)" (Ctrl+A, selecting the edit's whole text).
void EditMenuSet(QLineEdit* edit);
void EditMenuSet(QPlainTextEdit* edit);

// How far two colours stand apart for reading, from 1 (the same) to 21 (black on white).
double ContrastRatio(const QColor& a, const QColor& b);
// A fixed text colour on the background it is drawn on: kept where it already
// stands out (3:1, as headings and larger text need), else moved in its own hue,
// lighter on a dark background and darker on a light one, until it reads as body
// text does (4.5:1). The windows' colours, chosen for a light desktop, then stay
// readable on a dark one.
QColor ReadableColour(const QColor& colour, const QColor& background);
// The colour of a label's text drawn in colour on the label's own background.
QColor ReadableOnLabel(const QColor& colour, const QLabel* label);

#pragma once

#include <QLineEdit>

// Where a control places itself within its parent.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// A plain edit box that can place itself along an edge of its parent or fill it.
// Alt with a key types nothing into it (TypedWithAlt).
class TEditEx : public QLineEdit {
    Q_OBJECT

public:
    explicit TEditEx(QWidget* parent = nullptr);

    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);

    // The character shown for each one typed, as for a password; none (0) shows the text.
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar cChar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Realign();

    TAlign FAlign = TAlign::alNone;
    QWidget* FWatched = nullptr;
    QChar FPasswordChar;
};

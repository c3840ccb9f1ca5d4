/*
 * Shows pop-up notices in one shared window, built on first use and reused while it is shown.
 * NoticeAdd and NoticeMessage go through NoticeShow, which asks the notice settings and the away
 * state (from the function given to NoticeAbsenceSourceSet) whether to show at all and whether to
 * close by itself, then hands the text to the window. The window keeps a bounded list of lines
 * with their prepared text, sizes itself to the widest line that fits the work area, and cuts its
 * shape to the painted body. A repeating timer drives the fade by the clock of NoticeClockNow and
 * closes the window when the fade's Tick says so; closing or destroying the window clears the
 * shared pointer.
 */
#include "NoticeUnit.h"

#include "ProjectImages.h"
#include "Settings.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <utility>

namespace {

const QString kTitleText = QStringLiteral("Parvane 2 - Notice -");
// The colour that stands for see-through; the window's shape leaves it out.
const QColor kTransparentColor(192, 192, 192);
const QColor kBodyColor(17, 0, 0);
const QColor kTitleShadow(102, 85, 85);
const QColor kTitleColor(255, 238, 238);
const QColor kBarColor(204, 68, 68);
// Pixels added to the title's width and to each shown line's width; the window takes the widest. A
// 120-pixel title gives 193, and a 180-pixel line gives 214, so that window is 214 wide.
constexpr int kTitleExtra = 73;
constexpr int kLineExtra = 34;
constexpr int kFontPoints = 9;

// Gives the first family the font database holds and sets bFound. With none installed, bFound is
// false and the list's last name is returned, so the font still names a family.
QString FirstInstalled(const QStringList& slFamilies, bool& bFound)
{
    for (const QString& sFamily : slFamilies)
        if (QFontDatabase::hasFamily(sFamily)) {
            bFound = true;
            return sFamily;
        }
    bFound = false;
    return slFamilies.last();
}

QRect WorkArea()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, an 800 by 600 area at the origin is assumed.
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 800, 600);
}

// The rounded body sits 15 pixels right and 20 down, and a 54-pixel circle at the top left holds
// the icon. Both the mask and the painting use this path, so they match.
QPainterPath BodyPath(int iWidth, int iHeight)
{
    QPainterPath path;
    // The circle overlaps the body's corner; the overlap belongs to both.
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(15, 20, iWidth - 15, iHeight - 20), 7.5, 7.5);
    path.addEllipse(QRectF(0, 0, 54, 54));
    return path;
}

} // namespace

quint32 NoticeClockNow()
{
    // Starts on the first call. The milliseconds are cut to 32 bits, so the count wraps after
    // about 49.7 days.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return quint32(clock.elapsed());
}

void NoticeAdd(const QString& Text)
{
    NoticeMessage(Text);
}

namespace {

TNoticeSettings CurrentNoticeSettings()
{
    // Read afresh on each call, so a changed setting applies to the next notice.
    return {NoticeAutoClose, NoticeAutoCloseAbsenceCancel, NoticeAbsenceHide};
}

std::function<bool()>& AbsenceSource()
{
    static std::function<bool()> absence;
    return absence;
}

bool OwnAbsence()
{
    // With no source set, the user counts as present.
    return AbsenceSource() && AbsenceSource()();
}

} // namespace

void NoticeAbsenceSourceSet(std::function<bool()> absence)
{
    AbsenceSource() = std::move(absence);
}

void NoticeMessage(const QString& Text)
{
    NoticeShow(Text, NoticePosition, NoticeMessageAutoClose(CurrentNoticeSettings(), OwnAbsence()));
}

void NoticeShow(const QString& Text, int Position, bool AutoClose)
{
    // A suppressed notice creates no window.
    if (NoticeSuppressed(CurrentNoticeSettings(), OwnAbsence()))
        return;
    if (NoticeForm == nullptr)
        NoticeForm = new TNoticeForm;
    NoticeForm->SetAutoClose(AutoClose);
    // A position outside the seven places keeps the current one. A new window starts at
    // npBottomRight.
    if (Position >= npTopLeft && Position <= npBottomRight)
        NoticeForm->SetPosition(Position);
    NoticeForm->AddMessage(Text);
    NoticeForm->show();
}

TNoticeForm::TNoticeForm()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::X11BypassWindowManagerHint)
{
    setObjectName(QStringLiteral("NoticeForm"));
    setWindowTitle(kTitleText);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Closing deletes the window, and the destructor clears NoticeForm, so the next notice builds
    // a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_QuitOnClose, false);
    setFocusPolicy(Qt::NoFocus);
    prIcon = ProjectImages::NoticeIconImage();
    // Starts invisible; the fade raises the opacity tick by tick.
    setWindowOpacity(0.0);

    bool bFound = false;
    prTitleFont = QFont(FirstInstalled({QStringLiteral("Meiryo UI"), QStringLiteral("メイリオ"),
                                        QStringLiteral("Tahoma"), QStringLiteral("MS UI Gothic")},
                                       bFound));
    prTitleFont.setBold(true);
    // Only a listed face is set italic; the stand-in is upright.
    const bool bItalic = prTitleFont.family() != QStringLiteral("MS UI Gothic");
    prTitleFont.setItalic(bItalic);
    prTitleFont.setPointSize(kFontPoints);
    prLineFont = QFont(FirstInstalled(
        {QStringLiteral("Meiryo UI"), QStringLiteral("メイリオ"), QStringLiteral("MS UI Gothic")}, bFound));
    prLineFont.setBold(true);
    prLineFont.setPointSize(kFontPoints);
    // Measured once, since the title and its font never change.
    prTitleWidth = QFontMetrics(prTitleFont).horizontalAdvance(kTitleText);

    FadeTimer.setInterval(TNoticeFade::TickMs);
    connect(&FadeTimer, &QTimer::timeout, this, &TNoticeForm::FadeTimerTimer);
    FadeTimer.start();
    NoticeLayoutUpdate();
}

TNoticeForm::~TNoticeForm()
{
    if (NoticeForm == this)
        NoticeForm = nullptr;
}

void TNoticeForm::SetAutoClose(bool AutoClose)
{
    prAutoClose = AutoClose;
}

void TNoticeForm::SetPosition(int Position)
{
    if (Position == prPosition)
        return;
    prPosition = Position;
    NoticeLayoutUpdate();
}

void TNoticeForm::AddMessage(const QString& sMessage)
{
    prMessage.append(sMessage);
    TLineLayout line{QStaticText(sMessage), QFontMetrics(prLineFont).horizontalAdvance(sMessage)};
    line.text.setTextFormat(Qt::PlainText);
    line.text.prepare(QTransform(), prLineFont);
    prLayouts.append(line);
    // The oldest line goes once the count passes NoticeLinesKeptMax. prMessage and prLayouts drop
    // together, so their indexes stay aligned.
    if (prMessage.size() > NoticeLinesKeptMax) {
        prMessage.removeFirst();
        prLayouts.removeFirst();
    }
    prFade.AddLine(sMessage.size());
    // A window not yet shown is laid out before it shows; one that is shown takes the
    // lines of a burst (a full LAN answering a log-in) in one layout.
    if (isVisible())
        NoticeLayoutLater();
    else
        NoticeLayoutUpdate();
}

void TNoticeForm::NoticeLayoutLater()
{
    if (prLayoutPending)
        return;
    prLayoutPending = true;
    // The timer with a zero delay runs after the events already queued. If NoticeLayoutUpdate ran
    // meanwhile, it cleared the flag, and this call does nothing. Tying the call to this window
    // drops it if the window is deleted.
    QTimer::singleShot(0, this, [this] {
        if (prLayoutPending)
            NoticeLayoutUpdate();
    });
}

qsizetype TNoticeForm::ShownLineCount() const
{
    // Counts the newest lines only, as many as the work area's height allows.
    return qMin(prMessage.size(), qsizetype(NoticeLinesThatFit(WorkArea().height())));
}

QStringList TNoticeForm::ShownLines() const
{
    return prMessage.mid(prMessage.size() - ShownLineCount());
}

void TNoticeForm::NoticeLayoutUpdate()
{
    prLayoutPending = false;
    const qsizetype iShown = ShownLineCount();
    int iWidth = prTitleWidth + kTitleExtra;
    // Only the shown lines widen the window; older lines that were cut off do not.
    for (qsizetype i = prLayouts.size() - iShown; i < prLayouts.size(); ++i)
        iWidth = qMax(iWidth, prLayouts[i].iWidth + kLineExtra);
    const QRect place = NoticePlacement(prPosition, QSize(iWidth, NoticeHeight(int(iShown))), WorkArea());
    setGeometry(place);
    // Where the body is not painted the window is not there: clicks go through to what is below.
    QRegion shape;
    for (const QPolygonF& polygon : BodyPath(place.width(), place.height()).toFillPolygons())
        shape += QRegion(polygon.toPolygon(), Qt::WindingFill);
    setMask(shape);
    update();
}

void TNoticeForm::FadeTimerTimer()
{
    if (!prFade.Tick(NoticeClockNow(), prAutoClose)) {
        // The timer stops before the close, so no tick reaches a window that is being deleted.
        FadeTimer.stop();
        close();
        return;
    }
    // Without a compositor the opacity has no effect; the notice still shows and goes in time.
    setWindowOpacity(prFade.Alpha() / 255.0);
    // Only the time bar moves; the rest stays as it was painted.
    if (prAutoClose)
        update(TimeBarRect());
}

QRect TNoticeForm::TimeBarRect() const
{
    // The bar's rounded rectangle with its outline, a pixel to spare around it.
    return QRect(19, height() - 9, width() - 24, 7);
}

void TNoticeForm::mousePressEvent(QMouseEvent* event)
{
    prFade.Click();
    event->accept();
}

void TNoticeForm::closeEvent(QCloseEvent* event)
{
    FadeTimer.stop();
    // Cleared at close, before deletion, so a notice that comes meanwhile builds a new window.
    if (NoticeForm == this)
        NoticeForm = nullptr;
    QWidget::closeEvent(event);
}

void TNoticeForm::paintEvent(QPaintEvent*)
{
    const int CW = width();
    const int CH = height();
    QPainter painter(this);
    // The see-through colour fills first; the mask hides whatever the body does not cover.
    painter.fillRect(rect(), kTransparentColor);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBodyColor);
    painter.drawPath(BodyPath(CW, CH));
    painter.drawPixmap(QRect(9, 9, 32, 32), prIcon);

    painter.setRenderHint(QPainter::Antialiasing, false);
    const struct {
        int x, y;
        QColor color;
    } separators[] = {
        {50, 42, QColor(221, 204, 204)}, {55, 43, QColor(153, 136, 136)}, {60, 44, QColor(85, 68, 68)}};
    for (const auto& line : separators) {
        painter.setPen(line.color);
        painter.drawLine(line.x, line.y, CW - 5, line.y);
    }

    if (prAutoClose) {
        // At least 1, so the bar's division below never divides by zero.
        const int iWait = qMax(1, prFade.WaitCount());
        const int iElapsed = prFade.Elapsed(NoticeClockNow());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::white);
        painter.setBrush(kBarColor);
        // With a width of 226, a wait of 5000 and 2500 elapsed: 20 + 200 × 2500 / 5000 = 120, so
        // the bar is 100 pixels long.
        const int iRight = 20 + (CW - 26) * iElapsed / iWait;
        // At zero elapsed the bar would have no width, so it is not drawn.
        if (iRight > 20)
            painter.drawRoundedRect(QRect(20, CH - 8, iRight - 20, 4), 1, 1);
    }

    painter.setFont(prTitleFont);
    const int iAscent = QFontMetrics(prTitleFont).ascent();
    painter.setPen(kTitleShadow);
    // A shadow one pixel down and right, under the title drawn next.
    painter.drawText(56, 26 + iAscent, kTitleText);
    painter.setPen(kTitleColor);
    painter.drawText(55, 25 + iAscent, kTitleText);

    painter.setFont(prLineFont);
    painter.setPen(Qt::white);
    const qsizetype iShown = ShownLineCount();
    const qsizetype iFirst = prLayouts.size() - iShown;
    for (qsizetype i = 0; i < iShown; ++i)
        painter.drawStaticText(25, int(50 + NoticeLineHeight * i), prLayouts[iFirst + i].text);
}

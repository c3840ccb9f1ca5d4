/*
 * Draws the log's records as a table on its own viewport. Row 0 is the header and row r shows
 * record r-1 of the source; each row is decoded and laid out with QTextLayout only when asked for,
 * and kept in a cache that is emptied whenever the table's width changes. The vertical scroll
 * bar's value is the top row and FTopOffset the pixels of it already scrolled past, so wheel, keys
 * and drags all move through ScrollByPixels. A selection is two places, each a row and an offset
 * into that row's copy text, so painting, hit testing and copying agree on it. Copy hands the
 * records it reaches to a thread, and a number set on the owner's thread throws away late answers.
 */
#include "LogTableView.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <limits>

namespace {

// The kind words, without brackets, that mark a chat record, whose fields are unescaped before
// they are shown.
const QString kChatSendWord = QStringLiteral("チャット送信");
const QString kChatRecvWord = QStringLiteral("チャット受信");
const QString kCaptions[TLogTableRow::kColumns] = {QStringLiteral("種別"), QStringLiteral("日付"),
                                                   QStringLiteral("送信者"), QStringLiteral("受信者"),
                                                   QStringLiteral("メッセージ")};

// The table's geometry and colours, as LogTableHtml gives them: fixed columns
// and a last one that takes the rest, a spacer between two, padding in each cell.
constexpr int kWidths[TLogTableRow::kColumns] = {80, 185, 100, 100, 0};
constexpr int kSpacer = 5;
constexpr int kPadding = 2;
// The body's margin of 3 pixels and the 4 of the HTML view's own document.
constexpr int kMargin = 7;
constexpr int kFontPixels = 12;
// The last column never gets narrower than this; the view scrolls sideways instead.
constexpr int kRestMinimum = 60;
// Extra height under the header row for its double rule, which is drawn on the row's last pixel
// line and two above it.
constexpr int kHeaderRule = 3;
const QColor kHeaderColors[TLogTableRow::kColumns] = {QColor(0x88, 0x44, 0x44), QColor(0x44, 0x44, 0x88),
                                                      QColor(0x44, 0x88, 0x44), QColor(0x44, 0x88, 0x44),
                                                      QColor(0x88, 0x44, 0x88)};
const QColor kCellColors[TLogTableRow::kColumns] = {QColor(0x99, 0x55, 0x55), QColor(0x55, 0x55, 0x99),
                                                    QColor(0x55, 0x99, 0x55), QColor(0x55, 0x99, 0x55),
                                                    QColor(0x99, 0x55, 0x99)};
// Background of rows 1, 3, 5 and so on.
const QColor kTint(0xee, 0xee, 0xff);
// Rows laid out and kept; a screen needs a few dozen.
constexpr int kLayoutsKept = 400;
// Pixels for an arrow key and for one notch of the wheel, as a browser moves.
constexpr int kArrowPixels = 40;
constexpr int kWheelPixels = 54;

// The characters the HTML view collapses as white space; others, such as a non-breaking space, are
// kept as they are.
bool IsHtmlSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

// A field as the HTML table shows it: every run of white space one blank, and
// none at the start of a line; the text's own line breaks (CR LF, each a "<br>"
// in the table) as "\n".
QString ShownAsHtml(QStringView sField, bool bBreaks)
{
    QString out;
    out.reserve(sField.size());
    // Example with bBreaks: " a  b\r\nc " gives "a b\nc ". The leading blank is dropped, the
    // double blank is kept as one, and a single trailing blank stays. Without bBreaks the CR LF is
    // white space and becomes a blank.
    for (qsizetype i = 0; i < sField.size(); ++i) {
        const QChar c = sField[i];
        if (bBreaks && c == u'\r' && i + 1 < sField.size() && sField[i + 1] == u'\n') {
            out += u'\n';
            ++i;
        } else if (!IsHtmlSpace(c)) {
            out += c;
        } else if (!out.isEmpty() && !out.endsWith(u'\n') && !out.endsWith(u' ')) {
            // A blank is added only after visible text, so a run at the start or right after a
            // line break vanishes.
            out += u' ';
        }
    }
    return out;
}

QFont TableFont(bool bBold)
{
    QFont font;
    // Families tried in order; the first one available gives the glyphs.
    font.setFamilies({QStringLiteral("Meiryo UI"), QStringLiteral("メイリオ"), QStringLiteral("MS UI Gothic"),
                      QStringLiteral("ＭＳ Ｐゴシック")});
    font.setPixelSize(kFontPixels);
    font.setBold(bBold);
    return font;
}

} // namespace

// The captions go through Add like any row, so copying row 0 gives them tab-separated with a line
// break after.
TLogTableRow TLogTableRow::Header()
{
    TLogTableRow row;
    for (int i = 0; i < kColumns; ++i)
        row.Add(i, kCaptions[i]);
    return row;
}

TLogTableRow::TLogTableRow(const TLogRecord& record)
{
    // Chat is recognised by the kind word, and every field of a chat record, the kind and date
    // included, is unescaped.
    const bool chat = record.sKind == kChatSendWord || record.sKind == kChatRecvWord;
    const QString* fields[kColumns] = {&record.sKind, &record.sDate, &record.sFrom, &record.sTo,
                                       &record.sText};
    FText.reserve(160);
    // Only the last column keeps the text's line breaks; in the others CR LF is white space.
    for (int i = 0; i < kColumns; ++i)
        Add(i, ShownAsHtml(chat ? LogChatUnescaped(*fields[i]) : *fields[i], i + 1 == kColumns));
}

void TLogTableRow::Add(int iColumn, const QString& sCell)
{
    // The start and length of each cell within FText let paintEvent and PlaceAt turn a place in
    // the row into a place in a cell.
    FCellStart[iColumn] = FText.size();
    FCellLength[iColumn] = sCell.size();
    FText += sCell;
    // As a browser copies a table: a tab between two cells, the spacer cells, which
    // only hold the columns apart, adding nothing, and a line break after the row.
    FText += iColumn + 1 < kColumns ? u'\t' : u'\n';
}

// Rows are table rows: row 0 is the header and row r is record r-1-iFirstRecord of records, which
// may be a part beginning at iFirstRecord. It gives false when stopped or when the text would pass
// iMaxLength, and sText is then partial. Example: from {1,3} to {2,0} copies row 1 from offset 3
// to its end, then stops at row 2.
bool LogTableTextBetween(const TLogRecords& records, int iFirstRecord, TLogTablePlace from, TLogTablePlace to,
                         qsizetype iMaxLength, QString& sText, const std::atomic<bool>* bStop)
{
    sText.clear();
    for (int row = from.iRow; row <= to.iRow; ++row) {
        if (bStop && *bStop)
            return false;
        const qsizetype begin = row == from.iRow ? from.iOffset : 0;
        // The end of the table, or a selection that ends where a row begins.
        if (row == to.iRow && to.iOffset <= begin)
            break;
        const int record = row - 1 - iFirstRecord;
        // A row outside the given records ends the text, so a place past the last record stops it.
        if (row > 0 && (record < 0 || record >= records.Count()))
            break;
        const TLogTableRow shown = row == 0 ? TLogTableRow::Header() : TLogTableRow(records.At(record));
        // An end offset past the row's text is cut to the row's length.
        const qsizetype end =
            std::min(row == to.iRow ? to.iOffset : shown.Text().size(), shown.Text().size());
        if (begin >= end)
            continue;
        // Checked before appending, so the text never grows beyond iMaxLength.
        if (sText.size() + end - begin > iMaxLength)
            return false;
        sText += QStringView(shown.Text()).mid(begin, end - begin);
    }
    return true;
}

// One decoded row, a layout for each of its cells, and its height in pixels with padding and, for
// the header, the rule.
struct TLogTableView::TRowLayout {
    explicit TRowLayout(TLogTableRow shown) : row(std::move(shown)) {}
    TLogTableRow row;
    std::unique_ptr<QTextLayout> cells[TLogTableRow::kColumns];
    int iHeight = 0;
};

// A copy under way: the flag the thread polls before each row, and the thread itself, which
// CopyStop joins.
struct TLogTableView::TCopy {
    std::atomic<bool> bStop{false};
    std::thread thread;
};

// The empty list as a source means FSource is never null, even before SetSource.
TLogTableView::TLogTableView(QWidget* parent)
    : QAbstractScrollArea(parent), FSource(std::make_shared<TLogRecordList>())
{
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // One scroll bar step is one row.
    verticalScrollBar()->setSingleStep(1);
    // A move of the scroll bar itself goes to the top of a row.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (!FOwnScroll)
            FTopOffset = 0;
    });
    ScrollRangeSet();
}

TLogTableView::~TLogTableView()
{
    CopyStop();
}

void TLogTableView::SetRecords(const QList<TLogRecord>& records)
{
    SetSource(std::make_shared<TLogRecordList>(records));
}

void TLogTableView::SetSource(std::shared_ptr<const TLogRecords> source)
{
    // A new source drops the cached rows and the selection and goes back to the top. The row count
    // includes the header.
    FSource = std::move(source);
    FRowCount = FSource->Count() + 1;
    FLayouts.clear();
    FAnchor = FPosition = {};
    SetTopRow(0);
    ScrollRangeSet();
    viewport()->update();
}

void TLogTableView::RecordsAdded()
{
    // A selection end that sat at the table's end stays at the new end, so a select-all also
    // covers records found later. The cached rows are kept.
    const TLogTablePlace oldEnd = End();
    FRowCount = FSource->Count() + 1;
    if (FAnchor == oldEnd)
        FAnchor = End();
    if (FPosition == oldEnd)
        FPosition = End();
    ScrollRangeSet();
    viewport()->update();
}

TLogTableRow TLogTableView::Row(int iRow)
{
    return RowLayout(iRow).row;
}

bool TLogTableView::AtStart() const
{
    // True only at the very top, scrolled fully left, with nothing selected.
    return TopRow() == 0 && FTopOffset == 0 && horizontalScrollBar()->value() == 0 && FAnchor == FPosition;
}

int TLogTableView::TopRow() const
{
    return verticalScrollBar()->value();
}

void TLogTableView::SetTopRow(int iRow)
{
    // The offset is cleared before setValue, because a value that does not change would not reach
    // the valueChanged handler.
    FTopOffset = 0;
    verticalScrollBar()->setValue(iRow);
    viewport()->update();
}

int TLogTableView::RowTop() const
{
    // Only the header, when it is the top row, has the top margin above it.
    return (TopRow() == 0 ? kMargin : 0) - FTopOffset;
}

void TLogTableView::ScrollByPixels(int iPixels)
{
    // Example with rows 30 pixels high: top row 2 at offset 10, plus 50 pixels, gives offset 60.
    // That passes row 2 (30 left) and row 3 (0 left), so the top becomes row 4 at offset 0. Moving
    // up borrows the heights of earlier rows in the same way.
    int row = TopRow();
    int offset = FTopOffset + iPixels;
    while (offset < 0 && row > 0)
        offset += RowLayout(--row).iHeight;
    while (row < verticalScrollBar()->maximum() && offset >= RowLayout(row).iHeight)
        offset -= RowLayout(row++).iHeight;
    // At the end only a last row taller than the view still moves, until its bottom shows.
    const int maximum = row == verticalScrollBar()->maximum()
                            ? std::max(0, RowLayout(row).iHeight - viewport()->height() + kMargin)
                            : RowLayout(row).iHeight - 1;
    // Above the last reachable row, the offset stays inside that row's height.
    offset = std::clamp(offset, 0, maximum);
    // Keeps the valueChanged handler from zeroing the offset that is set just after.
    FOwnScroll = true;
    verticalScrollBar()->setValue(row);
    FOwnScroll = false;
    FTopOffset = offset;
    viewport()->update();
}

void TLogTableView::SelectAll()
{
    // From the start of the header to the end of the table.
    Select({}, End());
}

void TLogTableView::Select(TLogTablePlace anchor, TLogTablePlace position)
{
    // A place at or past the end becomes the end. Any other place is held to the row's text, which
    // decodes that row if it is not cached.
    const auto clamped = [this](TLogTablePlace place) {
        if (place >= End())
            return End();
        place.iRow = std::max(place.iRow, 0);
        place.iOffset = std::clamp<qsizetype>(place.iOffset, 0, Row(place.iRow).Text().size());
        return place;
    };
    FAnchor = clamped(anchor);
    FPosition = clamped(position);
    viewport()->update();
}

QString TLogTableView::SelectedText()
{
    QString text;
    // Done on the owner's thread, over the whole source, with no length limit.
    LogTableTextBetween(*FSource, 0, std::min(FAnchor, FPosition), std::max(FAnchor, FPosition),
                        std::numeric_limits<qsizetype>::max(), text);
    return text;
}

void TLogTableView::Copy()
{
    if (FAnchor == FPosition)
        return;
    // Any earlier copy is stopped and joined first, so only one copy thread runs.
    CopyStop();
    const TLogTablePlace from = std::min(FAnchor, FPosition);
    const TLogTablePlace to = std::max(FAnchor, FPosition);
    // Only the records the selection reaches go to the thread.
    const int first = std::max(0, from.iRow - 1);
    const std::shared_ptr<const TLogRecords> part =
        FSource->Part(first, std::clamp(to.iRow, first, FSource->Count()));
    FCopy = std::make_unique<TCopy>();
    TCopy* copy = FCopy.get();
    // Each copy gets a new number; an answer that arrives with an older one is dropped.
    const int number = ++FCopyNumber;
    copy->thread = std::thread([this, copy, number, part, first, from, to] {
        QString text;
        // Runs over the part only, so the thread never touches FSource.
        const bool bFits = LogTableTextBetween(*part, first, from, to, LogCopyMaxLength, text, &copy->bStop);
        if (copy->bStop)
            return;
        if (!bFits)
            text = QString();
        QMetaObject::invokeMethod(
            this,
            [this, number, bFits, text] {
                // Back on the owner's thread, this answer is ignored if a newer copy started or
                // the copy was stopped. CopyStop then joins a thread that has nothing left to do
                // but return.
                if (number != FCopyNumber || !FCopy)
                    return;
                CopyStop();
                if (bFits)
                    QApplication::clipboard()->setText(text);
                // False when the text passed LogCopyMaxLength; the clipboard is left as it was.
                emit CopyEnded(bFits);
            },
            Qt::QueuedConnection);
    });
}

void TLogTableView::CopyStop()
{
    if (!FCopy)
        return;
    // The flag is checked once per row, so the join waits for at most one row.
    FCopy->bStop = true;
    FCopy->thread.join();
    FCopy.reset();
}

// The fixed columns take 465 pixels and the four spacers 20, so the table is never narrower than
// 545 pixels.
int TLogTableView::TableWidth() const
{
    int fixed = 0;
    for (int width : kWidths)
        fixed += width;
    fixed += kSpacer * (TLogTableRow::kColumns - 1);
    return std::max(viewport()->width() - 2 * kMargin, fixed + kRestMinimum);
}

// Example: column 2 starts at 7 + 80 + 5 + 185 + 5 = 282.
int TLogTableView::CellLeft(int iColumn) const
{
    int left = kMargin;
    for (int i = 0; i < iColumn; ++i)
        left += CellWidth(i) + kSpacer;
    return left;
}

int TLogTableView::CellWidth(int iColumn) const
{
    if (kWidths[iColumn] > 0)
        return kWidths[iColumn];
    int used = kSpacer * (TLogTableRow::kColumns - 1);
    for (int width : kWidths)
        used += width;
    // The width without the 485 fixed pixels; 60 at least, because of TableWidth's lower bound.
    return TableWidth() - used;
}

const TLogTableView::TRowLayout& TLogTableView::RowLayout(int iRow)
{
    // Wrapping depends on the width, so a new width makes every cached row invalid. The returned
    // reference holds only until a later call may clear the cache.
    const int width = TableWidth();
    if (width != FLayoutWidth) {
        FLayouts.clear();
        FLayoutWidth = width;
    }
    if (const auto found = FLayouts.constFind(iRow); found != FLayouts.constEnd())
        return **found;
    // The decoded rows are only those laid out: a screen and what was near it lately.
    if (FLayouts.size() >= kLayoutsKept)
        FLayouts.clear();
    auto row = std::make_shared<TRowLayout>(iRow == 0 ? TLogTableRow::Header()
                                                      : TLogTableRow(FSource->At(iRow - 1)));
    const QFont font = TableFont(iRow == 0);
    int height = 0;
    for (int i = 0; i < TLogTableRow::kColumns; ++i) {
        // A line break of the text is a line separator to the layout, one character as "\n" is.
        QString text = row->row.Cell(i).toString();
        text.replace(u'\n', QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option;
        // Header captions stay on one line; text in the other rows wraps at words, or anywhere
        // when one word is too long.
        option.setWrapMode(iRow == 0 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        const qreal lineWidth = CellWidth(i) - 2 * kPadding;
        qreal y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        // A row is as tall as its tallest cell.
        height = std::max(height, qCeil(y));
        row->cells[i] = std::move(layout);
    }
    // Example: one line of 16 pixels gives a row of 20 pixels, and 23 for the header.
    row->iHeight = height + 2 * kPadding + (iRow == 0 ? kHeaderRule : 0);
    return **FLayouts.insert(iRow, std::move(row));
}

void TLogTableView::ScrollRangeSet()
{
    // The last row may rise to the top only as far as the rows below fill the view.
    const int rows = RowCount();
    int last = rows - 1;
    // Example: a view 300 pixels high and 101 rows of 20 pixels. Rows are added from the bottom
    // while they fit in 293 pixels, which gives 14 rows. The maximum top row is then 87 and the
    // page step 14.
    int filled = RowLayout(last).iHeight;
    while (last > 0 && filled + RowLayout(last - 1).iHeight <= viewport()->height() - kMargin) {
        --last;
        filled += RowLayout(last).iHeight;
    }
    verticalScrollBar()->setRange(0, std::max(0, last));
    verticalScrollBar()->setPageStep(std::max(1, rows - last));
    horizontalScrollBar()->setRange(0, std::max(0, TableWidth() + 2 * kMargin - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void TLogTableView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), Qt::white);
    // Horizontal scrolling shifts the painter, not the rows.
    painter.translate(-horizontalScrollBar()->value(), 0);
    const TLogTablePlace selFrom = std::min(FAnchor, FPosition);
    const TLogTablePlace selTo = std::max(FAnchor, FPosition);
    const QPalette& colours = palette();
    int y = RowTop();
    // Painting stops at the first row whose top is below the view.
    for (int row = TopRow(); row < RowCount() && y < viewport()->height(); ++row) {
        const TRowLayout& layout = RowLayout(row);
        // The part of the row's text selected, by its offsets in the row.
        const qsizetype rowFrom = selFrom.iRow < row ? 0 : selFrom.iRow == row ? selFrom.iOffset : -1;
        const qsizetype rowTo = selTo.iRow > row    ? layout.row.Text().size()
                                : selTo.iRow == row ? selTo.iOffset
                                                    : -1;
        // The newest record is tinted, then every other one.
        if (row > 0 && row % 2 == 1)
            painter.fillRect(QRect(kMargin, y, TableWidth(), layout.iHeight), kTint);
        for (int i = 0; i < TLogTableRow::kColumns; ++i) {
            const QRect cell(CellLeft(i), y, CellWidth(i), layout.iHeight);
            const qsizetype start = layout.row.CellStart(i);
            const qsizetype length = layout.row.Cell(i).size();
            QList<QTextLayout::FormatRange> selections;
            const qsizetype from = std::max(rowFrom, start);
            // The +1 counts the tab or line break after the cell, so a selection that runs past
            // the cell's last character selects the whole cell.
            const qsizetype to = std::min(rowTo, start + length + 1);
            if (rowFrom >= 0 && from < to) {
                // A cell selected whole is highlighted whole, as the HTML view does.
                if (rowFrom <= start && rowTo > start + length)
                    painter.fillRect(cell, colours.highlight());
                // Offsets within the cell, cut off at the cell's last character.
                QTextLayout::FormatRange range;
                range.start = static_cast<int>(from - start);
                range.length = static_cast<int>(std::min(to, start + length) - from);
                range.format.setBackground(colours.highlight());
                range.format.setForeground(colours.highlightedText());
                selections.append(range);
            }
            // The layout draws its text in the painter's pen colour.
            painter.setPen(row == 0 ? kHeaderColors[i] : kCellColors[i]);
            layout.cells[i]->draw(&painter, QPointF(cell.left() + kPadding, y + kPadding), selections);
            if (row == 0) {
                // A double rule of three pixels under each caption.
                const int bottom = y + layout.iHeight - 1;
                painter.fillRect(QRect(cell.left(), bottom - 2, cell.width(), 1), kHeaderColors[i]);
                painter.fillRect(QRect(cell.left(), bottom, cell.width(), 1), kHeaderColors[i]);
            }
        }
        y += layout.iHeight;
    }
}

bool TLogTableView::viewportEvent(QEvent* event)
{
    // The viewport changes size also when a scroll bar comes or goes.
    if (event->type() == QEvent::Resize)
        ScrollRangeSet();
    return QAbstractScrollArea::viewportEvent(event);
}

TLogTablePlace TLogTableView::PlaceAt(const QPoint& point)
{
    // x in table coordinates, with the horizontal scroll added back.
    const int x = point.x() + horizontalScrollBar()->value();
    int y = RowTop();
    int row = TopRow();
    // Above the first row, which is only the top margin, means the start of the top row.
    if (point.y() < y)
        return {row, RowLayout(row).row.CellStart(0)};
    for (; row < RowCount(); ++row) {
        const int height = RowLayout(row).iHeight;
        if (point.y() < y + height)
            break;
        y += height;
    }
    // Below the last row means the end of the table.
    if (row >= RowCount())
        return End();
    const TRowLayout& layout = RowLayout(row);
    int column = 0;
    // Any x past a cell's left edge, spacer included, belongs to that cell. Clicks in a spacer
    // then go to the end of the cell before it.
    while (column + 1 < TLogTableRow::kColumns && x >= CellLeft(column + 1))
        ++column;
    const qsizetype start = layout.row.CellStart(column);
    if (x < CellLeft(column))
        return {row, start};
    if (x >= CellLeft(column) + CellWidth(column))
        return {row, start + layout.row.Cell(column).size()};
    const QTextLayout& cell = *layout.cells[column];
    const QPointF inCell(x - CellLeft(column) - kPadding, point.y() - y - kPadding);
    for (int i = 0; i < cell.lineCount(); ++i) {
        const QTextLine line = cell.lineAt(i);
        // Below the cell's last line, the place is taken on that last line.
        if (inCell.y() < line.y() + line.height() || i + 1 == cell.lineCount())
            return {row, start + line.xToCursor(inCell.x())};
    }
    return {row, start};
}

void TLogTableView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const TLogTablePlace place = PlaceAt(event->position().toPoint());
    // With Shift, the selection grows from its old anchor.
    Select(event->modifiers() & Qt::ShiftModifier ? FAnchor : place, place);
    FSelecting = true;
}

void TLogTableView::mouseMoveEvent(QMouseEvent* event)
{
    if (!FSelecting)
        return;
    QPoint point = event->position().toPoint();
    // Dragging past the edge moves the rows under the pointer.
    if (point.y() < 0)
        ScrollByPixels(-kArrowPixels);
    else if (point.y() >= viewport()->height())
        ScrollByPixels(kArrowPixels);
    // Held inside the view, so the row under the edge is the one picked.
    point.setY(std::clamp(point.y(), 0, viewport()->height() - 1));
    Select(FAnchor, PlaceAt(point));
}

void TLogTableView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        FSelecting = false;
}

void TLogTableView::wheelEvent(QWheelEvent* event)
{
    // Example: one notch up, 120 units, scrolls 54 pixels toward the top.
    ScrollByPixels(-event->angleDelta().y() * kWheelPixels / 120);
    event->accept();
}

void TLogTableView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return;
    }
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Up:
        ScrollByPixels(-kArrowPixels);
        return;
    case Qt::Key_Down:
        ScrollByPixels(kArrowPixels);
        return;
    case Qt::Key_PageUp:
        // A page is the view's height less one arrow step, so one line stays in sight; it is never
        // less than one step.
        ScrollByPixels(-std::max(kArrowPixels, viewport()->height() - kArrowPixels));
        return;
    case Qt::Key_PageDown:
        ScrollByPixels(std::max(kArrowPixels, viewport()->height() - kArrowPixels));
        return;
    case Qt::Key_Home:
        SetTopRow(0);
        return;
    case Qt::Key_End:
        SetTopRow(verticalScrollBar()->maximum());
        // ScrollByPixels clamps this large number, so the bottom of the last row is reached.
        ScrollByPixels(0x3FFFFFFF);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TLogTableView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    // Nothing opens while no menu has been given.
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
}

void TLogTableView::scrollContentsBy(int, int)
{
    // Painting reads the scroll bars directly, so repainting is all a scroll needs.
    viewport()->update();
}

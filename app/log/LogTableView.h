#pragma once

#include "LogFile.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <atomic>
#include <compare>
#include <memory>
#include <thread>

// The records a log table shows, the newest first. A log of years is read from
// its file record by record as rows come into sight, so only those are ever decoded.
class TLogRecords {
public:
    virtual ~TLogRecords() = default;
    virtual int Count() const = 0;
    // Record i, below Count().
    virtual TLogRecord At(int i) const = 0;
    // Records iFrom to iTo - 1 for another thread to read, as record 0 on: they
    // stay readable when this source has gone or grown.
    virtual std::shared_ptr<const TLogRecords> Part(int iFrom, int iTo) const = 0;
};

// Records held in memory.
class TLogRecordList : public TLogRecords {
public:
    explicit TLogRecordList(QList<TLogRecord> records = {}) : FRecords(std::move(records)) {}
    int Count() const override { return static_cast<int>(FRecords.size()); }
    TLogRecord At(int i) const override { return FRecords[i]; }
    std::shared_ptr<const TLogRecords> Part(int iFrom, int iTo) const override
    {
        return std::make_shared<TLogRecordList>(FRecords.mid(iFrom, iTo - iFrom));
    }

private:
    QList<TLogRecord> FRecords;
};

// One row of the log viewer's table as text: its five cells as LogTableHtml shows
// them (chat fields unescaped, white space folded as HTML folds it, line breaks
// as "\n"), and the row's text as a browser copies a row of that table: the
// cells separated by tabs, the row ended by "\n", so that a copy pastes into a
// spreadsheet or a mail as a line per record; a message's own line breaks stay
// inside its cell.
class TLogTableRow {
public:
    static constexpr int kColumns = 5;

    static TLogTableRow Header();
    explicit TLogTableRow(const TLogRecord& record);

    const QString& Text() const { return FText; }
    QStringView Cell(int iColumn) const
    {
        return QStringView(FText).mid(FCellStart[iColumn], FCellLength[iColumn]);
    }
    // Where the cell's text begins in Text().
    qsizetype CellStart(int iColumn) const { return FCellStart[iColumn]; }

private:
    TLogTableRow() = default;
    void Add(int iColumn, const QString& sCell);

    QString FText;
    qsizetype FCellStart[kColumns] = {};
    qsizetype FCellLength[kColumns] = {};
};

// A place in the table's text: a row (0 the header, record i row i + 1) and an
// offset into that row's text. The end of the table is the start of the row past the last.
struct TLogTablePlace {
    int iRow = 0;
    qsizetype iOffset = 0;
    auto operator<=>(const TLogTablePlace&) const = default;
};

// The table's text from one place to another, into sText: the header row, then
// a row for each record, the records given beginning with record iFirstRecord
// (those before the first place are not needed). False, with the text so far,
// when it would pass iMaxLength characters or once bStop is set.
bool LogTableTextBetween(const TLogRecords& records, int iFirstRecord, TLogTablePlace from, TLogTablePlace to,
                         qsizetype iMaxLength, QString& sText, const std::atomic<bool>* bStop = nullptr);

// The most a copy puts on the clipboard. The clipboard holds it as text and hands
// each program that pastes it a copy of its own in UTF-8; a selection of a whole
// log of years would take several times the log in memory, and no program takes
// such a paste.
inline constexpr qsizetype LogCopyMaxLength = 8 * 1024 * 1024;

// Shows the log's table and lays out only the rows in sight, so a log of any
// length shows at once; the records come from their source as rows come into
// sight. Its scroll bar counts rows, the keys and the wheel move by pixels so
// that a row taller than the view can be read; text is selected with the mouse
// (from one place to another in reading order, as in a browser) or all at once,
// and copied as plain text.
class TLogTableView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit TLogTableView(QWidget* parent = nullptr);
    ~TLogTableView() override;

    void SetRecords(const QList<TLogRecord>& records);
    // Shows these records from the top, with nothing selected.
    void SetSource(std::shared_ptr<const TLogRecords> source);
    // The source has more records than before, after those shown: the view stays
    // where it is, and a selection to the end of the table reaches the new end.
    void RecordsAdded();

    // The header row and a row for each record.
    int RowCount() const { return FRowCount; }
    TLogTableRow Row(int iRow);
    TLogTablePlace End() const { return {FRowCount, 0}; }

    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }

    // As SetSource leaves it: at the top, with nothing selected.
    bool AtStart() const;

    // The row at the top of the view, and how many of its pixels are above it.
    int TopRow() const;
    int TopOffset() const { return FTopOffset; }
    // To the top of a row.
    void SetTopRow(int iRow);
    // Down (or up, below 0) by pixels, across rows, never past the last row's bottom.
    void ScrollByPixels(int iPixels);

    void SelectAll();
    // The selection is the text between these places, the anchor first.
    void Select(TLogTablePlace anchor, TLogTablePlace position);
    QString SelectedText();
    // Puts the selection on the clipboard; its text is put together on a thread of
    // its own, the view going on meanwhile, and CopyEnded tells when it is there.
    void Copy();
    // A copy under way.
    bool Copying() const { return FCopy != nullptr; }

    // The place in the text under a point of the viewport (the nearest one in a row's gaps).
    TLogTablePlace PlaceAt(const QPoint& point);

signals:
    // bCopied: on the clipboard; false when the selection was longer than LogCopyMaxLength.
    void CopyEnded(bool bCopied);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct TRowLayout;
    struct TCopy;

    const TRowLayout& RowLayout(int iRow);
    int TableWidth() const;
    // Where the top row begins in the viewport.
    int RowTop() const;
    int CellLeft(int iColumn) const;
    int CellWidth(int iColumn) const;
    void ScrollRangeSet();
    void CopyStop();

    std::shared_ptr<const TLogRecords> FSource;
    int FRowCount = 1;
    QHash<int, std::shared_ptr<TRowLayout>> FLayouts;
    int FLayoutWidth = -1;
    TLogTablePlace FAnchor;
    TLogTablePlace FPosition;
    bool FSelecting = false;
    int FTopOffset = 0;
    bool FOwnScroll = false;
    QPointer<QMenu> FPopupMenu;
    std::unique_ptr<TCopy> FCopy;
    // Tells a copy's result from that of one stopped since.
    int FCopyNumber = 0;
};

#include "PeerText.h"

#include "AnsiCodePage.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

namespace {

// Each name of a header keeps about thirteen double-byte characters, so that a
// long one leaves room for the next, and no name from the network is measured whole.
constexpr int kHeaderNameMaxBytes = 26;
const QString kEllipsis = QStringLiteral("…");
const QString kNameSeparator = QStringLiteral(", ");
const QString kLayoutName = QStringLiteral("PeerHeaderLayout");

// Lays a header label out again when its width or font changes; a child of the label.
class TPeerHeaderLayout : public QObject {
public:
    explicit TPeerHeaderLayout(QLabel* label) : QObject(label), FLabel(label)
    {
        setObjectName(kLayoutName);
        label->installEventFilter(this);
    }

    void Set(const QString& sTitle, const QString& sLead, const QStringList& names)
    {
        FTitle = sTitle;
        FLead = sLead;
        FNames = names;
        Lay();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the header this object laid out: a text set since by other means is left alone.
        if (watched == FLabel && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) &&
            FLabel->text() == FShown)
            Lay();
        return false;
    }

private:
    void Lay()
    {
        FShown = PeerHeaderText(FTitle, FLead, FNames, FLabel->fontMetrics(),
                                FLabel->contentsRect().width() - 2 * FLabel->margin());
        FLabel->setText(FShown);
    }

    QLabel* FLabel;
    QString FTitle;
    QString FLead;
    QStringList FNames;
    QString FShown;
};

} // namespace

void LabelsPlainText(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

QString MenuItemText(const QString& sText)
{
    return QString(sText).replace(u'&', QStringLiteral("&&"));
}

QString PeerTextCut(const QString& sText, int iMaxBytes)
{
    if (AnsiCodePage::ByteLength(sText) <= iMaxBytes)
        return sText;
    return AnsiCodePage::LeftBytes(sText, iMaxBytes - AnsiCodePage::ByteLength(kEllipsis)).toString() +
           kEllipsis;
}

QString PeerTextInLine(const QString& sText)
{
    return PeerTextCut(sText, PeerTextLineMaxBytes);
}

QString PeerHeaderText(const QString& sTitle, const QString& sLead, const QStringList& names,
                       const QFontMetrics& metrics, int iWidth)
{
    const QString sHead = sTitle + QStringLiteral(" (") + sLead + u':';
    const QString sTail = QStringLiteral(")");
    const QString sMore = kNameSeparator + kEllipsis;
    QStringList cut;
    cut.reserve(names.size());
    for (const QString& sName : names)
        cut << PeerTextCut(sName, kHeaderNameMaxBytes);
    const auto header = [&](qsizetype iShown) {
        return sHead + QStringList(cut.mid(0, iShown)).join(kNameSeparator) +
               (iShown < cut.size() ? sMore : QString()) + sTail;
    };
    // Measured a name at a time up to the first that does not fit, then the header
    // once whole: a long list costs no more than the names it shows.
    const int iFixed = metrics.horizontalAdvance(sHead) + metrics.horizontalAdvance(sTail);
    const int iMore = metrics.horizontalAdvance(sMore);
    const int iSeparator = metrics.horizontalAdvance(kNameSeparator);
    qsizetype iShown = 0;
    int iUsed = iFixed;
    while (iShown < cut.size()) {
        const int iNext = iUsed + (iShown > 0 ? iSeparator : 0) + metrics.horizontalAdvance(cut[iShown]);
        if (iNext + (iShown + 1 < cut.size() ? iMore : 0) > iWidth)
            break;
        iUsed = iNext;
        ++iShown;
    }
    // Pieces measured alone may add up a pixel apart from the whole.
    while (iShown > 0 && metrics.horizontalAdvance(header(iShown)) > iWidth)
        --iShown;
    if (iShown > 0 || cut.isEmpty())
        return header(iShown);
    // Not even the first name whole: as much of it as there is room for.
    const QString sAfter = (cut.size() > 1 ? sMore : QString()) + sTail;
    QString sFirst =
        metrics.elidedText(cut[0], Qt::ElideRight,
                           iWidth - metrics.horizontalAdvance(sHead) - metrics.horizontalAdvance(sAfter));
    if (sFirst.isEmpty())
        sFirst = kEllipsis;
    return sHead + sFirst + sAfter;
}

void PeerHeaderSet(QLabel* label, const QString& sTitle, const QString& sLead, const QStringList& names)
{
    auto* layout =
        static_cast<TPeerHeaderLayout*>(label->findChild<QObject*>(kLayoutName, Qt::FindDirectChildrenOnly));
    if (layout == nullptr)
        layout = new TPeerHeaderLayout(label);
    layout->Set(sTitle, sLead, names);
}

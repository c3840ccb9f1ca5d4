#pragma once

// What a window's one-line header shows of long peer names.
#include "AnsiCodePage.h"

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <gtest/gtest.h>

namespace TestSupport {

// The header's whole text within its label as the window lays it out, measured
// in the label's own font: the "…" of a cut name is seen, not clipped at the edge.
inline testing::AssertionResult HeaderFitsItsLabel(const QLabel* label)
{
    if (label == nullptr || !label->isVisible())
        return testing::AssertionFailure() << "no header on the screen";
    const int iNeeded = QFontMetrics(label->font()).horizontalAdvance(label->text());
    const int iRoom = label->contentsRect().width() - 2 * label->margin();
    if (iNeeded > iRoom)
        return testing::AssertionFailure() << "header \"" << label->text().toStdString() << "\" needs "
                                           << iNeeded << " pixels, has " << iRoom;
    return testing::AssertionSuccess();
}

// The header is sLead, then the start of sName cut between whole characters and
// ended with "…", then ")", all of it within the label.
inline testing::AssertionResult HeaderEndsInACutName(const QLabel* label, const QString& sLead,
                                                     const QString& sName)
{
    const testing::AssertionResult fits = HeaderFitsItsLabel(label);
    if (!fits)
        return fits;
    const QString sHeader = label->text();
    const QString sEnd = QStringLiteral("…)");
    if (!sHeader.startsWith(sLead) || !sHeader.endsWith(sEnd))
        return testing::AssertionFailure() << "header \"" << sHeader.left(200).toStdString() << "\"";
    const QString sShown = sHeader.mid(sLead.size(), sHeader.size() - sLead.size() - sEnd.size());
    if (sShown.isEmpty() || !sName.startsWith(sShown))
        return testing::AssertionFailure() << "the name shows as \"" << sShown.toStdString() << "\"";
    return testing::AssertionSuccess();
}

} // namespace TestSupport

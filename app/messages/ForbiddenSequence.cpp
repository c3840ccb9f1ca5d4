/*
 * Builds the refusal text from the sequence the engine's ForbiddenSequenceIn returns, and gives
 * nullopt when that sequence is empty.
 */
#include "ForbiddenSequence.h"

#include "ParvaneNetwork.h"

std::optional<QString> ForbiddenSequenceRefusal(const QString& sText, const QString& sWhere)
{
    const QString sequence = TParvaneNetwork::ForbiddenSequenceIn(sText);
    if (sequence.isEmpty())
        return std::nullopt;
    return sWhere + QStringLiteral("に「") + sequence + QStringLiteral("」を含めることはできません。");
}

#pragma once

#include <QString>
#include <optional>

// "<sWhere>に「<sequence>」を含めることはできません。" for the first of the engine's
// forbidden sequences that sText holds (sWhere such as "メッセージ内"); nullopt when none.
std::optional<QString> ForbiddenSequenceRefusal(const QString& sText, const QString& sWhere);

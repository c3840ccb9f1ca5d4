#pragma once

#include <QString>

// The title of the away kind chosen last; empty at start, when the user is not away.
inline QString CurrentAbsenceTitle;

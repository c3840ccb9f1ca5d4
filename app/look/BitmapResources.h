#pragma once

#include <QPixmap>
#include <QString>

// A bitmap of the program's resources by its name, such as "HEADER_ICON_SEND".
QPixmap BitmapResource(const QString& sName);

#include "BitmapResources.h"

// The resources live in a static library; naming their initialiser keeps the linker from dropping them.
static void InitBitmapResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(Bitmaps);
        return true;
    }();
    (void)done;
}

QPixmap BitmapResource(const QString& sName)
{
    InitBitmapResources();
    return QPixmap(QStringLiteral(":/bitmaps/") + sName);
}

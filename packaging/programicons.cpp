// programicons OUTDIR: the program's mark as the icons a desktop's menu asks for,
// OUTDIR/hicolor/NxN/apps/parvane2.png in each size.
#include "ProjectImages.h"

#include <QDir>
#include <QString>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: programicons OUTDIR\n", stderr);
        return 2;
    }
    const QString sOut = QString::fromLocal8Bit(argv[1]);
    for (const int iSize : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString sFolder = sOut + QStringLiteral("/hicolor/%1x%1/apps").arg(iSize);
        if (!QDir().mkpath(sFolder) ||
            !ProjectImages::ProgramMarkImage(iSize).save(sFolder + QStringLiteral("/parvane2.png"))) {
            std::fprintf(stderr, "programicons: %s could not be written\n", qPrintable(sFolder));
            return 1;
        }
    }
    return 0;
}

#include "ProgramFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {

QString WithSlash(const QString& sFolder)
{
    return sFolder.endsWith(u'/') ? sFolder : sFolder + u'/';
}

// The folder, made with its parents when missing (private to the user, as its
// data folder is); the folder's name whether or not that worked, so that a write
// there fails later and is told with the place it meant.
QString FolderMade(const QString& sFolder)
{
    if (!QFileInfo(sFolder).isDir())
        QDir().mkpath(sFolder);
    return WithSlash(QDir::cleanPath(sFolder));
}

} // namespace

bool FolderWritable(const QString& sFolder)
{
    const QFileInfo info(sFolder);
    return info.isDir() && (info.permissions() & QFileDevice::WriteOwner) &&
           ::access(QFile::encodeName(sFolder).constData(), W_OK) == 0;
}

TProgramFolders ProgramFoldersOf(const QString& sProgramFolder)
{
    const QString sProgram = WithSlash(sProgramFolder);
    if (!QFileInfo::exists(sProgram + ProgramInstalledMarkName) && FolderWritable(sProgram))
        return {sProgram, sProgram, sProgram, false};
    QString sData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (sData.isEmpty())
        sData = QDir::homePath() + QStringLiteral("/.local/share");
    QString sDownload = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (sDownload.isEmpty())
        sDownload = QDir::homePath();
    return {sProgram, FolderMade(sData + u'/' + ProgramUserFolderName), FolderMade(sDownload), true};
}

#pragma once

#include <QString>

// Where the program's files lie. A copy in a folder its user can write keeps its
// settings, its log and the files it receives beside itself. An installed copy
// (its install rules lay the mark below beside it) or one in a folder it may not
// write never writes there, also as root: as the original platform redirects a
// program's writes to its install folder, it keeps them in a folder of the
// user's own, and proposes received files in the user's download folder. Its
// own read-only files (help page, browser module) are always found beside it.
struct TProgramFolders {
    // The program's own read-only files, ending with "/".
    QString sProgram;
    // The settings file and the log, ending with "/": what the program calls its folder.
    QString sWritable;
    // Where received files go unless the user chose otherwise, ending with "/".
    QString sReceive;
    // The files are kept in the user's folders rather than beside the program.
    bool bPerUser = false;
};

// The file whose presence beside the program says it was installed.
inline const QString ProgramInstalledMarkName = QStringLiteral("parvane2.installed");
// The user's folder for the program's files, under the data folder of the
// freedesktop base-directory rules ($XDG_DATA_HOME, else ~/.local/share).
inline const QString ProgramUserFolderName = QStringLiteral("Parvane2");

// Decides for the program in sProgramFolder, making the user's folders when they
// are used and not there yet (the first start).
TProgramFolders ProgramFoldersOf(const QString& sProgramFolder);

// A folder that the program may write: there, its owner's write bit on and
// writable by this process. The bit, not the access alone: root may write anywhere.
bool FolderWritable(const QString& sFolder);

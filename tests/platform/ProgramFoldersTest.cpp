/*
 * Checks where ProgramFoldersOf puts the program's files when the program folder is a
 * QTemporaryDir and FHome is the user's home. With no install mark and a folder its owner may
 * write, every folder is the program folder and the home is left empty. The mark, or a folder
 * without its owner's write bit, sends writable and received files to per-user folders, which
 * exist once the call returns. Further tests check that the XDG base and user directories are
 * followed, and that a settings file already in the per-user folder is left as it was.
 */
#include "ProgramFolders.h"

#include "UserHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using TestSupport::UserHome;

class ProgramFoldersTest : public testing::Test {
protected:
    // A test stops here when either temporary folder could not be made, so no test runs against a
    // missing path.
    void SetUp() override
    {
        ASSERT_TRUE(FProgram.isValid());
        ASSERT_TRUE(FHome.IsValid());
    }
    void TearDown() override
    {
        // Its files can go only once it may be written again.
        QFile::setPermissions(FProgram.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Ends with a slash, the form in which every folder of TProgramFolders is compared.
    QString Program() const { return FProgram.path() + u'/'; }
    void Mark() const
    {
        // The file is left empty and closed when mark goes out of scope; the tests rely only on
        // its being there.
        QFile mark(Program() + ProgramInstalledMarkName);
        ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    }

    QTemporaryDir FProgram;
    UserHome FHome;
};

TEST_F(ProgramFoldersTest, ACopyInAFolderItsUserCanWriteKeepsEverythingBesideItself)
{
    const TProgramFolders folders = ProgramFoldersOf(FProgram.path());
    EXPECT_FALSE(folders.bPerUser);
    EXPECT_EQ(folders.sProgram, Program());
    EXPECT_EQ(folders.sWritable, Program());
    EXPECT_EQ(folders.sReceive, Program());
    // Nothing is made in the user's home for it.
    EXPECT_TRUE(QDir(FHome.Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// As the package lays it down: the mark beside the program, a folder root may write.
TEST_F(ProgramFoldersTest, AnInstalledCopyKeepsItsFilesInTheUsersFoldersMadeAtItsFirstStart)
{
    Mark();
    const TProgramFolders folders = ProgramFoldersOf(FProgram.path());
    EXPECT_TRUE(folders.bPerUser);
    EXPECT_EQ(folders.sProgram, Program());
    EXPECT_EQ(folders.sWritable, FHome.Path(QStringLiteral(".local/share/Parvane2/")));
    EXPECT_EQ(folders.sReceive, FHome.Path(QStringLiteral("Downloads/")));
    EXPECT_TRUE(QFileInfo(folders.sWritable).isDir());
    EXPECT_TRUE(QFileInfo(folders.sReceive).isDir());
    // The mark stays the only entry, so nothing was written beside the program.
    EXPECT_EQ(QDir(FProgram.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{ProgramInstalledMarkName});
}

// Also as root, who may write it all the same.
TEST_F(ProgramFoldersTest, AFolderWithoutItsOwnersWriteBitIsNotWritten)
{
    // Read and search remain for owner and group, so only the owner's write bit is missing.
    ASSERT_TRUE(QFile::setPermissions(FProgram.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    // Expected false even where the process could write anyway, so the folder's mode bits decide.
    EXPECT_FALSE(FolderWritable(FProgram.path()));
    const TProgramFolders folders = ProgramFoldersOf(FProgram.path());
    EXPECT_TRUE(folders.bPerUser);
    EXPECT_EQ(folders.sProgram, Program());
    EXPECT_EQ(folders.sWritable, FHome.Path(QStringLiteral(".local/share/Parvane2/")));
}

TEST_F(ProgramFoldersTest, TheUsersBaseDirectoriesAreFollowed)
{
    Mark();
    const QString sData = FHome.Path(QStringLiteral("data"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(sData));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(FHome.Path(QStringLiteral("config"))));
    ASSERT_TRUE(QDir().mkpath(FHome.Path(QStringLiteral("config"))));
    QFile dirs(FHome.Path(QStringLiteral("config/user-dirs.dirs")));
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    // The $HOME in the file stands for FHome's folder, as the expected path below shows; a name
    // outside ASCII also checks the path's encoding.
    dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/ダウンロード\"\n");
    dirs.close();

    const TProgramFolders folders = ProgramFoldersOf(FProgram.path());
    EXPECT_EQ(folders.sWritable, sData + QStringLiteral("/Parvane2/"));
    EXPECT_EQ(folders.sReceive, FHome.Path(QStringLiteral("ダウンロード/")));
    EXPECT_TRUE(QFileInfo(folders.sReceive).isDir());
}

// A user who ran the program before finds the files where they were.
TEST_F(ProgramFoldersTest, WhatTheUsersFolderAlreadyHoldsStaysAsItIs)
{
    Mark();
    const QString sFolder = FHome.Path(QStringLiteral(".local/share/Parvane2"));
    ASSERT_TRUE(QDir().mkpath(sFolder));
    QFile settings(sFolder + QStringLiteral("/Parvane2.INI"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[Option]\r\nHandleName=x\r\n");
    settings.close();

    // The existing folder is taken as it is, and the read below shows the settings file was
    // neither rewritten nor replaced.
    EXPECT_EQ(ProgramFoldersOf(FProgram.path()).sWritable, sFolder + u'/');
    QFile again(sFolder + QStringLiteral("/Parvane2.INI"));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("[Option]\r\nHandleName=x\r\n"));
}

} // namespace

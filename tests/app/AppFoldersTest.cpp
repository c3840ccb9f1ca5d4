// The application's folders lie in layers, in the order the build lists them
// (PV_APP_FOLDERS, from the bottom): a file includes headers of its own folder and
// of the folders below it, never of one above, so no two folders include each
// other, however far round. Every folder is on the include path, so a header's
// name is its own and it is found by that name alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

const QStringList kAppFolders = QString::fromLatin1(PV_APP_FOLDERS).split(u',');

// What breaks the layers of the folders under sAppDir, one line each, naming the
// file and what it does wrong; empty when they hold. The files beside the folders
// (main.cpp) are the top and may include anything.
QStringList FolderProblems(const QString& sAppDir, const QStringList& slOrder)
{
    QStringList slProblems;
    const QDir app(sAppDir);
    for (const QString& sFolder : app.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!slOrder.contains(sFolder))
            slProblems << QStringLiteral("%1/ is in no place of the folders' order").arg(sFolder);
    }
    // Where each header lies; a name in two folders would be found in whichever the path gives first.
    QHash<QString, QString> folderOfHeader;
    for (const QString& sFolder : slOrder) {
        if (!app.exists(sFolder))
            slProblems << QStringLiteral("%1/ of the folders' order does not exist").arg(sFolder);
        for (const QString& sHeader :
             QDir(app.filePath(sFolder)).entryList({QStringLiteral("*.h")}, QDir::Files)) {
            const auto found = folderOfHeader.constFind(sHeader);
            if (found != folderOfHeader.cend())
                slProblems << QStringLiteral("%1 lies in both %2/ and %3/").arg(sHeader, *found, sFolder);
            else
                folderOfHeader.insert(sHeader, sFolder);
        }
    }
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"));
    for (qsizetype iRank = 0; iRank < slOrder.size(); ++iRank) {
        const QString& sFolder = slOrder[iRank];
        const QDir folder(app.filePath(sFolder));
        for (const QString& sName :
             folder.entryList({QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files)) {
            QFile file(folder.filePath(sName));
            if (!file.open(QIODevice::ReadOnly)) {
                slProblems << QStringLiteral("%1/%2 cannot be read").arg(sFolder, sName);
                continue;
            }
            int iLine = 0;
            while (!file.atEnd()) {
                ++iLine;
                const QRegularExpressionMatch match = include.match(QString::fromUtf8(file.readLine()));
                if (!match.hasMatch())
                    continue;
                const QString sIncluded = QFileInfo(match.captured(1)).fileName();
                const QString sIncludedFolder = folderOfHeader.value(sIncluded);
                if (!sIncludedFolder.isEmpty() && slOrder.indexOf(sIncludedFolder) > iRank)
                    slProblems << QStringLiteral("%1/%2:%3 includes \"%4\" of %5/, above %1/")
                                      .arg(sFolder, sName)
                                      .arg(iLine)
                                      .arg(match.captured(1), sIncludedFolder);
            }
        }
    }
    return slProblems;
}

TEST(AppFolders, NoIncludeRunsUpTheFoldersOrder)
{
    ASSERT_GE(kAppFolders.size(), 2);
    const QStringList slProblems = FolderProblems(QStringLiteral(PV_SOURCE_DIR "/app"), kAppFolders);
    EXPECT_TRUE(slProblems.isEmpty())
        << "The folders, from the bottom: " << qPrintable(kAppFolders.join(u' ')) << "\n"
        << qPrintable(slProblems.join(u'\n'));
}

// The table of app/README.md names the folders in the same order, for whoever adds a file.
TEST(AppFolders, TheReadmesTableListsTheFoldersInTheirOrder)
{
    QFile readme(QStringLiteral(PV_SOURCE_DIR "/app/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    static const QRegularExpression row(QStringLiteral(R"(^\| `([a-z]+)/` \|)"));
    QStringList slListed;
    while (!readme.atEnd()) {
        const QRegularExpressionMatch match = row.match(QString::fromUtf8(readme.readLine()));
        if (match.hasMatch())
            slListed << match.captured(1);
    }
    EXPECT_EQ(slListed.join(u' '), kAppFolders.join(u' '));
}

// A small tree of three folders, bottom to top: low, mid, high.
struct FolderCase {
    const char* sName;
    // Each file as "folder/name" and its text.
    std::vector<std::pair<const char*, const char*>> Files;
    // What the check says, in its order; empty when the tree holds.
    QStringList slProblems;
};

class FolderCheck : public testing::TestWithParam<FolderCase> {};

TEST_P(FolderCheck, NamesEachFileAndIncludeThatBreaksTheLayers)
{
    const FolderCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [sPath, sText] : c.Files) {
        const QString sFile = dir.filePath(QString::fromLatin1(sPath));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(sFile).path()));
        QFile file(sFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(sText);
    }
    EXPECT_EQ(
        FolderProblems(dir.path(), {QStringLiteral("low"), QStringLiteral("mid"), QStringLiteral("high")}),
        c.slProblems);
}

const FolderCase kFolderCases[] = {
    {.sName = "DownwardAndWithinAFolder",
     .Files = {{"low/Low.h", "#pragma once\n"},
               {"mid/Mid.h", "#include \"Low.h\"\n"},
               {"mid/Mid.cpp", "#include \"Mid.h\"\n#include <QString>\n#include \"Platform.h\"\n"},
               {"high/High.cpp", "#include \"Mid.h\"\n#include \"Low.h\"\n"},
               {"main.cpp", "#include \"High.h\"\n"}},
     .slProblems = {}},
    {.sName = "UpwardFromASource",
     .Files = {{"low/Low.h", "#pragma once\n"},
               {"low/Low.cpp", "#include \"Low.h\"\n\n#include \"High.h\"\n"},
               {"mid/Mid.h", ""},
               {"high/High.h", ""}},
     .slProblems = {QStringLiteral("low/Low.cpp:3 includes \"High.h\" of high/, above low/")}},
    // A circle between two folders is broken where it runs up.
    {.sName = "TwoFoldersIncludingEachOther",
     .Files = {{"low/Low.h", "#include \"Mid.h\"\n"},
               {"mid/Mid.h", "#include \"Low.h\"\n"},
               {"high/High.h", ""}},
     .slProblems = {QStringLiteral("low/Low.h:1 includes \"Mid.h\" of mid/, above low/")}},
    {.sName = "WrittenWithAPath",
     .Files = {{"low/Low.h", "#  include \"../high/High.h\"\n"}, {"mid/Mid.h", ""}, {"high/High.h", ""}},
     .slProblems = {QStringLiteral("low/Low.h:1 includes \"../high/High.h\" of high/, above low/")}},
    {.sName = "FolderOutOfTheOrder",
     .Files = {{"low/Low.h", ""}, {"mid/Mid.h", ""}, {"high/High.h", ""}, {"extra/Extra.h", ""}},
     .slProblems = {QStringLiteral("extra/ is in no place of the folders' order")}},
    {.sName = "FolderOfTheOrderMissing",
     .Files = {{"low/Low.h", ""}, {"high/High.h", ""}},
     .slProblems = {QStringLiteral("mid/ of the folders' order does not exist")}},
    {.sName = "HeaderInTwoFolders",
     .Files = {{"low/Same.h", ""}, {"mid/Mid.h", ""}, {"high/Same.h", ""}},
     .slProblems = {QStringLiteral("Same.h lies in both low/ and high/")}},
};

INSTANTIATE_TEST_SUITE_P(Cases, FolderCheck, testing::ValuesIn(kFolderCases),
                         [](const testing::TestParamInfo<FolderCase>& info) { return info.param.sName; });

} // namespace

// RAR archives read with libarchive: what is extracted, what is refused, and that nothing lands outside the
// folder.
#include "support/netfixtures.h"
#include "support/programfolder.h"
#include "support/rarwriter.h"
#include "updater/rarextract.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ovrs;

namespace {

// Every file and link below folder, relative, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

struct Archive
{
    QTemporaryDir root;
    QString folder;
    QString file;

    explicit Archive(const QByteArray &bytes)
        : folder(root.filePath(QStringLiteral("into"))), file(root.filePath(QStringLiteral("a.rar._up")))
    {
        QDir().mkpath(folder);
        writeTestFile(file, bytes);
    }
    bool extract(const QStringList &names = {}, qint64 limit = 1LL << 30) const
    {
        return ExtractRar({.folder = folder, .archive = file, .names = names, .maxTotalBytes = limit});
    }
};

} // namespace

TEST(UpdaterRar, ExtractsAllEntriesOrTheNamedOnesWithTheirFolders)
{
    const QByteArray rar = MakeStoredRar({{.name = "readme.txt", .data = "read me"},
                                          {.name = "bin", .kind = RarEntry::Folder},
                                          {.name = "bin/Tool.so", .data = QByteArray(70000, 't')},
                                          {.name = "数据/词典.txt", .data = "中文"}});
    Archive all(rar);
    EXPECT_TRUE(all.extract());
    EXPECT_EQ(filesBelow(all.folder), (QStringList{"bin/Tool.so", "readme.txt", "数据/词典.txt"}));
    EXPECT_EQ(readTestFile(all.folder + QStringLiteral("/bin/Tool.so")), QByteArray(70000, 't'));
    EXPECT_EQ(readTestFile(all.folder + QStringLiteral("/数据/词典.txt")), QByteArray("中文"));

    Archive named(rar);
    EXPECT_TRUE(named.extract({QStringLiteral("BIN\\tool.so")})); // either separator, any case
    EXPECT_EQ(filesBelow(named.folder), QStringList{"bin/Tool.so"});

    Archive missing(rar);
    EXPECT_FALSE(missing.extract({QStringLiteral("OV3base")}));
    EXPECT_TRUE(filesBelow(missing.folder).isEmpty());
}

TEST(UpdaterRar, RefusesEscapingEntriesAndLinksButExtractsTheNext)
{
    struct Case
    {
        const char *name;
        RarEntry bad;
    };
    const Case cases[] = {
        {"../evil.txt", {.name = "../evil.txt", .data = "evil"}},
        {"a/../../evil.txt", {.name = "a/../../evil.txt", .data = "evil"}},
        {"/tmp absolute", {.name = "/evil.txt", .data = "evil"}},
        {"drive letter", {.name = "C:\\evil.txt", .data = "evil"}},
        {"symbolic link", {.name = "link", .data = "/etc/passwd", .kind = RarEntry::Symlink}},
    };
    for (const Case &c : cases) {
        Archive archive(MakeStoredRar({c.bad, {.name = "next.txt", .data = "next"}}));
        EXPECT_FALSE(archive.extract()) << c.name;
        EXPECT_EQ(filesBelow(archive.root.path()), (QStringList{"a.rar._up", "into/next.txt"})) << c.name;
    }

    // A symbolic link written earlier cannot lead a later entry out of the folder.
    QTemporaryDir outside;
    Archive linked(MakeStoredRar({{.name = "out/evil.txt", .data = "evil"}}));
    ASSERT_TRUE(QFile::link(outside.path(), linked.folder + QStringLiteral("/out")));
    EXPECT_FALSE(linked.extract());
    EXPECT_TRUE(filesBelow(outside.path()).isEmpty());

    EXPECT_EQ(SafeArchivePath(QStringLiteral("a\\.\\b/c")), QStringLiteral("a/b/c"));
    EXPECT_EQ(SafeArchivePath(QStringLiteral("a//b")), QString());
}

TEST(UpdaterRar, DamagedArchivesAndBombsFail)
{
    const QByteArray rar =
        MakeStoredRar({{.name = "one.bin", .data = QByteArray(4096, '1')}, {.name = "two.bin", .data = "2"}});
    Archive truncated(rar.left(rar.size() / 2));
    EXPECT_FALSE(truncated.extract());

    QByteArray corrupted = rar;
    corrupted[30] = char(corrupted[30] ^ 0x55); // inside the first file's header
    Archive damaged(corrupted);
    EXPECT_FALSE(damaged.extract());

    Archive notRar(QByteArray("<html>not found</html>"));
    EXPECT_FALSE(notRar.extract());

    // Far more than the limit allows: stopped before the rest is written.
    Archive bomb(MakeStoredRar({{.name = "big1.bin", .data = QByteArray(300000, 'b')},
                                {.name = "big2.bin", .data = QByteArray(300000, 'b')}}));
    EXPECT_FALSE(bomb.extract({}, 400000));
    EXPECT_FALSE(QFile::exists(bomb.folder + QStringLiteral("/big2.bin")));
}

// A wanted entry counts once it is written whole. The writer replaces nothing: given a file whose path an
// earlier entry took, it drops the data with a warning, or says nothing at all when there is none.
TEST(UpdaterRar, AnEntryWhosePathAnEarlierOneTookIsNoSuccess)
{
    const RarEntry madeFolder = {.name = "d/f", .data = "f"};
    const struct
    {
        const char *what;
        QList<RarEntry> entries;
        QStringList names;
    } cases[] = {
        {"a file where a folder was made", {madeFolder, {.name = "d", .data = "dd"}}, {}},
        {"the same, both named", {madeFolder, {.name = "d", .data = "dd"}}, {"d/f", "d"}},
        {"an empty file where a folder was made", {madeFolder, {.name = "d", .data = ""}}, {}},
        {"the same path twice", {{.name = "a", .data = "1"}, {.name = "a", .data = "2"}}, {}},
        {"a folder where a file was written",
         {{.name = "d", .data = "dd"}, {.name = "d", .kind = RarEntry::Folder}},
         {}},
    };
    for (const auto &c : cases) {
        Archive archive(MakeStoredRar(c.entries));
        EXPECT_FALSE(archive.extract(c.names)) << c.what;
    }

    // A folder entry after the files inside it only finds its folder there.
    Archive after(MakeStoredRar({madeFolder, {.name = "d", .kind = RarEntry::Folder}}));
    EXPECT_TRUE(after.extract());
    EXPECT_EQ(filesBelow(after.folder), QStringList{"d/f"});
}

#include "engine/platform/files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(Files, CopyFileStreamCopiesOnlyNonEmptySourcesWhole)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("ov.sdb"));
    const QString target = dir.filePath(QStringLiteral("ovbakup.sdb"));
    const QByteArray content = QByteArray(3 * 1024 * 1024 + 7, 'x') + QByteArray("\0end", 4);
    writeFile(source, content);
    writeFile(target, QByteArray(8 * 1024 * 1024, 'o'));
    EXPECT_TRUE(CopyFileStream(source, target));
    EXPECT_EQ(readFile(target), content); // an existing, longer target is emptied first

    writeFile(dir.filePath(QStringLiteral("empty")), QByteArray());
    EXPECT_FALSE(CopyFileStream(dir.filePath(QStringLiteral("empty")), dir.filePath(QStringLiteral("made"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("made"))));
    EXPECT_FALSE(CopyFileStream(dir.filePath(QStringLiteral("missing")), target));
    EXPECT_FALSE(CopyFileStream(source, dir.filePath(QStringLiteral("no/such/folder/x"))));
}

TEST(Files, CopyFileStreamRefusesOneFileAndReplacesTheTargetWhole)
{
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("OV3base"));
    const QString link = dir.filePath(QStringLiteral("link"));
    writeFile(program, "the program");
    ASSERT_TRUE(QFile::link(program, link));
    // Copying a file onto itself, by its name or through a link, would empty it.
    EXPECT_FALSE(CopyFileStream(program, program));
    EXPECT_FALSE(CopyFileStream(link, program));
    EXPECT_FALSE(CopyFileStream(program, link));
    EXPECT_EQ(readFile(program), "the program");

    // A target that a running program holds open keeps its old content for that program: the copy is a new
    // file renamed over the old one, with the old one's permissions.
    const QString source = dir.filePath(QStringLiteral("new"));
    writeFile(source, "the new program");
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile held(program);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    EXPECT_TRUE(CopyFileStream(source, program));
    EXPECT_EQ(held.readAll(), "the program");
    EXPECT_EQ(readFile(program), "the new program");
    const QFile::Permissions kept = QFile::permissions(program);
    EXPECT_TRUE(kept.testFlag(QFile::ExeOwner));
    EXPECT_FALSE(kept.testFlag(QFile::ReadOther));
    EXPECT_EQ(filesIn(dir.path()), (QStringList{"OV3base", "link", "new"})); // no temporary file is left
}

TEST(Files, DeleteFilesByMaskDeletesMatchesInItsFolderOnly)
{
    QTemporaryDir dir;
    for (const char *name : {"a._tmp", "b._tmp", "keep.jpg", "p[1].jpg", "p1.jpg", "log_20260101.log",
                             "log_20260101_2.log", "log_20260102.log"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    writeFile(dir.filePath(QStringLiteral("sub/c._tmp")), "x");
    const QString before = QDir::currentPath();

    DeleteFilesByMask(dir.filePath(QStringLiteral("*._tmp")));
    DeleteFilesByMask(dir.filePath(QStringLiteral("p[1].jpg")));
    DeleteFilesByMask(dir.filePath(QStringLiteral("log_20260101*.log")));
    DeleteFilesByMask(dir.filePath(QStringLiteral("nothing*.here")));
    DeleteFilesByMask(dir.filePath(QStringLiteral("missing/*")));

    EXPECT_EQ(filesIn(dir.path()), (QStringList{"keep.jpg", "log_20260102.log", "p1.jpg"}));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("sub/c._tmp"))));
    EXPECT_EQ(QDir::currentPath(), before);

    struct Case
    {
        const char *name;
        const char *mask;
        bool matches;
    };
    const Case cases[] = {{"abc", "a?c", true},   {"abc", "*", true},   {"", "*", true},
                          {"abc", "a*b*c", true}, {"ab", "a?c", false}, {"abc", "ABC", false},
                          {"a.b.c", "*.c", true}, {"abcd", "*c", false}};
    for (const Case &c : cases)
        EXPECT_EQ(matchesFileMask(QString::fromLatin1(c.name), QString::fromLatin1(c.mask)), c.matches)
            << c.name << " " << c.mask;
}

// A file compared as a file: by device and inode through any spelling and link; a file not made yet by
// its folder's identity and its name.
TEST(Files, IsFileOfFolderComparesFilesNotSpellings)
{
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString folder = dir.path();
    writeFile(dir.filePath(QStringLiteral("ov.sdb")), "db");
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("sub")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ov.sdb")), elsewhere.filePath(QStringLiteral("l"))));
    ASSERT_TRUE(QFile::link(folder, elsewhere.filePath(QStringLiteral("dirlink"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("ov.sdb-wal")),
                            elsewhere.filePath(QStringLiteral("dangling"))));
    writeFile(elsewhere.filePath(QStringLiteral("ov.sdb")), "another db");
    writeFile(elsewhere.filePath(QStringLiteral("ov.sdb-wal")), "another wal");

    struct Case
    {
        QString path;
        const char *name;
        bool same;
    };
    const Case cases[] = {
        {dir.filePath(QStringLiteral("ov.sdb")), "ov.sdb", true},
        {folder + QStringLiteral("/sub/../ov.sdb"), "ov.sdb", true},
        {folder + QStringLiteral("//./ov.sdb"), "ov.sdb", true},
        {elsewhere.filePath(QStringLiteral("l")), "ov.sdb", true},
        {elsewhere.filePath(QStringLiteral("dirlink/ov.sdb")), "ov.sdb", true},
        {elsewhere.filePath(QStringLiteral("ov.sdb")), "ov.sdb", false},
        // Not made yet: the same place by another spelling, or another place.
        {dir.filePath(QStringLiteral("ov.sdb-wal")), "ov.sdb-wal", true},
        {folder + QStringLiteral("/sub/../ov.sdb-wal"), "ov.sdb-wal", true},
        {elsewhere.filePath(QStringLiteral("dirlink/ov.sdb-wal")), "ov.sdb-wal", true},
        {elsewhere.filePath(QStringLiteral("ov.sdb-wal")), "ov.sdb-wal", false},
        {dir.filePath(QStringLiteral("OV.SDB-WAL")), "ov.sdb-wal", false},
        // A link to the file not made yet is replaced itself by whoever writes there: not the file.
        {elsewhere.filePath(QStringLiteral("dangling")), "ov.sdb-wal", false},
        {dir.filePath(QStringLiteral("sub")), "ov.sdb", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsFileOfFolder(c.path, folder, QLatin1String(c.name)), c.same) << qPrintable(c.path);
}

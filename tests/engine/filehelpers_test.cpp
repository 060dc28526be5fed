#include "engine/platform/filehelpers.h"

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

TEST(FileHelpers, CopyFileStreamCopiesOnlyNonEmptySourcesWhole)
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

TEST(FileHelpers, DeleteFilesByMaskDeletesMatchesInItsFolderOnly)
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

TEST(FileHelpers, SplitRoundSortAndGroupReferences)
{
    QStringList pieces{QStringLiteral("kept")};
    SplitFixedWidth(QStringLiteral("0123456789"), 5, pieces);
    EXPECT_EQ(pieces, (QStringList{"kept", "01234", "56789", ""}));
    pieces.clear();
    SplitFixedWidth(QStringLiteral("0123456789"), 3, pieces);
    EXPECT_EQ(pieces, (QStringList{"012", "345", "678", "9"}));
    pieces.clear();
    SplitFixedWidth(QString(), 3, pieces);
    EXPECT_EQ(pieces, QStringList{QString()});

    EXPECT_EQ(RoundUp(2.0), 2);
    EXPECT_EQ(RoundUp(2.1), 3);
    EXPECT_EQ(RoundUp(0.0), 0);
    EXPECT_EQ(RoundUp(-2.5), -2);

    QStringList lines{"10", "9", "x"};
    SortIntStrings(lines);
    EXPECT_EQ(lines, (QStringList{"0", "9", "10"}));
    QStringList single{"x"};
    SortIntStrings(single);
    EXPECT_EQ(single, QStringList{"x"});

    EXPECT_EQ(
        ReplaceByGroupRef(QStringLiteral("<%itemdata2%>"), 2, QStringLiteral("a<%ItemData2%>b<%itemdata2%>")),
        QStringLiteral("a$3b$3"));
    EXPECT_EQ(ReplaceByGroupRef(QStringLiteral("<%x%>"), 9, QStringLiteral("<%x%>")),
              QStringLiteral("<%x%>"));
    EXPECT_EQ(GetIeVersion(), QStringLiteral("11"));
}

TEST(FileHelpers, ShellRunPassesArgumentsAsTheyAre)
{
    QTemporaryDir dir;
    // No shell sees the argument: the file gets exactly this name and nothing else runs.
    const QString oddName = dir.filePath(QStringLiteral("x; touch y $(id)"));
    EXPECT_EQ(ShellRun(QStringLiteral("touch"), QStringList{oddName}, true, true), 0);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("x; touch y $(id)")});
    EXPECT_EQ(ShellRun(QStringLiteral("/bin/sh"), QStringLiteral("-c \"exit 7\""), false, true), 7);
    EXPECT_EQ(ShellRun(dir.filePath(QStringLiteral("no-such-program")), QStringList{}, false, true), 65535);
    EXPECT_EQ(ShellRun(QString(), QStringList{}, false, false), 65535);
    EXPECT_EQ(ShellRun(QStringLiteral("true"), QStringList{}, false, false), 0);
}

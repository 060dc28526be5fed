#include "engine/text/filenames.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileNames, EscapedAndChecked)
{
    EXPECT_EQ(EscapeFileName(QStringLiteral("a?b:c")), QStringLiteral("a%3fb%3ac"));
    EXPECT_EQ(EscapeFileName(QStringLiteral("\"*/<>\\|")), QStringLiteral("%22%2a%2f%3c%3e%5c%7c"));
    EXPECT_EQ(EscapeFileName(QStringLiteral("a\tb\x7f")), QStringLiteral("a%09b%7f"));
    EXPECT_EQ(EscapeFileName(QString()), QStringLiteral("_"));
    EXPECT_EQ(EscapeFileName(QStringLiteral("..")), QStringLiteral("%2e%2e"));
    EXPECT_EQ(EscapeFileName(QStringLiteral("a..b")), QStringLiteral("a..b"));
    const QString longName = QString(200, QChar(0x4E2D)) + QStringLiteral(".jpg");
    const QString shortened = EscapeFileName(longName);
    EXPECT_LE(shortened.toUtf8().size(), 255);
    EXPECT_TRUE(shortened.endsWith(QStringLiteral(".jpg")));
    EXPECT_TRUE(longName.startsWith(shortened.chopped(4)));

    struct Case
    {
        QString name;
        bool valid;
    };
    const Case cases[] = {
        {QStringLiteral("dir/a.jpg"), true},
        {QStringLiteral("dir\\sub\\a.jpg"), true},
        {QStringLiteral("a..b/c.jpg"), true},
        {QString(250, u'a'), true},
        {QString(251, u'a'), false},
        {QStringLiteral("a?.jpg"), false},
        {QStringLiteral(" \t "), false},
        {QStringLiteral("../etc/passwd"), false},
        {QStringLiteral("a/../../b"), false},
        {QStringLiteral("a\\..\\b"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("\\x"), false},
        {QStringLiteral("C:x"), false},
        {QStringLiteral("a\nb"), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidFileName(c.name), c.valid) << c.name.toStdString();
}

TEST(FileNames, OneSafeComponentInsideItsFolder)
{
    struct Case
    {
        QString name;
        QString safe;
    };
    const Case cases[] = {
        {QStringLiteral(" Photo.JPG "), QStringLiteral("Photo.JPG")},
        {QStringLiteral("../../etc/passwd"), QStringLiteral("..%2f..%2fetc%2fpasswd")},
        {QStringLiteral("a\\b?.txt"), QStringLiteral("a%5cb%3f.txt")},
        {QStringLiteral("\tx\ty\n"), QStringLiteral("x%09y")},
        {QStringLiteral("a%3fb"), QStringLiteral("a%3fb")}, // an escaped name stays as it is
        {QString(), QStringLiteral("fallback")},
        {QStringLiteral(" \r\n"), QStringLiteral("fallback")},
        {QStringLiteral("."), QStringLiteral("fallback")},
        {QStringLiteral(" .. "), QStringLiteral("fallback")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeFileComponent(c.name, QStringLiteral("fallback")), c.safe) << c.name.toStdString();
    EXPECT_LE(SafeFileComponent(QString(300, u'a') + QStringLiteral(".png"), {}).toUtf8().size(), 255);
}

TEST(FileNames, FreeNameNeverHitsAnExistingFile)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    EXPECT_EQ(FreeFileName(folder, QStringLiteral("a"), QStringLiteral(".txt")), QStringLiteral("a.txt"));
    for (const char *name : {"a.txt", "a(1).txt"}) {
        QFile file(folder + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FreeFileName(folder, QStringLiteral("a"), QStringLiteral(".txt")), QStringLiteral("a(2).txt"));
    EXPECT_EQ(FreeFileName(folder, QStringLiteral("a"), QString()), QStringLiteral("a"));
}

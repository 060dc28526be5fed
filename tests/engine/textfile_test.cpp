/*
 * Checks how user text files are written and read back, using a temporary folder. The first test
 * compares both the raw bytes on disk, which show the encoding chosen, and the text returned by
 * ReadUserTextFile. The others feed prepared byte forms to the decoder, look at the permissions
 * left on a file, and provoke writes that must fail with a message.
 */
#include "engine/text/codepage.h"
#include "engine/text/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// A file that cannot be opened gives a marker, so it can't pass for the empty content one case
// expects.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(UserTextFile, GbkWhenLosslessElseUtf8WithBom)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("words.txt"));
    // A lone LF and a lone CR each become CR LF, and an existing CR LF is not doubled. Empty text
    // gives an empty file without a byte order mark.
    const struct
    {
        const char *text;
        QByteArray bytes;
    } cases[] = {
        {"中文\n词表\r\nend\r", CodePage::encode(u("中文\r\n词表\r\nend\r\n"), CodePage::Ansi, true)},
        {"plain", "plain"},
        {"", ""},
        {"表情😀\n", QByteArray("\xEF\xBB\xBF") + u("表情😀\r\n").toUtf8()},
        {"한국어", QByteArray("\xEF\xBB\xBF") + u("한국어").toUtf8()},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(WriteUserTextFile({.path = path, .text = u(c.text)})) << c.text;
        EXPECT_EQ(fileBytes(path), c.bytes) << c.text;
        EXPECT_EQ(ReadUserTextFile(path), WithCrLf(u(c.text))) << c.text;
    }
}

TEST(UserTextFile, ReadsEveryFormItMeets)
{
    const QString text = u("中文 text\r\n第二行");
    // size() counts 16-bit units, hence the factor 2 for the UTF-16 bytes.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"utf-8 with bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {"utf-8", text.toUtf8()},
        {"gbk", CodePage::encode(text, CodePage::Ansi, true)},
        {"utf-16le with bom",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(UserTextFromBytes(c.bytes), text) << c.what;
    // No value means unreadable, which stays distinct from an empty file.
    EXPECT_FALSE(ReadUserTextFile(u("/nonexistent/words.txt")).has_value());
}

TEST(UserTextFile, SecretsAreReadableByTheUserOnly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("rule.txt"));
    // The file exists first with wider permissions, so the write has to narrow them.
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();
    ASSERT_TRUE(
        existing.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));

    ASSERT_TRUE(WriteUserTextFile({.path = path, .text = u("# OV发布规则文本"), .ownerOnly = true}));
    EXPECT_EQ(QFile::permissions(path),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(ReadUserTextFile(path), u("# OV发布规则文本"));

    const QString fresh = dir.filePath(u("fresh.txt"));
    ASSERT_TRUE(WriteUserTextFile({.path = fresh, .text = u("x"), .ownerOnly = true}));
    EXPECT_EQ(QFile::permissions(fresh),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

TEST(UserTextFile, AFailedWriteSaysWhy)
{
    QTemporaryDir dir;
    // The parent folder is missing in one case; in the other the path is itself a folder, which
    // must survive.
    for (const QString &path : {dir.filePath(u("no/such/folder/x.txt")), dir.path()}) {
        QString error;
        EXPECT_FALSE(WriteUserTextFile({.path = path, .text = u("x")}, &error)) << path.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
}

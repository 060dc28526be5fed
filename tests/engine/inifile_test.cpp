// The INI file class on real files.
#include "engine/platform/inifile.h"
#include "engine/text/codepage.h"
#include "support/programfolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// A file that cannot be opened gives empty bytes, which then fail the caller's comparison of the
// text.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

TEST(IniFile, ReadsEveryEncodingAndSkipsGarbage)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvinta.ini"));
    // The spaces around the equals sign and after 宋体 are there on purpose: the value must come
    // back trimmed. The lookups below also spell section and key in another case than the file
    // does.
    const QString body = QStringLiteral("[Base]\r\ndatafont = 宋体 \r\n[show]\r\nTop=12\r\n");
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The same text in four encodings. The first and third have no byte order mark, so the reader
    // has to tell UTF-8 and GBK apart by the bytes alone.
    const Case cases[] = {
        {"utf-8", body.toUtf8()},
        {"utf-8 with BOM", "\xEF\xBB\xBF" + body.toUtf8()},
        {"gbk", CodePage::encode(body, 936, true)},
        {"utf-16 with BOM",
         QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(body.utf16()), body.size() * 2)},
    };
    // Each pass overwrites the same file, so a new IniFile is made for each one.
    for (const Case &c : cases) {
        ASSERT_TRUE(writeTestFile(path, c.bytes));
        IniFile ini(path);
        EXPECT_EQ(ini.readString(QStringLiteral("base"), QStringLiteral("DATAFONT")), QStringLiteral("宋体"))
            << c.name;
        EXPECT_EQ(ini.readInteger(QStringLiteral("SHOW"), QStringLiteral("top"), -1), 12) << c.name;
    }

    ASSERT_TRUE(writeTestFile(
        path,
        "garbage before\n[product] ; the product\nnot a key\n=no name\nver=abc\n;type=old\ntype=ov3base\n"
        "softname=\"/opt/my folder/OV3base\"\n[half\n"));
    IniFile garbage(path);
    // The value abc is no number, so the caller's default of 7 is returned.
    EXPECT_EQ(garbage.readInteger(QStringLiteral("product"), QStringLiteral("ver"), 7), 7);
    // The line with type=old begins with a semicolon and is a comment, so the later line supplies
    // the value.
    EXPECT_EQ(garbage.readString(QStringLiteral("product"), QStringLiteral("type")),
              QStringLiteral("ov3base"));
    EXPECT_EQ(garbage.readString(QStringLiteral("product"), QStringLiteral("softname")),
              QStringLiteral("/opt/my folder/OV3base"));
    // Only real keys are listed, in file order: the line without an equals sign, the one without a
    // name, the commented one and the unclosed section header add nothing.
    EXPECT_EQ(garbage.keys(QStringLiteral("product")), QStringList({"ver", "type", "softname"}));
    EXPECT_EQ(garbage.readString(QStringLiteral("missing"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(IniFile, WritesKeepLayoutOrderAndCase)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Orvinta.ini"));
    ASSERT_TRUE(writeTestFile(
        path, CodePage::encode(QStringLiteral("; 注释\r\n[Product]\r\nType=ov3base\r\nVer=3\r\n\r\n"
                                              "[planday]\r\nplan1=2\r\njunk line\r\n"),
                               936, true)));
    IniFile ini(path);
    // The key is found whatever its case and only its value changes, so the file keeps the
    // spelling Ver.
    ASSERT_TRUE(ini.writeInteger(QStringLiteral("product"), QStringLiteral("ver"), 4));
    // A new key goes after the last key of its section and before the blank line that separates it
    // from the next one.
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("PRODUCT"), QStringLiteral("softname"), QStringLiteral("OV3base")));
    // A line break inside a value would start a new line in the file and so create a key. It is
    // written as one space, and the value stays on its line as 5 Injected=1.
    ASSERT_TRUE(
        ini.writeString(QStringLiteral("show"), QStringLiteral("Top"), QStringLiteral("5\r\nInjected=1")));
    const QDateTime when(QDate(2026, 12, 17), QTime(8, 30, 5));
    ASSERT_TRUE(ini.writeDateTime(OvIni::PlanDay, OvIni::planDayTimeKey(QStringLiteral("1")), when));
    // The file was GBK before the first write and is read as UTF-8 here, so writing converts it.
    // The comment and the junk line survive in their places.
    EXPECT_EQ(QString::fromUtf8(readAll(path)),
              QStringLiteral("; 注释\r\n[Product]\r\nType=ov3base\r\nVer=4\r\nsoftname=OV3base\r\n\r\n"
                             "[planday]\r\nplan1=2\r\njunk line\r\nplantime1=2026-12-17 08:30:05\r\n\r\n"
                             "[show]\r\nTop=5 Injected=1\r\n"));

    IniFile again(path);
    EXPECT_EQ(again.readDateTime(OvIni::PlanDay, QStringLiteral("PlanTime1")), when);
    EXPECT_FALSE(again.valueExists(QStringLiteral("show"), QStringLiteral("Injected")));

    // A key another program wrote after this object read the file survives this object's next write.
    IniFile other(path);
    ASSERT_TRUE(other.writeString(OvIni::Product, OvIni::ProductVer, QStringLiteral("9")));
    // This write reaches the file after the other object's write, so the check below shows that
    // ver=9 was not replaced by the older value held here. It also creates the section base, with
    // an empty value.
    ASSERT_TRUE(again.writeString(OvIni::Base, OvIni::BaseCurPlanId, QString()));
    EXPECT_EQ(IniFile(path).readInteger(OvIni::Product, OvIni::ProductVer), 9);

    ASSERT_TRUE(again.deleteKey(QStringLiteral("PLANDAY"), QStringLiteral("plan1")));
    ASSERT_TRUE(again.eraseSection(QStringLiteral("SHOW")));
    IniFile last(path);
    EXPECT_FALSE(last.valueExists(OvIni::PlanDay, QStringLiteral("plan1")));
    EXPECT_FALSE(last.sectionExists(OvIni::Show));
    // Names keep the spelling of the file although the calls above used capitals, and base is
    // listed even though its one key is empty.
    EXPECT_EQ(last.sections(), QStringList({"Product", "planday", "base"}));
}

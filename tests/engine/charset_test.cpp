#include "engine/text/charset.h"
#include "engine/text/codepage.h"

#include <QSet>
#include <gtest/gtest.h>

// Rows that no converter here serves; a page in one of them falls back as an unknown code page does.
const QSet<int> withoutConverter = {20949, 1361,  10001, 10002, 10003, 10004, 10005, 10008, 10010,
                                    10021, 10079, 10082, 20105, 20106, 20107, 20108, 20261, 20269};

TEST(Charset, EveryRowHasAConverterOrIsAKnownGap)
{
    ASSERT_EQ(CharsetTable().size(), 81u);
    for (const CharsetRow &row : CharsetTable()) {
        EXPECT_EQ(CodePage::isSupported(row.codePage), !withoutConverter.contains(row.codePage))
            << QString::fromUtf16(row.name).toStdString();
    }
}

TEST(Charset, LooksUpTheFirstMatchingRow)
{
    struct Case
    {
        const char *name;
        int codePage;
    };
    const Case cases[] = {
        {"utf8", 65001},    {"utf-8", 65001}, {"gb2312", 20936},  {"gbk", 936},
        {"shift_jis", 932}, {"utf-16", 1200}, {"utf-16be", 1201}, {"iso-8859-8-i", 38598},
        {"GBK", 0},         {"", 0},          {"x-unknown", 0},   {"windows-1251", 1251},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CodePageOfCharset(QString::fromLatin1(c.name)), c.codePage) << c.name;
}

// Samples that each converter must read back as written, so that a wrong table (a converter of the same
// family but another layout) shows.
TEST(Charset, ConvertersReadTheirOwnScripts)
{
    struct Case
    {
        int codePage;
        QString text;
    };
    const Case cases[] = {
        {20936, QStringLiteral("简体中文")}, {932, QStringLiteral("日本語のテキスト")},
        {51949, QStringLiteral("한국어")},   {950, QStringLiteral("繁體中文")},
        {1251, QStringLiteral("Русский")},   {20866, QStringLiteral("Русский")},
        {1253, QStringLiteral("Ελληνικά")},  {28598, QStringLiteral("עברית")},
        {57002, QStringLiteral("हिन्दी")},    {10029, QStringLiteral("Čeština")},
        {52936, QStringLiteral("简体中文")}, {54936, QStringLiteral("简体中文𠀀")},
    };
    for (const Case &c : cases) {
        bool ok = false;
        const QByteArray bytes = CodePage::encode(c.text, c.codePage, true, &ok);
        ASSERT_TRUE(ok) << c.codePage;
        EXPECT_EQ(CodePage::decode(bytes, c.codePage, true), c.text) << c.codePage;
    }
}

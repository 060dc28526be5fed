/*
 * Checks the steps that turn Unihan reading lines into the pinyin table: readings lose their
 * tones, parsing yields a map from character to syllable, and the builder stores syllable indexes
 * in a grid addressed by GBK code. A small handmade sample pins each step. The real data file then
 * runs through the same steps and must give the table compiled into the program.
 */
#include "engine/text/pinyintable.h"
#include "tools/pinyinreadings.h"

#include <gtest/gtest.h>

TEST(PinyinReadings, ReadingsBecomeTonelessSyllables)
{
    const struct
    {
        const char16_t *reading;
        const char *syllable;
    } cases[] = {
        {u"zhōng", "zhong"}, {u"Lǜ", "lv"}, {u"nǚ", "nv"},     {u"lüè", "lue"}, {u"nüè", "nue"}, {u"ḿ", "m"},
        {u"ňg", "ng"},       {u"ê̄", "e"},   {u"shéi", "shei"}, {u"qu1", ""},    {u"", ""},       {u"a-b", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TonelessSyllable(QString::fromUtf16(c.reading)), QLatin1String(c.syllable))
            << QString::fromUtf16(c.reading).toStdString();
}

TEST(PinyinReadings, TakesTheFirstMandarinReadingOfEachCharacter)
{
    const QByteArray data = "# comment\r\n"
                            "U+4E2D\tkMandarin\tzhōng zhòng\r\n"
                            "U+4E2D\tkCantonese\tzung1\n"
                            "U+6587\tkMandarin\twén\n"
                            "U+ZZZZ\tkMandarin\tbad\n"
                            "U+4E02\tkMandarin\tkǎo\n"
                            "U+90CE\tkMandarin\tláng\n";
    const QHash<char32_t, QString> readings = ParseMandarinReadings(data);
    // Six data lines leave four characters: the kCantonese line is another field, and U+ZZZZ is no
    // hexadecimal number.
    EXPECT_EQ(readings.size(), 4);
    EXPECT_EQ(readings.value(U'\u4E2D'), u"zhong");
    EXPECT_EQ(readings.value(U'\u6587'), u"wen");

    // The override wins over the data; a compatibility ideograph reads as its canonical form.
    EXPECT_EQ(SyllableOf(U'\u4E02', readings), u"yu");
    EXPECT_EQ(SyllableOf(U'\uF92C', readings), u"lang");
    EXPECT_TRUE(SyllableOf(U'\u5B57', readings).isEmpty());

    const PinyinTableData table = BuildPinyinTable(readings);
    EXPECT_EQ(table.syllables, QStringList({QString(), "lang", "wen", "yu", "zhong"}));
    ASSERT_EQ(table.grid.size(), size_t(PinyinGridRows * PinyinGridColumns));
    // Rows are lead bytes from 0x81, columns the 191 trail bytes from 0x40. For 0xD6D0 that is row
    // 85, column 144, so entry 85 * 191 + 144 = 16379.
    auto at = [&](int code) {
        return table.syllables.at(table.grid[((code >> 8) - 0x81) * 191 + (code & 0xFF) - 0x40]);
    };
    EXPECT_EQ(at(0xD6D0), u"zhong");
    EXPECT_EQ(at(0xCEC4), u"wen");
    EXPECT_EQ(at(0x8140), u"yu");
    EXPECT_EQ(at(0xC0C9), u"lang"); // 郎 itself
    // A character without a reading points at entry 0, the empty syllable.
    EXPECT_EQ(at(0xD7D6), QString());
}

TEST(PinyinReadings, TheGeneratorReproducesTheProgramsTable)
{
    QByteArray unihan;
    QString error;
    ASSERT_TRUE(ReadPossiblyCompressedFile(QStringLiteral(OV_UNIHAN_READINGS), unihan, error))
        << error.toStdString();
    const PinyinTableData table = BuildPinyinTable(ParseMandarinReadings(unihan));
    // Must hold before the loop, which indexes both lists up to this count.
    ASSERT_EQ(table.syllables.size(), PinyinSyllableCount);
    for (int i = 0; i < PinyinSyllableCount; ++i)
        EXPECT_EQ(table.syllables.at(i), QLatin1String(PinyinSyllables[i]));
    // Stops at the first difference, since one shifted index would otherwise report thousands of
    // entries.
    for (size_t i = 0; i < table.grid.size(); ++i)
        ASSERT_EQ(table.grid[i], PinyinGrid[i]) << "entry " << i;
    EXPECT_TRUE(UnicodeNotice(unihan).contains("Unicode"));
}

TEST(PinyinReadings, AFileThatCannotBeReadSaysWhy)
{
    QByteArray contents;
    QString error;
    EXPECT_FALSE(
        ReadPossiblyCompressedFile(QStringLiteral("/nonexistent/Unihan_Readings.txt"), contents, error));
    EXPECT_FALSE(error.isEmpty());
}

/*
 * Checks the conversion of Chinese text to pinyin, both for single GBK codes and for whole
 * strings. Sample codes are followed in both directions, from code to character and back, before
 * their syllables are compared. A table then covers the flags and the characters that have no
 * syllable, and a final scan walks the GB2312 rows to show that no hanzi lacks one. The
 * code-to-character step decodes with CodePage::Ansi, so the tests need that to be a GBK code
 * page.
 */
#include "engine/text/codepage.h"
#include "engine/text/pinyin.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Splits the code into lead and trail byte, so 0xD6D0 becomes D6 D0, and decodes the pair. A code
// that does not decode gives an empty string, which the scan of all hanzi relies on to skip gaps.
QString gbkCharacter(quint16 code)
{
    const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
    bool ok = false;
    const QString text = CodePage::decode(QByteArray(bytes, 2), CodePage::Ansi, true, &ok);
    return ok ? text : QString();
}

} // namespace

TEST(Pinyin, SampleCodesGiveTheirSyllables)
{
    const struct
    {
        quint16 code;
        const char16_t *character;
        const char *syllable;
    } samples[] = {
        {0xB0A1, u"啊", "a"},  {0xD6D0, u"中", "zhong"}, {0xCEC4, u"文", "wen"}, {0xBABA, u"汉", "han"},
        {0xD7D6, u"字", "zi"}, {0xF7FE, u"齄", "zha"},   {0x8140, u"丂", "yu"},
    };
    for (const auto &sample : samples) {
        const QString character = QString::fromUtf16(sample.character);
        EXPECT_EQ(gbkCharacter(sample.code), character) << sample.syllable;
        EXPECT_EQ(GbkDoubleByteCode(character.at(0).unicode()), sample.code) << sample.syllable;
        EXPECT_EQ(PinyinSyllableOfGbk(sample.code), QLatin1String(sample.syllable));
        EXPECT_EQ(ToPinyin(character, 5, false), QLatin1String(sample.syllable));
    }
}

TEST(Pinyin, FlagsChooseWhatIsKeptAndHowSyllablesAreWritten)
{
    const QString mixed = QStringLiteral("中文abc 123!");
    // The character in the middle keeps the two surrogates from forming a pair, so each has to be
    // handled alone.
    const QString surrogates = QString(QChar(0xD800)) + u"中" + QChar(0xDC00);
    const QString extB = QString::fromUcs4(U"\U00020000");
    const struct
    {
        QString text;
        // Bit 1 writes whole syllables instead of first letters, and bit 4 keeps signs such as
        // "!", so 5 does both. Letters, digits and spaces stay even with 0. A value of -1 gives an
        // empty result.
        int flags;
        // Applies to the syllables, while plain ASCII letters keep their case: "abc中" gives
        // "abcZHONG".
        bool upper;
        QString expected;
    } cases[] = {
        {mixed, 5, false, QStringLiteral("zhongwenabc 123!")},
        {mixed, 1, false, QStringLiteral("zhongwenabc 123")},
        {mixed, 4, false, QStringLiteral("zwabc 123!")},
        {mixed, 0, false, QStringLiteral("zwabc 123")},
        {QStringLiteral("abc中"), 5, true, QStringLiteral("abcZHONG")},
        {QStringLiteral("中文"), 4, true, QStringLiteral("ZW")},
        // Full-width letters (row 0xA3), Roman numerals (0xA2) and Greek (0xA6): kept, or dropped with bit 2.
        {QStringLiteral("Ａ"), 7, false, QString()},
        {QStringLiteral("Ａ"), 5, false, QStringLiteral("Ａ")},
        {QStringLiteral("Ⅳα"), 7, false, QString()},
        {QStringLiteral("Ⅳα"), 5, false, QStringLiteral("Ⅳα")},
        // Other double-byte characters without a syllable follow bit 2 as well.
        {QStringLiteral("。中"), 5, false, QStringLiteral("。zhong")},
        {QStringLiteral("。中"), 7, false, QStringLiteral("zhong")},
        // Compatibility ideograph U+F92C reads through its canonical form.
        {QStringLiteral("\uF92C"), 5, false, QStringLiteral("lang")},
        // Characters GBK cannot carry take the single-byte path and the conversion goes on.
        {surrogates, 5, false, QString(QChar(0xD800)) + u"zhong" + QChar(0xDC00)},
        {surrogates, 1, false, QStringLiteral("zhong")},
        {QStringLiteral("😀中") + extB + u"文", 5, false, QStringLiteral("😀zhong") + extB + u"wen"},
        {QStringLiteral("😀中") + extB + u"文", 1, false, QStringLiteral("zhongwen")},
        {QStringLiteral("€中\t"), 5, false, QStringLiteral("€zhong\t")},
        {QStringLiteral("€中\t"), 1, false, QStringLiteral("zhong")},
        {QString(), 5, false, QString()},
        {mixed, -1, false, QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ToPinyin(c.text, c.flags, c.upper), c.expected)
            << c.text.toStdString() << " flags " << c.flags;
}

TEST(Pinyin, UpperCaseFollowsTheLocaleForKeptDoubleByteCharacters)
{
    // Greek small alpha is kept with flags 5 and, like the syllables, upper-cased.
    EXPECT_EQ(ToPinyin(QStringLiteral("α中x"), 5, true),
              QLocale::system().toUpper(QStringLiteral("α")) + u"ZHONGx");
}

TEST(Pinyin, EveryGb2312HanziHasASyllable)
{
    int hanzi = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead) {
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            const quint16 code = quint16(lead << 8 | trail);
            const QString character = gbkCharacter(code);
            // Row 0xD7 ends early; its last codes are user-defined characters.
            if (character.size() != 1 || character.at(0).script() != QChar::Script_Han)
                continue;
            ++hanzi;
            const QString syllable = PinyinSyllableOfGbk(code);
            EXPECT_FALSE(syllable.isEmpty()) << std::hex << code;
            EXPECT_EQ(ToPinyin(character, 1, false), syllable) << std::hex << code;
        }
    }
    // The loops try 72 leads by 94 trails, 6768 codes, and the five at the end of row 0xD7 are
    // skipped. The count also shows that the filter above did not quietly pass over real hanzi.
    EXPECT_EQ(hanzi, 6763);
}

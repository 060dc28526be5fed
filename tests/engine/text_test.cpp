/*
 * Checks the text helpers: searching, replacing, splitting, sorting, hashing, random draws and
 * copies kept in shared blocks. Found positions count from 1, and 0 means not found. The splitting
 * helpers treat the caller's list differently: SplitText replaces its content, while
 * SplitFixedWidth adds to it. The random functions draw from one shared generator, so a sequence
 * repeats only after seeding it again.
 */
#include "engine/text/hash.h"
#include "engine/text/random.h"
#include "engine/text/text.h"
#include "engine/text/textblock.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(Text, SearchAndCountWithAndWithoutCase)
{
    // The match starts at index 1 of "xabc", which is reported as 2. An empty search text is not
    // found anywhere and gives 0.
    EXPECT_EQ(FindText(QStringLiteral("ABC"), QStringLiteral("xabc"), false), 2);
    EXPECT_EQ(FindText(QStringLiteral("ABC"), QStringLiteral("xabc"), true), 0);
    EXPECT_EQ(FindText(QString(), QStringLiteral("xabc"), false), 0);
    // Matches do not overlap: "aa" fits twice into "aaaa", not three times, and in five letters
    // the last one is left over.
    EXPECT_EQ(CountText(QStringLiteral("aa"), QStringLiteral("aaaa"), true), 2);
    EXPECT_EQ(CountText(QStringLiteral("AA"), QStringLiteral("aaaaa"), false), 2);
    EXPECT_EQ(CountText(QString(), QStringLiteral("aaaa"), false), 0);
    // Folding keeps every position: "İ" lower-cases to two units in full case mapping, here to one.
    EXPECT_EQ(FindText(QStringLiteral("x"), QString::fromUtf16(u"İİx"), false), 3);
    EXPECT_EQ(foldCase(QString::fromUtf16(u"ÀB𐐀")), QString::fromUtf16(u"àb𐐨"));
}

TEST(Text, ReplaceAndTrim)
{
    // The replacement contains the searched text. Inserted text is not searched again, or this
    // call would find new dots without end.
    EXPECT_EQ(ReplaceAllText(QStringLiteral("a.b.c"), QStringLiteral("."), QStringLiteral("..")),
              QStringLiteral("a..b..c"));
    // An empty search text leaves the text as it is.
    EXPECT_EQ(ReplaceAllText(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(ReplaceAllText(QStringLiteral("aAa"), QStringLiteral("A"), QStringLiteral("b")),
              QStringLiteral("aba"));
    // Pieces between matches come from the text itself, in its own case.
    EXPECT_EQ(ReplaceAllNoCase(QString::fromUtf16(u"İxÄbİXäB"), QStringLiteral("XäB"), QStringLiteral("-")),
              QString::fromUtf16(u"İ-İ-"));
    EXPECT_EQ(TrimAll(QString::fromUtf16(u"\u3000\t a b\r\n\u3000")), QStringLiteral("a b"));
    // The length 3 is needed, since fromUtf16 would otherwise stop at the NUL and the test would
    // have nothing to remove.
    EXPECT_EQ(RemoveNulChars(QString::fromUtf16(u"a\0b", 3)), QStringLiteral("ab"));
    EXPECT_EQ(RemoveSuffix(QStringLiteral("a/b/"), QStringLiteral("/")), QStringLiteral("a/b"));
    // An empty text stays empty and does not become a lone "/".
    EXPECT_EQ(EnsurePrefix(QString(), QStringLiteral("/")), QString());
    EXPECT_EQ(EnsurePrefix(QStringLiteral("a"), QStringLiteral("/")), QStringLiteral("/a"));
    EXPECT_EQ(EnsureSuffix(QStringLiteral("a/"), QStringLiteral("/")), QStringLiteral("a/"));
    // Quotes inside the text are doubled, but no outer quotes are added, so the caller has to
    // supply them.
    EXPECT_EQ(SqlQuote(QStringLiteral("it's")), QStringLiteral("it''s"));
}

TEST(Text, SplitKeywordsAndFileLines)
{
    QStringList list{QStringLiteral("old")};
    // The old entry disappears. The last argument decides about empty pieces: false keeps them,
    // including the one after the final comma.
    SplitText(QStringLiteral("a,,b,"), QStringLiteral(","), list, false);
    EXPECT_EQ(list, (QStringList{"a", "", "b", ""}));
    SplitText(QStringLiteral("a,,b,"), QStringLiteral(","), list, true);
    EXPECT_EQ(list, (QStringList{"a", "b"}));

    // CR LF is one break, a lone CR or LF another.
    EXPECT_EQ(SplitLines(u"a\r\nb\rc\n\r\nd\n"), (QStringList{"a", "b", "c", "", "d", ""}));
    EXPECT_EQ(SplitLines(u"\r\n\ra\n\nb", Qt::SkipEmptyParts), (QStringList{"a", "b"}));
    // Even a null text gives one empty line, not an empty list.
    EXPECT_EQ(SplitLines(QStringView()), QStringList{QString()});

    EXPECT_TRUE(ContainsKeyword(QStringLiteral("hello world"), QStringLiteral("foo hello")));
    // Blanks separate keywords, so a blank within one is written as <%SPACE%>. This looks for "o
    // W", which matches "o w" in "hello world" without regard to case.
    EXPECT_TRUE(ContainsKeyword(QStringLiteral("hello world"), QStringLiteral("o<%SPACE%>W")));
    EXPECT_FALSE(ContainsKeyword(QStringLiteral("hello world"), QStringLiteral("  foo  ")));

    const QStringList lines{QStringLiteral("x"), QStringLiteral("\"file\":1"),
                            QStringLiteral("ab\"file\":2")};
    EXPECT_LT(CompareFileLines(lines, 1, 0), 0);
    EXPECT_GT(CompareFileLines(lines, 0, 2), 0);
    EXPECT_LT(CompareFileLines(lines, 2, 1), 0);
    EXPECT_EQ(CompareFileLines(lines, 0, 0), 0);
}

TEST(Text, SplitFixedWidthRoundUpAndSortNumbers)
{
    QStringList pieces{QStringLiteral("kept")};
    SplitFixedWidth(QStringLiteral("0123456789"), 5, pieces);
    // A length that is an exact multiple of the width ends with an empty piece: ten characters at
    // width 5 give two full pieces and "". At width 3 the last piece is the remaining "9".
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
    // Rounding goes towards the larger number, not away from zero.
    EXPECT_EQ(RoundUp(-2.5), -2);

    QStringList lines{"10", "9", "x"};
    SortIntStrings(lines);
    // The lines are ordered as numbers, so 9 precedes 10, and "x" is rewritten as "0". A list with
    // a single line is left untouched, so "x" survives below.
    EXPECT_EQ(lines, (QStringList{"0", "9", "10"}));
    QStringList single{"x"};
    SortIntStrings(single);
    EXPECT_EQ(single, QStringList{"x"});
}

TEST(Text, EnsureDirCreatesParentsAndReportsFailure)
{
    QTemporaryDir dir;
    EXPECT_TRUE(EnsureDir(dir.filePath(QStringLiteral("a/b/c"))));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("a/b/c"))).exists());
    EXPECT_TRUE(EnsureDir(dir.path()));
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file stands where the parent folder would have to be, so the folder cannot be made.
    EXPECT_FALSE(EnsureDir(dir.filePath(QStringLiteral("plain/sub"))));
}

TEST(Text, HashValuesAreTheStoredOnes)
{
    EXPECT_EQ(TextHash(QString()), 0);
    // The hash runs over the UTF-16 bytes, low byte first: 97 for the letter, then 0, so 97 * 131
    // + 0 = 12707.
    EXPECT_EQ(TextHash(QStringLiteral("a")), 12707);
    EXPECT_EQ(TextHash(QStringLiteral("abc")), BkdrHash(QByteArray("a\0b\0c\0", 6)));
    // Wraps modulo 2^32 and reads the result as signed.
    const QByteArray bytes("\xff\xff\xff\xff\xff\xff", 6);
    // Unsigned arithmetic wraps by definition, whereas signed overflow would be undefined. The
    // cast to quint8 matters where char is signed, as 0xff would then add -1 instead of 255.
    quint32 h = 0;
    for (char b : bytes)
        h = h * 131 + quint8(b);
    EXPECT_EQ(BkdrHash(bytes), qint32(h));
}

TEST(Text, RandomDrawsStayInRangeAndRepeatWithTheSeed)
{
    EXPECT_EQ(RandomBelow(0), 0);
    EXPECT_TRUE(RandomAlnum(0).isEmpty());
    seedRandomGenerator(7);
    const QString first = RandomAlnum(32);
    seedRandomGenerator(7);
    EXPECT_EQ(RandomAlnum(32), first);
    EXPECT_NE(RandomAlnum(32), first); // one generator: later draws go on, they do not repeat
    for (const QChar c : first)
        EXPECT_TRUE((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'));
    bool seen[3] = {};
    for (int i = 0; i < 200; ++i) {
        const int n = RandomBelow(3);
        ASSERT_TRUE(n >= 0 && n < 3);
        seen[n] = true;
        // The bounds are given in reverse order on purpose. Both are accepted that way, and both
        // ends may be drawn.
        const qint64 between = randomBetween(5, -5);
        ASSERT_TRUE(between >= -5 && between <= 5);
    }
    // With 200 draws from three values, a missing one would point to a broken range and not to bad
    // luck.
    EXPECT_TRUE(seen[0] && seen[1] && seen[2]);
}

// Copies made into shared blocks behave as ordinary strings: equal to their source, NUL-terminated, alive
// after the copier and after one another, and changed only on their own.
TEST(Text, BlockCopiesAreOrdinaryStrings)
{
    const QString source = QStringLiteral("链接 /news/2026/%1.html 标题");
    QList<QString> copies;
    QString longText(5000, u'x');
    {
        // The copier lives in an inner scope, so the checks below read the copies after it has
        // been destroyed.
        TextBlockCopier copier;
        for (int i = 0; i < 3000; ++i) // more than one block holds
            copies.append(copier.copy(source.arg(i)));
        copies.append(copier.copy(longText));
        copies.append(copier.copy(QStringView()));
    }
    ASSERT_EQ(copies.size(), 3002);
    for (int i = 0; i < 3000; ++i) {
        ASSERT_EQ(copies[i], source.arg(i));
        ASSERT_EQ(copies[i].utf16()[copies[i].size()], u'\0');
    }
    EXPECT_EQ(copies[3000], longText);
    EXPECT_TRUE(copies[3001].isEmpty());

    // A change to one copy leaves its neighbours in the block as they were.
    copies[0] += QStringLiteral("，后记");
    // Two characters replace two, so the length stays the same and the change could be written in
    // place. If the block were shared without care, the neighbours would be the ones to suffer.
    copies[1].replace(0, 2, QStringLiteral("XY"));
    copies[2].clear();
    EXPECT_EQ(copies[0], source.arg(0) + QStringLiteral("，后记"));
    EXPECT_EQ(copies[1], QStringLiteral("XY") + source.arg(1).mid(2));
    EXPECT_EQ(copies[3], source.arg(3));

    // The last copy of a block keeps it: the others freed, it still reads and grows.
    QString survivor = copies[1500];
    copies.clear();
    EXPECT_EQ(survivor, source.arg(1500));
    survivor.append(QStringLiteral("!"));
    EXPECT_EQ(survivor, source.arg(1500) + u'!');
}

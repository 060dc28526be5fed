/*
 * Runs rewrite jobs on the calling thread and compares the text they leave. The synonym tests feed
 * a word list through a whole job, and the indexed piece is checked step by step against the plain
 * ReplaceAllNoCase. The shuffle tests call the splitting, counting and moving functions directly,
 * then the whole job again. The random seeds are fixed, so a failure repeats; where a result
 * depends on the draw, a test goes through several seeds and checks what must hold for each of
 * them.
 */
#include "engine/text/text.h"
#include "run/rewritework.h"
#include "run/synonympiece.h"

#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each call makes its own generator from the seed, so equal arguments give equal text. The default
// level of 0 keeps the shuffle out of the synonym tests, and the stop flag stays false, so the job
// runs to its end.
QString rewritten(const QString &text, const QString &synwords,
                  const QString &wordsplit = QStringLiteral("="), int psortlevel = 0, quint64 seed = 1)
{
    RewriteRandom random(seed);
    std::atomic_bool stop{false};
    RewriteJob job(text, synwords, wordsplit, psortlevel);
    job.run(random, stop);
    return job.text();
}

// Two lists sorted this way are equal when they hold the same parts equally often, whatever their
// order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(SynonymLines, ReplaceDeleteAndSkipAsTheListSays)
{
    // Half a surrogate pair is no character by itself, but a QString can hold it as a single
    // UTF-16 unit.
    const QString hi = QString(QChar(0xD800));
    const QString lo = QString(QChar(0xDC00));
    // A line works on the result of the lines before it: xAy becomes xBy by A=B, then xCy by B=C.
    // It does not search its own new words again, so a=aa turns a into aa and stops there.
    const struct
    {
        const char *name;
        QString text;
        QString synwords;
        QString wordsplit;
        QString expected;
    } cases[] = {
        {"two parts replace", "苹果很好吃", "苹果=香蕉", "=", "香蕉很好吃"},
        {"one part deletes", "苹果很好吃", "很=", "=", "苹果好吃"},
        {"separator first is skipped", "苹果很好吃", "=苹果\n苹果", "=", "苹果很好吃"},
        {"case is ignored", "ABC aBc abc", "abc=X", "=", "X X X"},
        {"lines in order chain", "xAy", "A=B\r\nB=C", "=", "xCy"},
        {"trailing blanks dropped", "a", "a=b \t\r\nz=y", "=", "b"},
        {"CR alone ends a line", "ab", "a=1\rb=2", "=", "12"},
        {"empty parts dropped", "a", "a==b", "=", "b"},
        {"empty separator is =", "a", "a=b", "", "b"},
        {"own separator", "a=b", "a|c", "|", "c=b"},
        {"one pass per line", "a", "a=aa", "=", "aa"},
        {"each value on its own", "a#-0-#b#-0-#0", "0=零", "=", "a#-0-#b#-0-#零"},
        {"empty values kept", "#-0-#0#-0-#", "0=零", "=", "#-0-#零#-0-#"},
        {"lone surrogate in the text", "x" + hi + "y", hi + "=S", "=", "xSy"},
        {"lone surrogate as new word", "z", "z=" + lo, "=", lo},
        {"blank lines only", "abc", "\r\n\r\n  \n", "=", "abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(rewritten(c.text, c.synwords, c.wordsplit), c.expected) << c.name;
}

TEST(SynonymLines, SeveralNewWordsDrawOnePerPiece)
{
    // The text fits into one piece, so its four words must come out alike; only another seed may
    // give the other word.
    QSet<QString> seen;
    for (quint64 seed = 1; seed <= 20; ++seed) {
        const QString result = rewritten(QStringLiteral("a a a a"), QStringLiteral("a=b=c"), "=", 0, seed);
        ASSERT_TRUE(result == u"b b b b" || result == u"c c c c") << result.toStdString();
        seen.insert(result);
    }
    EXPECT_EQ(seen.size(), 2);

    // Over three pieces each piece draws anew: within a piece one word, and some seed mixes them.
    const QString text = QString(SynonymPieceSize * 2 + 10, u'a');
    bool mixed = false;
    for (quint64 seed = 1; seed <= 20 && !mixed; ++seed) {
        const QString result = rewritten(text, QStringLiteral("a=b=c"), "=", 0, seed);
        ASSERT_EQ(result.size(), text.size());
        // The new words are as long as the old one, so the borders in the result are still at
        // multiples of SynonymPieceSize. The third piece has only 10 characters.
        for (qsizetype piece = 0; piece < 3; ++piece) {
            const QStringView part = QStringView(result).mid(piece * SynonymPieceSize, SynonymPieceSize);
            ASSERT_EQ(part.count(part.front()), part.size());
        }
        // Each piece is uniform by the check above, so one character from each of the three is
        // enough to compare them.
        mixed = result.front() != result.back() || result.front() != result.at(SynonymPieceSize);
    }
    EXPECT_TRUE(mixed);
}

TEST(SynonymLines, AWordAcrossAPieceBorderIsNotReplaced)
{
    // 250,000 characters make three pieces; "ab" straddles the first border and also stands inside.
    QString text = QString(SynonymPieceSize - 1, u'x') + u"ab" + QString(SynonymPieceSize * 3 / 2 - 1, u'x');
    // Two characters replace two, so the other "ab" keeps its place across the border.
    text.replace(10, 2, QStringLiteral("ab"));
    const QString result = rewritten(text, QStringLiteral("ab=Y"));
    EXPECT_EQ(result.mid(10, 1), u"Y");
    // The replacement at 10 made the text one character shorter, so the "a" that stood at
    // SynonymPieceSize - 1 is now one place further left.
    EXPECT_EQ(result.mid(SynonymPieceSize - 2, 2), u"ab");
    EXPECT_EQ(result.size(), text.size() - 1);
}

// The indexed piece must give exactly what ReplaceAllNoCase gives, whatever the blocks: words across block
// ends, words longer than a block, case-mapped surrogate pairs (Deseret) and lone halves.
TEST(SynonymPiece, MatchesReplaceAllNoCaseOverLongRandomSequences)
{
    const QString deseretUpper = QString::fromUcs4(U"\U00010400");
    const QString deseretLower = QString::fromUcs4(U"\U00010428");
    // Half the rounds without surrogates, where folded copies are replaced alongside the text.
    const QStringList plain = {"a", "A", "b", "B", "Ä", "ä", "中", "文", " ", "<p>"};
    // The lone halves are those of the lower-case letter, 0xD801 and 0xDC28, so drawn one after
    // the other they form a whole pair.
    const QStringList withPairs =
        plain + QStringList{deseretUpper, deseretLower, QString(QChar(0xD801)), QString(QChar(0xDC28))};
    RewriteRandom random(7);
    // Gives 0 to n - 1; n must be above 0, as it is the divisor.
    auto draw = [&](qsizetype n) { return qsizetype(random() % quint64(n)); };
    for (int round = 0; round < 6; ++round) {
        const QStringList &alphabet = round % 2 ? withPairs : plain;
        QString literal;
        while (literal.size() < 9000)
            literal += alphabet.at(draw(alphabet.size()));
        SynonymPiece piece(literal);
        for (int step = 0; step < 300; ++step) {
            // Deletions shrink the text; it grows again, through a fresh piece, before it gets short.
            if (literal.size() < 6000) {
                while (literal.size() < 9000)
                    literal += alphabet.at(draw(alphabet.size()));
                piece = SynonymPiece(literal);
            }
            QString oldWord;
            // Steps 49, 99 and so on up to 299. The start lies in the first half of at least 6000
            // characters, so even a word cut short by the end of the text keeps 2500 or more.
            if (step % 50 == 49) {
                // A word longer than a block, taken from the text itself.
                oldWord = literal.mid(draw(literal.size() / 2), 2500 + draw(1000));
            } else {
                const qsizetype length = 1 + draw(4);
                for (qsizetype i = 0; i < length; ++i)
                    oldWord += alphabet.at(draw(alphabet.size()));
            }
            QString newWord;
            // A length of 0 makes the step a deletion.
            const qsizetype newLength = draw(4);
            for (qsizetype i = 0; i < newLength; ++i)
                newWord += alphabet.at(draw(alphabet.size()));
            literal = ReplaceAllNoCase(literal, oldWord, newWord);
            // The piece takes the old word already folded, while ReplaceAllNoCase gets it as
            // drawn.
            piece.replaceAll(foldCase(oldWord), newWord);
            // The same piece goes through many steps, so a difference would carry over into the
            // later ones; the test ends at the first.
            ASSERT_EQ(piece.size(), literal.size()) << "round " << round << " step " << step;
            ASSERT_TRUE(piece.text() == literal) << "round " << round << " step " << step;
        }
    }
}

TEST(ParagraphShuffle, ValuesSplitBeforeParagraphAndBreakTags)
{
    const struct
    {
        QString value;
        QStringList parts;
    } cases[] = {
        {"<p>a</p><P>b<BR/>c", {"<p>a</p>", "<P>b", "<BR/>c"}},
        {"intro<p>x", {"intro", "<p>x"}},
        {"no tags here", {"no tags here"}},
        {"<pre>x<b>y</b>", {"<pre>x<b>y</b>"}},
        {"<p><p>", {"<p>", "<p>"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SplitParagraphs(c.value), c.parts) << c.value.toStdString();
}

TEST(ParagraphShuffle, MoveCountIsBoundedWithoutOverflow)
{
    // The numbers fit level * (parts / 10 + 1), held between 0 and parts - 1: 100 parts at level 3
    // give 3 * 11 = 33. For 25 parts at the highest level the product is beyond an int, and the
    // bound makes it 24.
    const struct
    {
        qsizetype parts;
        int level;
        qint64 moves;
    } cases[] = {
        {25, 1, 3},   {25, 2147483647, 24},    {25, -1, 0}, {25, 0, 0}, {1, 5, 0}, {10, 1, 2}, {9, 1, 1},
        {100, 3, 33}, {2, -2147483647 - 1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ShuffleMoveCount(c.parts, c.level), c.moves) << c.parts << " parts, level " << c.level;
}

TEST(ParagraphShuffle, MovesKeepThePartsAndNeverPlaceAMovedPartLast)
{
    QStringList original;
    for (int i = 0; i < 6; ++i)
        original << QStringLiteral("<p>%1").arg(i);
    std::atomic_bool stop{false};
    for (quint64 seed = 1; seed <= 200; ++seed) {
        RewriteRandom random(seed);
        QStringList parts = original;
        ASSERT_EQ(ShuffleParts(parts, 1, random, stop), 1);
        ASSERT_EQ(sorted(parts), sorted(original));
        // One move: the old last part stays last unless it was the one moved, and then it is not last.
        if (parts.last() != original.last()) {
            // With the last of six parts taken out, the fifth, "<p>4", ends the list.
            EXPECT_EQ(parts.last(), original.at(original.size() - 2)) << seed;
            EXPECT_NE(parts.indexOf(original.last()), parts.size() - 1);
        }
    }
    RewriteRandom random(1);
    QStringList parts = original;
    // The count returned is that of the moves made, here bounded to 6 - 1 = 5.
    EXPECT_EQ(ShuffleParts(parts, 1000, random, stop), 5);
    stop = true;
    EXPECT_EQ(ShuffleParts(parts, 3, random, stop), 0);
}

TEST(ParagraphShuffle, EachValueIsShuffledWithinItself)
{
    const QStringList first = {"A0", "<p>A1", "<p>A2", "<p>A3", "<br>A4"};
    const QStringList second = {"B0", "<p>B1", "<p>B2"};
    // Two separators in a row put an empty value between the two.
    const QString text = first.join(QString()) + u"#-0-##-0-#" + second.join(QString());
    bool changed = false;
    for (quint64 seed = 1; seed <= 30; ++seed) {
        const QString result = rewritten(text, QString(), "=", 3, seed);
        const QStringList values = result.split(MatchSeparator);
        ASSERT_EQ(values.size(), 2) << "the empty value is dropped";
        // Each value keeps exactly its own parts (a moved leading part joins the part before it when cut
        // again, so the parts are looked for, not re-split).
        for (const auto &[value, parts] : {std::pair{values.at(0), first}, std::pair{values.at(1), second}}) {
            // Equal length and one occurrence of each part together show that no part was lost,
            // doubled or moved into the other value.
            EXPECT_EQ(value.size(), parts.join(QString()).size());
            for (const QString &part : parts)
                EXPECT_EQ(value.count(part), 1) << part.toStdString();
        }
        changed = changed || values.at(0) != first.join(QString());
    }
    EXPECT_TRUE(changed);
}

TEST(ParagraphShuffle, ShortTextsAndSingleParagraphsStayAsGiven)
{
    // A single seed could leave the order unchanged by chance, so twenty are tried.
    for (quint64 seed = 1; seed <= 20; ++seed) {
        EXPECT_EQ(rewritten(QStringLiteral("<p>a<p>b"), QString(), "=", 5, seed), u"<p>a<p>b");
        EXPECT_EQ(rewritten(QStringLiteral("one paragraph only"), QString(), "=", 5, seed),
                  u"one paragraph only");
    }
}

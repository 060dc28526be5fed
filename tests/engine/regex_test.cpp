/*
 * Pins down what a RegexPattern does beyond the bare regular expression: the matching conventions
 * it sets, how a broken pattern behaves, how groups are read, how replacement texts expand and how
 * a search ends at a limit. A pattern can be run as a single match, an iterator, a replacement or
 * a visitor called per match, and these have to agree. The limits are shared by the whole process,
 * so the tests that lower them save the old ones first and put them back.
 */
#include "engine/rules/regex.h"

#include "support/recording.h"

#include <gtest/gtest.h>

namespace {

bool matches(const QString &pattern, const QString &subject, RegexPattern::Options options = {})
{
    return RegexPattern(pattern, options).match(subject).hasMatch();
}

// Gives the whole text of the matches in order; captured() without a number stands for group 0. A
// broken pattern yields an empty list, just as a pattern without matches does.
QStringList allMatches(const QString &pattern, const QString &subject)
{
    QStringList found;
    RegexMatchIterator it = RegexPattern(pattern).globalMatch(subject);
    while (it.hasNext())
        found << it.next().captured();
    return found;
}

} // namespace

TEST(Regex, CompilesWithTheProgramsConventions)
{
    struct Case
    {
        const char16_t *pattern;
        const char16_t *subject;
        RegexPattern::Options options;
        bool expected;
    };
    // In the first two rows "b" stands between a lone CR and a CR LF, so "^" and "$" meet there
    // only if both forms count as line breaks and multi-line mode is on.
    const Case cases[] = {
        // Any line break ends a line, in multi-line mode too; "." never crosses one.
        {u"^b$", u"a\rb\r\nc", RegexPattern::MultiLine, true},
        {u"^b$", u"a\rb\r\nc", {}, false},
        {u"a.b", u"a\nb", {}, false},
        {u"a.b", u"a\u2028b", {}, false},
        {u"a[\\s\\S]b", u"a\nb", {}, true},
        // "\s" and "\w" stay ASCII, so the ideographic blank and Chinese letters are not taken by them.
        {u"a\\sb", u"a\u3000b", {}, false},
        {u"\\w", u"中", {}, false},
        {u"中.文", u"中x文", {}, true},
        // Case is ignored only on request, for non-ASCII letters too.
        {u"abc", u"ABC", {}, false},
        {u"abc", u"ABC", RegexPattern::IgnoreCase, true},
        {u"é", u"É", RegexPattern::IgnoreCase, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(matches(QString::fromUtf16(c.pattern), QString::fromUtf16(c.subject), c.options),
                  c.expected)
            << QString::fromUtf16(c.pattern).toStdString() << " / "
            << QString::fromUtf16(c.subject).toStdString();
}

TEST(Regex, BrokenPatternsAndDuplicateNamesAreInvalidAndMatchNothing)
{
    // An unclosed group, a group name used twice, a range running backwards and a repeat whose
    // lower bound is above its upper one. The replacement hands the subject back as it came.
    for (const char16_t *pattern : {u"(a", u"(?<t>a)(?<t>b)", u"[z-a]", u"a{2,1}"}) {
        const RegexPattern compiled{QString::fromUtf16(pattern)};
        EXPECT_FALSE(compiled.isValid()) << QString::fromUtf16(pattern).toStdString();
        EXPECT_FALSE(compiled.errorString().isEmpty());
        EXPECT_FALSE(compiled.match(QStringLiteral("ab")).hasMatch());
        EXPECT_FALSE(compiled.globalMatch(QStringLiteral("ab")).hasNext());
        EXPECT_EQ(compiled.replace(QStringLiteral("ab"), QStringLiteral("x"), true, false),
                  QStringLiteral("ab"));
    }
}

TEST(Regex, GroupsByNumberAndNameTellWhetherTheyTookPart)
{
    const RegexPattern pattern(QStringLiteral("(?<title>a+)(x)?(?<tail>b)?"));
    ASSERT_TRUE(pattern.isValid());
    EXPECT_EQ(pattern.captureCount(), 3);
    EXPECT_EQ(pattern.groupNumber(QStringLiteral("tail")), 3);
    EXPECT_EQ(pattern.groupNumber(QStringLiteral("none")), -1);

    const RegexMatch match = pattern.match(QStringLiteral("zzaab"));
    ASSERT_TRUE(match.hasMatch());
    // Three groups plus the whole match as group 0; a number beyond them, such as 7 below, reads
    // as empty text.
    EXPECT_EQ(match.groupCount(), 4);
    EXPECT_EQ(match.captured(QStringLiteral("title")), QStringLiteral("aa"));
    EXPECT_EQ(match.capturedStart(), 2);
    EXPECT_FALSE(match.isCaptured(2));
    EXPECT_TRUE(match.isCaptured(QStringLiteral("tail")));
    EXPECT_EQ(match.captured(3), QStringLiteral("b"));
    EXPECT_TRUE(match.captured(7).isEmpty());

    // The same text and options compile once per run.
    EXPECT_EQ(RegexPattern(QStringLiteral("(?<title>a+)(x)?(?<tail>b)?")).nativeCode(), pattern.nativeCode());
    EXPECT_NE(RegexPattern(pattern.pattern(), RegexPattern::IgnoreCase).nativeCode(), pattern.nativeCode());
}

TEST(Regex, GlobalMatchGoesOnOneCharacterAfterAnEmptyMatch)
{
    // In "baac" there is an empty match before "b", then "aa", an empty one before "c" and one at
    // the end. Without the step the search would stay at offset 0.
    EXPECT_EQ(allMatches(QStringLiteral("a*"), QStringLiteral("baac")),
              (QStringList{QString(), QStringLiteral("aa"), QString(), QString()}));
    // A surrogate pair is one character: an empty match never splits it.
    const QString emoji = QString::fromUtf16(u"😀x");
    // The emoji takes two UTF-16 units, so the empty matches stand at offsets 0, 2 and 3. A fourth
    // one at offset 1 would mean the pair was cut in half.
    const QStringList empties = allMatches(QStringLiteral("(?=.)|$"), emoji);
    EXPECT_EQ(empties.size(), 3);
    EXPECT_EQ(allMatches(QStringLiteral("\\d+"), QStringLiteral("1 22 333")),
              (QStringList{QStringLiteral("1"), QStringLiteral("22"), QStringLiteral("333")}));
}

TEST(Regex, ReplacementIsLiteralExceptGroupReferencesWhenAllowed)
{
    const RegexPattern pattern(QStringLiteral("(?<k>\\w)(\\d)"));
    struct Case
    {
        const char *replacement;
        bool all;
        bool groupRefs;
        const char *expected;
    };
    // In "$9|${none}|$" a number without a group expands to nothing, whereas an unknown name and a
    // lone "$" stay as written.
    const Case cases[] = {
        {"[$2$1]", true, true, "[1a]-[2b]"},
        {"[$2$1]", true, false, "[$2$1]-[$2$1]"},
        {"C:\\x$1", false, false, "C:\\x$1-b2"},
        {"C:\\x$1", false, true, "C:\\xa-b2"},
        {"${k}${2}$", true, true, "a1$-b2$"},
        {"$12", true, true, "a2-b2"}, // no group 12: group 1, then a literal "2"
        {"$9|${none}|$", true, true, "|${none}|$-|${none}|$"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(
            pattern.replace(QStringLiteral("a1-b2"), QString::fromLatin1(c.replacement), c.all, c.groupRefs),
            QString::fromLatin1(c.expected))
            << c.replacement;
}

TEST(Regex, HittingALimitIsNoMatchAndOneWarning)
{
    RecordingLogSink log;
    const RegexLimits saved = regexLimits();
    setRegexLimits({2000, 200, 1024});
    // "(a+)+" can split the 40 letters in a vast number of ways and the "d" defeats them all, so
    // the search runs until a limit stops it.
    const RegexPattern catastrophic(QStringLiteral("(a+)+[bc]"));
    const QString subject = QString(40, u'a') + u'd';
    bool failed = false;
    EXPECT_FALSE(catastrophic.match(subject).hasMatch());
    EXPECT_TRUE(catastrophic.match(subject).hasFailed());
    EXPECT_EQ(catastrophic.replace(subject, QStringLiteral("x"), true, false, &failed), subject);
    EXPECT_TRUE(failed);
    RegexMatchIterator it = catastrophic.globalMatch(subject);
    EXPECT_FALSE(it.hasNext());
    EXPECT_TRUE(it.hasFailed());
    setRegexLimits(saved);

    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines.first().view, WorkView::Info);
    EXPECT_EQ(log.lines.first().colour, LogColour::Purple);
    EXPECT_TRUE(log.lines.first().text.contains(QStringLiteral("(a+)+[bc]")));
    // With the limits back, the same pattern finishes.
    EXPECT_TRUE(catastrophic.match(QString(40, u'a') + u'b').hasMatch());
}

TEST(Regex, LoneSurrogatesInTheSubjectDoNotBreakMatching)
{
    QString subject = QStringLiteral("<b>x</b>");
    // The lone high surrogate lands inside the first "<b>", which is why just the second pair of
    // tags is found.
    subject.insert(1, QChar(0xD800));
    subject += QChar(0xDC00) + QStringLiteral("<b>y</b>");
    EXPECT_EQ(allMatches(QStringLiteral("<b>([\\s\\S]*?)</b>"), subject),
              (QStringList{QStringLiteral("<b>y</b>")}));
    EXPECT_EQ(RegexPattern(QStringLiteral("y")).replace(subject, QStringLiteral("z"), true, false).right(5),
              QStringLiteral("z</b>"));
}

TEST(Regex, ForEachMatchVisitsOffsetsAndStopsOnRequest)
{
    const RegexPattern pattern(QStringLiteral("(a)|(b)"));
    QList<QList<qsizetype>> seen;
    // The visitor gets start and end offsets in pairs, the whole match first and then the groups;
    // -1 marks a group that took no part. "(a)|(b)" has two groups, hence six values.
    EXPECT_TRUE(pattern.forEachMatch(QStringLiteral("xaby"), [&](const qsizetype *offsets) {
        seen << QList<qsizetype>(offsets, offsets + 6);
        return true;
    }));
    EXPECT_EQ(seen, (QList<QList<qsizetype>>{{1, 2, 1, 2, -1, -1}, {2, 3, -1, -1, 2, 3}}));

    int visits = 0;
    EXPECT_TRUE(
        RegexPattern(QStringLiteral("x*")).forEachMatch(QStringLiteral("abc"), [&](const qsizetype *) {
            // "x*" matches empty at several places in "abc"; returning false at the second visit
            // ends the walk, and forEachMatch still reports true.
            return ++visits < 2;
        }));
    EXPECT_EQ(visits, 2);
    EXPECT_TRUE(RegexPattern(QStringLiteral("(")).forEachMatch(QStringLiteral("abc"), [](const qsizetype *) {
        ADD_FAILURE();
        return true;
    }));

    RecordingLogSink log;
    const RegexLimits saved = regexLimits();
    setRegexLimits({2000, 200, 1024});
    // False tells of a search cut off by a limit; stopping early, running out of matches and a
    // broken pattern give true.
    EXPECT_FALSE(
        RegexPattern(QStringLiteral("(x+)+[yz]")).forEachMatch(QString(40, u'x'), [](const qsizetype *) {
            return true;
        }));
    setRegexLimits(saved);
}

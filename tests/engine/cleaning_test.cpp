/*
 * Checks the cleaning rules that rewrite a collected value: their stored text form, the named
 * groups that hold them, the tags allowed in the find part, and a few small text cleaners. In the
 * stored form "<%~%>" stands between rules and "<%=%>" parts find from replacement. Single rules
 * run through applyOne, which takes a context for tests that need field references. Random picks
 * draw on a shared generator, which the tests seed so that a failure can be repeated.
 */
#include "engine/rules/cleaning.h"
#include "engine/text/random.h"

#include "support/recording.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

QString applyOne(const QString &value, const char *find, const char *replacement,
                 CleaningContext context = {})
{
    return ApplyCleaningRule(value, {u(find), u(replacement)}, context);
}

// Text outside HTML tags and link elements, with the tags cut out.
QString outsideTags(const QString &text)
{
    // Counts brackets only: "a<b>c" gives "ac", and the text between a link's tags is kept as
    // well. A stray ">" stops at depth 0, so it cannot hide the text after it.
    QString result;
    int depth = 0;
    for (QChar c : text) {
        if (c == u'<')
            ++depth;
        else if (c == u'>')
            depth = qMax(0, depth - 1);
        else if (depth == 0)
            result += c;
    }
    return result;
}

} // namespace

// Of the pieces between the "<%~%>" marks, the one without "<%=%>" is no rule. The others split at
// their first "<%=%>", so a second one stays in the replacement. A rule with an empty find is
// still read, and makes the third.
TEST(CleaningStoredForm, ReadsRulesWithLineBreaks)
{
    const QString body =
        u("<%~%>line1\r\nline2<%=%>a\r\nb<%~%>x<%BR%>y<%=%>z<%=%>w<%~%>no separator<%~%><%=%>only"
          "<%~%>");
    const QList<CleaningRule> rules = ReadCleaningRules(body);
    ASSERT_EQ(rules.size(), 3);
    EXPECT_EQ(rules[0].find, u("line1\r\nline2"));
    EXPECT_EQ(rules[0].replacement, u("a\r\nb"));
    EXPECT_EQ(rules[1].find, u("x\r\ny"));
    EXPECT_EQ(rules[1].replacement, u("z<%=%>w"));
    EXPECT_TRUE(rules[2].find.isEmpty());

    EXPECT_EQ(ReadCleaningRules(WriteCleaningRules(rules)).size(), 3);
    EXPECT_EQ(WriteCleaningRules({{u("a"), u("b")}}), u("<%~%>a<%=%>b<%~%>"));

    // A line break typed as "<%br%>" matches a real one; empty-find rules are skipped when applied.
    EXPECT_EQ(ApplyCleaningBody(u("x\r\ny and x\ny"), body, {}), u("zw and zw"));
}

// Names are compared as plain text without regard to case. Read as a pattern, the dot in "a.(b)"
// would match the X of "aX(b)" as well.
TEST(CleaningStoredForm, GroupsAreFoundByTheirOwnNameOnly)
{
    const QString item = CleaningGroupBlock(u("a.(b)"), u("<%~%>1<%=%>2<%~%>")) + u("\r\n") +
                         CleaningGroupBlock(u("aX(b)"), u("<%~%>3<%=%>4<%~%>")) + u("\r\n") +
                         CleaningGroupBlock(u("中文"), u("<%~%>5<%=%>6<%~%>"));
    EXPECT_EQ(CleaningGroupBody(item, u("A.(B)")), u("<%~%>1<%=%>2<%~%>"));
    EXPECT_EQ(CleaningGroupBody(item, u("中文")), u("<%~%>5<%=%>6<%~%>"));
    EXPECT_TRUE(CleaningGroupBody(item, u("missing")).isEmpty());

    const QString rest = RemoveCleaningGroup(item, u("a.(b)"));
    EXPECT_TRUE(CleaningGroupBody(rest, u("a.(b)")).isEmpty());
    EXPECT_FALSE(CleaningGroupBody(rest, u("aX(b)")).isEmpty());

    // These names hold a group mark or a line break, or are blank. No block is made for them,
    // lookup finds nothing and removal leaves the item as it was.
    for (const char *name : {"x<@y", "x@>y", "two\r\nlines", "cr\rx", "  "}) {
        EXPECT_FALSE(IsStorableCleaningGroupName(u(name))) << name;
        EXPECT_TRUE(CleaningGroupBlock(u(name), u("<%~%>a<%=%>b<%~%>")).isEmpty()) << name;
        EXPECT_TRUE(CleaningGroupBody(item, u(name)).isEmpty()) << name;
        EXPECT_EQ(RemoveCleaningGroup(item, u(name)), item) << name;
    }
}

// An empty value takes a replacement only if the find part is a tag that can match nothing, such
// as "<%var%>" or "<%itemdata1%>" alone. The captured text is then empty, so "前<%itemdata1%>后"
// gives "前后". "<%null%>" is recognised in lower case only.
TEST(CleaningRules, EmptyValues)
{
    struct Case
    {
        const char *find;
        const char *replacement;
        const char *expected;
    } cases[] = {
        {"<%var%>", "无", "无"},
        {"<%null%>", "默认<%r=x%>", "默认x"},
        {"abc", "无", ""},
        {"<%var%>", "", ""},
        {"<%itemdata1%>", "前<%itemdata1%>后", "前后"},
        {"<%itemdata%>", "[<%itemdata1%>]", "[]"},
        {"<%itemdata2%>", "x<%itemdata1%>", ""},
        {"<%NULL%>", "x", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applyOne(QString(), c.find, c.replacement), u(c.expected)) << c.find;
}

// A value found in the list is kept, and one outside it is replaced: with "1-100,abc", 50 stays
// and 200 becomes "0". Ranges may run backwards and take decimals, letter ranges match single
// letters, "-5" is a number and not a range, and a blank list changes nothing. The tag name
// ignores case, the entries do not.
TEST(CleaningRules, NotEqualLists)
{
    struct Case
    {
        const char *find;
        const char *value;
        const char *expected;
    } cases[] = {
        {"<%eq!=1-100,abc%>", "50", "50"}, {"<%eq!=1-100,abc%>", "abc", "abc"},
        {"<%eq!=1-100,abc%>", "200", "0"}, {"<%eq!=1-100,abc%>", "xyz", "0"},
        {"<%eq!=a-f%>", "c", "c"},         {"<%eq!=a-f%>", "z", "0"},
        {"<%eq!=100-1%>", "2.5", "2.5"},   {"<%eq!=a-f%>", "cc", "0"},
        {"<%eq!=  %>", "x", "x"},          {"<%EQ!=Abc%>", "abc", "0"},
        {"<%eq!=x,-5%>", "-5", "-5"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applyOne(u(c.value), c.find, "0"), u(c.expected)) << c.find << " / " << c.value;
}

// Text around the tags is literal and ignores case, so "." and "(usd)" are no pattern syntax.
// Captures go by the number in the tag, not by position: in "a-b", itemdata2 is "a" and itemdata1
// is "b", which gives "b/a". A digit after a capture must stay text, as in "x5". Tags in the
// replacement that nothing fills are dropped.
TEST(CleaningRules, FindPartTags)
{
    struct Case
    {
        const char *value;
        const char *find;
        const char *replacement;
        const char *expected;
    } cases[] = {
        {"<p class=x>a</p><P>b</p>", "<p<%var%>>", "", "a</p>b</p>"},
        {"a\r\n\r\n\r\nb", "<%crlf%>", "\r\n", "a\r\nb"},
        {"a \t\u3000 b|c", "<%blank%>", "_", "a_b|c"},
        {"line one\r\n  \r\nline two", "<%crlf%><%blank%>", "\r\n", "line one\r\n\r\nline two"},
        {"Price: 5 (USD)", "(usd)", "元", "Price: 5 元"},
        {"a.b.c", ".", "-", "a-b-c"},
        {"a-b", "<%itemdata2%>-<%itemdata1%>", "<%itemdata1%>/<%itemdata2%>", "b/a"},
        {"<b>x</b>", "<b><%itemdata1%></b>", "<%itemdata1%>5", "x5"},
        {"k=v", "<%itemdata%>=<%itemdata2%>", "<%itemdata2%>:<%itemdata%>", "v:k"},
        {"a1b1c", "<%itemdata3%>1<%itemdata3%>1<%itemdata1%>", "<%itemdata1%>", "c"},
        {"abc", "b", "<%itemdata1%>x<%unknown%><[field]>", "axc"},
        {"a<%var b", "a<%var", "-", "- b"},
        {"ab", "<%itemdata1%>b", "<%itemdata7%>[<%itemdata1%>]", "[a]"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(applyOne(u(c.value), c.find, c.replacement), u(c.expected)) << c.find;
}

TEST(CleaningRules, DollarSignsStayLiteral)
{
    seedRandomGenerator(7);
    EXPECT_EQ(applyOne(u("price"), "price", "costs $5"), u("costs $5"));
    EXPECT_EQ(applyOne(u("price: 9"), "price: <%itemdata1%>", "costs $5, was $1 <%itemdata1%>"),
              u("costs $5, was $1 9"));
    EXPECT_EQ(applyOne(u("pp"), "p<%p=2%>", "$1"), u("$1$1"));
    const QString inserted = applyOne(u("ab"), "<%p=1%>", "${1}$5");
    // Size 4 has room for "ab" and "$5" only, so "${1}" adds no text.
    EXPECT_EQ(inserted.size(), 4);
    EXPECT_TRUE(inserted.contains(u("$5"))) << inserted.toStdString();
    EXPECT_EQ(applyOne(u("a\\b"), "a", "\\1"), u("\\1\\b"));
}

// A single count picks exactly that many matches and a range picks a number within it. 0 picks
// none, 9 of 5 picks all, and an unreadable count means one. Twenty seeds keep one lucky draw from
// passing the test.
TEST(CleaningRules, SomeMatchesReplaced)
{
    for (quint64 seed = 1; seed <= 20; ++seed) {
        seedRandomGenerator(seed);
        const QString two = applyOne(u("x x x x x"), "x<%p=2%>", "y");
        EXPECT_EQ(two.count(QLatin1Char('y')), 2) << two.toStdString();
        EXPECT_EQ(two.count(QLatin1Char('x')), 3);
        const QString range = applyOne(u("x x x x x"), "x<%p=2-3%>", "y");
        EXPECT_GE(range.count(QLatin1Char('y')), 2);
        EXPECT_LE(range.count(QLatin1Char('y')), 3);
    }
    EXPECT_EQ(applyOne(u("x x x x x"), "x<%p=0%>", "y"), u("x x x x x"));
    EXPECT_EQ(applyOne(u("x x x x x"), "x<%p=9%>", "y"), u("y y y y y"));
    EXPECT_EQ(applyOne(u("x x x"), "x<%p=junk%>", "y").count(QLatin1Char('y')), 1);
    // An unclosed tag is matched as written, once.
    EXPECT_EQ(applyOne(u("x<%p=2 x<%p=2"), "x<%p=2", "y").count(QLatin1Char('y')), 1);
}

TEST(CleaningRules, RandomInsertionKeepsOutOfTags)
{
    const QString text = u("<p>一二</p><img src=\"a.jpg\" alt=\"x\"><a href=\"/l\">链接文字</a>三四五");
    for (quint64 seed = 1; seed <= 30; ++seed) {
        seedRandomGenerator(seed);
        const QString result = applyOne(text, "<%p=3%>", "★");
        EXPECT_EQ(result.count(u'★'), 3) << result.toStdString();
        // remove() changes the string in place, so it runs on a copy. Without the stars the text
        // must be the original one.
        EXPECT_EQ(QString(result).remove(u'★'), text);
        // Stars stand only in the text around tags, never inside a tag or a link element.
        EXPECT_TRUE(result.contains(u("<img src=\"a.jpg\" alt=\"x\">")));
        EXPECT_TRUE(result.contains(u("<a href=\"/l\">链接文字</a>")));
        EXPECT_EQ(outsideTags(result).count(u'★'), 3);
    }
    seedRandomGenerator(3);
    // Nine stars are asked for, but the two letters offer just two places; an empty element offers
    // none.
    EXPECT_EQ(applyOne(u("<b>ab</b><i></i>"), "<%p=9%>", "★").count(u'★'), 2);
    EXPECT_EQ(applyOne(u("<b></b>"), "<%p=9%>", "★"), u("<b></b>"));
}

// ApplyReplaceRule takes the find part as a pattern. One that does not compile leaves the value
// unchanged and is named in the log, which the sink must already be recording.
TEST(CleaningRules, BrokenFindLeavesTheValueAndWarns)
{
    RecordingLogSink log;
    EXPECT_EQ(ApplyReplaceRule(u("keep (this)"), u("(unclosed"), u("x")), u("keep (this)"));
    EXPECT_TRUE(log.contains(u("(unclosed")));
    EXPECT_EQ(ApplyReplaceRule(u("keep"), u("k(<%p=1%>"), u("x")), u("keep"));
    EXPECT_EQ(ApplyReplaceRule(u("keep"), QString(), u("x")), u("keep"));
}

TEST(CleaningRules, ReferencesAndTimeInRules)
{
    CleaningContext context;
    context.now = QDateTime(QDate(2013, 5, 4), QTime(7, 8, 9));
    context.expandFieldRefs = [](const QString &text) {
        QString result = text;
        return result.replace(u("<[列表标题]>"), u("Title (1)"));
    };
    // The parentheses that come in with the expanded reference must match as plain text.
    EXPECT_EQ(applyOne(u("Title (1) - site"), "<[列表标题]> - ", "", context), u("site"));
    EXPECT_EQ(applyOne(u("x"), "x", "<[列表标题]>", context), u("Title (1)"));
    // Without an expander the reference is dropped, so the replacement is empty.
    EXPECT_EQ(applyOne(u("x"), "x", "<[列表标题]>", {}), QString());
}

TEST(CleaningText, SmallCleaners)
{
    EXPECT_EQ(StripSeparatorMarks(u("a#-0-#b#-^-#c")), u("abc"));
    EXPECT_EQ(CollapseSpaces(u("a\t\tb")), u("a b"));
    // A run of spaces, tabs and line breaks shrinks to one space, while each ideographic space and
    // each nbsp entity gives a space of its own.
    EXPECT_EQ(CollapseSpaces(u(" a \r\n b\u3000\u3000c&NBSP;&nbsp;d")), u(" a b  c  d"));
    EXPECT_EQ(RemoveLeftoverTags(u("a<%x%>b<[y]>c<%open")), u("abc<%open"));

    // Positions start at 1 and the characters before them decide: in "<b>x", 1 is the "<" itself
    // and still outside, 2 is inside, 4 is outside again. One past the end is allowed, as in "a<b"
    // at 4.
    struct Case
    {
        const char *text;
        int position;
        bool inside;
    } cases[] = {
        {"", 1, false},     {"abc", 2, false}, {"<b>x", 1, false},    {"<b>x", 2, true},
        {"<b>x", 4, false}, {"a<b", 4, true},  {"a<b>c<d", 6, false}, {"a<b>c<d", 7, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(InsideTag(u(c.text), c.position), c.inside) << c.text << " @" << c.position;
}

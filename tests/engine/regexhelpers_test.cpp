/*
 * Runs the free functions that take patterns and texts as plain strings. Some turn a text into a
 * pattern (anchored, escaped, or with its line breaks loosened), others search, collect or replace
 * with one. A broken pattern has to lead to an empty result or the unchanged text. The idle
 * callback counted here is shared through services(), so it is taken off again after use.
 */
#include "engine/platform/idle.h"
#include "engine/platform/services.h"
#include "engine/rules/regexhelpers.h"

#include <gtest/gtest.h>

namespace {

// Counts the idle calls of the routines that loop over matches.
class IdleCounter
{
public:
    IdleCounter()
    {
        // The callback holds a pointer to this object, so the destructor has to clear it and a
        // counter must not be copied.
        services().idle = [this] { ++count; };
    }
    ~IdleCounter() { services().idle = nullptr; }
    int count = 0;
};

} // namespace

TEST(RegexHelpers, PatternBuilders)
{
    struct Case
    {
        QString result;
        QString expected;
    };
    // A lazy run at the start gets "^" and one at the end gets "$"; without the "$" it would take
    // nothing. With wildcards on, a single "*" or "?" becomes a group and a doubled one stands for
    // the character itself. A run of white space turns into "\s+" when it holds a line break, so
    // the tab and blank in "b\t c." stay.
    const Case cases[] = {
        {AnchorPattern(QStringLiteral("a[\\s\\S]*?")), QStringLiteral("a[\\s\\S]*?$")},
        {AnchorPattern(QStringLiteral("(?<title>[\\s\\S]*?)x")), QStringLiteral("^(?<title>[\\s\\S]*?)x")},
        {AnchorPattern(QStringLiteral("x(?<title>[\\s\\S]*?)")), QStringLiteral("x(?<title>[\\s\\S]*?)$")},
        {AnchorPattern(QStringLiteral("([\\s\\S]*?)x")), QStringLiteral("^([\\s\\S]*?)x")},
        {AnchorPattern(QStringLiteral("ab")), QStringLiteral("ab")},
        {AnchorPattern(QStringLiteral("[\\s\\S]*?")), QStringLiteral("^[\\s\\S]*?$")},
        {EscapePattern(QStringLiteral("a.b(c)"), false), QStringLiteral("a\\.b\\(c\\)")},
        {EscapePattern(QStringLiteral("\\[]^$.|?*+(){}-/#<>%@ "), false),
         QStringLiteral("\\\\\\[\\]\\^\\$\\.\\|\\?\\*\\+\\(\\)\\{\\}-/#<>%@ ")},
        {EscapePattern(QStringLiteral("*.txt"), true), QStringLiteral("(.*)\\.txt")},
        {EscapePattern(QStringLiteral("a**b"), true), QStringLiteral("a\\*b")},
        {EscapePattern(QStringLiteral("a?b??"), true), QStringLiteral("a(.)b\\?")},
        {EscapePattern(QString(), true), QString()},
        {LiteralToPattern(QStringLiteral("line1\r\nline2")), QStringLiteral("line1\\s+line2")},
        {LiteralToPattern(QStringLiteral("a\n\n\f\vb\t c.")), QStringLiteral("a\\s+b\t c\\.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.result, c.expected);
}

TEST(RegexHelpers, SearchesAndCollections)
{
    const QString page = QStringLiteral("<a>x</a><A></A><a>y</a><a>z</a>");
    const QString links = QStringLiteral("<a>([\\s\\S]*?)</a>");
    EXPECT_TRUE(RegexIsMatch(QStringLiteral("A>X"), page, true));
    EXPECT_FALSE(RegexIsMatch(QStringLiteral("A>X"), page, false));
    EXPECT_FALSE(RegexIsMatch(QStringLiteral(" "), page, true));
    EXPECT_FALSE(RegexIsMatch(QStringLiteral("x"), QStringLiteral("\r\n"), true));

    EXPECT_EQ(RegexFirst(links, page, false), QStringLiteral("x"));
    EXPECT_EQ(RegexFirst(QStringLiteral("<a>x"), page, false), QString()); // matches, but has no group
    // Anchored, a trailing lazy run takes the rest of the text.
    EXPECT_EQ(RegexFirst(QStringLiteral("<a>z</a>([\\s\\S]*?)"), page + QStringLiteral("tail"), true),
              QStringLiteral("tail"));

    IdleCounter idle;
    // The first group-1 value is empty: no leading separator.
    EXPECT_EQ(RegexCollectGroups(links, page.mid(8), QStringLiteral("#-0-#"), false),
              QStringLiteral("y#-0-#z"));
    // Three matches, the empty "<A></A>" among them, give three idle calls.
    EXPECT_EQ(idle.count, 3);
    EXPECT_EQ(RegexCollectGroups(links, QStringLiteral(" \r\n"), QStringLiteral(","), false), QString());

    EXPECT_EQ(RegexJoinMatches(QStringLiteral("<(a)>(.)"), page, RegexPattern::NoOption, QStringLiteral("|"),
                               true, false),
              QStringLiteral("<a>x|<a>y|<a>z"));
    // The last two flags ask for all matches and for groups instead of whole matches. With case
    // ignored "<A><" matches too, its "." taking the "<" of "</A>", which gives the "A|<" in the
    // middle.
    EXPECT_EQ(RegexJoinMatches(QStringLiteral("<(a)>(.)"), page, RegexPattern::IgnoreCase,
                               QStringLiteral("|"), true, true),
              QStringLiteral("a|x|A|<|a|y|a|z"));
    EXPECT_EQ(RegexJoinMatches(QStringLiteral("<(a)>(.)"), page, RegexPattern::NoOption, QStringLiteral("|"),
                               false, true),
              QStringLiteral("a|x"));
    EXPECT_EQ(RegexJoinMatches(QStringLiteral("^b$"), QStringLiteral("a\nb\nc"), RegexPattern::MultiLine,
                               QStringLiteral("|"), true, false),
              QStringLiteral("b"));

    // A row holds the whole match and then one text per group; the optional "(z)?" took no part
    // but still has its place, as empty text.
    const Tregarray rows = RegexMatchArray(QStringLiteral("<a>(.)(z)?</a>"), page, true);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"<a>x</a>", "x", ""}));
    EXPECT_EQ(rows[2], (QStringList{"<a>z</a>", "z", ""}));
    EXPECT_EQ(RegexMatchArray(QStringLiteral("<a>(.)"), page, false).size(), 1);
}

TEST(RegexHelpers, Replacement)
{
    const QString text = QStringLiteral("price: 10, 20");
    EXPECT_EQ(RegexReplaceText(text, QStringLiteral("(\\d+)"), QStringLiteral("C:\\x$1"), true, false, false),
              QStringLiteral("price: C:\\x$1, C:\\x$1"));
    // The three flags are all matches, ignore case and expand group references, in that order.
    // Here just "10" is replaced and "$1" becomes "10", while the backslash stays plain.
    EXPECT_EQ(RegexReplaceText(text, QStringLiteral("(\\d+)"), QStringLiteral("C:\\x$1"), false, false, true),
              QStringLiteral("price: C:\\x10, 20"));
    EXPECT_EQ(RegexReplaceText(text, QStringLiteral("PRICE"), QStringLiteral("cost"), true, false, false),
              text);
    EXPECT_EQ(RegexReplaceText(text, QStringLiteral("PRICE"), QStringLiteral("cost"), true, true, false),
              QStringLiteral("cost: 10, 20"));
    // A blank pattern counts as no pattern: the text has blanks, yet none is replaced.
    EXPECT_EQ(RegexReplaceText(text, QStringLiteral(" "), QStringLiteral("x"), true, false, false), text);
}

TEST(RegexHelpers, BrokenPatternsGiveEmptyResultsOrTheTextUnchanged)
{
    const QString text = QStringLiteral("a(b)c");
    // "(b" also stands literally in the text, so a fallback to a plain search would be noticed
    // here.
    for (const QString &broken : {QStringLiteral("(b"), QStringLiteral("(?<t>a)(?<t>b)")}) {
        EXPECT_FALSE(RegexIsMatch(broken, text, true));
        EXPECT_EQ(RegexFirst(broken, text, true), QString());
        EXPECT_EQ(RegexCollectGroups(broken, text, QStringLiteral(","), true), QString());
        EXPECT_EQ(RegexJoinMatches(broken, text, RegexPattern::NoOption, QStringLiteral(","), true, true),
                  QString());
        EXPECT_TRUE(RegexMatchArray(broken, text, true).isEmpty());
        EXPECT_EQ(RegexReplaceText(text, broken, QStringLiteral("x"), true, false, true), text);
    }
}

TEST(RegexHelpers, ReplaceByGroupRefWritesGroupReferences)
{
    // The index counts from 0 and groups from 1, so index 2 writes "$3"; the tag is found whatever
    // its case. Index 9 would need the two-digit "$10" and leaves the text alone.
    EXPECT_EQ(
        ReplaceByGroupRef(QStringLiteral("<%itemdata2%>"), 2, QStringLiteral("a<%ItemData2%>b<%itemdata2%>")),
        QStringLiteral("a$3b$3"));
    EXPECT_EQ(ReplaceByGroupRef(QStringLiteral("<%x%>"), 9, QStringLiteral("<%x%>")),
              QStringLiteral("<%x%>"));
}

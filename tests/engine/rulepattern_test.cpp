/*
 * Follows a marker rule, page source with tags such as "<%title%>" in it, from its text through
 * the pattern made of it to the values found in a page. List rules give one row of name and value
 * pairs per match, content rules a pattern with a plain group. Texts cut into named "<@name@>"
 * blocks are read here as well. The matching loop calls services().idle, a shared hook, so the
 * test that sets it clears it before its own locals go.
 */
#include "engine/platform/idle.h"
#include "engine/platform/services.h"
#include "engine/rules/rulepattern.h"

#include <QScopedValueRollback>
#include <gtest/gtest.h>

namespace {

// Items are numbered from 1 and the links carry no quotes, so "<%fileid%>" yields a bare
// "/a/1.html".
QString listPage(int count, const QString &lineBreak)
{
    QString page = QStringLiteral("<html><ul>") + lineBreak;
    for (int i = 1; i <= count; ++i)
        page += QStringLiteral("<li><a href=/a/%1.html>Title %1</a>").arg(i) + lineBreak;
    return page + QStringLiteral("</ul></html>");
}

} // namespace

TEST(RulePattern, ListRuleGivesNamedPairsPerMatch)
{
    const Tregpara rows = MatchMarkerRule(QStringLiteral("<li><a href=<%fileid%>><%title%></a>"),
                                          listPage(20, QStringLiteral("\n")), true);
    ASSERT_EQ(rows.size(), 20);
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(rows[i].size(), 2);
        EXPECT_EQ(rows[i][0], (Tsubpara{"fileid", QStringLiteral("/a/%1.html").arg(i + 1)}));
        EXPECT_EQ(rows[i][1], (Tsubpara{"title", QStringLiteral("Title %1").arg(i + 1)}));
    }
    EXPECT_EQ(MatchMarkerRule(QStringLiteral("<li><a href=<%fileid%>><%title%></a>"),
                              listPage(20, QStringLiteral("\n")), false)
                  .size(),
              1);
}

TEST(RulePattern, TagsIgnoreCaseLineBreaksAndOrderOfPairs)
{
    // Upper-case tags, a rule copied with CR LF against a page with blank lines, pairs in the fixed order
    // whatever the order in the rule, and the un-numbered extra item delivered as item 1.
    const QString rule =
        QStringLiteral("<li<%VAR%>\r\n<b><%ItemData%></b><img src=<%litpic%>>\r\n<a href=<%FILEID%>>"
                       "<%Title%></a>");
    const QString page =
        QStringLiteral("<ul><li class=x>\n\n\n<b>hot</b><img src=p.jpg>\n<a href=/1>One</a></ul>");
    const Tregpara rows = MatchMarkerRule(rule, page, true);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (QList<Tsubpara>{
                           {"fileid", "/1"}, {"title", "One"}, {"litpic", "p.jpg"}, {"itemdata1", "hot"}}));
    EXPECT_EQ(subparaValue(rows[0], QStringLiteral("litpic")), QStringLiteral("p.jpg"));
    EXPECT_EQ(subparaValue(rows[0], QStringLiteral("content")), QString());
}

TEST(RulePattern, RulesAreAnchoredAtTheirTaggedEnds)
{
    const QString text = QStringLiteral("head x middle x tail");
    // A tag matches lazily, so at the tail it would take nothing; the anchor makes it reach the
    // end of the text. "<%var%>" collects nothing and therefore becomes no group.
    EXPECT_EQ(MarkerRuleToPattern(QStringLiteral("<%var%>x")), QStringLiteral("^[\\s\\S]*?x"));
    EXPECT_EQ(MarkerRuleToPattern(QStringLiteral("x<%var%>")), QStringLiteral("x[\\s\\S]*?$"));
    // A trailing collecting tag runs to the end of the text.
    const Tregpara rows = MatchMarkerRule(QStringLiteral("x<%content%>"), text, true);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][0][1], QStringLiteral(" middle x tail"));
    // A leading one can match only once.
    EXPECT_EQ(MatchMarkerRule(QStringLiteral("<%title%>x"), text, true).size(), 1);
}

TEST(RulePattern, RulesThatCannotCompileOrMatchGiveNothing)
{
    const QString page = listPage(3, QStringLiteral("\n"));
    // The same tag twice would name one group twice, which makes the pattern invalid.
    EXPECT_TRUE(
        MatchMarkerRule(QStringLiteral("<a href=<%fileid%>><%title%><%title%></a>"), page, true).isEmpty());
    // An un-numbered "<%itemdata%>" stands for item 1, so it clashes with "<%itemdata1%>".
    EXPECT_TRUE(
        MatchMarkerRule(QStringLiteral("<a href=<%itemdata%>><%itemdata1%></a>"), page, true).isEmpty());
    EXPECT_TRUE(MatchMarkerRule(QStringLiteral("<p><%title%></p>"), page, true).isEmpty());
    EXPECT_TRUE(MatchMarkerRule(QString(), page, true).isEmpty());
    EXPECT_TRUE(MatchMarkerRule(QStringLiteral("<li><%title%>"), QStringLiteral(" \r\n"), true).isEmpty());
    // Ideographic blanks and tabs make a blank page too; "<%title%>" alone would otherwise match
    // them.
    EXPECT_TRUE(
        MatchMarkerRule(QStringLiteral("<%title%>"), QStringLiteral("\u3000\t\u3000"), true).isEmpty());
    // Metacharacters of the page source are literal.
    EXPECT_EQ(MatchMarkerRule(QStringLiteral("f(<%title%>) [x]"), QStringLiteral("f(a.b) [x]"), true).size(),
              1);
}

TEST(RulePattern, ContentRules)
{
    QString rule = QStringLiteral("<div id=\"c\"<%var%>>\n<%Content%></div>");
    const QString pattern = ContentRuleToPattern(rule);
    // "<%var%>" turns into a lazy run without a group, the line break into "\s+" and "<%Content%>"
    // into group 1, which RegexFirst returns. The CR LF of the page is matched by that "\s+".
    EXPECT_EQ(pattern, QStringLiteral("<div id=\"c\"[\\s\\S]*?>\\s+([\\s\\S]*?)</div>"));
    EXPECT_EQ(RegexFirst(pattern, QStringLiteral("<div id=\"c\" class=a>\r\nbody</div>"), true),
              QStringLiteral("body"));
    EXPECT_NE(rule, pattern);
    // Without the second argument the rule stays as it was; with true the pattern is written back
    // into it, which is why the rule is a variable here.
    ContentRuleToPattern(rule, true);
    EXPECT_EQ(rule, pattern);
    EXPECT_EQ(VarToLazyAny(QStringLiteral("a<%VAR%>b")), QStringLiteral("a[\\s\\S]*?b"));
}

TEST(RulePattern, NamedBlocks)
{
    const QString text = QStringLiteral("<@a@>1<@/a@>\r\n<@附加信息1@>line\r\nnext<@/附加信息1@><@ @>x<@/ @>"
                                        "<@f(x).y@>2<@/F(X).Y@>");
    QStringList names{QStringLiteral("old")}, contents;
    SplitAtBlocks(text, names, contents);
    // The block named by a blank is left out, a closing tag may differ in case, and the "(", ")"
    // and "." of a name are taken literally. "old" is gone: the lists are replaced, not added to.
    EXPECT_EQ(names, (QStringList{"a", QStringLiteral("附加信息1"), "f(x).y"}));
    EXPECT_EQ(contents, (QStringList{"1", QStringLiteral("line\r\nnext"), "2"}));

    // This gives the inner text of the first tag, "a", and not the "1" inside the block.
    EXPECT_EQ(AtBlockContent(text), QStringLiteral("a"));
    EXPECT_EQ(NamedAtBlock(QStringLiteral("F(x).Y"), text), QStringLiteral("2"));
    EXPECT_EQ(NamedAtBlock(QStringLiteral("b"), text), QString());
    EXPECT_EQ(NamedAtBlock(QStringLiteral("a"), QStringLiteral("<@a@>open")), QString());
    SplitAtBlocks(QStringLiteral("no blocks"), names, contents);
    EXPECT_TRUE(names.isEmpty() && contents.isEmpty());
}

TEST(RulePattern, IdleCallbacksMayChangeLimitsAndMatchAgainMidLoop)
{
    // The list round pumps events once per match; handlers that run then may match text themselves or
    // change the limits from the settings.
    int calls = 0;
    bool inside = false;
    services().idle = [&] {
        // The match made below calls idle again; without this return the callback would call
        // itself without end.
        if (inside)
            return;
        const QScopedValueRollback<bool> guard(inside, true);
        ++calls;
        // Sets the values already in force: what matters is that the limits are set anew while the
        // outer loop is between matches.
        setRegexLimits(regexLimits());
        EXPECT_EQ(
            MatchMarkerRule(QStringLiteral("<a href=<%fileid%>>"), QStringLiteral("<a href=x>"), true).size(),
            1);
    };
    const Tregpara rows = MatchMarkerRule(QStringLiteral("<li><a href=<%fileid%>><%title%></a>"),
                                          listPage(20, QStringLiteral("\r\n")), true);
    services().idle = nullptr;
    EXPECT_EQ(rows.size(), 20);
    EXPECT_EQ(calls, 20);
    EXPECT_EQ(subparaValue(rows.last(), QStringLiteral("title")), QStringLiteral("Title 20"));
}

/*
 * Checks the plain text forms of a cleaning group and of a list of parameter values, both of which
 * can be cut into pieces by lines holding "<%~%>". Writing produces CR LF; reading has to accept
 * LF and CR as well and give back the stored form with CR LF, so samples are run through
 * lineBreakForms.
 */
#include "engine/rules/cleaning.h"
#include "engine/rules/ruleparttext.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

// The same text with its CR LF line breaks written LF, and CR.
QStringList lineBreakForms(const QString &text)
{
    return {text, QString(text).replace(u("\r\n"), u("\n")), QString(text).replace(u("\r\n"), u("\r"))};
}

} // namespace

TEST(CleaningGroupText, WrittenAndReadBack)
{
    const QString body = u("<%~%>a<%=%>b<%~%>x\r\ny<%=%><%~%><%=%>z<%~%>");
    const QString text = CleaningGroupText(body);
    // The separators get lines of their own, while a line break inside a value, as in "x\r\ny", is
    // kept as part of it.
    EXPECT_EQ(text, u("<%~%>\r\na<%=%>b\r\n<%~%>\r\nx\r\ny<%=%>\r\n<%~%>\r\n<%=%>z\r\n<%~%>"));
    for (const QString &form : lineBreakForms(text)) {
        const auto read = CleaningGroupBodyFromText(form);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(*read, body);
        const QList<CleaningRule> rules = ReadCleaningRules(*read);
        ASSERT_EQ(rules.size(), 3);
        EXPECT_EQ(rules[1].find, u("x\r\ny"));
    }
    // The separator in any case; a stored "<%br%>" stays as stored.
    EXPECT_EQ(CleaningGroupText(u("<%~%>a<%br%>b<%=%>c<%~%>")), u("<%~%>\r\na<%br%>b<%=%>c\r\n<%~%>"));
    // Without separators around the text, line breaks take their place: the body starts and ends
    // with CR LF, and the inner "<%~%>" loses the breaks beside it.
    EXPECT_EQ(CleaningGroupBodyFromText(u("a<%=%>b\r\n<%~%>\r\nc<%=%>d")), u("\r\na<%=%>b<%~%>c<%=%>d\r\n"));
    EXPECT_EQ(CleaningGroupBodyFromText(u("a<%=%>b\n<%~%>\nc<%=%>d")), u("\r\na<%=%>b<%~%>c<%=%>d\r\n"));
}

TEST(CleaningGroupText, TextsThatCannotBeStoredAreRefused)
{
    // Without "<%=%>" there is no rule; "<@" and "@>" would end the group's block early or add groups.
    for (const char *text :
         {"", "abc", "a<%~%>b", "<@/导入整理组@>a<%=%>b", "a<%=%>b<@x@>c<%=%>d<@/x@>", "a@>b<%=%>c"})
        EXPECT_FALSE(CleaningGroupBodyFromText(u(text)).has_value()) << text;
}

TEST(ParameterValuesText, BothFormsInEveryLineBreak)
{
    const QList<Tsubpara> parameters = {
        {u("title"), u("<[标题]>")}, {u("body"), u("line 1\r\nline 2")}, {u("empty"), QString()}};
    const QString text = ParameterValuesText(parameters);
    EXPECT_EQ(text, u("title=<[标题]>\r\n<%~%>\r\nbody=line 1\r\nline 2\r\n<%~%>\r\nempty="));
    for (const QString &form : lineBreakForms(text))
        EXPECT_EQ(ParameterValuesFromText(form), parameters);

    // A "<%~%>" in the text decides how it is cut: with one, a piece may span lines ("d=x\r\ny");
    // without, each line is an entry. The first "=" ends the name, so "a=b=c" gives "b=c" for "a".
    const struct
    {
        const char *text;
        QList<Tsubpara> entries;
    } cases[] = {
        // Line by line: entries without a name are skipped.
        {"a=1\r\nb\r\n=c", {{u("a"), u("1")}}},
        {"name=<[标题]>", {{u("name"), u("<[标题]>")}}},
        {"a=b=c\r\n\r\nd=", {{u("a"), u("b=c")}, {u("d"), QString()}}},
        // Pieces between separator lines.
        {"a=1\r\n<%~%>\r\n=c\r\n<%~%>\r\nb\r\n<%~%>\r\nd=x\r\ny", {{u("a"), u("1")}, {u("d"), u("x\r\ny")}}},
        {"<%~%>\r\na=1<%~%><%~%>b=2\r\n<%~%>", {{u("a"), u("1")}, {u("b"), u("2")}}},
        {"", {}},
    };
    for (const auto &c : cases)
        for (const QString &form : lineBreakForms(u(c.text)))
            EXPECT_EQ(ParameterValuesFromText(form), c.entries) << c.text;
}

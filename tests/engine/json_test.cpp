/*
 * Pins down how text is parsed to JSON, written back and read member by member. Parsing reports
 * failure through its return value and leaves the document null, so callers test the result
 * instead of catching exceptions. The member readers accept a value of another type where it can
 * be converted, and otherwise fall back to a default.
 */
#include "engine/text/json.h"

#include <gtest/gtest.h>

TEST(JsonText, ParsesLooselyAndNeverThrows)
{
    Json doc;
    for (const char *bad : {"", "   ", "{", "not json", "{\"a\":}", "[1,2"})
        EXPECT_FALSE(JsonText::parse(QString::fromUtf8(bad), &doc)) << bad;
    EXPECT_TRUE(doc.is_null());
    EXPECT_TRUE(JsonText::parse(QStringLiteral("[1]"), &doc));
    // Valid JSON is not enough here: the top level must be an object, so an array and a bare
    // string are both refused.
    EXPECT_FALSE(JsonText::parseObject(QStringLiteral("[1]"), &doc));
    EXPECT_FALSE(JsonText::parseObject(QStringLiteral("\"text\""), &doc));
    EXPECT_TRUE(JsonText::parseObject(QStringLiteral("{\"名\":1}"), &doc));
}

TEST(JsonText, DeepNestingIsNoJson)
{
    // Puts all opening parts before all closing ones: a depth of 3 with brackets gives [[[]]].
    const auto nested = [](int depth, const char *open, const char *close) -> QString {
        return QString::fromLatin1(open).repeated(depth) + QString::fromLatin1(close).repeated(depth);
    };
    Json doc;
    // The limit itself is still allowed and one level more is refused, so both sides of the
    // boundary are covered.
    EXPECT_TRUE(JsonText::parse(nested(JsonText::MaxNesting, "[", "]"), &doc));
    EXPECT_FALSE(JsonText::parse(nested(JsonText::MaxNesting + 1, "[", "]"), &doc));
    EXPECT_FALSE(JsonText::parse(nested(20000, "[", "]"), &doc));
    EXPECT_FALSE(JsonText::parse(nested(20000, "{\"a\":", "}"), &doc));
    EXPECT_FALSE(JsonText::isValid(QStringLiteral("{\"configs\":") + nested(20000, "[", "]") + u'}'));
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(JsonText::parse(
        QStringLiteral("[\"") + QStringLiteral("[").repeated(1000) + QStringLiteral("\\\"\"]"), &doc));
}

TEST(JsonText, WritesCompactInOrderWithNonAsciiAsIs)
{
    // The keys are not in alphabetical order in the input, so a document that sorted them would
    // put a first and fail.
    Json doc;
    ASSERT_TRUE(
        JsonText::parse(QStringLiteral("{ \"z\" : 1, \"标题\" : \"中文\", \"a\" : [true, null] }"), &doc));
    EXPECT_EQ(JsonText::write(doc), QStringLiteral("{\"z\":1,\"标题\":\"中文\",\"a\":[true,null]}"));
}

TEST(JsonText, ReadsMembersLoosely)
{
    Json doc;
    ASSERT_TRUE(
        JsonText::parse(QStringLiteral(R"({"t":"x","e":"","b":true,"n":12,"f":3.9,"ds":"42","ws":"4x",)"
                                       R"("z":0,"nul":null,"neg":"-7","o":{}})"),
                        &doc));
    // The three values expected when one member is read as a bool, a number and a text.
    struct Case
    {
        const char *key;
        bool asBool;
        int asInt;
        QString asText;
    };
    // A non-empty text such as x or 4x counts as true, but only a text that is wholly a number
    // gives one: "42" gives 42 and "4x" the default. 3.9 is cut to 3, and null reads the same as a
    // missing member.
    const Case cases[] = {
        {"t", true, -1, QStringLiteral("x")},    {"e", false, -1, QString()},
        {"b", true, 1, QStringLiteral("true")},  {"n", true, 12, QStringLiteral("12")},
        {"f", true, 3, QStringLiteral("3.9")},   {"ds", true, 42, QStringLiteral("42")},
        {"ws", true, -1, QStringLiteral("4x")},  {"z", false, 0, QStringLiteral("0")},
        {"nul", false, -1, QString()},           {"missing", false, -1, QString()},
        {"neg", true, -7, QStringLiteral("-7")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(JsonText::readBool(doc, c.key), c.asBool) << c.key;
        // The default is -1, a value no member holds, so it shows that nothing could be read as a
        // number.
        EXPECT_EQ(JsonText::readInt(doc, c.key, -1), c.asInt) << c.key;
        EXPECT_EQ(JsonText::readText(doc, c.key), c.asText) << c.key;
    }
    // A document that is not an object has no members.
    Json array = Json::array({1});
    EXPECT_EQ(JsonText::readInt(array, "x", 5), 5);
    // Without such a member the pointer is null, also when the document is an array.
    EXPECT_EQ(JsonText::member(array, "x"), nullptr);
}

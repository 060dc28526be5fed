#include "engine/rules/tagcheck.h"

#include <gtest/gtest.h>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

const char *SubLoopMessage = "，不能重复使用子循环";

struct Case
{
    const char *text;
    int kind;
    int x;
    int y;
    const char *msg = "";
};

} // namespace

TEST(TagCheck, FaultsByKind)
{
    const Case cases[] = {
        // Brackets, every kind.
        {"<%title<%content%>", 0, 1, 9},
        {"abc%>def%>", 2, 4, 7},
        {"<[a<[b]>", 0, 1, 5},   // "<[" ... "<["
        {"<[a]>b]>", 0, 4, 5},   // "]>" ... "]>"
        {"<[a<%b%>]>", 2, 1, 5}, // "<[" ... "<%"
        {"<%a%>b]>", 2, 4, 5},   // "%>" ... "]>"
        {"<%a%><[b]>", 2, 0, 0},
        {"x<%a%>y<%b%>z<[c]>", 3, 0, 0},
        // The checks rank by their order, not by where their span lies.
        {"%>x%><%a<%", 0, 6, 5},
        {"<[a]>]>x<%b<%", 2, 9, 5},
        // The leftmost start, then the shortest span.
        {"<%a%><%b<%c<%", 0, 6, 5},
        {"<[x<[y<%", 0, 1, 5},
        // A "%>" that shares its "%" with the opening lies inside it, not between the two.
        {"<%><%", 0, 1, 5},
        // A final unclosed "<%" passes: page texts can hold one.
        {"abc<%title", 0, 0, 0},
        {"", 0, 0, 0},
        {"", 1, 0, 0},
        {"", 3, 0, 0},

        // Kind 0: tags may not touch.
        {"<%var%><%title%>", 0, 6, 4},
        {"<%a%> <%b%>", 0, 0, 0},
        {"<%a%><%b%>", 2, 0, 0},
        {"<%a%><%b%>", 4, 0, 0},
        {"<%a%><%b%>", -1, 0, 0},
        {"<%a<%b", 4, 1, 5},
        {"<%a<%b", -1, 1, 5},

        // Kind 1: the find part of a cleaning rule.
        {"<%var%><%var%>", 1, 1, 14},
        {"a<%VAR%><%Var%>", 1, 2, 14},
        {"<%itemdata3%><%itemdata5%>", 1, 1, 26},
        {"x<%var%><%itemdata2%>y", 1, 2, 20},
        {"x<%itemdata2%><%var%>y", 1, 2, 20},
        {"<%itemdata1%><%var%><%itemdata1%>", 1, 14, 20}, // var-then-item is looked for first
        {"<%itemdata12%><%itemdata12%>", 1, 0, 0},        // two digits are not an item tag
        {"<%var%>x<%var%>", 1, 0, 0},
        {"<%eq!=1-5%>", 1, 0, 0},
        {"  <%eq!=1-5%>\r\n", 1, 0, 0},
        {"a<%eq!=1-5%>", 1, 2, 11},
        {"<%eq!=1%><%eq!=2%>", 1, 1, 9},
        {"<%EQ!=1%>x", 1, 1, 9},
        {"<%eq=5%>", 1, 1, 8}, // no "!=": up to the next "%>"
        {"<%eq!=5", 1, 1, 7},  // never closed: up to the end
        {"a<%eq", 1, 2, 4},
        {"<%null%>", 1, 0, 0},
        {" <%null%> ", 1, 0, 0},
        {"<%NULL%>", 1, 0, 0},
        {"<%null%>x", 1, 1, 8},
        {"x <%Null%>", 1, 3, 8},
        {"<%var%><%title%>", 1, 0, 0},

        // Kind 3: one sub-loop at most.
        {"http://a/<%l=1,5,1%>/<%L=2,3%>", 3, 10, 11, SubLoopMessage},
        {"<%l=1%>x<%l=2", 3, 1, 7, SubLoopMessage},
        {"<%s=1,1,5,1%><%l=1,3%><%s=2,1,5,1%>", 3, 0, 0},
        {"<%l=1%>x<%l=2%>", 0, 0, 0},

        // Texts without tags pass every kind.
        {"plain text 中文", 0, 0, 0},
        {"plain text 中文", 1, 0, 0},
        {"plain text 中文", 2, 0, 0},
        {"plain text 中文", 3, 0, 0},

        // Positions count UTF-16 units: a surrogate pair counts two.
        {"😀😀<%a<%", 0, 5, 5},
        {"😀x<%var%><%itemdata1%>", 1, 4, 20},
    };
    for (const Case &c : cases) {
        const TPosMsg result = CheckTemplateMarkers(u(c.text), c.kind);
        EXPECT_EQ(result.X, c.x) << c.text << " kind " << c.kind;
        EXPECT_EQ(result.Y, c.y) << c.text << " kind " << c.kind;
        EXPECT_EQ(result.Msg, u(c.msg)) << c.text << " kind " << c.kind;
    }
}

TEST(TagCheck, SelectionIsTheOffendingText)
{
    // The editors select Y units from X; that must be the text the fault is about.
    const struct
    {
        const char *text;
        int kind;
        const char *selected;
    } cases[] = {
        {"前缀<%title<%content%>", 0, "<%title<%"},
        {"x<%var%><%itemdata2%>y", 1, "<%var%><%itemdata2%>"},
        {"\n<%eq!=1-5%>a", 1, "<%eq!=1-5%>"},
        {"a\n<%l=1,2%>b<%l=3%>", 3, "<%l=1,2%>"},
    };
    for (const auto &c : cases) {
        const QString text = u(c.text);
        const TPosMsg result = CheckTemplateMarkers(text, c.kind);
        ASSERT_GT(result.X, 0) << c.text;
        EXPECT_EQ(text.mid(result.X - 1, result.Y), u(c.selected)) << c.text;
    }
}

TEST(TagCheck, HostileTextsOfOneMegabyte)
{
    const qsizetype pairs = 512 * 1024;
    const struct
    {
        QString text;
        int x, y;
    } cases[] = {
        {QStringLiteral("<%").repeated(pairs), 1, 4},
        {QStringLiteral("%>").repeated(pairs), 1, 4},
        {QStringLiteral("<[").repeated(pairs), 1, 4},
        // Faults at the far end of a long text.
        {QStringLiteral("<%a%>").repeated(pairs / 2) + QStringLiteral("<%b<%"), int(pairs / 2 * 5 + 1), 5},
        {QStringLiteral("x").repeated(pairs) + QStringLiteral("%>y%>"), int(pairs + 1), 5},
    };
    for (const auto &c : cases)
        for (int kind : {0, 1, 2, 3}) {
            const TPosMsg result = CheckTemplateMarkers(c.text, kind);
            EXPECT_EQ(result.X, c.x) << kind;
            EXPECT_EQ(result.Y, c.y) << kind;
        }
    // Many tags, no fault.
    const QString many = QStringLiteral("<%var%> <%itemdata1%> <[标题]> ").repeated(pairs / 16);
    for (int kind : {0, 1, 2, 3})
        EXPECT_EQ(CheckTemplateMarkers(many, kind).X, 0) << kind;
}

// The plain side of the tag editors: the next item tag, the checks of "确定", the help texts and the preview.
#include "gui/inputresult.h"
#include "gui/tagediting.h"

#include <QStringList>
#include <gtest/gtest.h>

// Feeds literal texts and field values to the functions behind the tag editors and the input
// dialog and compares what they return, without creating a widget. Where there are many inputs, a
// test keeps them in a local table and loops over it, streaming the input into the failure message
// so that the failing row can be found. Most expected values are literals, so wording, line ends
// and blanks are pinned exactly. The tests share no state and may run in any order.
TEST(TagEditing, NextItemTagIsTheFirstTheTextDoesNotHold)
{
    // Base of the last three rows: all nine tags taken, tag 1 swapped for the unnumbered form, and
    // tag 7 missing. Those rows edit a copy because replace() and remove() change the string they
    // are called on.
    const QString all = QStringLiteral("<%itemdata1%><%itemdata2%><%itemdata3%><%itemdata4%><%itemdata5%>"
                                       "<%itemdata6%><%itemdata7%><%itemdata8%><%itemdata9%>");
    const struct
    {
        QString text;
        // Empty when all nine are taken; no tenth tag is offered.
        const char *next;
    } cases[] = {
        {QString(), "<%itemdata1%>"},
        {QStringLiteral("<%itemdata%>"), "<%itemdata2%>"}, // the unnumbered tag is the first
        {QStringLiteral("<%itemdata%>x<%itemdata2%>"), "<%itemdata3%>"},
        {QStringLiteral("<%ITEMDATA1%>"), "<%itemdata2%>"},
        {QStringLiteral("<%itemdata2%><%itemdata3%>"), "<%itemdata1%>"}, // gaps are filled first
        {QStringLiteral("<%itemdata12%>"), "<%itemdata1%>"}, // holds "<%itemdata1" but not the tag
        {all, ""},
        {QString(all).replace(QStringLiteral("<%itemdata1%>"), QStringLiteral("<%itemdata%>")), ""},
        {QString(all).remove(QStringLiteral("<%itemdata7%>")), "<%itemdata7%>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NextItemDataTag(c.text), QString::fromLatin1(c.next)) << qPrintable(c.text);
}

TEST(TagEditing, OkChecksByModeAndSelectsTheFault)
{
    // The same text can pass in one mode and fail in another: "a<%var%><%var%>b" is a fault in
    // mode 1 but accepted in mode 2. In mode 3 two <%l= tags clash and the first is selected,
    // while one <%s= beside one <%l= passes.
    const struct
    {
        int mode; // 0: the parameter editor
        const char *text;
        const char *message; // empty: accepted
        const char *selected;
    } cases[] = {
        {1, "a<%var%><%var%>b", "标记使用错误，请修改", "<%var%><%var%>"},
        {1, "<%eq!=1-5%>", "", ""},
        {1, "x\n<%null%>", "标记使用错误，请修改", "<%null%>"},
        {2, "a<%var%><%var%>b", "", ""}, // a replacement is not checked
        {2, "<%title<%content%>", "", ""},
        {3, "http://a/<%l=1,5,1%>/<%l=2,3%>", "标记使用错误，不能重复使用子循环", "<%l=1,5,1%>"},
        {3, "http://a/<%s=loop,1,5,1,1%>/<%l=loop,2,3,1,2%>", "", ""},
        {3, "http://<%a<%b%>", "标记使用错误", "<%a<%"},
        {0, "<%r=1-9<%rs=1-2,a%>", "标记使用错误，请修改", "<%r=1-9<%"},
        {0, "前缀<%r=1-9", "标记使用错误，请修改", "<%r=1-9"}, // unclosed at the end
        {0, "a\n<%r=1", "标记使用错误，请修改", "<%r=1"},
        {0, "<%r=1-9%><[标题]>", "", ""},
        {0, "", "", ""},
    };
    for (const auto &c : cases) {
        // Decoded before the check because start and length count QString's UTF-16 units, not
        // bytes: in "前缀<%r=1-9" the tag starts at 2, though it is byte 6 of the UTF-8 literal.
        const QString text = QString::fromUtf8(c.text);
        const std::optional<TagFault> fault =
            c.mode == 0 ? ParameterValueFault(text) : TagEditorFault(c.mode, text);
        if (!*c.message) {
            EXPECT_FALSE(fault) << c.mode << " " << c.text;
            continue;
        }
        // ASSERT ends the test here, since reading an empty optional below would be undefined
        // behaviour.
        ASSERT_TRUE(fault) << c.mode << " " << c.text;
        EXPECT_EQ(fault->message, QString::fromUtf8(c.message)) << c.text;
        EXPECT_EQ(text.mid(fault->start, fault->length), QString::fromUtf8(c.selected)) << c.text;
    }
}

TEST(TagEditing, HelpTextsKeepTheirLinesAndIndents)
{
    // Two full-width spaces; ordinary blanks would not match the startsWith() check in the loop
    // below.
    const QString indent = QStringLiteral("　　");
    const QStringList pick = TagHelp::randomPick(false).split(QStringLiteral("\r\n"));
    // The size is asserted first because at() must not be given an index past the end.
    ASSERT_EQ(pick.size(), 10);
    EXPECT_EQ(pick.at(0), QStringLiteral("随机取值标记"));
    // split() keeps empty parts, so a blank line still counts in the line numbers used here.
    EXPECT_EQ(pick.at(2), QString());
    EXPECT_EQ(pick.at(3), QStringLiteral("填写说明"));
    EXPECT_EQ(pick.at(7), indent + QStringLiteral("字符范围取值格式示例：\"a-z 或 A-Z\""));
    // With true the examples are numbered ("1、"); the false variant above has no number before its
    // example.
    EXPECT_EQ(TagHelp::randomPick(true).split(QStringLiteral("\r\n")).at(6),
              indent + QStringLiteral("1、数字范围取值格式示例：\"1-99\""));
    EXPECT_EQ(TagHelp::notEqual().split(QStringLiteral("\r\n")).at(8),
              indent + QStringLiteral("字符范围取值格式示例：\"a-z\" 或 \"A-Z\""));
    const QStringList random = TagHelp::randomString().split(QStringLiteral("\r\n"));
    ASSERT_EQ(random.size(), 13);
    EXPECT_EQ(random.at(10),
              indent + QStringLiteral("\"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ\"。"));
    EXPECT_EQ(random.at(12), indent + QStringLiteral("\"零一二三四五六七八九0123456789\"。"));
    // Compared as a whole, which covers its indents too, so time() is not in the loop below. There
    // mid(1) skips each title line.
    EXPECT_EQ(
        TagHelp::time(),
        QStringLiteral("时间标记\r\n　　用于获得系统当前时间。\r\n"
                       "　　点击按钮在编辑栏插入对应时间符号，可在编辑栏填写其他文字组合成时间格式字符串。"));
    // Every explanation and example line is indented; titles and blank lines are not.
    for (const QString &help : {TagHelp::randomPick(true), TagHelp::notEqual(), TagHelp::randomPosition(),
                                TagHelp::randomString(), TagHelp::itemReference()})
        for (const QString &line : help.split(QStringLiteral("\r\n")).mid(1))
            EXPECT_TRUE(line.isEmpty() || line == u"填写说明" || line.startsWith(indent)) << qPrintable(line);
}

TEST(TagEditing, PreviewShowsTheCounterValuesOnePerLine)
{
    // Start 1, end 9 and step 2 give 1, 3, 5, 7, 9. The blanks and the line end around the
    // template do not reach the output.
    EXPECT_EQ(ValuePreview(QStringLiteral("  http://a/list_<%s=noloop,1,9,2,1%>.html \r\n")),
              QStringLiteral("http://a/list_1.html\nhttp://a/list_3.html\nhttp://a/list_5.html\n"
                             "http://a/list_7.html\nhttp://a/list_9.html"));
    // With two counters the right one runs fastest: 1/1, 1/2, 2/1, 2/2.
    EXPECT_EQ(ValuePreview(QStringLiteral("http://a/<%s=noloop,1,2,1,1%>/<%l=loop,1,2,1,1%>")),
              QStringLiteral("http://a/1/1\nhttp://a/1/2\nhttp://a/2/1\nhttp://a/2/2"));
    EXPECT_EQ(ValuePreview(QStringLiteral("http://a/")), QStringLiteral("http://a/"));
    EXPECT_EQ(ValuePreview(QString()), QString());
}

TEST(TagEditing, PreviewOfHugeValuesIsCutOrLeftOut)
{
    // Fifty values of a hundred thousand characters each: five million characters, cut to fit.
    const QString preview = ValuePreview(QStringLiteral("<%s=noloop,1,100,1,1%>-<%rs=100000-100000,abc%>"));
    // The slack allows one more cut line beyond the total limit, so a preview may stop just after
    // the line that crosses it.
    EXPECT_LE(preview.size(), PreviewTotalLimit + PreviewLineLimit + 2 * PreviewCutMark.size());
    const QStringList lines = preview.split(u'\n');
    // Without a lower bound, a preview of a single cut line would also meet the size limits.
    ASSERT_GE(lines.size(), 40);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("1-")));
    for (const QString &line : lines) {
        EXPECT_LE(line.size(), PreviewLineLimit + 2 * PreviewCutMark.size());
        EXPECT_TRUE(line.endsWith(PreviewCutMark));
    }
    // Templates whose expansion would run into hundreds of millions of characters are not expanded.
    EXPECT_EQ(ValuePreview(QStringLiteral("<%s=noloop,1,100,1,1%><%rs=100000-100000,a%>").repeated(20)),
              PreviewTooLarge);
    // One value only, but 600 times 99999999 is 59999999400 characters, more than a 32-bit sum can
    // hold; a size estimate that wrapped could let it through.
    EXPECT_EQ(ValuePreview(QStringLiteral("<%rs=99999999-99999999,a%>").repeated(600)), PreviewTooLarge);
    // No tag at all: a plain text of 10485760 characters is refused by its own length, while the
    // 5000 below are only cut.
    EXPECT_EQ(ValuePreview(QStringLiteral("x").repeated(10 * 1024 * 1024)), PreviewTooLarge);
    // A long plain line is shown cut.
    const QString plain = ValuePreview(QStringLiteral("y").repeated(5000));
    EXPECT_EQ(plain, QStringLiteral("y").repeated(PreviewLineLimit) + PreviewCutMark);
}

TEST(InputResult, EachModeFromItsFields)
{
    const struct
    {
        int mode;
        // Fields a row does not name keep their defaults; the third mode 3 row leaves out loop and
        // gets "noloop". Designators must follow the declaration order of InputFields.
        InputFields fields;
        // Counter results are loop word, start, end, step and start again: " 007 " to "1 " by 1
        // gives "loop,007,1,1,007", trimmed but with its zeros. Mode 4 writes "loop" even when the
        // flag is false. Mode 6 puts its bounds in order (5 and 3 give "3-5") and joins equal ones
        // to "4", whereas mode 8 keeps "8-8" and drops "<" and ">" from the characters.
        const char *result;
    } cases[] = {
        {1, {.msg = QStringLiteral("  a b ")}, "  a b "},
        {0, {.msg = QStringLiteral("x")}, "x"}, // any other mode is mode 1
        {9, {.msg = QStringLiteral("x")}, "x"},
        {2, {.msgmult = QStringLiteral(" 1-99\nabc\n")}, " 1-99\r\nabc\r\n"},
        {3,
         {.loop = false, .start = QStringLiteral("1"), .end = QStringLiteral("10"), .step = 2},
         "noloop,1,10,2,1"},
        {3,
         {.loop = true, .start = QStringLiteral(" 007 "), .end = QStringLiteral("1 "), .step = 1},
         "loop,007,1,1,007"},
        {4,
         {.loop = false, .start = QStringLiteral("1"), .end = QStringLiteral("5"), .step = 1},
         "loop,1,5,1,1"},
        {3,
         {.start = QStringLiteral("1"),
          .end = QStringLiteral("9223372036854775807"),
          .step = 999999999999999},
         "noloop,1,9223372036854775807,999999999999999,1"},
        {5, {.msgtime = QStringLiteral("y-mm-dd\nhh")}, "y-mm-dd\r\nhh"},
        {6, {.minimum = 5, .maximum = 3}, "3-5"},
        {6, {.minimum = 4, .maximum = 4}, "4"},
        {6, {.minimum = 0, .maximum = 100}, "0-100"},
        {7, {.picked = QStringLiteral("第二项")}, "第二项"},
        {7, {}, ""},
        {8, {.shortest = 6, .longest = 10, .msgrndstr = QStringLiteral("a<b>c")}, "6-10,abc"},
        {8, {.shortest = 8, .longest = 8, .msgrndstr = QStringLiteral(" 零一\n<>\n")}, "8-8,零一\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InputDialogResult(c.mode, c.fields), QString::fromUtf8(c.result))
            << c.mode << " " << c.result;
}

TEST(InputResult, CounterFieldsTakeSixtyFourBitIntegers)
{
    // Both ends of the 64-bit range are included; signs, outer blanks and leading zeros are
    // allowed.
    for (const char *good : {"0", "-5", "+7", " 12 ", "9223372036854775807", "-9223372036854775808", "007"})
        EXPECT_TRUE(IsInt64Text(QString::fromLatin1(good))) << good;
    // 9223372036854775808 is one past the maximum. Blank text, inner blanks, a decimal point and
    // hex notation are refused too.
    for (const char *bad :
         {"", " ", "x", "1.5", "1.", "9223372036854775808", "99999999999999999999", "1 2", "0x10"})
        EXPECT_FALSE(IsInt64Text(QString::fromLatin1(bad))) << bad;
}

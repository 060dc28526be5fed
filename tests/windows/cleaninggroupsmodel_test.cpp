// The cleaning groups of the collection-rule editor without widgets: the list, the rows of a group, the
// numbered names, saving with and without the row checks, copying, deleting and importing, and the two
// stored columns.
#include "windows/rulecj/cleaninggroupsmodel.h"

#include "support/qtprinters.h"

#include <gtest/gtest.h>

namespace {

const QString CrLf = QStringLiteral("\r\n");

QString block(const QString &name, const QString &body)
{
    return QStringLiteral("<@") + name + QStringLiteral("@>") + body + QStringLiteral("<@/") + name +
           QStringLiteral("@>");
}

CleaningGroupsModel modelOf(const QStringList &names, const QStringList &blocks)
{
    CleaningGroupsModel model;
    model.load(names.join(CrLf), blocks.join(CrLf));
    return model;
}

} // namespace

TEST(CleaningGroupsModel, AGroupShowsItsRowsWithLineBreaks)
{
    // "<%br%>" between two words and a raw line break both read as line breaks; a piece without "<%=%>"
    // is no row; an unclosed block leaves the groups that can be read.
    const CleaningGroupsModel model =
        modelOf({QStringLiteral(" 甲 "), QString(), QStringLiteral("乙"), QStringLiteral("丙")},
                {block(QStringLiteral("甲"),
                       QStringLiteral("<%~%>前<%BR%>后<%=%>x<%~%>junk<%~%>a\r\nb<%=%><%=%>c<%~%>")),
                 block(QStringLiteral("乙"), QStringLiteral("<%~%><%=%>only<%~%>")),
                 QStringLiteral("<@丙@><%~%>lost<%=%>y<%~%>")});
    EXPECT_EQ(model.names(), (QStringList{QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
    const QList<CleaningRule> rules = model.rules(0);
    ASSERT_EQ(rules.size(), 2);
    EXPECT_EQ(rules[0].find, QStringLiteral("前\r\n后"));
    EXPECT_EQ(rules[0].replacement, QStringLiteral("x"));
    EXPECT_EQ(rules[1].find, QStringLiteral("a\r\nb"));
    EXPECT_EQ(rules[1].replacement, QStringLiteral("<%=%>c"));
    EXPECT_EQ(model.rules(1).size(), 1);
    EXPECT_TRUE(model.rules(2).isEmpty());
    EXPECT_TRUE(model.rules(7).isEmpty());
    EXPECT_EQ(model.exportText(1), QStringLiteral("<%~%>\r\n<%=%>only\r\n<%~%>"));
}

TEST(CleaningGroupsModel, SavingChecksTheNameAndTheRows)
{
    const QString abcBlock = block(QStringLiteral("ABC"), QStringLiteral("<%~%>keep<%=%>me<%~%>"));
    const struct
    {
        const char *name;
        QList<CleaningRule> rows;
        bool checkRows;
        const char *message;
        int row;
    } faults[] = {
        {"  ", {}, true, "整理组名称不能为空", -1},
        {"abc", {}, true, "整理组名称重复，请修改", -1},
        {"abc", {}, false, "整理组名称重复，请修改", -1},
        {"a@>b", {}, true, "整理组名称不能含有“<@”、“@>”或换行符", -1},
        {"x<@y", {}, false, "整理组名称不能含有“<@”、“@>”或换行符", -1},
        {"新名",
         {{QStringLiteral("a"), QString()},
          {QString(), QStringLiteral("only")},
          {QString(), QString()},
          {QString(), QStringLiteral("also")}},
         true,
         "规则不能为空，请修改",
         3},
    };
    for (const auto &fault : faults) {
        CleaningGroupsModel model = modelOf({QStringLiteral("ABC"), QStringLiteral("当前")}, {abcBlock});
        QList<CleaningRule> rows = fault.rows;
        const std::optional<CleaningGroupsModel::Fault> refused =
            model.save(1, QString::fromUtf8(fault.name), rows, fault.checkRows);
        ASSERT_TRUE(refused.has_value()) << fault.name;
        EXPECT_EQ(refused->message, QString::fromUtf8(fault.message)) << fault.name;
        EXPECT_EQ(refused->row, fault.row) << fault.name;
        // Nothing changes: neither the list nor the columns, so ABC keeps its rules.
        EXPECT_EQ(model.names(), (QStringList{QStringLiteral("ABC"), QStringLiteral("当前")}));
        EXPECT_EQ(model.zhengliitem(), abcBlock);
        EXPECT_EQ(rows.size(), fault.rows.size());
    }

    // The same rows saved by a cell change: every row stored as it stands, empty ones included.
    CleaningGroupsModel model = modelOf({QStringLiteral("ABC"), QStringLiteral("当前")}, {abcBlock});
    QList<CleaningRule> rows = {{QString(), QStringLiteral("only")}, {QString(), QString()}};
    ASSERT_EQ(model.save(1, QStringLiteral(" 当前 "), rows, false), std::nullopt);
    EXPECT_EQ(model.zhengliname(), QStringLiteral("ABC\r\n当前"));
    EXPECT_EQ(model.zhengliitem(),
              abcBlock + CrLf +
                  block(QStringLiteral("当前"), QStringLiteral("<%~%><%=%>only<%~%><%=%><%~%>")));

    // With the checks, empty rows leave the grid and the rest is stored in grid order; line breaks raw.
    rows = {{QStringLiteral("a\r\nb"), QStringLiteral("1")},
            {QString(), QString()},
            {QStringLiteral("c"), QString()}};
    ASSERT_EQ(model.save(1, QStringLiteral("当前"), rows, true), std::nullopt);
    EXPECT_EQ(rows.size(), 2);
    EXPECT_EQ(model.zhengliitem(),
              abcBlock + CrLf +
                  block(QStringLiteral("当前"), QStringLiteral("<%~%>a\r\nb<%=%>1<%~%>c<%=%><%~%>")));
    EXPECT_EQ(model.rules(1).size(), 2);
}

TEST(CleaningGroupsModel, RenamingReplacesOnlyItsOwnBlocks)
{
    // Names with a full stop and parentheses are taken literally; "a.c" is no pattern for "abc".
    const QString other = block(QStringLiteral("abc"), QStringLiteral("<%~%>o<%=%>p<%~%>"));
    CleaningGroupsModel model =
        modelOf({QStringLiteral("a.c"), QStringLiteral("abc"), QStringLiteral("(x)")},
                {block(QStringLiteral("a.c"), QStringLiteral("<%~%>1<%=%>2<%~%>")), other,
                 block(QStringLiteral("(x)"), QStringLiteral("<%~%>3<%=%>4<%~%>")),
                 block(QStringLiteral("A.C"), QStringLiteral("<%~%>dup<%=%><%~%>"))});
    QList<CleaningRule> rows = model.rules(0);
    ASSERT_EQ(model.save(0, QStringLiteral("新.名"), rows, true), std::nullopt);
    EXPECT_EQ(model.names().join(u' '), QStringLiteral("新.名 abc (x)"));
    EXPECT_EQ(model.zhengliitem(),
              other + CrLf + block(QStringLiteral("(x)"), QStringLiteral("<%~%>3<%=%>4<%~%>")) + CrLf +
                  block(QStringLiteral("新.名"), QStringLiteral("<%~%>1<%=%>2<%~%>")));

    // Deleting "(x)" leaves the others; the list is written untrimmed, one name a line.
    EXPECT_EQ(model.remove(2), 1);
    EXPECT_EQ(model.zhengliname(), QStringLiteral("新.名\r\nabc\r\n"));
    EXPECT_EQ(model.zhengliitem(),
              other + CrLf + CrLf + block(QStringLiteral("新.名"), QStringLiteral("<%~%>1<%=%>2<%~%>")));
    EXPECT_EQ(model.remove(0), 0);
    EXPECT_EQ(model.remove(0), -1);
    EXPECT_EQ(model.zhengliitem(), QString());
    EXPECT_EQ(model.remove(0), -1);
}

TEST(CleaningGroupsModel, NumberedNamesSkipTakenOnesIgnoringCase)
{
    CleaningGroupsModel model = modelOf({QStringLiteral("新整理组1"), QStringLiteral("新整理组3")}, {});
    EXPECT_EQ(model.names().at(model.addNew()), QStringLiteral("新整理组2"));
    EXPECT_EQ(model.zhengliname(), QStringLiteral("新整理组1\r\n新整理组3")) << "增加 writes nothing";

    // Copying abc twice: "复制于abc", then "复制于abc1"; a case-only twin counts as taken.
    const QString body = QStringLiteral("<%~%>x<%=%>y<%~%>");
    model = modelOf({QStringLiteral("abc")}, {block(QStringLiteral("abc"), body)});
    EXPECT_EQ(model.names().at(model.copy(0)), QStringLiteral("复制于abc"));
    EXPECT_EQ(model.names().at(model.copy(0)), QStringLiteral("复制于abc1"));
    EXPECT_EQ(model.zhengliname(), QStringLiteral("abc\r\n复制于abc\r\n复制于abc1\r\n"));
    EXPECT_EQ(model.zhengliitem(), block(QStringLiteral("abc"), body) + CrLf +
                                       block(QStringLiteral("复制于abc"), body) + CrLf +
                                       block(QStringLiteral("复制于abc1"), body));
    model = modelOf({QStringLiteral("abc"), QStringLiteral("复制于ABC")}, {});
    EXPECT_EQ(model.names().at(model.copy(0)), QStringLiteral("复制于abc1"));
    model = modelOf({QStringLiteral("新整理组1"), QStringLiteral("新整理组2")}, {});
    model.load(QStringLiteral("新整理组1\r\n新整理组2"), QString());
    EXPECT_EQ(model.indexOf(QStringLiteral("新整理组2")), 1);

    // Importing the same text twice: "导入整理组", then "导入整理组1".
    model = modelOf({QStringLiteral("导入整理组0")}, {});
    EXPECT_EQ(model.names().at(model.addImported(body)), QStringLiteral("导入整理组"));
    EXPECT_EQ(model.names().at(model.addImported(body)), QStringLiteral("导入整理组1"));
    EXPECT_EQ(model.zhengliname(), QStringLiteral("导入整理组0\r\n导入整理组\r\n导入整理组1"));
    EXPECT_EQ(model.rules(2).size(), 1);
}

TEST(CleaningGroupsModel, TwoThousandRulesRoundTrip)
{
    QList<CleaningRule> rows;
    for (int i = 0; i < 2000; ++i)
        rows.append({QStringLiteral("找%1").arg(i), QStringLiteral("换%1").arg(i)});
    CleaningGroupsModel model = modelOf({QStringLiteral("大组")}, {});
    ASSERT_EQ(model.save(0, QStringLiteral("大组"), rows, true), std::nullopt);
    CleaningGroupsModel reread;
    reread.load(model.zhengliname(), model.zhengliitem());
    const QList<CleaningRule> back = reread.rules(0);
    ASSERT_EQ(back.size(), 2000);
    EXPECT_EQ(back[1999].find, QStringLiteral("找1999"));
    EXPECT_EQ(back[1999].replacement, QStringLiteral("换1999"));
}

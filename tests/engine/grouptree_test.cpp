/*
 * Checks how groups of rules and plans are read, sorted, named, copied and deleted. The row and
 * name-order tests feed hand-written rows and names straight to the sorting code. The others share
 * a fixture that opens the settings database of a temporary program folder, empties the tables
 * used here and restarts the id counters. Since ids then begin at 1, a test inserts its groups
 * first and refers to them by number. Results are read back with plain SQL or flattened into a
 * list of captions.
 */
#include "engine/data/grouptree.h"
#include "engine/text/collation.h"
#include "support/programfolder.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

// The settings database of a fresh program folder.
class GroupTreeTest : public ::testing::Test
{
protected:
    // The order matters: the folder has to exist before its database is opened, and the tables are
    // emptied before the counters are cleared. A failed ASSERT inside run() leaves only run(), so
    // SetUp carries on after it.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("grouptree"));
        db.setDatabaseName(folder.baseDb());
        ASSERT_TRUE(db.open());
        run("delete from glist");
        for (const char *table : {"plan", "rule_c", "rule_key", "rule_post"})
            run(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        // SQLite keeps the highest id given out by each AUTOINCREMENT table in sqlite_sequence,
        // and deleting rows does not lower it. Without this line the first inserted group might
        // not get id 1, which the tests write as a literal.
        run("delete from sqlite_sequence");
    }
    void TearDown() override
    {
        db.close();
        // Qt wants no live handle to a connection when it is removed, so the member is replaced by
        // an empty object first. Closing alone would leave the handle and bring a warning that the
        // connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("grouptree"));
    }
    void run(const QString &sql)
    {
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
    }
    void run(const char *sql) { run(QString::fromUtf8(sql)); }
    QString value(const QString &sql)
    {
        QSqlQuery query(db);
        return query.exec(sql) && query.next() ? query.value(0).toString() : QStringLiteral("<none>");
    }

    TestProgramFolder folder;
    // Declared after the folder that holds its file, and closed in TearDown, so the file is no
    // longer open when the folder goes.
    QSqlDatabase db;
};

// Flattens the two levels into one list that a single comparison can check for order and nesting:
// a group stands as it is, and its items follow with two spaces in front. Nothing is sorted here,
// so the list shows the tree's own order.
QStringList captions(const GroupTree &tree)
{
    QStringList out;
    for (const GroupTreeNode &group : tree.groups) {
        out.append(group.caption);
        for (const GroupTreeNode &item : group.children)
            out.append(QStringLiteral("  ") + item.caption);
    }
    return out;
}

} // namespace

TEST(GroupTreeRows, TreeIsSortedAndSelectsTheRememberedOrLastItem)
{
    const QList<GroupRow> groups = {{QStringLiteral("1"), QStringLiteral("b组")},
                                    {QStringLiteral("2"), QStringLiteral("a组")},
                                    {QStringLiteral("3"), QStringLiteral("空")}};
    // Rows are deliberately out of name order: y comes before x in group 1, and group 3 has no row
    // at all.
    const QList<ItemRow> items = {{QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("y")},
                                  {QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("x")},
                                  {QStringLiteral("2"), QStringLiteral("12"), QStringLiteral("z")}};
    // With true the empty group 空 stays in the tree. Id 11 exists, so it is selected although 12
    // is the last row.
    GroupTree tree = treeFromRows(groups, items, true, QStringLiteral("11"));
    EXPECT_EQ(captions(tree),
              QStringList({QStringLiteral("空"), QStringLiteral("a组"), QStringLiteral("  z"),
                           QStringLiteral("b组"), QStringLiteral("  x"), QStringLiteral("  y")}));
    EXPECT_EQ(tree.selectedId, QStringLiteral("11"));
    ASSERT_EQ(tree.groups.size(), 3);
    EXPECT_TRUE(tree.groups[1].isGroup());
    // A group node carries its own id in Gid and an item carries the id of its group, so the group
    // a组 and its item z both give 2.
    EXPECT_EQ(tree.groups[1].data.Gid, QStringLiteral("2"));
    EXPECT_EQ(tree.groups[1].children[0].data.Gid, QStringLiteral("2"));

    // No item has id 99, so the selection falls back to item 12. That is the last row passed in,
    // not the last one in the sorted tree, which would be 10 (y).
    tree = treeFromRows(groups, items, false, QStringLiteral("99"));
    EXPECT_EQ(tree.groups.size(), 2) << "the check tree shows no group without items";
    EXPECT_EQ(tree.selectedId, QStringLiteral("12")) << "the last item in row order";
    EXPECT_EQ(FindTreeNodeById(QStringLiteral("10"), tree)->caption, QStringLiteral("y"));
    // An unknown id gives a null pointer, so callers have to test the result before using it.
    EXPECT_EQ(FindTreeNodeById(QStringLiteral("404"), tree), nullptr);
}

TEST(NameOrder, AsAChineseReaderListsThem)
{
    // Each pair in the order the trees list it.
    const std::pair<const char *, const char *> before[] = {
        {"论坛方案", "新闻方案"},     // by pinyin: lun before xin, although 新 has the lower code
        {"论坛方案甲", "论坛方案乙"}, // jia before yi
        {"论坛方案", "论坛方案甲"},   // a name before its longer forms
        {"abc方案", "Abd方案"},       // Latin letters regardless of case
        {"Abc方案", "abd方案"},
        {"ABC方案", "abc方案"}, // only the case differs: one fixed order
        {"旧", "新"},           // jiu before xin
    };
    // Both directions are checked because a sort needs a strict order: if nameLess held for (a, b)
    // and (b, a) at once, std::sort would have undefined behaviour. Pairs that differ only in case
    // must still come out unequal, or their place would depend on the order of the rows.
    for (const auto &[first, second] : before) {
        const QString a = QString::fromUtf8(first);
        const QString b = QString::fromUtf8(second);
        EXPECT_TRUE(nameLess(a, b)) << first << " before " << second;
        EXPECT_FALSE(nameLess(b, a)) << second << " after " << first;
        EXPECT_GT(compareNames(b, a), 0) << second << " after " << first;
    }
    // Only identical names compare as 0.
    EXPECT_EQ(compareNames(QStringLiteral("方案"), QStringLiteral("方案")), 0);

    // The trees sort with it: groups and the plans of a group, whatever order the rows came in.
    const QList<GroupRow> groups = {{QStringLiteral("1"), QStringLiteral("新闻")},
                                    {QStringLiteral("2"), QStringLiteral("论坛")}};
    // In group 2 the expected order is 7, 5, 8, 6: the Chinese names come first, with 甲 before 乙,
    // then abc before Abd, because c comes before d whatever the case of the first letter.
    const QList<ItemRow> items = {{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("论坛方案乙")},
                                  {QStringLiteral("2"), QStringLiteral("6"), QStringLiteral("Abd方案")},
                                  {QStringLiteral("2"), QStringLiteral("7"), QStringLiteral("论坛方案甲")},
                                  {QStringLiteral("2"), QStringLiteral("8"), QStringLiteral("abc方案")},
                                  {QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("新闻方案")}};
    EXPECT_EQ(
        captions(treeFromRows(groups, items, false)),
        QStringList({QStringLiteral("论坛"), QStringLiteral("  论坛方案甲"), QStringLiteral("  论坛方案乙"),
                     QStringLiteral("  abc方案"), QStringLiteral("  Abd方案"), QStringLiteral("新闻"),
                     QStringLiteral("  新闻方案")}));
}

TEST_F(GroupTreeTest, OrphansMoveIntoTheNewestGroupOfTheKind)
{
    // The groups get ids 1 (旧), 2 (新) and 3 (方案组), so 新 is the newest group of kind cj although 3
    // is the highest id in the table.
    run("insert into glist(g_name,g_type) values('旧','cj'),('新','cj'),('方案组','plan')");
    // Three of the four rules have no usable group: 99 does not exist, one g_id is null, and 3 is
    // a group of another kind. All three are expected under 新, while 有家 stays in group 1.
    run("insert into rule_c(name,g_id) values('孤儿',99),('有家',1),('无组',null),('别类',3)");
    // The kind is passed in capitals although the rows store cj, so the lookup must not depend on
    // case.
    const std::optional<GroupTree> tree = buildRuleTree(db, QStringLiteral("CJ"), QString());
    ASSERT_TRUE(tree);
    EXPECT_EQ(captions(*tree),
              QStringList({QStringLiteral("旧"), QStringLiteral("  有家"), QStringLiteral("新"),
                           QStringLiteral("  别类"), QStringLiteral("  孤儿"), QStringLiteral("  无组")}));

    // 别类 pointed at group 3 but is a row of rule_c, so it does not count as a plan. The group has
    // nothing to show and the tree is empty, yet it is still a valid result.
    const std::optional<GroupTree> plans = buildPlanCheckTree(db, QStringLiteral("plan"));
    ASSERT_TRUE(plans);
    EXPECT_TRUE(plans->groups.isEmpty()) << "a group without plans is not shown";
    // An unknown kind gives no tree at all, which differs from the empty tree above.
    EXPECT_FALSE(buildRuleTree(db, QStringLiteral("bogus"), QString()));
}

TEST_F(GroupTreeTest, NewItemsAndGroupsGetFreeNamesAndDefaults)
{
    run("insert into glist(g_name,g_type) values('组','post'),('新建分组','key')");
    // The plain name is used while it is free; after that the lowest free number is added in
    // brackets, starting at 1. Each pass relies on the row stored by the one before.
    for (const QString &expected :
         {QStringLiteral("新建项"), QStringLiteral("新建项(1)"), QStringLiteral("新建项(2)")}) {
        const std::optional<NewTreeItem> item = AddRuleItem(db, QStringLiteral("post"), QStringLiteral("1"));
        ASSERT_TRUE(item);
        EXPECT_EQ(item->name, expected);
    }
    // The first item also gets the default configs text of its kind, stored with the row.
    EXPECT_EQ(value("select configs from rule_post where id=1"), defaultConfigs(QStringLiteral("post")));
    EXPECT_EQ(value("select count(*) from rule_post where g_id=1 and isreply=0 and FTP=0 and accountmod=0"),
              QStringLiteral("3"));

    // Group names are unique within their kind only.
    EXPECT_EQ(AddRuleGroup(db, QStringLiteral("key"))->name, QStringLiteral("新建分组(1)"));
    // 新建分组 is already taken in kind key, but kind plan has no group of that name, so no number is
    // added.
    EXPECT_EQ(AddRuleGroup(db, QStringLiteral("plan"))->name, QStringLiteral("新建分组"));
    // Names are bound values: an apostrophe is just a character.
    run("insert into glist(g_name,g_type) values('it''s','cj')");
    EXPECT_EQ(UniqueGroupName(db, QStringLiteral("cj"), QStringLiteral("it's")), QStringLiteral("it's(1)"));
    // Three rows exist in rule_post by now. If the name were pasted into the statement, its or
    // '1'='1' part would match them and the name would seem taken; as a value it matches none and
    // comes back unchanged.
    EXPECT_EQ(UniqueItemName(db, QStringLiteral("rule_post"), QStringLiteral("x' or '1'='1"),
                             QStringLiteral("name")),
              QStringLiteral("x' or '1'='1"));
}

TEST_F(GroupTreeTest, CopyTakesEveryColumnButIdAndItsOwnNewId)
{
    run("insert into glist(g_name,g_type) values('组','cj')");
    run("insert into rule_c(name,g_id,configs,Urllist) values('源',1,'{\"a\":1}','more'),('源(1)',1,'','')");
    // Raises the counter to 50. The counter keeps that value when the row is deleted, so the copy
    // gets 51, whereas the highest id left in the table plus one would give 3.
    run("insert into rule_c(id,name,g_id) values(50,'高号',1)");
    run("delete from rule_c where id=50"); // max(id) is no longer the newest row's id
    const std::optional<NewTreeItem> copy =
        CopyRuleItem(db, QStringLiteral("cj"), QStringLiteral("1"), QStringLiteral("源"));
    ASSERT_TRUE(copy);
    // 源 and 源(1) are both taken, so the next free number is 2.
    EXPECT_EQ(copy->name, QStringLiteral("源(2)"));
    EXPECT_EQ(copy->id, QStringLiteral("51"));
    // In SQLite, joining with || gives NULL as soon as one part is NULL, so a single column left
    // out of the copy would empty the whole text and fail the comparison.
    EXPECT_EQ(value("select name||'|'||g_id||'|'||configs||'|'||Urllist from rule_c where id=51"),
              QStringLiteral("源(2)|1|{\"a\":1}|more"));
    // With no source row there is nothing to copy, and the result is empty.
    EXPECT_FALSE(CopyRuleItem(db, QStringLiteral("cj"), QStringLiteral("999"), QStringLiteral("x")));
}

TEST_F(GroupTreeTest, DeleteActsOnTheNodesOwnRowAndKeepsNonEmptyGroups)
{
    run("insert into glist(g_name,g_type) values('满','plan'),('空','plan')");
    // The plans get ids 1 and 2, the same numbers as the two groups. A delete that took the wrong
    // table, or looked only at the number, would therefore show in the checks below.
    run("insert into plan(name,g_id) values('甲',1),('乙',1)");
    // The tree is a snapshot taken before any delete, so the nodes used further down still
    // describe the rows as they were here.
    const GroupTree tree = *buildRuleTree(db, QStringLiteral("plan"), QString());
    // Returns a copy of the group node with this caption. The caption must be in the tree, since
    // the iterator is dereferenced without a test for the end.
    auto group = [&](const QString &caption) {
        return *std::find_if(tree.groups.begin(), tree.groups.end(),
                             [&](const GroupTreeNode &node) { return node.caption == caption; });
    };
    const GroupTreeNode full = group(QStringLiteral("满"));
    EXPECT_EQ(DeleteRuleNode(db, QStringLiteral("plan"), full), DeleteNodeResult::GroupNotEmpty);
    EXPECT_EQ(
        DeleteRuleNode(db, QStringLiteral("plan"),
                       GroupTreeNode{QStringLiteral("满"), {QStringLiteral("1"), QStringLiteral("0")}, {}}),
        DeleteNodeResult::GroupNotEmpty)
        << "rows in the database keep the group even when the node shows none";
    // Id 2 belongs to both the plan 乙 and the group 空. The lookup has to give the plan: afterwards
    // only 甲 is left in the table, and 空 is still there to be deleted below.
    EXPECT_EQ(DeleteRuleNode(db, QStringLiteral("plan"), *FindTreeNodeById(QStringLiteral("2"), tree)),
              DeleteNodeResult::Deleted);
    EXPECT_EQ(value("select group_concat(name) from plan"), QStringLiteral("甲"));
    // No plan points to group 2, so this group may go, and 满 remains as the only row.
    EXPECT_EQ(DeleteRuleNode(db, QStringLiteral("plan"), group(QStringLiteral("空"))),
              DeleteNodeResult::Deleted);
    EXPECT_EQ(value("select group_concat(g_name) from glist"), QStringLiteral("满"));
}

// A new rule works as it is made: its limits refuse no ordinary article, its links are made absolute, it
// posts in UTF-8. The values are written with the row, so a settings database made by an older version
// (whose tables default to 0 and '') gives the same; a row that only names itself (as an import without
// those columns writes it) gets them from the schema.
TEST_F(GroupTreeTest, NewRulesGetValuesThatWorkInFreshAndOlderDatabases)
{
    // One entry for each kind of rule. The columns member is an SQL expression that joins several
    // columns into one text, so a single comparison covers them all; hex() and printf() give a
    // fixed spelling to text and to real numbers.
    const struct
    {
        const char *kind;
        const char *table;
        const char *columns;
        const char *expected;
    } cases[] = {
        // Every entry of a list ("全部", 10 ready beside it), up to 100 paging pages.
        {"cj", "rule_c", "len_t||','||lentl||','||hex(urlattr)||','||getall||','||getnum||','||subpagemax",
         "0,200,687265660D0A737263,1,10,100"},
        {"post", "rule_post", "Len_t_s||','||Len_t_l||','||Len_c_s||','||len_c_l||','||codepage",
         "0,200,0,1000000,65001"},
        // A watermark, once switched on, centred, opaque, on pictures at least as large as the mark.
        {"key", "rule_key", "imgwz||','||imgalpha||','||printf('%.1f,%.1f',logow,logoh)", "5,255,1.0,1.0"},
    };
    run("insert into glist(g_name,g_type) values('组','cj'),('组','post'),('组','key')");
    // A second connection under its own name, next to the fixture's. An in-memory SQLite database
    // lives only as long as its connection is open, so it must stay open for the whole loop.
    QSqlDatabase older = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older"));
    older.setDatabaseName(QStringLiteral(":memory:"));
    ASSERT_TRUE(older.open());
    QSqlQuery oldSchema(older);
    // Only the three rule tables are created here. AddRuleItem is expected to work on this
    // database too, so it must not need glist.
    ASSERT_TRUE(oldSchema.exec(QStringLiteral(
        "create table rule_c(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, g_id INTEGER, configs TEXT, "
        "len_t INTEGER DEFAULT 0, lentl INTEGER DEFAULT 0, urlattr TEXT DEFAULT '', getall BOOLEAN DEFAULT "
        "0, "
        "getnum INTEGER DEFAULT 0, subpagemax INTEGER DEFAULT 0)")));
    ASSERT_TRUE(oldSchema.exec(QStringLiteral(
        "create table rule_key(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, g_id INTEGER, configs TEXT, "
        "imgwz INTEGER DEFAULT 0, imgalpha INTEGER DEFAULT 0, logow REAL DEFAULT 0, logoh REAL DEFAULT 0)")));
    QString postColumns;
    for (const char *column : {"isreply", "iscut", "FTP", "isloginpost", "isubb", "iscrlf", "accountmod",
                               "Len_t_s", "Len_t_l", "Len_c_s", "len_c_l", "codepage"})
        postColumns += QStringLiteral(", %1 INTEGER DEFAULT 0").arg(QLatin1String(column));
    ASSERT_TRUE(oldSchema.exec(QStringLiteral("create table rule_post(id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                              "name TEXT, g_id INTEGER, configs TEXT") +
                               postColumns + u')'));
    for (const auto &c : cases) {
        const QString kind = QString::fromLatin1(c.kind);
        // Ends in "where id=" so that either an id or a subquery can be appended.
        const QString select = QStringLiteral("select %1 from %2 where id=")
                                   .arg(QLatin1String(c.columns), QLatin1String(c.table));
        const std::optional<NewTreeItem> fresh = AddRuleItem(db, kind, QStringLiteral("1"));
        ASSERT_TRUE(fresh) << c.kind;
        EXPECT_EQ(value(select + fresh->id), QLatin1String(c.expected)) << c.kind;

        // The defaults of this schema are 0 and empty text, so the expected values can only come
        // from the insert itself.
        const std::optional<NewTreeItem> old = AddRuleItem(older, kind, QStringLiteral("1"));
        ASSERT_TRUE(old) << c.kind;
        QSqlQuery read(older);
        ASSERT_TRUE(read.exec(select + old->id) && read.next()) << c.kind;
        EXPECT_EQ(read.value(0).toString(), QLatin1String(c.expected)) << c.kind << " in an older database";

        // Here the insert gives just a name, so every other value comes from the column defaults
        // of the fresh database.
        run(QStringLiteral("insert into %1(name) values('导入')").arg(QLatin1String(c.table)));
        // Ids only grow in this table, so the highest one belongs to the row inserted just above.
        EXPECT_EQ(value(select + QStringLiteral("(select max(id) from %1)").arg(QLatin1String(c.table))),
                  QLatin1String(c.expected))
            << c.kind << " by the schema's defaults";
    }
    older.close();
    older = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("older"));
}

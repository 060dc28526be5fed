/*
 * Runs the rule tree's add, copy, delete and refill functions against a SQLite file that starts
 * with one group holding rule 5. The functions act on the tree's current item and move it, so each
 * step starts from the selection the previous one left. After a step the test compares that
 * selection with row counts read from the tables. Refusals are read from the recorded boxes in the
 * order they were raised.
 */
#include "engine/data/settings.h"
#include "gui/grouptreeview.h"
#include "support/programfolder.h"
#include "support/recording.h"

#include <QSqlQuery>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// The editors' tree operations on a real settings database: the tree and the rows change together, and
// the three refusals are told in a message box.
class GroupTreeViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Clearing sqlite_sequence also restarts SQLite's autoincrement counters, so ids from
        // earlier rows have no influence; group 1 and rule 5 are then inserted with fixed ids.
        ASSERT_TRUE(
            folder.exec(folder.baseDb(),
                        QStringLiteral("delete from glist; delete from rule_key; delete from sqlite_sequence;"
                                       "insert into glist(g_id,g_name,g_type) values(1,'甲组','key');"
                                       "insert into rule_key(id,name,g_id) values(5,'关键词',1)")));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("treeview"));
        db.setDatabaseName(folder.baseDb());
        ASSERT_TRUE(db.open());
    }
    void TearDown() override
    {
        db.close();
        // The member is itself a handle to the connection. It must let go first, or
        // removeDatabase() warns that the connection is still in use.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("treeview"));
    }
    // A failed query gives -1, which can never equal an expected count.
    int rows(const QString &table)
    {
        QSqlQuery query(db);
        return query.exec(QStringLiteral("select count(*) from ") + table) && query.next()
                   ? query.value(0).toInt()
                   : -1;
    }

    TestProgramFolder folder;
    RecordingPrompts prompts;
    QSqlDatabase db;
    QTreeWidget tree;
};

} // namespace

TEST_F(GroupTreeViewTest, AddCopyAndDeleteKeepTreeAndRowsTogether)
{
    ASSERT_TRUE(FillRuleTree(&tree, db, QStringLiteral("key"), QStringLiteral("5")));
    ASSERT_EQ(tree.currentItem()->text(0), QStringLiteral("关键词"));

    const QString copyId = CopyRuleItem(&tree, db, QStringLiteral("key"));
    ASSERT_FALSE(copyId.isEmpty());
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("关键词(1)"));
    EXPECT_EQ(nodeData(tree.currentItem()).id, copyId);

    const QString newId = AddRuleItem(&tree, db, QStringLiteral("key"));
    ASSERT_FALSE(newId.isEmpty());
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("新建项"));
    EXPECT_EQ(nodeData(tree.currentItem()).Gid, QStringLiteral("1"));
    EXPECT_EQ(rows(QStringLiteral("rule_key")), 3);

    // The current item is still the rule just added, so the count falls from 3 to 2 and the copy
    // stays.
    DeleteRuleNode(&tree, db, QStringLiteral("key"));
    EXPECT_EQ(rows(QStringLiteral("rule_key")), 2);
    EXPECT_EQ(FindTreeNodeById(newId, &tree), nullptr);

    tree.setCurrentItem(tree.topLevelItem(0));
    DeleteRuleNode(&tree, db, QStringLiteral("key"));
    CopyRuleItem(&tree, db, QStringLiteral("key"));
    tree.setCurrentItem(nullptr);
    AddRuleItem(&tree, db, QStringLiteral("key"));
    // Three boxes for three refused calls also shows that the earlier copy, add and delete raised
    // none.
    ASSERT_EQ(prompts.boxes.size(), 3);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("该分组非空，不能删除"));
    EXPECT_EQ(prompts.boxes[1].text, QStringLiteral("请选择要复制的项"));
    EXPECT_EQ(prompts.boxes[2].text, QStringLiteral("请选择分组"));
    EXPECT_EQ(rows(QStringLiteral("rule_key")), 2);
    EXPECT_EQ(rows(QStringLiteral("glist")), 1);

    ASSERT_TRUE(AddRuleGroup(&tree, db, QStringLiteral("key")));
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("新建分组"));
    DeleteRuleNode(&tree, db, QStringLiteral("key"));
    EXPECT_EQ(rows(QStringLiteral("glist")), 1);
    EXPECT_EQ(tree.topLevelItemCount(), 1);

    // A refill selects the kind's remembered item (recmg for intermediate rules), else the last one.
    BaseSettings.recmg = 5;
    ASSERT_TRUE(FillRuleTree(&tree, db, QStringLiteral("KEY")));
    EXPECT_EQ(nodeData(tree.currentItem()).id, QStringLiteral("5"));
    BaseSettings.recmg = 0;
    ASSERT_TRUE(FillRuleTree(&tree, db, QStringLiteral("key")));
    // With nothing remembered the copy is selected, being the last rule left.
    EXPECT_EQ(nodeData(tree.currentItem()).id, copyId);
}

// Which article rows "确定" of the collection-rule editor deletes: the unpublished rows of the plans that run
// a rule whose list settings changed and were saved; on real settings and article databases.
#include "windows/rulecj/cjsaving.h"

#include "support/programfolder.h"
#include "support/qtprinters.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

class CjSavingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Rules 1 and 2; plans 10 and 11 run rule 1, plan 20 rule 2, plan 30 none.
        ASSERT_TRUE(folder.exec(folder.baseDb(),
                                QStringLiteral("insert into rule_c(id,name) values(1,'一'),(2,'二');"
                                               "insert into plan(id,name,rulecj) values"
                                               "(10,'甲',1),(11,'乙',1),(20,'丙',2),(30,'丁',null);")));
        ASSERT_TRUE(
            folder.exec(folder.dataDb(),
                        QStringLiteral("insert into list(planid,title,postflag) values"
                                       "(10,'a',0),(10,'b',1),(11,'c',0),(20,'d',0),(20,'e',1),(30,'f',0)")));
        for (const auto &[name, file] :
             {std::pair{"settings", folder.baseDb()}, std::pair{"articles", folder.dataDb()}}) {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QString::fromLatin1(name));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
        }
    }
    void TearDown() override
    {
        for (const char *name : {"settings", "articles"}) {
            QSqlDatabase::database(QString::fromLatin1(name)).close();
            QSqlDatabase::removeDatabase(QString::fromLatin1(name));
        }
    }
    bool deleteStale()
    {
        return changes.deleteStaleRows(QSqlDatabase::database(QStringLiteral("settings")),
                                       QSqlDatabase::database(QStringLiteral("articles")));
    }
    QString titles() const
    {
        return folder
            .value(folder.dataDb(), QStringLiteral("select group_concat(title,'') from "
                                                   "(select title from list order by title)"))
            .toString();
    }

    TestProgramFolder folder;
    CjListChanges changes;
};

} // namespace

TEST_F(CjSavingTest, OnlyRulesChangedAndSavedMarkTheirPlans)
{
    // Shown, changed, shown another: nothing saved, nothing marked.
    changes.ruleShown();
    changes.fieldChanged();
    changes.ruleShown();
    changes.ruleSaved(2);
    EXPECT_TRUE(changes.rules().isEmpty());
    ASSERT_TRUE(deleteStale());
    EXPECT_EQ(titles(), QStringLiteral("abcdef"));

    // Rule 1 changed and saved: the unpublished rows of both its plans go, published ones and other plans'
    // rows stay; the marks are spent.
    changes.fieldChanged();
    changes.ruleSaved(1);
    EXPECT_FALSE(changes.pending());
    ASSERT_TRUE(deleteStale());
    EXPECT_EQ(titles(), QStringLiteral("bdef"));
    EXPECT_TRUE(changes.rules().isEmpty());
    ASSERT_TRUE(deleteStale());
    EXPECT_EQ(titles(), QStringLiteral("bdef"));

    // A field written at once (captured cookies) marks its rule without a save.
    changes.savedAtOnce(2);
    ASSERT_TRUE(deleteStale());
    EXPECT_EQ(titles(), QStringLiteral("bef"));
}

TEST_F(CjSavingTest, AFailedDeletionDeletesNothingAndKeepsTheMarks)
{
    // A trigger refuses the second plan's delete: the first plan's rows come back with the rollback.
    ASSERT_TRUE(folder.exec(folder.dataDb(),
                            QStringLiteral("create trigger refuse before delete on list when old.planid=11 "
                                           "begin select raise(abort,'refused'); end")));
    changes.savedAtOnce(1);
    EXPECT_FALSE(deleteStale());
    EXPECT_EQ(titles(), QStringLiteral("abcdef"));
    EXPECT_EQ(changes.rules(), QSet<qint64>{1});
}

TEST(FirstLineTrimmed, KeepsTheFirstLineOnly)
{
    const struct
    {
        const char *text;
        const char *kept;
    } cases[] = {{" http://a/<%fileid%> \r\nhttp://b\r\nhttp://c", "http://a/<%fileid%>"},
                 {"one\nline", "one"},
                 {"only\r", "only"},
                 {"\r\nsecond", ""},
                 {"  plain  ", "plain"}};
    for (const auto &c : cases)
        EXPECT_EQ(FirstLineTrimmed(QString::fromUtf8(c.text)), QString::fromUtf8(c.kept)) << c.text;
}

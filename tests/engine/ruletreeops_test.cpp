// The database side of the editors' trees on a real settings database: what a typed name may be, renames,
// moves and the remembered item.
#include "engine/data/ruletreeops.h"
#include "engine/data/settings.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"

#include <QSqlDatabase>
#include <gtest/gtest.h>

namespace {

// Qt keeps open connections by name, so a name of its own keeps this one apart from the default
// connection and lets SetUp, TearDown and ops() reach the same one.
const QString Connection = QStringLiteral("ruletreeops");

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and the
// rows that SetUp inserts. ops() makes a short-lived object on the shared connection, while
// value() reads the database file through the folder helper, so a test sees what was stored and
// not what the call reported.
class RuleTreeOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Two groups of kind cj with one rule each give the duplicate checks and the move
        // something to work on. The post group and its rule in rule_post hold names that must not
        // clash with those of kind cj.
        ASSERT_TRUE(
            folder.exec(folder.baseDb(),
                        QStringLiteral("insert into glist(g_id,g_name,g_type) values"
                                       "(1,'甲组','cj'),(2,'乙组','cj'),(3,'发布组','post');"
                                       "insert into rule_c(id,name,g_id) values(5,'列表规则',1),(6,'其他',2);"
                                       "insert into rule_post(id,name,g_id) values(9,'发布规则',3);")));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), Connection);
        db.setDatabaseName(folder.baseDb());
        ASSERT_TRUE(db.open());
    }
    void TearDown() override
    {
        // The connection is closed before its name is removed, and the temporary handle is gone by
        // the end of this statement, because Qt warns when a connection is removed while handles
        // to it remain. The next SetUp can then add the name again.
        QSqlDatabase::database(Connection).close();
        QSqlDatabase::removeDatabase(Connection);
        // BaseSettings is global and rememberItem changes it, so it goes back to default values
        // before the next test.
        BaseSettings = TRDATABASE();
    }
    RuleTreeOps ops(const char *kind = "cj") const
    {
        return RuleTreeOps(QSqlDatabase::database(Connection), QString::fromLatin1(kind));
    }
    QString value(const QString &sql) const { return folder.value(folder.baseDb(), sql).toString(); }

    TestProgramFolder folder;
};

// The first string is the group id and the second the rule id. A second string of "0" means the
// group itself, so the pair 1, 0 is group 1 and the pair 1, 5 is rule 5 in it.
const TNData Rule5{QStringLiteral("1"), QStringLiteral("5")};
const TNData Group1{QStringLiteral("1"), QStringLiteral("0")};

} // namespace

TEST_F(RuleTreeOpsTest, TypedNamesAreCheckedAsTheTreeAsks)
{
    using V = RuleTreeOps::NameVerdict;
    // The typed text is trimmed before it is judged: blanks around the old name give Unchanged,
    // and a blank and a tab alone count as empty.
    const struct
    {
        TNData node;
        const char *old;
        const char *typed;
        V::Result result;
        const char *nameOrMessage;
    } cases[] = {
        {Rule5, "列表规则", " 列表规则 ", V::Unchanged, "列表规则"},
        {Rule5, "列表规则", "", V::Refused, "名称不能为空"},
        {Rule5, "列表规则", " \t ", V::Refused, "名称不能为空"},
        {Rule5, "列表规则", "a/b", V::Refused, "名称不能含有“< > [ ] = / @ %”等符号"},
        {Rule5, "列表规则", "<%x%>", V::Refused, "名称不能含有“< > [ ] = / @ %”等符号"},
        {Rule5, "列表规则", "a\nb", V::Refused, "名称不能含有“< > [ ] = / @ %”等符号"},
        {Rule5, "列表规则", "其他", V::Refused, "名称不能重复"},  // a rule of another group
        {Rule5, "列表规则", "发布规则", V::Accepted, "发布规则"}, // publishing rules do not count
        {Rule5, "列表规则", " O'Brien ", V::Accepted, "O'Brien"},
        {Group1, "甲组", "乙组", V::Refused, "名称不能重复"},
        {Group1, "甲组", "发布组", V::Accepted, "发布组"},     // a group of another kind
        {Group1, "甲组", "列表规则", V::Accepted, "列表规则"}, // groups and rules are apart
    };
    for (const auto &c : cases) {
        const V verdict = ops().checkName(c.node, QString::fromUtf8(c.old), QString::fromUtf8(c.typed));
        EXPECT_EQ(verdict.result, c.result) << c.typed;
        // A refusal is compared by its message, the other verdicts by the trimmed name they hand
        // back.
        EXPECT_EQ(c.result == V::Refused ? verdict.message : verdict.name, QString::fromUtf8(c.nameOrMessage))
            << c.typed;
    }
    // The node's own row never counts against it, whatever its caption shows.
    EXPECT_EQ(ops().checkName(Rule5, QStringLiteral("旧标题"), QStringLiteral("列表规则")).result,
              V::Accepted);
}

TEST_F(RuleTreeOpsTest, RenamesAndMovesWriteOneValueByIdBound)
{
    // The quote in this name would end a string literal if the name were pasted into the
    // statement. Bound as a value, it is stored character for character and the table survives.
    ASSERT_TRUE(ops().rename(Rule5, QStringLiteral("x'); drop table rule_c;--")));
    EXPECT_EQ(value(QStringLiteral("select name from rule_c where id=5")),
              QStringLiteral("x'); drop table rule_c;--"));
    // Rule 6 keeps its name, which shows that the update is limited to the given id.
    EXPECT_EQ(value(QStringLiteral("select name from rule_c where id=6")), QStringLiteral("其他"));
    ASSERT_TRUE(ops().rename(Group1, QStringLiteral("新组名")));
    EXPECT_EQ(value(QStringLiteral("select g_name from glist where g_id=1")), QStringLiteral("新组名"));
    // A group of another kind is never renamed through this kind.
    EXPECT_FALSE(ops().rename({QStringLiteral("3"), QStringLiteral("0")}, QStringLiteral("改")));
    EXPECT_EQ(value(QStringLiteral("select g_name from glist where g_id=3")), QStringLiteral("发布组"));
    // An update that matches no row is no error in SQL, yet rename reports false for rule 99.
    EXPECT_FALSE(ops().rename({QStringLiteral("1"), QStringLiteral("99")}, QStringLiteral("无此行")));

    // The first argument is the rule id and the second the target group id.
    ASSERT_TRUE(ops().moveItem(QStringLiteral("5"), QStringLiteral("2")));
    EXPECT_EQ(value(QStringLiteral("select g_id from rule_c where id=5")), QStringLiteral("2"));
    EXPECT_FALSE(ops().moveItem(QStringLiteral("99"), QStringLiteral("2")));
    EXPECT_FALSE(ops("nosuch").moveItem(QStringLiteral("5"), QStringLiteral("1")));
}

TEST_F(RuleTreeOpsTest, AFailingQuerySavesNothing)
{
    // Without glist the query for duplicate group names cannot run. The verdict must then be
    // Failed, as taking the error for "no duplicate found" would accept an unchecked name.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("drop table glist")));
    EXPECT_EQ(ops().checkName(Group1, QStringLiteral("甲组"), QStringLiteral("丙组")).result,
              RuleTreeOps::NameVerdict::Failed);
    // The table is renamed and not dropped, so that the row can still be read below to show that
    // nothing was written.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("alter table rule_c rename to rule_old")));
    EXPECT_EQ(ops().checkName(Rule5, QStringLiteral("列表规则"), QStringLiteral("新名")).result,
              RuleTreeOps::NameVerdict::Failed);
    EXPECT_FALSE(ops().rename(Rule5, QStringLiteral("新名")));
    EXPECT_EQ(value(QStringLiteral("select name from rule_old where id=5")), QStringLiteral("列表规则"));
}

TEST_F(RuleTreeOpsTest, TheRememberedItemGoesToTheSettingsAndTableBase)
{
    const struct
    {
        const char *kind;
        // A pointer to member lets one loop check each kind against its own field. The column
        // cannot be built from the kind's name: "key" belongs to recmg.
        int TRDATABASE::*setting;
        const char *column;
    } kinds[] = {{"cj", &TRDATABASE::reccj, "reccj"},
                 {"key", &TRDATABASE::recmg, "recmg"},
                 {"post", &TRDATABASE::recpost, "recpost"},
                 {"PLAN", &TRDATABASE::recplan, "recplan"}};
    for (const auto &k : kinds) {
        EXPECT_EQ(rememberedItemColumn(QString::fromLatin1(k.kind)), QString::fromLatin1(k.column));
        ASSERT_TRUE(ops(k.kind).rememberItem(QStringLiteral("42")));
        EXPECT_EQ(BaseSettings.*k.setting, 42) << k.kind;
        EXPECT_EQ(value(QStringLiteral("select %1 from base").arg(QLatin1String(k.column))),
                  QStringLiteral("42"));
        // No item selected: the remembered one is stored as it is.
        BaseSettings.*k.setting = 7;
        // The 7 differs from the 42 stored before, so finding it in the column proves that a null
        // id writes the value held in memory.
        ASSERT_TRUE(ops(k.kind).rememberItem(QString()));
        EXPECT_EQ(value(QStringLiteral("select %1 from base").arg(QLatin1String(k.column))),
                  QStringLiteral("7"));
    }
    EXPECT_FALSE(ops("nosuch").rememberItem(QStringLiteral("1")));
}

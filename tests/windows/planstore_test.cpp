// What the plan editor keeps outside the plan row, on real databases of a program folder of its own: the
// rules its pickers offer, the daily quota in Orvinta.ini, and the article rows it deletes.
#include "windows/plan/planstore.h"

#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/inifile.h"
#include "support/programfolder.h"

#include <gtest/gtest.h>

namespace {

// Each test works on a fresh program folder. Article rows are set up and counted with SQL of the
// test's own, so the effect of the tested functions is seen from outside them.
class PlanStoreTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
    // unusable folder.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    bool data(const QString &sql) { return folder.exec(folder.dataDb(), sql); }
    int count(const QString &where)
    {
        return folder.value(folder.dataDb(), QStringLiteral("select count(*) from list where ") + where)
            .toInt();
    }
    // Plans 1 and 2 with unpublished and published rows each.
    void twoPlansWithRows()
    {
        // postflag 0 is unpublished and 1 is published. Plan 1 gets two unpublished rows and one
        // published, plan 2 one of each: three unpublished rows out of five.
        ASSERT_TRUE(data(QStringLiteral("insert into list(planid,title,postflag) values"
                                        "(1,'a',0),(1,'b',0),(1,'c',1),(2,'d',0),(2,'e',1)")));
    }

    TestProgramFolder folder{TestProgramFolder::WithDataModule};
};

TEST_F(PlanStoreTest, PickerGroupsHoldTheRulesOfTheirGroupInCaptionOrder)
{
    // The ids run against the captions on purpose: rule 10 is b规则 and 11 is a规则, group 1 is 新闻 and
    // 2 is 体育. Ordering by id would therefore fail the comparison below. Group 3 has no rule, and
    // rule 13 names group 99, which is not inserted.
    ASSERT_TRUE(folder.exec(folder.baseDb(),
                            QStringLiteral("insert into glist(g_id,g_name,g_type) values(1,'新闻','cj'),"
                                           "(2,'体育','cj'),(3,'空组','cj');"
                                           "insert into rule_c(id,name,g_id) values(10,'b规则',1),"
                                           "(11,'a规则',1),(12,'足球',2),(13,'无组',99);")));
    const std::optional<QList<PickerGroup>> groups = ReadPickerGroups(DM->FConnbase(), QStringLiteral("cj"));
    ASSERT_TRUE(groups);
    ASSERT_EQ(groups->size(), 2) << "an empty group and a rule of no group are not offered";
    QStringList shown;
    // Flattened into one list, so that a single comparison covers the order of the groups and of
    // the rules within them.
    for (const PickerGroup &group : *groups) {
        shown << group.name;
        for (const PickerRule &rule : group.rules)
            shown << QStringLiteral("  ") + rule.name + u'#' + rule.id;
    }
    EXPECT_EQ(shown, QStringList({"体育", "  足球#12", "新闻", "  a规则#11", "  b规则#10"}));

    // A read that fails gives no value at all, which differs from a list without groups: mg still
    // gives a value although this test inserts no group of that kind. The kind with a second
    // statement in it is refused as well.
    ASSERT_TRUE(folder.exec(folder.baseDb(), QStringLiteral("drop table rule_post")));
    EXPECT_FALSE(ReadPickerGroups(DM->FConnbase(), QStringLiteral("post")));
    EXPECT_FALSE(ReadPickerGroups(DM->FConnbase(), QStringLiteral("plan; drop table glist")));
    EXPECT_TRUE(ReadPickerGroups(DM->FConnbase(), QStringLiteral("mg")));
}

TEST_F(PlanStoreTest, ADailyQuotaIsWrittenWithItsTimeOnlyWhenItDiffers)
{
    const QDateTime first(QDate(2026, 12, 17), QTime(8, 30, 5));
    EXPECT_TRUE(StorePlanDayQuota(folder.iniFile(), QStringLiteral("7"), 3, first));
    IniFile ini(folder.iniFile());
    EXPECT_EQ(ini.readInteger(OvIni::PlanDay, QStringLiteral("plan7"), -1), 3);
    EXPECT_EQ(ini.readDateTime(OvIni::PlanDay, QStringLiteral("plantime7")), first);
    // The same quota a minute later writes nothing and returns false, so the stored time tells
    // when the quota last changed, not when it was last saved.
    EXPECT_FALSE(StorePlanDayQuota(folder.iniFile(), QStringLiteral("7"), 3, first.addSecs(60)));
    EXPECT_EQ(IniFile(folder.iniFile()).readDateTime(OvIni::PlanDay, QStringLiteral("plantime7")), first);
    EXPECT_TRUE(StorePlanDayQuota(folder.iniFile(), QStringLiteral("7"), 0, first.addSecs(60)));
    // Zero is stored like any other quota. The default of -1 tells a stored 0 from a missing key.
    EXPECT_EQ(IniFile(folder.iniFile()).readInteger(OvIni::PlanDay, QStringLiteral("plan7"), -1), 0);
    EXPECT_TRUE(IniFile(folder.iniFile()).sectionExists(OvIni::Product)) << "the other sections stay";
}

TEST_F(PlanStoreTest, StaleRowsAreTheUnpublishedRowsOfExactlyThePlansWhoseRuleChanged)
{
    twoPlansWithRows();
    CollectionRuleSwitches switches;
    // The arguments are the plan, the rule it had and the rule it is saved with. Going from 5 to 5
    // leaves no mark, from 5 to 6 marks the plan.
    switches.saved(2, 5, 5); // saved with the rule it had
    switches.saved(1, 5, 6);
    EXPECT_EQ(switches.plans(), QList<qint64>({1}));
    ASSERT_TRUE(switches.deleteStaleRows(DM->FconnData()));
    EXPECT_EQ(count(QStringLiteral("planid=1")), 1) << "the published row stays";
    EXPECT_EQ(count(QStringLiteral("planid=2")), 2);
    // A successful delete clears the marks, so the steps below start afresh.
    EXPECT_TRUE(switches.plans().isEmpty());

    // Back to the rule it had: nothing is stale; a deleted plan is forgotten.
    switches.saved(2, 5, 8);
    // The first old rule is compared with the latest new one: 5 to 8, then 8 to 5, ends where it
    // began and the mark goes.
    switches.saved(2, 8, 5);
    switches.saved(1, 6, 7);
    switches.forget(1);
    EXPECT_TRUE(switches.plans().isEmpty());
}

TEST_F(PlanStoreTest, AFailedDeleteKeepsEveryRowAndTheMarks)
{
    twoPlansWithRows();
    // The trigger aborts deletes for plan 2 only. Plan 1's delete would succeed by itself, so its
    // rows can only survive through a rollback.
    ASSERT_TRUE(data(QStringLiteral("create trigger keep before delete on list when old.planid=2 "
                                    "begin select raise(abort,'kept'); end")));
    CollectionRuleSwitches switches;
    switches.saved(1, 5, 6);
    switches.saved(2, 5, 6);
    EXPECT_FALSE(switches.deleteStaleRows(DM->FconnData()));
    EXPECT_EQ(count(QStringLiteral("postflag=0")), 3) << "one transaction: plan 1's rows came back too";
    // Both marks survive the failure, so the delete can be tried again.
    EXPECT_EQ(switches.plans(), QList<qint64>({1, 2}));

    // This delete ignores postflag and takes all three rows of plan 1. The trigger is still in
    // place, so the same call fails for plan 2.
    EXPECT_TRUE(DeletePlanArticleRows(DM->FconnData(), QStringLiteral("1")));
    EXPECT_EQ(count(QStringLiteral("planid=1")), 0) << "published or not";
    EXPECT_FALSE(DeletePlanArticleRows(DM->FconnData(), QStringLiteral("2")));
}

TEST(ChangedPlansTest, APlanAddedAndDeletedAgainLeavesNoTrace)
{
    ChangedPlans plans;
    EXPECT_TRUE(plans.isEmpty());
    plans.added(QStringLiteral("9"));
    plans.deleted(QStringLiteral("9"));
    EXPECT_TRUE(plans.isEmpty());
    plans.changed(QStringLiteral("10"));
    plans.deleted(QStringLiteral("3"));
    // The ids come out in numeric order, neither in the order of the calls (10, 3) nor in text
    // order, which would put "10" first.
    EXPECT_EQ(plans.planIds(), QStringList({"3", "10"}));
    ChangedPlans groups;
    // A renamed group counts as a change even though no plan was touched.
    groups.groupRenamed(QStringLiteral("4"));
    EXPECT_FALSE(groups.isEmpty());
}

} // namespace

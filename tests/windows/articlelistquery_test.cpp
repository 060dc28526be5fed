// The rows of the article lists without the windows: paging by id, the filters with bound values, the
// keyword search, marking, deleting and the batch clearing, on a real data.sdb.
#include "engine/data/tdm.h"
#include "support/installers.h"
#include "support/printers.h"
#include "support/programfolder.h"
#include "support/rows.h"
#include "windows/listrows.h"
#include "windows/lists/articlelistquery.h"
#include "windows/lists/articlerowsmodel.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {
// The ids from..to counting down (from > to) or up.
QList<qint64> idRange(qint64 from, qint64 to)
{
    QList<qint64> ids;
    // The direction depends on the two ends, which do not change in the loop. Both ends are
    // included: idRange(250, 151) holds 100 ids, and equal ends give that one id. An empty range
    // cannot be written this way, so the tests use {} for it.
    for (qint64 id = from; from >= to ? id >= to : id <= to; from >= to ? --id : ++id)
        ids.append(id);
    return ids;
}

// Gives each test its own program folder with a data module, so the ids in list start at 1 and a
// row's id equals the number it was inserted with. The expectations below rely on that.
class ArticleListQueryTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running on a folder that could not be
    // made.
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }

    // Handed to ArticleListQuery as a function, not as an open connection. It is static so that it
    // can be passed without an object.
    static QSqlDatabase data() { return DM->FconnData(); }

    // The maker gets the number of the row, counted from 1. The assertion inside leaves only this
    // helper, so after a failed insert the test itself goes on.
    void insert(
        int count, const std::function<ListRow(int)> &make = [](int) { return ListRow(); })
    {
        ASSERT_TRUE(insertListRows(data(), count, make));
    }

    // The ids in the order of the grid. The model fetches its rows in portions, and rowCount
    // covers only those fetched so far, so everything is fetched before counting.
    static QList<qint64> shown(const ArticleListQuery &rows)
    {
        ArticleRowsModel *model = rows.model();
        while (model->canFetchMore())
            model->fetchMore();
        QList<qint64> ids;
        for (int row = 0; row < model->rowCount(); ++row)
            ids.append(rows.idAt(row));
        return ids;
    }

    // Asks the table and not the model, so a change shown in the grid but not stored is noticed.
    // The condition is pasted into the statement; "1" counts every row.
    qint64 countWhere(const QString &condition) const
    {
        return folder.value(folder.dataDb(), QStringLiteral("select count(*) from list where ") + condition)
            .toLongLong();
    }

    // Members are destroyed in reverse order, so the folder goes first, while both guards are
    // still in place.
    RunStateGuard runState;
    ServicesGuard servicesGuard;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
};

// A page holds 100 rows, so 250 rows make three pages: 250 to 151, 150 to 51 and 50 to 1.
TEST_F(ArticleListQueryTest, PagesByIdNewestFirstAndTheLastPageHoldsTheRemainder)
{
    insert(250);
    ArticleListQuery rows(data, false);
    ASSERT_TRUE(rows.firstPage());
    EXPECT_EQ(shown(rows), idRange(250, 151));
    ASSERT_TRUE(rows.nextPage());
    EXPECT_EQ(rows.page(), 2);
    EXPECT_EQ(shown(rows), idRange(150, 51));
    ASSERT_TRUE(rows.nextPage());
    EXPECT_EQ(rows.page(), 3);
    EXPECT_EQ(shown(rows), idRange(50, 1));

    // On the last page "下一页" reads the same rows again: a title changed meanwhile shows.
    ASSERT_TRUE(folder.exec(folder.dataDb(), QStringLiteral("update list set title='改过' where id=50")));
    ASSERT_TRUE(rows.nextPage());
    EXPECT_EQ(rows.page(), 3);
    EXPECT_EQ(shown(rows), idRange(50, 1));
    EXPECT_EQ(rows.model()->fieldValue(0, QStringLiteral("title")).toString(), QStringLiteral("改过"));

    ASSERT_TRUE(rows.previousPage());
    EXPECT_EQ(rows.page(), 2);
    EXPECT_EQ(shown(rows), idRange(150, 51));
    ASSERT_TRUE(rows.previousPage());
    EXPECT_EQ(rows.page(), 1);
    EXPECT_EQ(shown(rows), idRange(250, 151));

    // The last page starts where paging forward would reach it. It shows the remaining 50 rows,
    // not the 100 oldest.
    ASSERT_TRUE(rows.lastPage());
    EXPECT_EQ(rows.page(), 3);
    EXPECT_EQ(shown(rows), idRange(50, 1));
    ASSERT_TRUE(rows.firstPage());
    EXPECT_EQ(shown(rows), idRange(250, 151));
}

TEST_F(ArticleListQueryTest, LastAndNextPageBySize)
{
    struct Case
    {
        int rows;
        int lastPage;
        QList<qint64> lastShown;
        int pageAfterNext;
        QList<qint64> nextShown;
    };
    // The number of pages is rounded up but is at least 1: an empty table has page 1 without rows,
    // 101 rows put a single one on page 2, and 200 rows end on page 2 with no empty third page.
    // Asking for the next page past the end succeeds and stays.
    const QList<Case> cases = {
        {0, 1, {}, 1, {}},
        {1, 1, {1}, 1, {1}},
        {100, 1, idRange(100, 1), 1, idRange(100, 1)},
        {101, 2, {1}, 2, {1}},
        {200, 2, idRange(100, 1), 2, idRange(100, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rows);
        ASSERT_TRUE(folder.exec(folder.dataDb(), QStringLiteral("delete from list")));
        // The ids start at 1 again for every case.
        ASSERT_TRUE(
            folder.exec(folder.dataDb(), QStringLiteral("delete from sqlite_sequence where name='list'")));
        insert(c.rows);
        ArticleListQuery rows(data, false);
        ASSERT_TRUE(rows.firstPage());
        ASSERT_TRUE(rows.lastPage());
        EXPECT_EQ(rows.page(), c.lastPage);
        EXPECT_EQ(shown(rows), c.lastShown);
        // Back to page 1 first; otherwise the step forward would start from the last page and
        // prove nothing.
        ASSERT_TRUE(rows.firstPage());
        ASSERT_TRUE(rows.nextPage());
        EXPECT_EQ(rows.page(), c.pageAfterNext);
        EXPECT_EQ(shown(rows), c.nextShown);
    }
}

TEST_F(ArticleListQueryTest, FiltersCombineWithTheWindowsOwnRows)
{
    // Rows 1-40: plan 1 or 2 (odd/even), published when divisible by 4, processed when divisible by 3,
    // error 5 when divisible by 5, sensitive when divisible by 7; rows 41-42 belong to a deleted plan.
    insert(42, [](int i) {
        ListRow row;
        // Plan 99 stands for the deleted plan: its rows must still appear when no plan is chosen.
        row.planid = i > 40 ? 99 : (i % 2 ? 1 : 2);
        row.postflag = i % 4 == 0;
        row.actionflag = i % 3 == 0;
        row.errflag = i % 5 == 0 ? 5 : 0;
        row.chkflag = i % 7 == 0;
        return row;
    });
    // Builds the expected ids newest first. The published state is tested here, so the keep
    // functions of the cases leave it out.
    const auto ids = [&](bool published, const std::function<bool(int)> &keep) {
        QList<qint64> expected;
        for (int i = 42; i >= 1; --i) {
            if ((i % 4 == 0) == published && keep(i))
                expected.append(i);
        }
        return expected;
    };
    struct Case
    {
        const char *name;
        ArticleFilter filter;
        std::function<bool(int)> keep;
    };
    // A filter field that is not set puts no limit on the rows. That is why waiting sets
    // actionFlag to false explicitly: unset would show processed rows as well.
    ArticleFilter plan2;
    plan2.planId = 2;
    ArticleFilter waiting;
    waiting.actionFlag = false;
    ArticleFilter processedWithError;
    processedWithError.actionFlag = true;
    processedWithError.errFlag = 5;
    ArticleFilter sensitiveOfPlan1;
    sensitiveOfPlan1.planId = 1;
    sensitiveOfPlan1.sensitiveOnly = true;
    ArticleFilter publishedOfPlan2 = plan2;
    publishedOfPlan2.published = true;
    // For example, error 5 and processed leaves 30 and 15, both unpublished, and sensitive of plan
    // 1 leaves 35, 21 and 7. Published of plan 2 gives the ten multiples of 4 up to 40.
    const QList<Case> cases = {
        {"all, rows of the deleted plan too", ArticleFilter(), [](int) { return true; }},
        {"plan 2", plan2, [](int i) { return i <= 40 && i % 2 == 0; }},
        {"waiting", waiting, [](int i) { return i % 3 != 0; }},
        {"processed with error 5", processedWithError, [](int i) { return i % 3 == 0 && i % 5 == 0; }},
        {"sensitive of plan 1", sensitiveOfPlan1, [](int i) { return i <= 40 && i % 2 == 1 && i % 7 == 0; }},
        {"published of plan 2", publishedOfPlan2, [](int i) { return i <= 40 && i % 2 == 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The list is opened for the same published state as the filter asks for.
        ArticleListQuery rows(data, c.filter.published);
        ASSERT_TRUE(rows.setFilter(c.filter));
        EXPECT_EQ(shown(rows), ids(c.filter.published, c.keep));
        EXPECT_EQ(rows.count(), ids(c.filter.published, c.keep).size());
    }
}

TEST_F(ArticleListQueryTest, DateRangeIncludesBothDaysAndSkipsRowsWithoutTime)
{
    // The rows sit one second on either side of the limits: id 1 is just before the first day, id
    // 2 is its first second, id 3 the last second of the last day, and id 5 the midnight after. Id
    // 4 has no time and must not match.
    const QList<QVariant> times = {
        QStringLiteral("2024-04-30 23:59:59"), QStringLiteral("2024-05-01 00:00:00"),
        QStringLiteral("2024-05-03 23:59:59"), QVariant(), QStringLiteral("2024-05-04 00:00:00")};
    insert(int(times.size()), [&](int i) {
        ListRow row;
        row.postflag = true;
        row.posttime = times.at(i - 1);
        return row;
    });
    ArticleFilter filter;
    filter.published = true;
    filter.postedFrom = QDate(2024, 5, 1);
    // A plain date compared with the stored text would lose id 3, so the last day has to count to
    // its end.
    filter.postedTo = QDate(2024, 5, 3);
    ArticleListQuery rows(data, true);
    ASSERT_TRUE(rows.setFilter(filter));
    EXPECT_EQ(shown(rows), (QList<qint64>{3, 2}));
}

TEST_F(ArticleListQueryTest, KeywordMatchesTitleTextLiterallyWhateverTheCase)
{
    // The titles come in pairs that expose wildcards: "100%" must find id 2 but not id 3, and "_"
    // must find id 4 but not id 5. Ids 7 and 8 need case folding beyond ASCII, which SQLite's own
    // LIKE does not do by default.
    const QStringList titles = {QStringLiteral("It's news"),  QStringLiteral("100% 纯天然"),
                                QStringLiteral("100 分作文"), QStringLiteral("a_b 下划线"),
                                QStringLiteral("axb 字母"),   QStringLiteral("C:\\路径\\文件"),
                                QStringLiteral("ÄPFEL 苹果"), QStringLiteral("Ｆｕｌｌ 全角")};
    insert(int(titles.size()), [&](int i) {
        ListRow row;
        row.postflag = true;
        row.title = titles.at(i - 1);
        return row;
    });
    // An unpublished row with every keyword is never found by the published list.
    ASSERT_TRUE(
        insertTestRow(data(), QStringLiteral("list"),
                      {{QStringLiteral("title"), titles.join(u' ')}, {QStringLiteral("postflag"), 0}}));
    struct Case
    {
        QString keyword;
        QList<qint64> found;
    };
    // The quote followed by "or 1=1" finds nothing because it is looked up as text; as part of the
    // statement it would match every row. Blanks around a keyword are cut. The last keyword is 100
    // wildcard characters, which no title contains.
    const QList<Case> cases = {
        {QStringLiteral("'"), {1}},
        {QStringLiteral("' or 1=1 --"), {}},
        {QStringLiteral("100%"), {2}},
        {QStringLiteral("100"), {3, 2}},
        {QStringLiteral("_"), {4}},
        {QStringLiteral("\\路径"), {6}},
        {QStringLiteral("äpfel"), {7}},
        {QStringLiteral("  ÄPFEL "), {7}},
        {QStringLiteral("ｆｕｌｌ"), {8}},
        {QStringLiteral("IT'S"), {1}},
        {QString(50, u'%') + QString(50, u'_'), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyword.toStdString());
        ArticleListQuery rows(data, true);
        ASSERT_TRUE(rows.search(c.keyword));
        EXPECT_EQ(shown(rows), c.found);
        EXPECT_EQ(rows.page(), 1);
    }
}

TEST_F(ArticleListQueryTest, SearchShowsEveryMatchAndPagingKeepsTheKeyword)
{
    // The odd rows carry the keyword, so 150 of the 300 match.
    insert(300, [](int i) {
        ListRow row;
        row.postflag = true;
        row.title = i % 2 ? QStringLiteral("人工智能 %1").arg(i) : QStringLiteral("天气 %1").arg(i);
        return row;
    });
    ArticleListQuery rows(data, true);
    ASSERT_TRUE(rows.search(QStringLiteral("人工智能")));
    EXPECT_EQ(shown(rows).size(), 150); // not paged
    EXPECT_EQ(rows.count(), 150);
    // Paging after a search keeps to the matches: the first page holds the odd ids from 299 down
    // to 101, the next one the 50 from 99 down to 1.
    ASSERT_TRUE(rows.firstPage());
    EXPECT_EQ(shown(rows).size(), 100);
    EXPECT_EQ(shown(rows).first(), 299);
    ASSERT_TRUE(rows.nextPage());
    QList<qint64> olderMatches;
    for (qint64 id = 99; id >= 1; id -= 2)
        olderMatches.append(id);
    EXPECT_EQ(shown(rows), olderMatches);

    // An empty keyword shows the first page of every published row again.
    ASSERT_TRUE(rows.search(QStringLiteral("   ")));
    EXPECT_EQ(shown(rows), idRange(300, 201));
}

TEST_F(ArticleListQueryTest, MarksAndDeletesTheGivenRows)
{
    insert(20);
    ArticleListQuery rows(data, false);
    ASSERT_TRUE(rows.firstPage());
    // The result counts the rows really changed, so the unknown id 999 is left out. An empty
    // optional leaves that column alone: postflag is not touched here.
    EXPECT_EQ(rows.markRows({3, 5, 999}, {.actionflag = true, .postflag = std::nullopt}), 2);
    EXPECT_EQ(countWhere(QStringLiteral("actionflag=1")), 2);
    EXPECT_EQ(countWhere(QStringLiteral("actionflag=1 and id in (3,5)")), 2);
    // The grid shows the new values without reading the page again.
    EXPECT_TRUE(rows.model()->fieldValue(15, QStringLiteral("actionflag")).toBool()); // id 5
    EXPECT_FALSE(rows.model()->fieldValue(16, QStringLiteral("actionflag")).toBool());

    EXPECT_EQ(rows.markRows({7}, {.actionflag = true, .postflag = true}), 1);
    EXPECT_EQ(countWhere(QStringLiteral("postflag=1 and actionflag=1 and id=7")), 1);
    EXPECT_EQ(
        folder.value(folder.dataDb(), QStringLiteral("select posttime from list where id=7")).toString(),
        QStringLiteral("2024-05-01 10:00:00")); // marking as published keeps the stored time

    EXPECT_EQ(rows.deleteRows({1, 2}), 2);
    // Row 7 is now published but still in the table, so 18 of the 20 rows remain.
    EXPECT_EQ(countWhere(QStringLiteral("1")), 18);
    EXPECT_FALSE(shown(rows).contains(1));
}

TEST_F(ArticleListQueryTest, DeletingMoreThanTenRowsCompactsTheFile)
{
    // 4000 Han characters take 12000 bytes in UTF-8, enough for deleted rows to leave whole pages
    // free.
    insert(40, [](int) {
        ListRow row;
        row.paras = QString(4000, u'文');
        return row;
    });
    const auto freePages = [&] {
        QSqlQuery pragma(data());
        return pragma.exec(QStringLiteral("pragma freelist_count")) && pragma.next() ? pragma.value(0).toInt()
                                                                                     : -1;
    };
    ArticleListQuery rows(data, false);
    ASSERT_TRUE(rows.firstPage());
    // Ten rows are still below the limit, so their pages stay free in the file; the eleven deleted
    // next cross it.
    EXPECT_EQ(rows.deleteRows(idRange(1, 10)), 10);
    EXPECT_GT(freePages(), 0);
    EXPECT_EQ(rows.deleteRows(idRange(11, 21)), 11);
    EXPECT_EQ(freePages(), 0);
    EXPECT_EQ(shown(rows), idRange(40, 22)); // read again after the compaction
    EXPECT_TRUE(rows.vacuum());
    EXPECT_EQ(shown(rows), idRange(40, 22));
}

TEST_F(ArticleListQueryTest, ClearsTheWindowsRowsInBatches)
{
    // Rows 31 to 4530 are published, which makes 4500 to clear, and 30 that belong to the other
    // list.
    insert(4530, [](int i) {
        ListRow row;
        row.postflag = i > 30;
        return row;
    });
    int pumps = 0;
    Installed idle(services().idle, [&] { ++pumps; });
    ArticleListQuery rows(data, true);
    // One number per batch of at most 2000 rows. The closing 0 is the batch that found nothing
    // more and ended the loop; the idle service ran after that one too, hence four calls.
    EXPECT_EQ(rows.clearAll(), (QList<int>{2000, 2000, 500, 0}));
    EXPECT_EQ(pumps, 4);
    EXPECT_EQ(countWhere(QStringLiteral("postflag=1")), 0);
    EXPECT_EQ(countWhere(QStringLiteral("postflag=0")), 30);
}

TEST_F(ArticleListQueryTest, AStopEndsTheClearingAfterTheCurrentBatch)
{
    insert(4500, [](int) {
        ListRow row;
        row.postflag = true;
        return row;
    });
    // The user closes the window while the first batch is being deleted.
    Installed idle(services().idle, [] { WorkStateStop(); });
    ArticleListQuery rows(data, true);
    // The stop is seen between batches, so the 2000 rows already deleted stay deleted and 2500
    // remain. There is no closing 0, which tells this from a finished clearing.
    EXPECT_EQ(rows.clearAll(), QList<int>{2000});
    EXPECT_EQ(countWhere(QStringLiteral("postflag=1")), 2500);
}

TEST_F(ArticleListQueryTest, WritesOnlyTheEditableColumns)
{
    insert(3);
    ArticleListQuery rows(data, false);
    EXPECT_TRUE(rows.writeField(2, QStringLiteral("title"), QStringLiteral("新标题 'x'")));
    EXPECT_TRUE(rows.writeField(2, QStringLiteral("link"), QStringLiteral("http://127.0.0.1/b")));
    EXPECT_TRUE(rows.writeField(2, QStringLiteral("actionflag"), true));
    EXPECT_FALSE(rows.writeField(2, QStringLiteral("postflag"), true));
    // A column name cannot be bound as a value. Pasted into an update, this one would set two
    // columns, so names have to match the permitted ones exactly.
    EXPECT_FALSE(rows.writeField(2, QStringLiteral("title=1,postflag"), true));
    // An update that meets no row counts as a failure, although the statement itself is valid.
    EXPECT_FALSE(rows.writeField(77, QStringLiteral("title"), QStringLiteral("no row")));
    // The doubled quotes are SQL's way to write one quote, so the title must have been stored
    // unchanged. postflag=0 confirms that both refused writes left the row alone.
    EXPECT_EQ(countWhere(QStringLiteral("id=2 and title='新标题 ''x''' and link='http://127.0.0.1/b' and "
                                        "actionflag=1 and postflag=0")),
              1);
}

TEST_F(ArticleListQueryTest, AFailingReadLeavesTheRowsShown)
{
    insert(150);
    ArticleListQuery rows(data, false);
    ASSERT_TRUE(rows.firstPage());
    // With the table renamed, every later statement on list fails.
    ASSERT_TRUE(folder.exec(folder.dataDb(), QStringLiteral("alter table list rename to list_gone")));
    EXPECT_FALSE(rows.nextPage());
    EXPECT_FALSE(rows.lastPage());
    EXPECT_FALSE(rows.search(QStringLiteral("文章")));
    // The page number and the rows change only after a successful read, so a failed step leaves
    // both as they were.
    EXPECT_EQ(rows.page(), 1);
    EXPECT_EQ(shown(rows), idRange(150, 51));
    // A batch that fails is reported as -1 and ends the clearing, unlike the 0 of a finished one.
    EXPECT_EQ(rows.clearAll(), QList<int>{-1});
}

TEST_F(ArticleListQueryTest, PlanChoicesComeInTheOrderOfThePlanTree)
{
    // The ids follow this order, 1 to 4, and come back as text beside the names, so the expected
    // pairs show how the sorting moved them.
    for (const char *name : {"新闻方案", "B 方案", "论坛方案", "a 方案"})
        ASSERT_TRUE(insertTestRow(DM->FConnbase(), QStringLiteral("plan"), {{QStringLiteral("name"), name}}));
    // As the plan tree lists them (not by code units): Han characters by their pinyin, Latin letters
    // whatever their case.
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("论坛方案"), QStringLiteral("3")},
        {QStringLiteral("新闻方案"), QStringLiteral("1")},
        {QStringLiteral("a 方案"), QStringLiteral("4")},
        {QStringLiteral("B 方案"), QStringLiteral("2")},
    };
    EXPECT_EQ(ReadPlanChoices(DM->FConnbase()), expected);
}

} // namespace

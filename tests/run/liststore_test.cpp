// Storing the items of a list round: the duplicate test, the unsigned hashes, bad titles, a large page, and
// a transaction that must not be lost.
#include "engine/platform/idle.h"
#include "engine/text/hash.h"
#include "listtestbase.h"

namespace {

// Feeds hand-made item lists straight to StoreListItems, without a site or a fetch, and checks
// which rows reach the list table. A test seeds rows as an earlier round would have left them,
// builds a job, a plan and the items, and then compares the table with the logged count. Items are
// stored from the last to the first, and a row stored early in a call already counts as known for
// the items after it. Several tests empty the table between cases, since old rows would change the
// outcome.
class ListStoreTest : public ListTestBase
{
protected:
    // The address of the list page is the one field set here; the large page test adds its parsing
    // rule to a copy.
    TRDataFile job() const
    {
        TRDataFile j;
        j.listlink = QStringLiteral("http://list.example/list.html");
        return j;
    }
    // chkmode picks the duplicate test and selfchk limits it to the rows of this plan.
    static TRDataPlan plan(int id, int chkmode, bool selfchk = false)
    {
        TRDataPlan p;
        p.id = id;
        p.rulecj = 7;
        p.chkmode = chkmode;
        p.selfchk = selfchk;
        return p;
    }
    // Fills the four lists in step, since entry i of each belongs to the same item. Empty
    // thumbnails and extras keep the lengths equal.
    static ListItems items(const QList<std::pair<QString, QString>> &entries)
    {
        ListItems list;
        for (const auto &[link, title] : entries) {
            list.links << link;
            list.titles << title;
            list.thumbnails << QString();
            list.extras << QString();
        }
        return list;
    }
    // A row as an older round left it: link, title and their stored (unsigned) hashes.
    static void seed(int planid, const QString &link, const QString &title, qint64 hashlink = -1)
    {
        ASSERT_GT(insertTestRow(DM->FconnData(), QStringLiteral("list"),
                                {{"planid", planid},
                                 {"link", link},
                                 {"hashlink", hashlink >= 0 ? hashlink : qint64(StoredTextHash(link))},
                                 {"title", title},
                                 {"hashtitle", qint64(StoredTextHash(title))}}),
                  0);
    }
    static int countRows(const QString &where = QString()) { return int(rows(where).size()); }
};

// A link whose hash is 2^31 or more: read as a signed number it is negative.
QString linkWithHighHash()
{
    // The loop has no upper limit and ends at the first link whose hash has its top bit set. The
    // number appears twice, as i and as i * 7919, to vary the text.
    for (int i = 0;; ++i) {
        const QString link = QStringLiteral("http://news.example/2024/05/%1.html?id=%2").arg(i).arg(i * 7919);
        if (StoredTextHash(link) >= 0x80000000u)
            return link;
    }
}

} // namespace

// Runs the same four items through the modes: 0 compares links, 1 titles, 2 both together, and 3
// and 7 nothing.
TEST_F(ListStoreTest, TheDuplicateTestByModeAndPlan)
{
    const QString L1 = QStringLiteral("http://a.example/1"), L2 = QStringLiteral("http://a.example/2"),
                  L3 = QStringLiteral("http://a.example/3");
    const QString T1 = QStringLiteral("标题一"), T2 = QStringLiteral("标题二"), T3 = QStringLiteral("标题三");
    // Walked from the last: (L3,T3), (L2,T1), (L1,T2), (L1,T1); rows stored earlier in the round count too.
    const ListItems round = items({{L1, T1}, {L1, T2}, {L2, T1}, {L3, T3}});
    struct Case
    {
        int chkmode;
        bool selfchk;
        int inserted;
    };
    // Mode 0 without selfchk stores L3 and L2, then finds L1 in plan 99, which gives 2. With
    // selfchk that row is ignored, so (L1,T2) goes in and (L1,T1) meets it, giving 3. Mode 2 needs
    // link and title to match, so only (L1,T1) is refused because of plan 99, giving 3, or 4 with
    // selfchk.
    const Case cases[] = {{0, false, 2}, {0, true, 3}, {1, false, 2}, {1, true, 3},
                          {2, false, 3}, {2, true, 4}, {3, false, 4}, {7, true, 4}};
    for (const Case &c : cases) {
        ASSERT_TRUE(QSqlQuery(DM->FconnData()).exec(QStringLiteral("delete from list")));
        seed(99, L1, T1); // another plan's row
        log.lines.clear();
        EXPECT_TRUE(StoreListItems(job(), plan(5, c.chkmode, c.selfchk), round));
        EXPECT_EQ(countRows(QStringLiteral("where planid=5")), c.inserted) << c.chkmode << c.selfchk;
        EXPECT_TRUE(logged(QStringLiteral("状态：采集列表结束，入库数量：%1").arg(c.inserted)));
    }
    // With no test, the same links again in every round.
    StoreListItems(job(), plan(5, 3), round);
    // The last case left 4 rows of plan 5 and this call adds the same 4 again.
    EXPECT_EQ(countRows(QStringLiteral("where planid=5")), 8);
}

// A hash match alone does not make a duplicate. The test pairs a link whose large hash must be
// found again with one that shares its hash with a different text.
TEST_F(ListStoreTest, HashesAreUnsignedAndTheTextMustMatchToo)
{
    const QString high = linkWithHighHash();
    const QString twin = QStringLiteral("http://news.example/another/page.html");
    seed(5, high, QStringLiteral("旧"));
    // Another link stored under the same hash value as twin: a collision, not the same article.
    seed(5, QStringLiteral("http://news.example/collides.html"), QStringLiteral("别的"),
         qint64(StoredTextHash(twin)));
    // Mode 0 looks at links, so the equal title of both items plays no part.
    ASSERT_TRUE(StoreListItems(job(), plan(5, 0),
                               items({{high, QStringLiteral("新")}, {twin, QStringLiteral("新")}})));
    EXPECT_EQ(countRows(QStringLiteral("where link='%1'").arg(high)), 1) << "found as a duplicate";
    EXPECT_EQ(countRows(QStringLiteral("where link='%1'").arg(twin)), 1) << "stored despite the shared hash";
    const QList<QVariantMap> stored = rows(QStringLiteral("where link='%1'").arg(twin));
    EXPECT_EQ(stored[0]["hashlink"].toLongLong(), qint64(StoredTextHash(twin)));
    EXPECT_GE(rows(QStringLiteral("where link='%1'").arg(high))[0]["hashlink"].toLongLong(), 0x80000000LL);
}

// Stores titles that are blank, very long, broken or full of odd spacing, then stores them once
// more. The second pass finds them only if the search uses the same cleaned text as the stored
// row.
TEST_F(ListStoreTest, BadTitlesAreStoredCollapsedAndFoundAgain)
{
    const QString longTitle = QString(10000, QChar(u'长'));
    // Holds half of a surrogate pair and a NUL character. The first is stored as U+FFFD, the
    // second is dropped.
    QString broken =
        QStringLiteral("坏") + QChar(0xD800) + QStringLiteral("的") + QChar(u'\0') + QStringLiteral("标题");
    const ListItems round =
        items({{QStringLiteral("http://b.example/1"), QStringLiteral("  ")},
               {QStringLiteral("http://b.example/2"), longTitle},
               {QStringLiteral("http://b.example/3"), broken},
               {QStringLiteral("http://b.example/4"), QStringLiteral("全角　空格　　标题\r\n\t下一行")}});
    for (int chkmode : {0, 1}) {
        ASSERT_TRUE(QSqlQuery(DM->FconnData()).exec(QStringLiteral("delete from list")));
        // The link test stores 4 and the title test 3, as the blank title is left out; the repeat
        // stores 0 in both modes.
        for (int repeat = 0; repeat < 2; ++repeat) {
            log.lines.clear();
            StoreListItems(job(), plan(5, chkmode), round);
            // A blank title is kept by the link test, never by the title test.
            const int expected = repeat == 0 ? (chkmode == 0 ? 4 : 3) : 0;
            EXPECT_TRUE(logged(QStringLiteral("入库数量：%1").arg(expected))) << chkmode << repeat;
        }
        const QList<QVariantMap> stored = rows();
        for (const QVariantMap &row : stored) {
            const QString title = row["title"].toString();
            // The hash must belong to the title as stored. A hash of the raw title would not be
            // found by the next round.
            EXPECT_EQ(row["hashtitle"].toLongLong(), qint64(StoredTextHash(title)))
                << qPrintable(title.left(20));
            EXPECT_FALSE(title.contains(QChar(u'\0')));
        }
        EXPECT_EQ(rows(QStringLiteral("where link='http://b.example/2'"))[0]["title"].toString(), longTitle);
        EXPECT_EQ(rows(QStringLiteral("where link='http://b.example/3'"))[0]["title"].toString(),
                  QStringLiteral("坏\uFFFD的标题"));
        // Each wide space becomes one plain space, so two stay two, while the line break and the
        // tab together shrink to a single one.
        EXPECT_EQ(rows(QStringLiteral("where link='http://b.example/4'"))[0]["title"].toString(),
                  QStringLiteral("全角 空格  标题 下一行"));
    }
}

// An empty list returns false and says so in the log. After that, one refused row must neither
// fail the call nor cost the other row.
TEST_F(ListStoreTest, NothingToStoreAndAnInsertThatOneRowFails)
{
    EXPECT_FALSE(StoreListItems(job(), plan(5, 0), ListItems()));
    EXPECT_TRUE(lines(WorkView::Info, LogColour::Black).contains(QStringLiteral("状态：无可用列表项")));
    EXPECT_EQ(lines(WorkView::Info, LogColour::Green).size(), 2);

    // A transaction someone left open is committed before the round's own begins.
    QSqlDatabase db = DM->FconnData();
    // SQLite does not nest transactions, so one left open here would make the round's own begin
    // fail.
    ASSERT_TRUE(db.transaction());
    seed(5, QStringLiteral("http://c.example/left-open"), QStringLiteral("留下"));
    // raise(abort) undoes the single insert and leaves the surrounding transaction usable. The bad
    // item is the last one and so comes first, which shows that the store goes on after it.
    ASSERT_TRUE(QSqlQuery(db).exec(
        QStringLiteral("create trigger refuse before insert on list when new.link='http://c.example/bad' "
                       "begin select raise(abort,'this row is refused'); end")));
    log.lines.clear();
    EXPECT_TRUE(StoreListItems(job(), plan(5, 0),
                               items({{QStringLiteral("http://c.example/ok"), QStringLiteral("好")},
                                      {QStringLiteral("http://c.example/bad"), QStringLiteral("坏")}})));
    EXPECT_TRUE(lines(WorkView::codeview_fx, LogColour::Purple)
                    .join(u'\n')
                    .contains(QStringLiteral("this row is refused")));
    EXPECT_TRUE(logged(QStringLiteral("入库数量：1")));
    // If the store had left its transaction open, this rollback would remove its row and the count
    // of 2 below would fail.
    db.rollback(); // nothing open any more: the rows stay
    EXPECT_EQ(countRows(), 2);
}

// Parses 50,000 links and stops the store partway. The stop has to be noticed between two rows,
// and what was inserted by then is committed.
TEST_F(ListStoreTest, ALargePageIsOneTransactionAndStopStaysLive)
{
    // A 10 MB list page of 50,000 links.
    QString page;
    page.reserve(5'300'000);
    const QString pad(110, QChar(u'x'));
    for (int i = 0; i < 50000; ++i) {
        page +=
            QStringLiteral(
                "<li><a href=\"/news/2024/05/%1.html?id=%2&amp;from=list\">新闻标题第%1条 %3</a></li>\r\n")
                .arg(i)
                .arg(i * 31)
                .arg(pad);
    }
    // The size is counted in UTF-8 bytes, where a Chinese character takes three, and not in
    // QString characters.
    ASSERT_GT(page.toUtf8().size(), 10'000'000);
    TRDataFile j = job();
    j.datacj.RLlisttitle = QStringLiteral("<li><a href=\"<%fileid%>\"><%title%></a></li>");
    j.datacj.lentl = 1000;
    j.datacj.getall = true;
    ListItems found;
    ASSERT_TRUE(ParseListItems(j, page, found));
    ASSERT_EQ(found.size(), 50000);

    int idles = 0;
    Installed idle(services().idle, [&] {
        // Idle calls count once the store has logged its start. The 20,000th sets the stop and
        // exactly 20,000 rows follow, so the store idles once per item.
        if (logged(QStringLiteral("执行：开始更新采集列表")) && ++idles == 20000)
            runState().StopRequested = true;
    });
    EXPECT_TRUE(StoreListItems(j, plan(5, 0), found));
    const int stored = countRows();
    EXPECT_EQ(stored, 20000) << "every row before the stop, committed together";
    EXPECT_TRUE(logged(QStringLiteral("状态：采集列表结束，入库数量：20000")));
    EXPECT_TRUE(lines(WorkView::Info, LogColour::Black).contains(QStringLiteral("状态：操作停止")));
    // The smallest id is the first row stored, which is the last link of the page, number 49999.
    EXPECT_EQ(rows(QStringLiteral("where id=(select min(id) from list)"))[0]["title"].toString(),
              QStringLiteral("新闻标题第49999条 ") + pad);
}

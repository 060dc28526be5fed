// The list round on real SQLite files: how the duplicate test and the insert grow with table list (a
// typical round of 20 items at 1,000 and at 1,000,000 rows, side by side in one run), a 2,000-item round
// from a 1 MB list page at 1,000,000 rows, and whole rounds through the loopback fixture site.
#include "run/listround.h"
#include "bench/support/filledfolder.h"
#include "engine/data/dbschema.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "support/fakerunhost.h"
#include "support/fixturesite.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Rows with realistic links: dated paths and query ids, as news sites write them. Two plans share the rows,
// as installations with several plans do; hashes spread as real ones.
const QString NewsRows = QStringLiteral(
    "select 7+i%2, 1, 'http://www.news-site.com.cn/list_'||(i%50)||'.html', '新闻标题第'||i||'条', "
    "abs(random())%4294967296, 'http://www.news-site.com.cn/'||(2015+i%10)||'/'||"
    "printf('%02d',i%12+1)||'/'||printf('%02d',i%28+1)||'/content_'||i||'.html?id='||"
    "(abs(random())%100000000), abs(random())%4294967296, '', '', 0, i%3=0, '2024-05-01 12:00:00', i%3=0, 0");

// A folder of news rows whose settings database runs in WAL mode, as the program's does.
class NewsFolder : public FilledFolder
{
public:
    explicit NewsFolder(int rows) : FilledFolder(rows) { dm().switchSettingsToWal(); }
    bool fill() { return FilledFolder::fill(NewsRows); }
};

ListItems newsItems(int round, int count)
{
    ListItems items;
    for (int i = 0; i < count; ++i) {
        items.links << QStringLiteral("http://www.news-site.com.cn/2025/01/%1/content_%2.html?id=%3")
                           .arg(round % 28 + 1, 2, 10, QLatin1Char('0'))
                           .arg(round * 1000 + i)
                           .arg((round * 7919 + i * 104729) % 100000000);
        items.titles << QStringLiteral("新闻标题 第%1轮 第%2条").arg(round).arg(i);
        items.thumbnails << QString();
        items.extras << QString();
    }
    return items;
}

TRDataPlan benchPlan()
{
    TRDataPlan plan;
    plan.id = 7;
    plan.rulecj = 1;
    plan.chkmode = 0;
    plan.selfchk = true;
    return plan;
}

TRDataFile benchJob()
{
    TRDataFile job;
    job.listlink = QStringLiteral("http://www.news-site.com.cn/list_7.html");
    job.datacj.RLlisttitle =
        QStringLiteral("<li><a href=\"<%fileid%>\" title=\"<%var%>\"><%title%></a><%var%></li>");
    job.datacj.lentl = 200;
    job.datacj.getall = true;
    return job;
}

void clearGathered()
{
    PlanLogInfo.clear();
    PlanLogPost.clear();
    PlanLogResult.clear();
}

// Rounds of 20 new items (test and insert, one commit) on both tables, interleaved so that both see the
// same machine load.
void typicalRounds(FilledFolder &small, FilledFolder &large)
{
    constexpr int Rounds = 60;
    std::vector<double> times[2];
    FilledFolder *folders[2] = {&small, &large};
    const TRDataFile job = benchJob();
    const TRDataPlan plan = benchPlan();
    for (int round = 0; round < Rounds + 5; ++round) {
        for (int f = 0; f < 2; ++f) {
            folders[f]->use();
            const ListItems items = newsItems(round, 20);
            QElapsedTimer clock;
            clock.start();
            StoreListItems(job, plan, items);
            const double ms = double(clock.nsecsElapsed()) / 1e6;
            if (round >= 5)
                times[f].push_back(ms);
            clearGathered();
        }
    }
    const double a = median(times[0]);
    const double b = median(times[1]);
    std::printf("typical round, 20 items tested and inserted, one commit: %d rows %.3f ms, %d rows %.3f ms "
                "(median of %d; ratio %.2f)\n",
                small.rows(), a, large.rows(), b, Rounds, b / a);
}

// A 1 MB list page of 2,000 links, parsed, extracted and stored with getall.
void largePageRounds(FilledFolder &large)
{
    large.use();
    const TRDataFile job = benchJob();
    const TRDataPlan plan = benchPlan();
    std::vector<double> times;
    for (int round = 0; round < 8; ++round) {
        QString page = QStringLiteral("<html><body><ul>\r\n");
        const ListItems items = newsItems(100000 + round, 2000);
        const QString pad =
            QStringLiteral("<span class=\"meta\">") + QString(420, QChar(u'x')) + QStringLiteral("</span>");
        for (int i = 0; i < 2000; ++i) {
            page += QStringLiteral("<li><a href=\"%1\" title=\"t\">%2</a>%3</li>\r\n")
                        .arg(items.links[i], items.titles[i], pad);
        }
        page += QStringLiteral("</ul></body></html>");
        QElapsedTimer clock;
        clock.start();
        ListItems found;
        ParseListItems(job, page, found);
        StoreListItems(job, plan, found);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (round == 0) {
            std::printf("2,000-item page: %.2f MB (UTF-8), %lld items found\n",
                        double(page.toUtf8().size()) / 1e6, qlonglong(found.size()));
        }
        clearGathered();
    }
    std::printf("2,000-item round from a 1 MB page at %d rows (parse, extract, store): median %.0f ms, worst "
                "%.0f ms of %zu\n",
                large.rows(), median(times), *std::max_element(times.begin(), times.end()), times.size());
}

// Whole rounds through the fixture site (fetch over loopback, decode, parse, test, store): the first round
// stores its 400 items, the next ones find every item stored.
void wholeRounds(FilledFolder &large)
{
    large.use();
    FixtureSite site({.articles = 400});
    const int plan = insertListPlan(site.gbkListRule(), {{"selfchk", 1}});
    FakeRunHost host;
    LoadBaseSettings();
    runState().NetAttempts = 1;
    std::vector<double> times;
    for (int round = 0; round < 11; ++round) {
        runState().CurrentPlanId = QString::number(plan);
        WorkStateStart();
        QElapsedTimer clock;
        clock.start();
        workcjlist(false);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        clearGathered();
    }
    const double first = times.front();
    times.erase(times.begin());
    QSqlQuery count(DM->FconnData());
    count.exec(QStringLiteral("select count(*) from list where planid=%1").arg(plan));
    count.next();
    std::printf("whole round of the 400-article GBK list at %d rows: first %.0f ms (%d rows stored), repeat "
                "median %.0f ms\n",
                large.rows(), first, count.value(0).toInt(), median(times));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    {
        NewsFolder small(1000);
        NewsFolder large(1000000);
        if (!small.fill() || !large.fill())
            return 1;
        typicalRounds(small, large);
        largePageRounds(large);
        wholeRounds(large);
    }
    setProgramFolder(QString());
    return 0;
}

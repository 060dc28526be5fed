// The article lists on real SQLite files: opening a list, "下一页", "最后一页" and a plan filter at 10,000
// and at 1,000,000 rows (99% published, two plans), interleaved in one run, for the unpublished and the
// published list; and "清空全部" on 100,000 rows with a 10 ms timer beside it, to see how late the event
// loop gets against the longest batch.
#include "bench/support/filledfolder.h"
#include "engine/data/tdm.h"
#include "engine/platform/services.h"
#include "windows/lists/articlelistquery.h"
#include "windows/lists/articlerowsmodel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Rows of two plans, every unpublishedEvery-th unpublished (plan 7 or 8 alike).
QString listRows(int unpublishedEvery = 100)
{
    return QStringLiteral(
               "select 7+(i/3)%2, 1, 'http://www.news-site.com.cn/list.html', '新闻标题第'||i||'条', "
               "abs(random())%4294967296, 'http://www.news-site.com.cn/content_'||i||'.html', "
               "abs(random())%4294967296, '', '', i%7=0, i%3=0, '2024-05-01 12:00:00', i%") +
           QString::number(unpublishedEvery) + QStringLiteral("<>0, i%11=0");
}

struct Action
{
    const char *name;
    // Runs on a list opened on its first page; the time of the whole call is measured.
    std::function<bool(ArticleListQuery &)> run;
    bool opens = false; // the measured time includes opening the list
};

void compareSizes(FilledFolder &small, FilledFolder &large, bool published)
{
    constexpr int Rounds = 40;
    ArticleFilter plan8;
    plan8.published = published;
    plan8.planId = 8;
    const std::vector<Action> actions = {
        {"open", [](ArticleListQuery &rows) { return rows.firstPage(); }, true},
        {"下一页", [](ArticleListQuery &rows) { return rows.nextPage(); }},
        {"最后一页", [](ArticleListQuery &rows) { return rows.lastPage(); }},
        {"plan filter", [&](ArticleListQuery &rows) { return rows.setFilter(plan8); }},
    };
    std::printf("%s list:\n", published ? "published" : "unpublished");
    for (const Action &action : actions) {
        std::vector<double> times[2];
        FilledFolder *folders[2] = {&small, &large};
        for (int round = 0; round < Rounds + 3; ++round) {
            for (int f = 0; f < 2; ++f) {
                folders[f]->use();
                TDM &dm = folders[f]->dm();
                QElapsedTimer clock;
                clock.start();
                ArticleListQuery rows([&dm] { return dm.FconnData(); }, published);
                if (!action.opens) {
                    rows.firstPage();
                    clock.start();
                }
                const bool ok = action.run(rows);
                const int shown = rows.model()->rowCount();
                const double ms = double(clock.nsecsElapsed()) / 1e6;
                if (!ok || shown == 0)
                    std::printf("  %s failed\n", action.name);
                if (round >= 3)
                    times[f].push_back(ms);
            }
        }
        const double a = median(times[0]);
        const double b = median(times[1]);
        std::printf("  %-12s 10,000: %.3f ms  1,000,000: %.3f ms  ratio %.2f\n", action.name, a, b, b / a);
    }
}

// "清空全部" with a 10 ms timer: how late the timer gets while the batches run, against the longest batch.
void clearWithTimer()
{
    FilledFolder folder(100000);
    if (!folder.fill(listRows(1000000000))) // every row published
        return;
    folder.use();
    TDM &dm = folder.dm();
    QElapsedTimer sinceTick;
    double worstLate = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        worstLate = std::max(worstLate, double(sinceTick.nsecsElapsed()) / 1e6 - 10);
        sinceTick.start();
    });
    QElapsedTimer sinceBatch;
    double worstBatch = 0;
    services().idle = [&] {
        worstBatch = std::max(worstBatch, double(sinceBatch.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        sinceBatch.start();
    };
    timer.start();
    sinceTick.start();
    QCoreApplication::processEvents();
    ArticleListQuery rows([&dm] { return dm.FconnData(); }, true);
    QElapsedTimer total;
    total.start();
    sinceBatch.start();
    const QList<int> batches = rows.clearAll();
    std::printf(
        "清空全部 of 100,000 rows: %lld batches in %.0f ms; longest batch %.1f ms, timer late by at most "
        "%.1f ms\n",
        qlonglong(batches.size()), double(total.elapsed()), worstBatch, worstLate);
    services().idle = {};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FilledFolder small(10000);
    FilledFolder large(1000000);
    if (!small.fill(listRows()) || !large.fill(listRows()))
        return 1;
    compareSizes(small, large, false);
    compareSizes(small, large, true);
    clearWithTimer();
    return 0;
}

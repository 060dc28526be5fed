// The whole pipeline, headless: list rounds of the fixture site's GBK section (20 list pages of 20
// articles, each article two pages), then articles until the plan's turn is over, each published to a
// loopback endpoint; once with the console's log views (offscreen) and once with a log sink that discards.
// Against one curl process that fetches the same pages and sends the same check and post requests from a
// config file, runs alternated; the median ratio. It also prints database commits per article, the worst
// lateness of a one-second timer during the run, the peak memory of a 10,000-article run against the
// 400-article run, the cost of the one-second tick (idle, and checking 100 timed plans), and the cost of an
// article with 50,000 files in its download folder against an empty one.
#include "console/logview.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"
#include "engine/platform/worklog.h"
#include "engine/text/encoding.h"
#include "run/articlerun.h"
#include "run/listround.h"
#include "run/pipelinecontrol.h"
#include "run/timedplans.h"
#include "support/fakerunhost.h"
#include "support/fixturesite.h"
#include "support/pipelineplans.h"
#include "support/programfolder.h"
#include "support/publishingendpoint.h"
#include "support/rows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDriver>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr int Lists = FixtureSite::PipelineLists;

class DiscardingSink : public WorkLogSink
{
public:
    void appendLine(WorkView, const QString &, quint32) override {}
    void addBlankLine(WorkView) override {}
    void clearViews(const QString &) override {}
};

qint64 statusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

int countCommit(void *commits)
{
    ++*static_cast<int *>(commits);
    return 0;
}

void hookCommits(const QSqlDatabase &db, int *commits)
{
    if (sqlite3 *handle = *static_cast<sqlite3 *const *>(db.driver()->handle().data()))
        sqlite3_commit_hook(handle, countCommit, commits);
}

// The post the endpoint must have received for article i of list k: without downloads and paging, the
// first page's text with its picture's address, and the second page's author.
QString expectedContent(const FixtureSite &site, int list, int i)
{
    return QStringLiteral("<p>") + FixtureSite::pipelineBody(true, list, i) +
           QStringLiteral("</p><img src=\"") +
           site.url(QStringLiteral("/pipe/img/gbk-%1-%2.png").arg(list).arg(i)) + QStringLiteral("\">");
}

struct RunResult
{
    double seconds = 0;
    int articles = 0;
    int rightPosts = 0;
    int commits = 0;
    double worstLatenessMs = 0;
    qint64 peakGrowthKb = 0;
    double articleCpuSeconds = 0;          // the GUI thread's CPU time in the articles
    std::vector<double> articleCpuMs = {}; // the same, article by article
};

double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// What a run collects: the lists read, and the folder the articles' pictures are downloaded into (none: no
// downloads).
struct RunOptions
{
    bool withViews = false;
    int lists = Lists;
    QString downloadFolder{};
};

// One whole run in a fresh program folder: 20 list rounds, then articles until none is left.
RunResult runPipeline(FixtureSite &site, PublishingEndpoint &endpoint, const RunOptions &options)
{
    const bool withViews = options.withViews;
    const bool downloads = !options.downloadFolder.isEmpty();
    RunResult result;
    runState() = {};
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    LoadBaseSettings();
    BaseSettings.isproxy = 4;
    DataConfig.inipathname = folder.iniFile();
    runState().NetAttempts = 1;
    runState().ReadTimeoutSeconds = 10;
    FakeRunHost host;
    const int plan = insertPipelinePlan(site, endpoint,
                                        {.gbk = true,
                                         .lists = options.lists,
                                         .downloadFolder = options.downloadFolder,
                                         .ruleColumns = {{"subpageflag", 0}, {"down", downloads ? 1 : 0}}});
    runState().CurrentPlanId = QString::number(plan);

    QTabWidget pages;
    WorkLogViews views(&pages, nullptr);
    DiscardingSink discard;
    services().workLog = withViews ? static_cast<WorkLogSink *>(&views) : &discard;
    if (withViews) {
        pages.resize(900, 500);
        pages.show();
    }
    services().idle = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
    int commits = 0;
    hookCommits(DM->FconnData(), &commits);
    hookCommits(DM->FConnbase(), &commits);
    const int commitsBefore = commits;

    QElapsedTimer sinceTick;
    qint64 worstLateNs = 0;
    QTimer second;
    second.setTimerType(Qt::PreciseTimer);
    second.setInterval(1000);
    QObject::connect(&second, &QTimer::timeout, [&] {
        worstLateNs = std::max(worstLateNs, sinceTick.nsecsElapsed() - 1'000'000'000);
        sinceTick.restart();
    });

    const qint64 rssBefore = statusKb("VmRSS:");
    resetPeakRss();
    endpoint.clearRequests();
    QElapsedTimer clock;
    clock.start();
    sinceTick.start();
    second.start();
    for (int round = 0; round < options.lists; ++round) {
        WorkStateStart();
        workcjlist(false);
        WorkStateStop();
        site.clearRequests();
    }
    const double cpuBefore = threadCpuSeconds();
    while (!runState().WaitingForNextPlan) {
        const double articleStart = threadCpuSeconds();
        WorkStateStart();
        const bool ok = workfile(QString());
        WorkStateStop();
        result.articleCpuMs.push_back((threadCpuSeconds() - articleStart) * 1000);
        if (!ok)
            break;
        if (runState().WaitingForNextPlan)
            break;
        ++result.articles;
        // Checked as they come and then forgotten, so the loopback servers' records do not grow.
        for (const PublishingEndpoint::Request &post : endpoint.requests(QStringLiteral("/post"))) {
            const QString name = post.value(QStringLiteral("title")).section(u' ', -1);
            const int list = name.section(u'-', 0, 0).toInt();
            const int i = name.section(u'-', 1, 1).toInt();
            if (post.value(QStringLiteral("title")) == FixtureSite::pipelineTitle(true, list, i) &&
                (downloads || post.value(QStringLiteral("content")) == expectedContent(site, list, i)) &&
                post.value(QStringLiteral("author")) == FixtureSite::pipelineAuthor(true, list, i))
                ++result.rightPosts;
        }
        endpoint.clearRequests();
        site.clearRequests();
    }
    result.articleCpuSeconds = threadCpuSeconds() - cpuBefore;
    result.seconds = double(clock.nsecsElapsed()) / 1e9;
    second.stop();
    result.commits = commits - commitsBefore;
    result.worstLatenessMs = double(std::max<qint64>(0, worstLateNs)) / 1e6;
    result.peakGrowthKb = statusKb("VmHWM:") - rssBefore;
    services().workLog = nullptr;
    services().idle = {};
    return result;
}

// The same pages, checks and posts from one curl process, as fast as curl goes.
double runCurl(const FixtureSite &site, const PublishingEndpoint &endpoint, int articlesPerList)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("requests.txt")));
    config.open(QIODevice::WriteOnly);
    const auto get = [&config](const QString &url) {
        config.write(QStringLiteral("url = \"%1\"\noutput = \"/dev/null\"\n").arg(url).toUtf8());
    };
    const auto post = [&config](const QString &url, const QString &form) {
        config.write(QStringLiteral("next\ndata = \"%1\"\nurl = \"%2\"\noutput = \"/dev/null\"\n")
                         .arg(form, url)
                         .toUtf8());
    };
    for (int list = 1; list <= Lists; ++list)
        get(site.pipelineListUrl(true, list));
    for (int list = 1; list <= Lists; ++list) {
        for (int i = articlesPerList; i >= 1; --i) {
            config.write("next\n");
            get(site.pipelineArticleUrl(true, list, i));
            get(site.url(QStringLiteral("/pipe/gbk/%1-%2-b.html").arg(list).arg(i)));
            const QString title = UrlEncodeForm(FixtureSite::pipelineTitle(true, list, i), 65001);
            post(endpoint.checkUrl(), QStringLiteral("title=") + title);
            post(endpoint.postUrl(), QStringLiteral("author=") +
                                         UrlEncodeForm(FixtureSite::pipelineAuthor(true, list, i), 65001) +
                                         QStringLiteral("&title=") + title + QStringLiteral("&content=") +
                                         UrlEncodeForm(expectedContent(site, list, i), 65001));
        }
    }
    config.close();
    QProcess curl;
    QElapsedTimer clock;
    clock.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("--noproxy"),
                                        QStringLiteral("*"), QStringLiteral("-K"), config.fileName()});
    curl.waitForFinished(600000);
    return double(clock.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void throughput(bool withViews)
{
    FixtureSite site(FixtureSite::Options{.articles = 20});
    PublishingEndpoint endpoint;
    std::vector<double> ratios;
    for (int run = 0; run < 5; ++run) {
        const RunResult ours = runPipeline(site, endpoint, {.withViews = withViews});
        const double curl = runCurl(site, endpoint, 20);
        endpoint.clearRequests();
        site.clearRequests();
        ratios.push_back(ours.seconds / curl);
        std::printf(
            "%s run %d: %d articles in %.2f s (%.0f articles/s), %d posts right; curl %.2f s; ratio %.2f; "
            "%.2f commits per article; worst lateness of a 1 s timer %.1f ms\n",
            withViews ? "log views" : "discarding sink", run + 1, ours.articles, ours.seconds,
            ours.articles / ours.seconds, ours.rightPosts, curl, ours.seconds / curl,
            double(ours.commits) / std::max(1, ours.articles), ours.worstLatenessMs);
    }
    std::printf("%s: median ratio to curl %.2f (goal: at most 3)\n",
                withViews ? "log views" : "discarding sink", median(ratios));
}

void memory()
{
    for (const int perList : {20, 500}) {
        FixtureSite site(FixtureSite::Options{.articles = perList});
        PublishingEndpoint endpoint;
        const RunResult run = runPipeline(site, endpoint, {});
        std::printf(
            "%d articles (%d posts right) in %.1f s: peak memory %.1f MB above the start of the run\n",
            run.articles, run.rightPosts, run.seconds, double(run.peakGrowthKb) / 1024);
    }
}

// The cost of an article against the files its download folder already keeps: the same 100 articles, their
// pictures downloaded into the plan's folder, with the folder empty and with 50,000 earlier files in it,
// alternated. The GUI thread's CPU time an article.
void folderCost()
{
    FixtureSite site(FixtureSite::Options{.articles = 20});
    PublishingEndpoint endpoint;
    std::vector<double> medians[2];
    std::vector<double> means[2];
    for (int run = 0; run < 6; ++run) {
        const int full = run % 2;
        const int kept = full ? 50000 : 0;
        QTemporaryDir downloads;
        for (int i = 0; i < kept; ++i)
            QFile(downloads.filePath(QStringLiteral("kept-%1.jpg").arg(i))).open(QIODevice::WriteOnly);
        const RunResult result = runPipeline(
            site, endpoint, {.lists = 5, .downloadFolder = downloads.path() + QStringLiteral("/")});
        medians[full].push_back(median(result.articleCpuMs));
        means[full].push_back(result.articleCpuSeconds * 1000 / std::max(1, result.articles));
        std::printf("%d files in the download folder: %d articles (%d posts right), CPU an article: median "
                    "%.2f ms, mean %.2f ms (the folder's one sweep included)\n",
                    kept, result.articles, result.rightPosts, medians[full].back(), means[full].back());
        endpoint.clearRequests();
        site.clearRequests();
    }
    std::printf(
        "50,000 files against an empty folder: an article %.2f ms against %.2f ms, ratio %.2f; the sweep "
        "spread over the run's articles %.2f ms against %.2f ms, ratio %.2f\n",
        median(medians[1]), median(medians[0]), median(medians[1]) / median(medians[0]), median(means[1]),
        median(means[0]), median(means[1]) / median(means[0]));
}

void tick()
{
    runState() = {};
    TestProgramFolder folder(TestProgramFolder::WithDataModule);
    LoadBaseSettings();
    FakeRunHost host;
    PipelineRunControl control;
    constexpr int ticks = 10000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < ticks; ++i)
        control.timerTick();
    std::printf("idle tick: %.2f us (goal: at most 1 ms)\n", double(clock.nsecsElapsed()) / 1e3 / ticks);

    for (int i = 1; i <= 100; ++i)
        insertTestRow(DM->FConnbase(), QStringLiteral("plan"),
                      {{"name", QStringLiteral("定时方案%1").arg(i)},
                       {"istime", 1},
                       {"autotime", QStringLiteral("<@autotime@>08:00;09:00;,2,3,4,5,6,<@/autotime@>")}});
    LoadBaseSettings();
    std::vector<double> times;
    for (int i = 0; i < 20; ++i) {
        clock.restart();
        CheckTimedPlans(false);
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf(
        "timed-plan check over 100 timed plans: median %.2f ms, worst %.2f ms (goal: at most 20 ms)\n",
        median(times), *std::max_element(times.begin(), times.end()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // One part alone when named: tick, views, sink, memory, folder.
    const QStringList parts = QCoreApplication::arguments().mid(1);
    const auto wanted = [&parts](const char *part) {
        return parts.isEmpty() || parts.contains(QString::fromLatin1(part));
    };
    if (wanted("tick"))
        tick();
    if (wanted("views"))
        throughput(true);
    if (wanted("sink"))
        throughput(false);
    if (wanted("memory"))
        memory();
    if (wanted("folder"))
        folderCost();
    return 0;
}

// The rule tester: teststep(4) on a 1 MB loopback list page of 2,000 links, against the same fetch, marker
// matching and composition called directly in the same run (the trace must not dominate), with the trace
// recorded in memory and shown in the log window; and a 1 MB page source appended to the log window.
#include "windows/ruletest/ruletester.h"
#include "bench/support/filledfolder.h"
#include "engine/data/settings.h"
#include "engine/platform/runstate.h"
#include "engine/rules/rulepattern.h"
#include "run/listround.h"
#include "run/pagefetch.h"
#include "run/rulefetch.h"
#include "support/httpserver.h"
#include "windows/ruletest/frm_info.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

// Sets both the rows the page holds and the link count in the printed report, so the two can't
// drift apart.
constexpr int Links = 2000;

// Gives the page as UTF-8, the form in which the server sends it. The padding makes up most of the
// size: a row with a four-digit number is 530 bytes (446 of them the padding span), so 2,000 rows
// come to about 1.06 MB. Change the padding or the row count and the 1 MB in the report's meaning
// changes too.
QByteArray listPage()
{
    QString page = QStringLiteral("<html><body><ul>\r\n");
    const QString pad =
        QStringLiteral("<span class=\"meta\">") + QString(420, u'x') + QStringLiteral("</span>");
    for (int i = 0; i < Links; ++i) {
        page += QStringLiteral(
                    "<li><a href=\"/2025/01/content_%1.html\" title=\"t\">新闻标题第%1条</a>%2</li>\r\n")
                    .arg(i)
                    .arg(pad);
    }
    return (page + QStringLiteral("</ul></body></html>")).toUtf8();
}

// The rule has to fit the markup listPage writes: RLlist cuts out the inside of the ul element,
// and RLlisttitle then matches one li row at a time. Change either side alone and the matches are
// lost, leaving little but the fetch to measure.
TRDataCj benchRule(const QString &url)
{
    TRDataCj rule;
    rule.have = true;
    rule.id = 1;
    rule.Urllist = url;
    rule.RLlist = QStringLiteral("<ul><%content%></ul>");
    // The last var marker swallows the padding span between the closing a and li tags, so the
    // matcher has to walk over those 446 characters in every row.
    rule.RLlisttitle =
        QStringLiteral("<li><a href=\"<%fileid%>\" title=\"<%var%>\"><%title%></a><%var%></li>");
    // The captured href already begins with a slash, so the template puts none between the host
    // name and the fileid marker.
    rule.Urlfile = QStringLiteral("http://www.news-site.com.cn<%fileid%>");
    return rule;
}

// Stands in for the window the tester normally talks to: it answers with fixed values, has no
// input to offer and ignores requests to change the display. testRecord returns the rule by value,
// so each call starts from the same record.
class BenchHost : public RuleTestHost
{
public:
    explicit BenchHost(TRDataCj rule) : m_rule(std::move(rule)) {}
    std::optional<TRDataCj> testRecord() override { return m_rule; }
    int shownRuleId() override { return 1; }
    int selectedLevel() override { return -1; }
    std::optional<QString> askTestInput(const TestInputRequest &) override { return std::nullopt; }
    void writeTestUrl(const QString &) override {}
    void writeCookies(const QString &) override {}
    void hourglass(bool) override {}
    void testRunning(bool) override {}
    void selectCleaningRule(int) override {}

private:
    TRDataCj m_rule;
};

// Adds up the length of each line and drops the text, so that the in-memory figure holds the
// making of the trace but no storing or drawing. restart sets the total back to zero.
class MemoryTrace : public TestLogSink
{
public:
    void line(const QString &text, QRgb) override { bytes += text.size(); }
    void restart() override { bytes = 0; }
    // Counts UTF-16 units as QString::size gives them, which is why the report prints the figure
    // as characters.
    qsizetype bytes = 0;
};

// What the test does without its trace: the same fetch, the area, the matches and the composed links.
qsizetype direct(const QString &url)
{
    TRDataCj rule = benchRule(url);
    PageReply reply;
    // Marks work as started before the fetch; clearing Working at the end is the other half of the
    // pair.
    WorkStateStart();
    FetchPageSeries(rule, RuleRequest(rule, url, url, QString()), reply);
    const QString area = CutByContentRule(rule.RLlist, reply.text);
    const Tregpara matches = MatchMarkerRule(rule.RLlisttitle, area, true);
    // Depends on the rule alone, so it is worked out once before the loop and not for each of the
    // 2,000 matches.
    const QString linkTemplate = ListLinkTemplate(rule.Urlfile);
    QString links;
    for (const QList<Tsubpara> &match : matches)
        links += ResolveListLink(ReadListMatch(match, linkTemplate).link, url) + QStringLiteral("\r\n");
    runState().Working = false;
    return links.size();
}

// Times each round on its own and takes the median, so one round disturbed by the machine doesn't
// shift the result as it would a mean. Nanoseconds divided by 1e6 give milliseconds.
template <typename Run> double medianMs(int rounds, Run &&run)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        run();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    return median(times);
}

} // namespace

int main(int argc, char **argv)
{
    // Qt reads the platform when the application object is made, so this must come first. A
    // platform already set in the environment is kept, which allows a run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    runState().NetAttempts = 1;
    runState().ReadTimeoutSeconds = 30;

    LoopbackHttpServer server;
    const QByteArray page = listPage();
    server.server().Get("/list.html", [&page](const httplib::Request &, httplib::Response &response) {
        response.set_content(page.toStdString(), "text/html; charset=utf-8");
    });
    server.start();
    const QString url = server.url(QStringLiteral("/list.html"));

    // Both testers share this host and differ only in their log sink, so the gap between their
    // times is the cost of the log window.
    BenchHost host(benchRule(url));
    MemoryTrace memory;
    RuleTester inMemory(host, memory);
    InfoWindowLog window(nullptr);
    RuleTester inWindow(host, window);
    constexpr int Rounds = 7;
    // Warm up the caches of patterns and connections alike.
    direct(url);
    inMemory.teststep(4);
    const double directMs = medianMs(Rounds, [&] { direct(url); });
    const double memoryMs = medianMs(Rounds, [&] { inMemory.teststep(4); });
    const double windowMs = medianMs(Rounds, [&] {
        inWindow.teststep(4);
        QCoreApplication::processEvents(); // the trace laid out and painted
    });
    // The ratios are taken against the direct run: 20 ms direct and 25 ms with the trace in memory
    // print as 1.25x.
    std::printf(
        "teststep(4), %.2f MB page, %d links: direct %.0f ms, with the trace in memory %.0f ms (%.2fx), "
        "in the log window %.0f ms (%.2fx); trace %lld characters\n",
        double(page.size()) / 1e6, Links, directMs, memoryMs, memoryMs / directMs, windowMs,
        windowMs / directMs, qlonglong(memory.bytes));

    const QString source = QString::fromUtf8(page);
    std::vector<double> appends;
    // Each round gets a new window, already shown and painted before the clock starts, so that
    // only the append and its painting are timed and no round adds to an earlier round's text.
    for (int i = 0; i < Rounds; ++i) {
        TFrm_info log(nullptr);
        log.show();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        log.appendLine(source, 0);
        QCoreApplication::processEvents(); // laid out and painted
        appends.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("a %.2f MB page source appended to the log window and shown: median %.0f ms\n",
                double(page.size()) / 1e6, median(appends));

    // A page ten times as large: the log takes it whole, in time linear in its size.
    const QString large = source.repeated(10);
    // A single run, not a median. With linear growth it takes about ten times the figure above: 20
    // ms for the small page would mean about 200 ms here.
    TFrm_info log(nullptr);
    log.show();
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    log.appendLine(large, 0);
    QCoreApplication::processEvents();
    std::printf("a %.2f MB page source appended to the log window and shown: %.0f ms\n",
                double(page.size()) * 10 / 1e6, double(clock.nsecsElapsed()) / 1e6);
    return 0;
}

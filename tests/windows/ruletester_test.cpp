// The rule tester without its windows: a host that answers the input window from a queue and a sink that
// records the trace, on rules in a real ov.sdb and the loopback fixture site.
#include "engine/data/loaders.h"
#include "engine/data/settings.h"
#include "engine/data/tdm.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/pageconfig.h"
#include "run/hooks.h"
#include "run/listround.h"
#include "support/fixturesite.h"
#include "support/installers.h"
#include "support/programfolder.h"
#include "support/qtprinters.h"
#include "support/recording.h"
#include "support/rows.h"
#include "windows/ruletest/ruletester.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <functional>

namespace {

const QString End = TestLines::End;
const QString Hyphens = TestLines::Hyphens;

// One line of the trace. Text and colour are compared together, so a correct message in the wrong
// colour counts as a difference.
struct Line
{
    QString text;
    QRgb colour;
    bool operator==(const Line &) const = default;
};

// Lets a failed comparison print its lines readably. The stream is set back to decimal because hex
// would otherwise stick to the numbers printed after it.
std::ostream &operator<<(std::ostream &out, const Line &line)
{
    return out << '(' << line.text.toStdString() << ", " << std::hex << line.colour << std::dec << ')';
}

// The trace as lines; closes (as the user closing the log window does) when told to at a line.
class RecordingTrace : public TestLogSink
{
public:
    void line(const QString &text, QRgb colour) override
    {
        // The line is stored before closeAt is asked, so the line at which the log closes is the
        // last one in the record.
        lines.append({text, colour});
        if (closeAt && closeAt(text)) {
            // Both flags are set, as a stop from outside does: the run is no longer working, and
            // the loops that look for a stop request can see it.
            runState().Working = false;
            runState().StopRequested = true;
        }
    }
    // Clears the record, so after several tests on one tester the lines belong to the latest
    // alone, while restarts keeps counting across them.
    void restart() override
    {
        ++restarts;
        lines.clear();
    }

    QStringList texts() const
    {
        QStringList all;
        for (const Line &line : lines)
            all.append(line.text);
        return all;
    }
    bool has(const QString &text, QRgb colour) const { return lines.contains(Line{text, colour}); }
    // Gives -1 for a text that is not there. after() adds one to it and would then begin at the
    // first line, so it is meant for texts known to be present.
    qsizetype indexOf(const QString &text) const { return texts().indexOf(text); }
    // The lines that follow the one with text, up to count of them.
    QList<Line> after(const QString &text, int count) const { return lines.mid(indexOf(text) + 1, count); }

    QList<Line> lines;
    int restarts = 0;
    // Empty by default, in which case no line closes the log.
    std::function<bool(const QString &)> closeAt;
};

// Plays the editor around the tester. What the tester asks for is answered from the fields below,
// and what it tells the editor is recorded in lists that the tests compare, order included.
class FakeHost : public RuleTestHost
{
public:
    // Reads the row from the database again on each call, so a test that changes the row or ruleId
    // takes effect at the next test run. Id 0 stands for no rule.
    std::optional<TRDataCj> testRecord() override
    {
        ++recordLoads;
        if (ruleId == 0)
            return std::nullopt;
        TRDataCj rule;
        EXPECT_TRUE(LoadCjRule(rule, QString::number(ruleId)));
        return rule;
    }
    int shownRuleId() override { return ruleId; }
    int selectedLevel() override { return level; }
    std::optional<QString> askTestInput(const TestInputRequest &request) override
    {
        requests.append(request);
        // The fetch runs before the answer is taken, just as a user fetches the page while the
        // input window is still open. The tester's side effects, such as the new test address,
        // therefore happen inside this call.
        if (fetchUrl)
            fetched = request.fetch(*fetchUrl);
        // An empty queue means that the window was cancelled. That differs from a queued empty
        // string, which is a confirmed window without text and leads to a message of its own.
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    }
    void writeTestUrl(const QString &url) override { testUrls.append(url); }
    // The parameter has the same name as the list, so this-> is needed to reach the member.
    void writeCookies(const QString &cookies) override { this->cookies.append(cookies); }
    void hourglass(bool on) override { cursor.append(on); }
    void testRunning(bool running) override
    {
        runningCalls.append(running);
        // Checked at both calls of a test: the host hears true before the run flag is set and
        // false after it is cleared, so it never sees the flag half-way.
        EXPECT_EQ(runState().Working, false) << "told before the test starts and after it ended";
    }
    void selectCleaningRule(int row) override { selectedRows.append(row); }

    int ruleId = 0;
    // No level is selected; the tests of the multi-level walk set it before they start.
    int level = -1;
    int recordLoads = 0;
    QList<std::optional<QString>> answers;
    std::optional<QString> fetchUrl; // "采集源代码" clicked with this address
    QString fetched;
    QList<TestInputRequest> requests;
    QStringList testUrls;
    QStringList cookies;
    QList<bool> cursor;
    QList<bool> runningCalls;
    QList<int> selectedRows;
};

class RuleTesterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        LoadBaseSettings();
        // One attempt, so that a failed request is not repeated and the request counts stay
        // predictable. Tests about repetition raise it themselves.
        runState().NetAttempts = 1;
        runState().ReadTimeoutSeconds = 10;
    }
    void TearDown() override { BaseSettings = TRDATABASE(); }

    int insertRule(const QVariantMap &columns)
    {
        // Keeps the id of the new row in the host, so the rule inserted last is the one under
        // test. Several inserts in one test need no further step to switch rules.
        host.ruleId = insertTestRow(DM->FConnbase(), QStringLiteral("rule_c"), columns);
        return host.ruleId;
    }
    // The multi-level rule of the two-level fixture list walked three levels deep: the main list names the
    // sections; level 1 reads a section's articles, keeping the section number as itemdata1 and leading
    // back to the section; level 2 reads the section again for its articles. Each level takes 3 entries,
    // "sort" 0.
    int insertThreeLevelRule(const FixtureSite &site)
    {
        // A JSON array with one object per level. In the first, "fx" takes both the section number
        // and the article number from a link such as "/multi/a/1-10.html", and "url" uses the
        // section number alone to build "/multi/s/1.html" again. The second has an empty "url", so
        // its links are used as they are found.
        const QString levels = QStringLiteral(
            R"([{"name":"栏目页","sort":0,"num":3,"range":"<ul><%content%></ul>",)"
            R"("fx":"<li><a href=\"/multi/a/<%itemdata1%>-<%fileid%>.html\"><%title%></a></li>","url":"/multi/s/<%itemdata1%>.html"},)"
            R"({"name":"文章页","sort":0,"num":3,"range":"","fx":"<li><a href=\"<%fileid%>\"><%title%></a></li>","url":""}])");
        QVariantMap rule = site.multiListRule();
        rule[QStringLiteral("configs")] =
            PageConfig::WriteRuleConfigs(false, false, levels, QString(), PageConfig::DefaultText());
        return insertRule(rule);
    }
    // Gives an address at which nothing listens. The port belonged to a real site a moment ago, so
    // it is a valid number, but the site is gone and a connection fails at once.
    static QString down()
    {
        int port = 0;
        {
            // The inner block matters: the site has to be destroyed before the address is used.
            FixtureSite gone;
            port = gone.port();
        }
        return QStringLiteral("http://127.0.0.1:%1/list.html").arg(port);
    }

    RunStateGuard state;
    ServicesGuard saved;
    TestProgramFolder folder{TestProgramFolder::WithDataModule};
    RecordingPrompts prompts;
    RecordingLogSink work;
    FakeHost host;
    RecordingTrace trace;
    // Declared last because it keeps working with host and trace, which have to be constructed
    // before it and destroyed after it.
    RuleTester tester{host, trace};
};

} // namespace

// The three list tests on the UTF-8 list: each stage's lines in their colours, the entries numbered from
// "0.", the links composed against the list page, the first one kept as the test address.
TEST_F(RuleTesterTest, ListTestsStopAtTheirStage)
{
    FixtureSite site;
    insertRule(site.utf8ListRule());
    const QString listUrl = site.url(QStringLiteral("/utf8/list.html"));
    // The same tester runs the three stages in turn: 2 ends after the area, 3 adds the entries, 4
    // adds the composed links. Running them on one object also shows that nothing of an earlier
    // test remains.
    for (int step : {2, 3, 4}) {
        SCOPED_TRACE(step);
        tester.teststep(step);
        // The head of the trace is the same at each stage, so it is compared as one block, order
        // and colours included.
        const QList<Line> start = trace.lines.mid(0, 4);
        EXPECT_EQ(start, (QList<Line>{{QStringLiteral(">>列表网址："), TestColour::Blue},
                                      {listUrl, TestColour::Black},
                                      {End, TestColour::Green},
                                      {QStringLiteral("列表网页源文件："), TestColour::Maroon}}));
        EXPECT_TRUE(trace.has(QStringLiteral(">>列表区域规则分析完成。"), TestColour::Teal));
        EXPECT_TRUE(trace.has(QStringLiteral(">>列表区域（<%content%>）："), TestColour::Blue));
        EXPECT_EQ(trace.has(QStringLiteral(">>列表分析结果："), TestColour::Blue), step >= 3);
        EXPECT_EQ(trace.has(QStringLiteral("0."), TestColour::Blue), step >= 3);
        EXPECT_EQ(trace.has(QStringLiteral("9."), TestColour::Blue), step >= 3);
        // The page has ten articles and numbering starts at 0, so "9." is the last entry. A list
        // numbered from 1 would show "10.".
        EXPECT_FALSE(trace.has(QStringLiteral("10."), TestColour::Blue));
        EXPECT_EQ(trace.has(QStringLiteral(">>文章网址合成："), TestColour::Blue), step == 4);
        EXPECT_FALSE(runState().Working);
        EXPECT_EQ(host.cursor.last(), false);
    }
    // An entry: fileid and title as the page has them, no optional values.
    EXPECT_EQ(trace.after(QStringLiteral("0."), 4),
              (QList<Line>{{QStringLiteral("文章地址（<%fileid%>）："), TestColour::Teal},
                           {QStringLiteral("a/1.html"), TestColour::Black},
                           {QStringLiteral("文章标题（<%title%>）："), TestColour::Teal},
                           {FixtureSite::utf8Title(1), TestColour::Black}}));
    // Each link is followed by CRLF, the tenth too, and all of them form one line of the trace.
    QString composed;
    for (int i = 1; i <= 10; ++i)
        composed += site.utf8Link(i) + QStringLiteral("\r\n");
    EXPECT_EQ(trace.after(QStringLiteral(">>文章网址合成："), 2),
              (QList<Line>{{composed, TestColour::Black}, {End, TestColour::Green}}));
    // The last pass composed the links, and the first of them becomes the address that page tests
    // will offer.
    EXPECT_EQ(tester.record().testurl, site.utf8Link(1));
    EXPECT_EQ(trace.restarts, 3) << "each test starts with an empty log";
    EXPECT_TRUE(host.testUrls.isEmpty()) << "a list test writes nothing to the rule";
    // One pair for each of the three tests; an early return that skipped the closing false would
    // break the pattern.
    EXPECT_EQ(host.runningCalls, (QList<bool>{true, false, true, false, true, false}));
}

// A GBK list with thumbnails and an extra value, a rule that keeps cookies: the optional values appear,
// and the cookies the site set are written to the rule.
TEST_F(RuleTesterTest, AGbkListShowsItsOptionalValuesAndKeepsCookies)
{
    // Two articles are enough: with numbering from 0, the second is entry "1.".
    FixtureSite site({.articles = 2});
    QVariantMap rule = site.gbkListRule();
    // The first argument is true here and false in the other list rules; it is what makes the rule
    // keep cookies.
    rule[QStringLiteral("configs")] =
        PageConfig::WriteRuleConfigs(true, false, QString(), QString(), PageConfig::DefaultText());
    insertRule(rule);
    tester.teststep(3);
    // An entry takes two lines for each value. The first four are the address and the title,
    // already covered above, so mid(4) leaves the thumbnail and the extra value.
    EXPECT_EQ(trace.after(QStringLiteral("1."), 8).mid(4),
              (QList<Line>{{QStringLiteral("缩略图（<%litpic%>）："), TestColour::Teal},
                           {QStringLiteral("/gbk/img/2.jpg"), TestColour::Black},
                           {QStringLiteral("附加信息1（itemdata1）："), TestColour::Teal},
                           {QStringLiteral("2024-05-03"), TestColour::Black}}));
    // The rule leaves the title as the page has it, and the page writes a full-width space where
    // gbkTitle returns an ordinary one.
    EXPECT_TRUE(trace.has(FixtureSite::gbkTitle(2).replace(u' ', QStringLiteral("　")), TestColour::Black))
        << "the title as the page writes it";
    // One write for the whole test, not one for each page or entry.
    ASSERT_EQ(host.cookies.size(), 1);
    EXPECT_TRUE(host.cookies[0].contains(QStringLiteral("from_ip"))) << qPrintable(host.cookies[0]);
}

// Faulty rules and sites: each gives its lines and ends the test there.
TEST_F(RuleTesterTest, FaultsEndTheTestWithTheirLine)
{
    FixtureSite site;
    const QString deadUrl = down();
    struct Case
    {
        const char *what;
        QVariantMap rule;
        QList<Line> tail; // the last lines of the trace
    };
    // Each faulty rule is the working one with a single column changed, so the message can be
    // traced to that column.
    QVariantMap noFileid = site.utf8ListRule();
    // The captured tag is the title, so the pattern itself is valid and the missing address tag is
    // the sole fault.
    noFileid[QStringLiteral("RLlisttitle")] = QStringLiteral("<div class=\"item\"><a href=\"<%title%>\">");
    QVariantMap noArea = site.utf8ListRule();
    noArea[QStringLiteral("RLlist")] = QStringLiteral("<table><%content%></table>");
    QVariantMap deadSite = site.utf8ListRule();
    deadSite[QStringLiteral("Urllist")] = deadUrl;
    QVariantMap emptyPage = site.utf8ListRule(QStringLiteral("/empty.html"));
    QVariantMap noTemplate = site.utf8ListRule();
    // The template names a value that this list does not supply and has no file tag, so no link
    // can be composed. That ends in a warning in purple, not in an error in red.
    noTemplate[QStringLiteral("Urlfile")] = QStringLiteral("http://x.example/<%itemdata1%>");
    const Case cases[] = {
        {"no list address",
         {{"name", QStringLiteral("空")}, {"Urllist", QString()}},
         {{QStringLiteral(">>错误：未取得有效的列表网址，请检查规则设置！"), TestColour::Red}}},
        {"no fileid tag",
         noFileid,
         {{End, TestColour::Green},
          {QStringLiteral(">>错误：列表分析规则中缺少文章地址标记（<%fileid%>）！"), TestColour::Red}}},
        {"no area",
         noArea,
         {{QStringLiteral(">>错误：列表区域分析无结果，请检查列表区域规则！\r\n"), TestColour::Red},
          {QStringLiteral(">>错误：列表分析无结果，请检查列表分析规则！"), TestColour::Red}}},
        {"server down",
         deadSite,
         {{QStringLiteral(">>错误：访问列表网址失败！\r\n"), TestColour::Red},
          {QStringLiteral(">>错误：未采集到列表网页！\r\n"), TestColour::Red}}},
        {"empty page", emptyPage, {{QStringLiteral(">>错误：未采集到列表网页！\r\n"), TestColour::Red}}},
        {"no composition",
         noTemplate,
         {{End, TestColour::Green}, {QStringLiteral(">>警告：无有效文章网址合成规则"), TestColour::Purple}}},
    };
    // Two attempts make one repetition, which is the single retry line expected of the dead server
    // below.
    runState().NetAttempts = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The work log is not cleared by the tester's restart, so lines of an earlier case would
        // count in this one.
        work.lines.clear();
        insertRule(c.rule);
        tester.teststep(4);
        // Keeps the start index below from becoming negative when the trace is shorter than
        // expected.
        ASSERT_GE(trace.lines.size(), c.tail.size());
        EXPECT_EQ(trace.lines.mid(trace.lines.size() - c.tail.size()), c.tail);
        // Compares the text; comparing the two char pointers would depend on where the literals
        // are stored.
        if (QLatin1String(c.what) == QLatin1String("no list address")) {
            EXPECT_EQ(trace.lines.size(), 1) << "nothing but the error";
        }
        if (QLatin1String(c.what) == QLatin1String("server down")) {
            // The attempts: one retry line in the work console's record.
            EXPECT_EQ(work.texts(WorkView::Info, LogColour::Green),
                      QStringList{QStringLiteral("状态：访问网页失败，尝试重新访问")});
        }
        EXPECT_FALSE(runState().Working);
    }
}

// A page with the hijack signature in every answer: six rounds of attempts, then the page as it came.
TEST_F(RuleTesterTest, AHijackedListIsFetchedSixRoundsThenUsed)
{
    FixtureSite site;
    // Stored in lower case on purpose, while the site sends the signature in its own spelling, so
    // the search has to ignore letter case.
    BaseSettings.Trojancode = FixtureSite::hijackSignature().toLower();
    runState().NetAttempts = 2;
    insertRule(site.utf8ListRule(QStringLiteral("/hijack/always.html")));
    tester.teststep(3);
    // One request for each of the six rounds. NetAttempts is 2, but an answer does arrive each
    // time, so that repetition for failed requests is not used and the count is 6 and not 12.
    EXPECT_EQ(site.requests().size(), 6);
    // The last entry of the list proves that the page was still analysed after the final round.
    EXPECT_TRUE(trace.has(QStringLiteral("9."), TestColour::Blue));
}

// The multi-level walk: entries numbered from "1.", "num" 3 of 10 with "sort" 0 giving the last three from
// the bottom up, values the level's rule does not name inherited, the first address of the deepest level
// kept; the selected level and the step decide where it stops.
TEST_F(RuleTesterTest, TheMultiLevelWalk)
{
    FixtureSite site;
    insertThreeLevelRule(site);
    // Level index 1 is the second level, so with step 7 the walk passes through both levels and
    // composes the links of the deeper one.
    host.level = 1;
    tester.teststep(7);
    const QString levelOne = QStringLiteral(">>开始测试列表页面[栏目页]");
    const QString levelTwo = QStringLiteral(">>开始测试列表页面[文章页]");
    // Prints the whole trace when the heading is missing, since the index checks that follow would
    // say little without it.
    ASSERT_GE(trace.indexOf(levelOne), 0) << qPrintable(trace.texts().join(u'\n'));
    ASSERT_GT(trace.indexOf(levelTwo), trace.indexOf(levelOne));
    EXPECT_EQ(trace.after(levelOne, 1),
              (QList<Line>{{site.url(QStringLiteral("/multi/s/1.html")) + "\r\n", TestColour::Black}}));
    // Cut at the second heading, because labels and numbers such as "1." are used again at each
    // level and a search in the full trace could find those of the level above.
    const QList<Line> second = trace.lines.mid(trace.indexOf(levelTwo));
    QStringList fileids;
    // Stops one short of the end, as each label is read together with the line after it.
    for (qsizetype i = 0; i + 1 < second.size(); ++i) {
        if (second[i].text == QStringLiteral("文章地址（<%fileid%>）："))
            fileids.append(second[i + 1].text);
    }
    // Ten articles, of which three are taken from the bottom: 10, 9 and 8. The order is part of
    // the check.
    EXPECT_EQ(fileids, (QStringList{QStringLiteral("/multi/a/1-10.html"), QStringLiteral("/multi/a/1-9.html"),
                                    QStringLiteral("/multi/a/1-8.html")}));
    EXPECT_TRUE(second.contains(Line{QStringLiteral("1."), TestColour::Blue}));
    EXPECT_TRUE(second.contains(Line{QStringLiteral("3."), TestColour::Blue}));
    EXPECT_FALSE(second.contains(Line{QStringLiteral("4."), TestColour::Blue}));
    EXPECT_FALSE(second.contains(Line{QStringLiteral("0."), TestColour::Blue}));
    // itemdata1 of the level above, which this level's rule does not name.
    EXPECT_TRUE(second.contains(Line{QStringLiteral("附加信息1（itemdata1）："), TestColour::Teal}));
    // Follows the order of the entries, so the first address here is also the one kept as the test
    // address below.
    const QString composed = site.url(QStringLiteral("/multi/a/1-10.html")) + "\r\n" +
                             site.url(QStringLiteral("/multi/a/1-9.html")) + "\r\n" +
                             site.url(QStringLiteral("/multi/a/1-8.html")) + "\r\n";
    EXPECT_EQ(second.mid(second.size() - 3),
              (QList<Line>{{QStringLiteral("\r\n>>下级网址合成："), TestColour::Blue},
                           {composed, TestColour::Black},
                           {End, TestColour::Green}}));
    EXPECT_EQ(tester.record().testurl, site.url(QStringLiteral("/multi/a/1-10.html")));
    // The level page was asked for with the page above as referer.
    const auto sections = site.requestsTo(QStringLiteral("/multi/s/"));
    // The same section page is asked for twice: once as the page of level 1, and once more because
    // the addresses that level 1 composed lead back to it for level 2.
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[1].referer, site.url(QStringLiteral("/multi/s/1.html")));

    // With the first level selected, step 5 ends after its area, step 6 adds its entries and step
    // 7 adds the composed addresses. These are the list stages 2, 3 and 4 applied to a level.
    const struct
    {
        int step;
        int level;
        QString last;
    } stops[] = {{5, 0, End}, {6, 0, QStringLiteral("/multi/s/1.html")}, {7, 0, End}};
    for (const auto &stop : stops) {
        SCOPED_TRACE(stop.step);
        host.level = stop.level;
        tester.teststep(stop.step);
        // indexOf gives -1 for a missing heading, so this shows that the walk did not go below the
        // selected level.
        EXPECT_LT(trace.indexOf(levelTwo), 0);
        EXPECT_EQ(trace.has(QStringLiteral(">>列表分析结果："), TestColour::Blue), true);
        // Level one lists three entries numbered from 1, so a "3." below its heading means that
        // they were analysed.
        const bool analysed = trace.indexOf(QStringLiteral("3.")) > trace.indexOf(levelOne);
        EXPECT_EQ(analysed, stop.step >= 6);
        EXPECT_EQ(trace.has(QStringLiteral("\r\n>>下级网址合成："), TestColour::Blue), stop.step == 7);
    }
}

// Closing the log window during a multi-level test: no further line, no further page.
TEST_F(RuleTesterTest, ClosingTheLogStopsTheWalk)
{
    FixtureSite site;
    insertThreeLevelRule(site);
    host.level = 1;
    // Closes at the heading of the first level, in the middle of a walk that would otherwise go on
    // to the second.
    trace.closeAt = [](const QString &text) { return text == QStringLiteral(">>开始测试列表页面[栏目页]"); };
    tester.teststep(7);
    EXPECT_EQ(trace.lines.last().text, QStringLiteral(">>开始测试列表页面[栏目页]"));
    EXPECT_EQ(site.requests().size(), 2) << "the list page and the first level's page only";
    EXPECT_FALSE(runState().StopRequested) << "the test's stop ends with it";
    EXPECT_FALSE(runState().Working);
}

TEST_F(RuleTesterTest, AMultiLevelTestWithoutLevelsSaysSo)
{
    FixtureSite site;
    // This rule is the plain list rule without a levels text in its configs, so step 5 has no page
    // to go to.
    insertRule(site.utf8ListRule());
    tester.teststep(5);
    EXPECT_EQ(trace.lines.last(), (Line{QStringLiteral(">>错误：没有正确配置多列表页。"), TestColour::Red}));
}

// The lower-level page test on pasted source: the values of the first match, then the address they
// compose (not made absolute); the test address goes into the rule before the window opens.
TEST_F(RuleTesterTest, LowerPagesOnPastedSource)
{
    insertRule({{"name", QStringLiteral("页")}, {"testurl", QStringLiteral("http://a.example/1.html")}});
    // The link carries a fragment, to show how a character with a meaning of its own in an address
    // passes through the composition.
    host.answers = {QStringLiteral("<p><a class=\"next\" href=\"p2.html#x\">二</a></p>")};
    // The template has blanks around it and the tag in capitals. The expected result shows that
    // the blanks are dropped and that <%FILEID%> is filled like <%fileid%>.
    tester.lowerPageTest({.pagesname = QStringLiteral("内容页"),
                          .pagesrule = QStringLiteral("<a class=\"next\" href=\"<%fileid%>\">"),
                          .pagesurl = QStringLiteral(" http://a.example/<%FILEID%> ")},
                         true);
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_EQ(host.requests[0].prompt, QStringLiteral("请在下栏粘贴“内容页”的网页源代码"));
    EXPECT_TRUE(host.requests[0].urlBar);
    EXPECT_TRUE(host.requests[0].url.isEmpty()) << "mode 3 offers no address";
    // The analysed value keeps the "#" as found, while the composed address has it as %23.
    // Inserted unchanged, it would cut the address off at that point and turn the rest into a
    // fragment.
    EXPECT_EQ(trace.lines,
              (QList<Line>{{QStringLiteral(">>“内容页”的下级页面网址分析结果"), TestColour::Blue},
                           {QStringLiteral("fileid："), TestColour::Teal},
                           {QStringLiteral("p2.html#x\r\n"), TestColour::Black},
                           {End, TestColour::Green},
                           {QStringLiteral(">>“内容页”的下级页面网址合成结果："), TestColour::Blue},
                           {QStringLiteral("http://a.example/p2.html%23x"), TestColour::Black},
                           {End, TestColour::Green}}));

    // An empty message means that the fault is reported in the log and not in a box. A name of one
    // blank counts as no page, and a rule without any tag is refused, as it could yield no
    // address.
    const struct
    {
        LowerPageTest page;
        QString message;
        QList<Line> lines;
    } faults[] = {
        {{.pagesname = QStringLiteral(" ")}, QStringLiteral("请选择需要测试的页面"), {}},
        {{.pagesname = QStringLiteral("内容页")}, QStringLiteral("“内容页”无下级页面网址规则"), {}},
        {{.pagesname = QStringLiteral("内容页"), .pagesrule = QStringLiteral("<a>")},
         QString(),
         {{QStringLiteral(">>错误：“内容页”的下级页面网址规则无页面地址标记，规则无效"), TestColour::Red}}},
    };
    for (const auto &fault : faults) {
        prompts.boxes.clear();
        host.requests.clear();
        tester.lowerPageTest(fault.page, false);
        EXPECT_EQ(prompts.boxes.size(), fault.message.isEmpty() ? 0 : 1);
        if (!fault.message.isEmpty() && !prompts.boxes.isEmpty()) {
            EXPECT_EQ(prompts.boxes[0].text, fault.message);
        }
        EXPECT_EQ(trace.lines, fault.lines);
        // All of these faults are found before the user is asked to paste a source. No answer is
        // queued in this loop either.
        EXPECT_TRUE(host.requests.isEmpty());
    }
}

// Paging in collection mode: area, links, composition on pasted source.
TEST_F(RuleTesterTest, PagingByAreaAndLinks)
{
    insertRule({{"name", QStringLiteral("分页")}});
    const QString page =
        QStringLiteral("<div class=\"pages\"><a href=\"2.html\">2</a><a href=\"3.html\">3</a></div>");
    // Three rules that feed each other: the area cuts out the block of links, the link rule takes
    // each address from that block, and the template completes it.
    const PagingTest paging{.page = QStringLiteral("内容页"),
                            .RLpage = QStringLiteral("<div class=\"pages\"><%content%></div>"),
                            .RLpageurl = QStringLiteral("<a href=\"<%fileid%>\">"),
                            .URLpage = QStringLiteral("http://a.example/<%fileid%>")};
    host.answers = {page};
    tester.pagingUrlTest(paging);
    EXPECT_EQ(host.requests[0].prompt, QStringLiteral("请在下栏输入网页内容页的源代码"));
    // The addresses are joined by CRLF with none after the last, unlike the composed links of a
    // list test, which end in one.
    EXPECT_EQ(trace.lines,
              (QList<Line>{
                  {QStringLiteral(">>分页区域（<%content%>）："), TestColour::Blue},
                  {QStringLiteral("<a href=\"2.html\">2</a><a href=\"3.html\">3</a>"), TestColour::Black},
                  {End, TestColour::Green},
                  {QStringLiteral(">>分页地址（<%fileid%>）："), TestColour::Blue},
                  {QStringLiteral("2.html\r\n3.html"), TestColour::Black},
                  {End, TestColour::Green},
                  {QStringLiteral(">>分页网址合成结果："), TestColour::Blue},
                  {QStringLiteral("http://a.example/2.html\r\nhttp://a.example/3.html"), TestColour::Black},
                  {End, TestColour::Green}}));

    // A page without the area still gets its heading, followed by the note that there is no data,
    // so the user can tell a failed match from a test that did not run.
    host.answers = {QStringLiteral("<p>没有分页</p>")};
    tester.pagingLinksTest(paging);
    EXPECT_EQ(trace.lines.mid(0, 2),
              (QList<Line>{{QStringLiteral(">>分页区域（<%content%>）："), TestColour::Blue},
                           {QStringLiteral("无数据"), TestColour::Black}}));

    // Each case fills one field more than the one before, which fixes the order of the checks:
    // page, area, links, composition. Each gives a single box although later fields are missing as
    // well.
    const struct
    {
        PagingTest paging;
        QString message;
    } faults[] = {
        {{}, QStringLiteral("未选择所属采集页")},
        {{.page = QStringLiteral("内容页")}, QStringLiteral("未填写分页区域规则")},
        {{.page = QStringLiteral("内容页"), .RLpage = paging.RLpage}, QStringLiteral("未填写分页链接规则")},
        {{.page = QStringLiteral("内容页"), .RLpage = paging.RLpage, .RLpageurl = paging.RLpageurl},
         QStringLiteral("未填写分页网址合成规则")}};
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.message.toStdString());
        prompts.boxes.clear();
        // Filled again for each round, so that a missing message cannot be mistaken for a
        // cancelled window.
        host.answers = {page};
        tester.pagingUrlTest(fault.paging);
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(prompts.boxes[0].text, fault.message);
    }
    // An empty text, not an empty queue: the window was confirmed with nothing in it, and that
    // gets its own message.
    host.answers = {QString()};
    prompts.boxes.clear();
    tester.pagingAreaTest(paging);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("没有输入用于测试的网页源代码"));
}

// Paging in logic mode: the address decomposed, the numbers the run walks (zero-padded, the end bound
// excluded), at most a hundred of them in the preview; the bounds checked start, end, step.
TEST_F(RuleTesterTest, PagingByNumbers)
{
    insertRule(
        {{"name", QStringLiteral("分页")}, {"testurl", QStringLiteral("http://a.example/list_5.html")}});
    PagingTest paging{.page = QStringLiteral("内容页"),
                      .subpageRL2 = QStringLiteral("http://a.example/<%fileid%>.html"),
                      .subpagestart = QStringLiteral("01"),
                      .subpageend = QStringLiteral("10"),
                      .subpagestep = QStringLiteral("1"),
                      .subpageurl2 = QStringLiteral("http://a.example/<%fileid%>_<%step%>.html")};
    host.answers = {QStringLiteral("http://a.example/list_5.html")};
    tester.pagingNumbersTest(paging);
    ASSERT_EQ(host.requests.size(), 1);
    EXPECT_FALSE(host.requests[0].urlBar);
    EXPECT_EQ(host.requests[0].content, QStringLiteral("http://a.example/list_5.html")) << "mode 2";
    // From 01 with step 1, the numbers run to 09; the end bound 10 itself is not used. The width
    // of 2 with a zero as filler gives the same padding.
    QStringList urls;
    for (int i = 1; i <= 9; ++i)
        urls.append(QStringLiteral("http://a.example/list_5_%1.html").arg(i, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(trace.lines,
              (QList<Line>{{QStringLiteral(">>网址分解分页地址（<%fileid%>）："), TestColour::Blue},
                           {QStringLiteral("list_5"), TestColour::Black},
                           {End, TestColour::Green},
                           {QStringLiteral(">>分页网址合成结果部分预览："), TestColour::Blue},
                           {urls.join(QStringLiteral("\r\n")), TestColour::Black},
                           {End, TestColour::Green}}));

    // Without the cap these bounds would yield 99999 addresses in one line of the log.
    paging.subpageend = QStringLiteral("100000");
    host.answers = {QStringLiteral("http://a.example/list_5.html")};
    tester.pagingNumbersTest(paging);
    // The number of parts equals the number of addresses only because there is no CRLF after the
    // last one.
    EXPECT_EQ(trace.lines[4].text.split(QStringLiteral("\r\n")).size(), 100);

    // Start, end and step are each checked first for being filled in, then for being a number. The
    // second case has a faulty start and no end and reports the start, which shows that one bound
    // is finished before the next is looked at.
    const struct
    {
        QString start, end, step, message;
    } bounds[] = {{"", "9", "1", "未填写分页增量起始编号"}, {"a", "", "1", "分页增量起始编号必须为数字"},
                  {"1", "", "1", "未填写分页增量结束编号"}, {"1", "9x", "1", "分页增量结束编号必须为数字"},
                  {"1", "9", "", "未填写分页增量步长"},     {"1", "9", "一", "分页增量步长必须为数字"}};
    for (const auto &bound : bounds) {
        SCOPED_TRACE(bound.message.toStdString());
        prompts.boxes.clear();
        paging.subpagestart = bound.start;
        paging.subpageend = bound.end;
        paging.subpagestep = bound.step;
        // Supplied again for each round, because the earlier test has used up its answer.
        host.answers = {QStringLiteral("http://a.example/list_5.html")};
        tester.pagingNumbersTest(paging);
        ASSERT_EQ(prompts.boxes.size(), 1);
        EXPECT_EQ(prompts.boxes[0].text, bound.message);
    }
}

// The data-item test and the chain with the options as the controls hold them, each step's label in order.
TEST_F(RuleTesterTest, TheItemChainRunsTheOptionsInOrder)
{
    insertRule({{"name", QStringLiteral("项")}});
    // Replaces the real conversion with a fixed one and checks what it is called with: flags 5 and
    // no capitals. Letters stay as they are, so the later steps have predictable lengths.
    Installed pinyin(pinyinHook(), [](const QString &text, int flags, bool upper) {
        EXPECT_EQ(flags, 5);
        EXPECT_FALSE(upper);
        return HookResult{QString(text).replace(QStringLiteral("标题"), QStringLiteral("biaoti")), true};
    });
    // The prefix makes the text handed to the segmenter visible in the result, so the last value
    // shows what was removed before the call.
    Installed segment(segmentWordsHook(), [](const SegmentWordsRequest &request) {
        return HookResult{QStringLiteral("分词:") + request.text, true};
    });
    // Two cleaning groups in stored form. The first turns "%41" into "A" and runs before the
    // decoding; the second turns "CDE" into "后" and runs after the change of case.
    ItemTest test{.name = QStringLiteral("标题"),
                  .item = {},
                  .cleaningText = QStringLiteral(
                      "<@前@><%~%>%41<%=%>A<%~%><@/前@>\r\n<@后@><%~%>CDE<%=%>后<%~%><@/后@>")};
    // With both switches off, Latin letters and digits are not kept as words, which is why just
    // one character reaches the segmenter at the end.
    BaseSettings.wsuselatin = false;
    BaseSettings.wsusenumer = false;
    test.item.rule = QStringLiteral("<h1><%content%></h1>");
    test.item.istotrim = true;
    test.item.zlgroup = QStringLiteral("前");
    test.item.isdecode = true;
    test.item.istopy = true;
    test.item.cutlen = 12;
    test.item.charcase = 2;
    test.item.hzlgroup = QStringLiteral("后");
    test.item.isws = true;
    // The two blanks inside the heading are removed by istotrim; the first expected value begins
    // directly with "%41".
    host.answers = {QStringLiteral("<h1>  %41标题abcdefgh  </h1>")};
    tester.itemRuleTest(test);
    EXPECT_EQ(host.requests[0].prompt, QStringLiteral("请在内容栏输入“标题”数据项所在页面的源代码"));
    QStringList labels;
    QStringList values;
    // Labels are blue and values are not, so the two lists run in parallel and values[n] is the
    // result of the step named by labels[n].
    for (const Line &line : trace.lines) {
        if (line.colour == TestColour::Blue)
            labels.append(line.text);
        else
            values.append(line.text);
    }
    EXPECT_EQ(
        labels,
        (QStringList{
            QStringLiteral(">>“标题”数据项分析结果："), QStringLiteral(">>“标题”数据项前置整理结果："),
            QStringLiteral(">>“标题”数据项结果解码："), QStringLiteral(">>“标题”数据项汉字转拼音："),
            QStringLiteral(">>“标题”数据项截取值："), QStringLiteral(">>“标题”数据项大小写转换："),
            QStringLiteral(">>“标题”数据项后置整理结果："), QStringLiteral(">>“标题”数据项分词结果：")}));
    EXPECT_EQ(values.first(), QStringLiteral("%41标题abcdefgh\r\n"));
    EXPECT_EQ(values[1], QStringLiteral("A标题abcdefgh\r\n"));
    // The cut counts characters after the pinyin step: "Abiaotiabcdefgh" has 15, and the first 12
    // are "A", "biaoti" and "abcde". Cutting before the conversion would have kept all 11
    // characters.
    EXPECT_EQ(values[4], QStringLiteral("Abiaotiabcde\r\n"));
    EXPECT_EQ(values[5], QStringLiteral("ABIAOTIABCDE\r\n"));
    // "CDE" stands in the text only because the cut left "cde" at the end and the case step raised
    // it, so this value depends on the order of all the steps before it.
    EXPECT_EQ(values[6], QStringLiteral("ABIAOTIAB后\r\n"));
    EXPECT_EQ(values[7], QStringLiteral("分词:后\r\n")) << "tags, letters and digits are no words";
}

// A rule without "<%content%>" is a fixed value, as in the run; an item rule that finds nothing gives an
// empty value; a regular expression that does not compile says so and asks for nothing.
TEST_F(RuleTesterTest, ItemRulesAndRegularExpressions)
{
    insertRule({{"name", QStringLiteral("项")}});
    ItemTest fixed{.name = QStringLiteral("来源")};
    // The mark in front is removed and the rest is taken literally, brackets included.
    fixed.item.rule = QStringLiteral("<%var%>本站原创(1)");
    host.answers = {QStringLiteral("<p>页</p>")};
    tester.itemRuleTest(fixed);
    EXPECT_EQ(trace.lines.value(1).text, QStringLiteral("本站原创(1)\r\n"));

    ItemTest regex{.name = QStringLiteral("正文")};
    // The group is left open, so the pattern does not compile.
    regex.item.ruleregex = QStringLiteral("<p>(");
    tester.itemRegexTest(regex);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_TRUE(prompts.boxes[0].text.startsWith(QStringLiteral("正则表达式语法错误：")));
    // Longer than the prefix alone, so the reason given by the expression engine has to follow it.
    EXPECT_GT(prompts.boxes[0].text.size(), QStringLiteral("正则表达式语法错误：").size());
    EXPECT_EQ(host.requests.size(), 1) << "no input asked after the first test";

    // With regexgroup the value is the bracketed part without its tags. The second paragraph uses
    // capital tags and is not in the result although regexglobal is set, so the pattern is matched
    // with regard to case.
    regex.item.ruleregex = QStringLiteral("<p>([^<]*)</p>");
    regex.item.regexglobal = true;
    regex.item.regexgroup = true;
    host.answers = {QStringLiteral("<p>一</p><P>二</P>")};
    tester.itemRegexTest(regex);
    EXPECT_EQ(trace.lines.value(1).text, QStringLiteral("一\r\n"));

    // A pattern that backtracks without end on a 1 MB page: the engine's limits give no value.
    regex.item.ruleregex = QStringLiteral("(a+)+$");
    regex.item.regexgroup = false;
    // The final "!" keeps "$" from matching after the run of letters, so the engine would try ever
    // more ways of splitting the run between the inner and the outer plus.
    host.answers = {QString(1024 * 1024, u'a') + u'!'};
    QElapsedTimer clock;
    clock.start();
    tester.itemRegexTest(regex);
    EXPECT_EQ(trace.lines.value(1).text, QStringLiteral("\r\n"));
    // A generous bound, meant to tell an engine that gives up from one that hangs, not to measure
    // speed.
    EXPECT_LT(clock.elapsed(), 30000);
}

// With "istrimrule" the blanks and line breaks around an item rule or a lower-level page rule go before use;
// without it they are part of the rule and the pasted page does not match.
TEST_F(RuleTesterTest, RulesAreTrimmedWhenTheSettingsSaySo)
{
    insertRule({{"name", QStringLiteral("项")}});
    for (const bool trim : {true, false}) {
        // Set before each test on the same tester, so the setting has to be looked at when a test
        // runs and not once at the start.
        BaseSettings.istrimrule = trim;
        ItemTest item{.name = QStringLiteral("正文")};
        item.item.rule = QStringLiteral(" <b><%content%></b>\r\n");
        host.answers = {QStringLiteral("<b>值</b>")};
        tester.itemRuleTest(item);
        // A rule that does not match gives an empty value, and the line then consists of its CRLF
        // alone.
        EXPECT_EQ(trace.lines.value(1).text, trim ? QStringLiteral("值\r\n") : QStringLiteral("\r\n"))
            << trim;

        host.answers = {QStringLiteral("<a href=\"p2.html\">")};
        tester.lowerPageTest({.pagesname = QStringLiteral("内容页"),
                              .pagesrule = QStringLiteral("\r\n<a href=\"<%fileid%>\"> "),
                              .pagesurl = QString()},
                             false);
        // The lower-page test goes through the same setting. Its failure looks different: the note
        // for no data stands where the first label would be.
        EXPECT_EQ(trace.lines.value(1).text, trim ? QStringLiteral("fileid：") : QStringLiteral("无数据"))
            << trim;
    }
}

// The cleaning test: an empty rule in row 3 names the row, selects it and opens no input window; otherwise
// the rows apply one after another.
TEST_F(RuleTesterTest, CleaningRulesOnTestText)
{
    insertRule({{"name", QStringLiteral("整理")}});
    // The second rule can apply only to what the first one produces, and the third is the empty
    // one that has to be caught before anything runs.
    CleaningTest test{.group = QStringLiteral("正文整理"),
                      .rules = {{QStringLiteral("甲"), QStringLiteral("乙")},
                                {QStringLiteral("乙\n"), QStringLiteral("丙")},
                                {QString(), QStringLiteral("x")}}};
    tester.cleaningTest(test);
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("规则不能为空，请修改第3条替换规则"));
    // The message counts from one and the grid from zero, so "第3条" goes with row 2.
    EXPECT_EQ(host.selectedRows, QList<int>{2});
    EXPECT_TRUE(host.requests.isEmpty());

    test.rules.removeLast();
    // Traced through the rows: "甲\n丁" becomes "乙\n丁", and then "乙\n" becomes "丙", which leaves
    // "丙丁". The line break in the second rule is matched as part of it.
    host.answers = {QStringLiteral("甲\n丁")};
    tester.cleaningTest(test);
    EXPECT_EQ(host.requests[0].prompt, QStringLiteral("请在下栏粘贴需要进行整理的测试数据"));
    EXPECT_FALSE(host.requests[0].urlBar);
    EXPECT_EQ(trace.lines, (QList<Line>{{QStringLiteral(">>“正文整理”整理结果："), TestColour::Blue},
                                        {QStringLiteral("丙丁"), TestColour::Black},
                                        {End, TestColour::Green}}));

    prompts.boxes.clear();
    tester.cleaningTest({.group = QStringLiteral(" ")});
    ASSERT_EQ(prompts.boxes.size(), 1);
    EXPECT_EQ(prompts.boxes[0].text, QStringLiteral("请选择整理组"));
}

// The input window's "采集源代码": the address fetched with the list address as referer, its cookies
// kept, the address becoming the test address; a local file the user typed is read.
TEST_F(RuleTesterTest, FetchingInTheInputWindow)
{
    FixtureSite site;
    QVariantMap rule = site.utf8ListRule();
    rule[QStringLiteral("configs")] =
        PageConfig::WriteRuleConfigs(true, false, QString(), QString(), PageConfig::DefaultText());
    insertRule(rule);
    // The list page is fetched from the input window although the test is about a data item; the
    // user may fetch any page there.
    host.fetchUrl = site.url(QStringLiteral("/utf8/list.html"));
    host.answers = {QStringLiteral("<p>x</p>")};
    tester.itemRuleTest({.name = QStringLiteral("标题")});
    EXPECT_TRUE(host.fetched.contains(FixtureSite::utf8Title(3)));
    const auto asked = site.requestsTo(QStringLiteral("/utf8/list.html"));
    // One request, so the fetch in the window is the only access and the item test works on the
    // pasted text.
    ASSERT_EQ(asked.size(), 1);
    // The referer equals the fetched address just because the list page itself was fetched; what
    // is being checked is that the rule's list address is sent.
    EXPECT_EQ(asked[0].referer, site.url(QStringLiteral("/utf8/list.html")));
    EXPECT_EQ(tester.record().testurl, *host.fetchUrl);
    ASSERT_EQ(host.cookies.size(), 1) << "written as the window closed";
    EXPECT_TRUE(host.cookies[0].contains(QStringLiteral("from_ip")));

    // The next input window offers the address and first writes it into the rule.
    host.fetchUrl.reset();
    host.answers = {QStringLiteral("<p>x</p>")};
    tester.itemRuleTest({.name = QStringLiteral("标题")});
    EXPECT_EQ(host.testUrls.last(), site.url(QStringLiteral("/utf8/list.html")));

    const QString local = folder.file(QStringLiteral("page.html"));
    // The page names its encoding, so the Chinese text can be recognised only if the file is
    // decoded like a page and not merely copied.
    ASSERT_TRUE(
        writeTestFile(local, QByteArray("<html><head><meta charset=\"utf-8\"></head><p>本地</p></html>")));
    host.fetchUrl = local;
    // The answer is empty because just the fetch matters here, and the host performs it before it
    // gives the answer.
    host.answers = {QString()};
    tester.itemRuleTest({.name = QStringLiteral("标题")});
    EXPECT_TRUE(host.fetched.contains(QStringLiteral("本地")));
}

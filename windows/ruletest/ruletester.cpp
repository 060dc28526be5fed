// The rule tester: running a test, its trace, the test input, and the list tests.
#include "windows/ruletest/ruletester.h"

#include "engine/net/fetch.h"
#include "engine/net/url.h"
#include "engine/platform/runstate.h"
#include "engine/rules/rulepattern.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/text.h"
#include "run/keywords.h"
#include "run/listround.h"
#include "run/pagefetch.h"
#include "run/rulefetch.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString FileidTag = QStringLiteral("<%fileid%>");

// A test ends when its log window was closed (Working cleared) or a stop was asked for.
bool testStopped()
{
    return !runState().Working || runState().StopRequested;
}

QString levelName(const TListPage &level)
{
    return u'[' + level.name + u']';
}

// The order a level's entries are walked in the trace: "sort" 0 from the last match to the first, 1 from the
// first to the last, 2 shuffled.
int levelWalkingSort(int sort)
{
    return sort == 0 ? 1 : sort == 1 ? 0 : sort;
}

} // namespace

RuleTester::RuleTester(RuleTestHost &host, TestLogSink &sink) : m_host(host), m_sink(sink) {}

void RuleTester::run(const std::function<void()> &body)
{
    // A second click while a test fetches (events are dispatched meanwhile) starts nothing.
    if (m_running)
        return;
    m_running = true;
    m_host.testRunning(true);
    m_sink.restart();
    WorkStateStart();
    try {
        body();
    } catch (const std::exception &) {
        // Whatever went wrong ends the test; the working flag is cleared below all the same.
    }
    m_sink.flush();
    // The test's own stop requests end with it: a request left behind would stop the next run before it
    // began.
    runState().Working = false;
    runState().StopRequested = false;
    m_host.hourglass(false);
    m_running = false;
    m_host.testRunning(false);
}

bool RuleTester::working() const
{
    return runState().Working;
}

void RuleTester::TestLog(const QString &text, QRgb colour)
{
    // Once the log window was closed the rest of the test writes nothing.
    if (!working())
        return;
    m_sink.line(RemoveNulChars(text), colour);
}

void RuleTester::endLine()
{
    TestLog(TestLines::End, TestColour::Green);
}

bool RuleTester::loadRecord()
{
    const std::optional<TRDataCj> record = m_host.testRecord();
    if (!record)
        return false;
    m_record = *record;
    return true;
}

bool RuleTester::recordIsShownRule()
{
    return m_record.have && m_record.id != 0 && m_record.id == m_host.shownRuleId();
}

// ---- the list tests

void RuleTester::teststep(int curstep)
{
    run([&] {
        if (!loadRecord())
            return;
        const QString listurl = F_listurl();
        if (listurl.isEmpty())
            return;
        m_host.hourglass(true);
        // The list address is the rule's own: it is read even when it names a file of this machine.
        const QString listhtml = F_listhtml(listurl, listurl, true, QString());
        if (listhtml.isEmpty() || !working())
            return;
        const QString listrange = F_listRange(listhtml);
        if (curstep == 2 || !working())
            return;
        QList<ListLevelItem> Jparas;
        QString fileids;
        if (!F_listfx(Jparas, listurl, listrange, fileids) || curstep == 3)
            return;
        if (!working())
            return;
        F_fileurl(listurl, fileids);
        if (curstep == 4)
            return;
        QList<TListPage> levels;
        if (!PageConfig::ParseListPages(m_record.mlistpages, &levels)) {
            TestLog(QStringLiteral(">>错误：没有正确配置多列表页。"), TestColour::Red);
            return;
        }
        // The first entry's values are what the first level inherits; its address is the test address.
        ListLevelItem parent = Jparas.value(0);
        parent.link = listurl;
        F_MlistRecursive(levels, parent, 0, curstep, m_record.testurl, listurl);
    });
}

QString RuleTester::F_getlisturl() const
{
    const QStringList lines = MemoLines(m_record.Urllist);
    if (lines.isEmpty())
        return {};
    // Expanded on a copy: a test does not advance the line's counters.
    QString line = TrimAll(lines.first());
    QString address;
    ExpandValueMarkers(line, address);
    return address;
}

QString RuleTester::F_listurl()
{
    const QString url = F_getlisturl();
    if (url.isEmpty()) {
        TestLog(QStringLiteral(">>错误：未取得有效的列表网址，请检查规则设置！"), TestColour::Red);
        return {};
    }
    TestLog(QStringLiteral(">>列表网址："), TestColour::Blue);
    TestLog(LoggedAddress(url), TestColour::Black);
    endLine();
    return url;
}

QString RuleTester::F_listhtml(const QString &listurl, const QString &listrefer, bool showcode,
                               const QString &origin)
{
    const QString referer = m_record.listnorefer ? QString() : listrefer;
    PageReply reply;
    // The run's own fetch: attempts, access delay, hijack rounds, cookies updated in place.
    const PageFetchEnd end = FetchPageSeries(m_record, RuleRequest(m_record, listurl, referer, origin), reply,
                                             {.stopRequested = testStopped});
    if (m_record.syncookies)
        m_host.writeCookies(m_record.lgcookies);
    if (end == PageFetchEnd::Failed)
        TestLog(QStringLiteral(">>错误：访问列表网址失败！\r\n"), TestColour::Red);
    const QString page = end == PageFetchEnd::Fetched ? reply.text : QString();
    if (page.isEmpty()) {
        TestLog(QStringLiteral(">>错误：未采集到列表网页！\r\n"), TestColour::Red);
    } else if (showcode) {
        TestLog(QStringLiteral("列表网页源文件："), TestColour::Maroon);
        TestLog(page + CrLf, TestColour::Black);
        endLine();
    }
    return page;
}

QString RuleTester::F_listRange(const QString &listhtml)
{
    if (m_record.RLlist.isEmpty()) {
        TestLog(QStringLiteral(">>警告：未设置列表区域规则！\r\n"), TestColour::Purple);
        return listhtml;
    }
    const QString area = CutByContentRule(m_record.RLlist, listhtml);
    if (area.isEmpty()) {
        TestLog(QStringLiteral(">>错误：列表区域分析无结果，请检查列表区域规则！\r\n"), TestColour::Red);
        return area;
    }
    TestLog(QStringLiteral(">>列表区域规则分析完成。"), TestColour::Teal);
    TestLog(TestLines::Hyphens, TestColour::Green);
    TestLog(QStringLiteral(">>列表区域（<%content%>）："), TestColour::Blue);
    TestLog(area, TestColour::Black);
    endLine();
    return area;
}

void RuleTester::showEntry(const QString &number, const QString &fileid, const QString &title,
                           const ListLevelItem &values)
{
    TestLog(TestLines::Hyphens, TestColour::Green);
    TestLog(number, TestColour::Blue);
    TestLog(QStringLiteral("文章地址（<%fileid%>）："), TestColour::Teal);
    TestLog(fileid, TestColour::Black);
    TestLog(QStringLiteral("文章标题（<%title%>）："), TestColour::Teal);
    TestLog(title, TestColour::Black);
    const std::pair<QString, QString> optional[] = {
        {QStringLiteral("缩略图（<%litpic%>）："), values.litpic},
        {QStringLiteral("附加信息1（itemdata1）："), values.para1},
        {QStringLiteral("附加信息2（itemdata2）："), values.para2},
        {QStringLiteral("附加信息3（itemdata3）："), values.para3},
    };
    for (const auto &[label, value] : optional) {
        if (value.isEmpty())
            continue;
        TestLog(label, TestColour::Teal);
        TestLog(value, TestColour::Black);
    }
}

bool RuleTester::F_listfx(QList<ListLevelItem> &Jparas, const QString &listurl, const QString &listrange,
                          QString &fileids)
{
    const QString &rule = m_record.RLlisttitle;
    if (FindText(FileidTag, rule, false) == 0) {
        TestLog(QStringLiteral(">>错误：列表分析规则中缺少文章地址标记（<%fileid%>）！"), TestColour::Red);
        return false;
    }
    const Tregpara matches = MatchMarkerRule(rule, listrange, true);
    if (matches.isEmpty()) {
        TestLog(QStringLiteral(">>错误：列表分析无结果，请检查列表分析规则！"), TestColour::Red);
        return false;
    }
    const QString linkTemplate = ListLinkTemplate(m_record.Urlfile);
    const bool composes = FindText(FileidTag, linkTemplate, false) > 0;
    TestLog(QStringLiteral(">>列表分析结果："), TestColour::Blue);
    bool first = true;
    for (qsizetype i = 0; i < matches.size(); ++i) {
        const ListMatch match = ReadListMatch(matches[i], linkTemplate);
        const ListLevelItem values{.link = QString(),
                                   .title = match.title,
                                   .litpic = match.litpic,
                                   .para1 = match.paras[0],
                                   .para2 = match.paras[1],
                                   .para3 = match.paras[2]};
        Jparas.append(values);
        showEntry(QString::number(i) + u'.', match.fileid, match.title, values);
        if (!composes)
            continue;
        const QString url = ResolveListLink(match.link, listurl);
        // A file of this machine named on a web page is never read: the run drops it, so the test shows why.
        if (!LocalAddressAllowed(listurl, url)) {
            TestLog(QStringLiteral("错误：网页中的本地文件地址不允许读取：") + url, TestColour::Red);
            continue;
        }
        if (first)
            m_record.testurl = url;
        first = false;
        fileids += url + CrLf;
    }
    endLine();
    return true;
}

void RuleTester::F_fileurl(const QString &listurl, const QString &fileids)
{
    Q_UNUSED(listurl)
    if (FindText(FileidTag, ListLinkTemplate(m_record.Urlfile), false) == 0) {
        TestLog(QStringLiteral(">>警告：无有效文章网址合成规则"), TestColour::Purple);
        return;
    }
    TestLog(QStringLiteral(">>文章网址合成："), TestColour::Blue);
    TestLog(fileids, TestColour::Black);
    endLine();
}

void RuleTester::F_MlistRecursive(const QList<TListPage> &levels, const ListLevelItem &parent, int Pidx,
                                  int AStep, const QString &listurl, const QString &Areferurl)
{
    if (Pidx < 0 || Pidx >= levels.size() || !working())
        return;
    const TListPage &level = levels[Pidx];
    const QString name = level.name;
    // The level's address was found on the page above it.
    const QString page = F_listhtml(listurl, Areferurl, false, Areferurl);
    if (page.isEmpty() || !working())
        return;
    TestLog(QStringLiteral(">>开始测试列表页面[") + name + u']', TestColour::Blue);
    TestLog(LoggedAddress(listurl) + CrLf, TestColour::Black);

    QString area = page;
    if (!TrimAll(level.range).isEmpty()) {
        area = CutByContentRule(TrimAll(level.range), page);
        if (area.isEmpty()) {
            TestLog(QStringLiteral(">>错误：列表区域分析无结果，请检查多列表页面") + levelName(level) +
                        QStringLiteral("的列表区域规则！"),
                    TestColour::Red);
            return;
        }
        TestLog(QStringLiteral(">>列表区域规则分析完成。"), TestColour::Teal);
        TestLog(TestLines::Hyphens, TestColour::Green);
        TestLog(QStringLiteral(">>列表区域（<%content%>）："), TestColour::Blue);
        TestLog(area, TestColour::Black);
        endLine();
    } else {
        TestLog(QStringLiteral(">>警告：未设置列表区域规则！\r\n"), TestColour::Purple);
    }
    const bool selected = Pidx == m_host.selectedLevel();
    if ((selected && AStep == 5) || !working())
        return;

    const QString fx = TrimAll(level.fx);
    if (fx.isEmpty()) {
        TestLog(QStringLiteral(">>错误：多列表页面") + levelName(level) +
                    QStringLiteral("未设置列表分析规则。"),
                TestColour::Red);
        return;
    }
    if (FindText(FileidTag, fx, false) == 0) {
        TestLog(QStringLiteral(">>错误：多列表页面") + levelName(level) +
                    QStringLiteral("列表分析规则中缺少页面地址标记（") + FileidTag + QStringLiteral("）！"),
                TestColour::Red);
        return;
    }
    const Tregpara matches = MatchMarkerRule(fx, area, true);
    if (matches.isEmpty()) {
        TestLog(QStringLiteral(">>错误：列表分析无结果，请检查多列表页面") + levelName(level) +
                    QStringLiteral("的列表分析规则！"),
                TestColour::Red);
        return;
    }
    TestLog(QStringLiteral(">>列表分析结果："), TestColour::Blue);
    const qsizetype limit = ListTakingLimit(matches.size(), level.num);
    QString urls;
    qsizetype entries = 0;
    std::optional<ListLevelItem> last;
    for (const int index : ListTakingOrder(matches.size(), levelWalkingSort(level.sort))) {
        if (entries >= limit || !working())
            break;
        const LevelMatch match = ReadLevelMatch(level, matches[index], parent);
        last = match.item;
        if (match.fileid.isEmpty())
            continue;
        if (!LocalAddressAllowed(listurl, match.item.link)) {
            TestLog(QStringLiteral("错误：网页中的本地文件地址不允许读取：") + match.item.link,
                    TestColour::Red);
            continue;
        }
        if (entries == 0)
            m_record.testurl = match.item.link;
        ++entries;
        urls += match.item.link + CrLf;
        showEntry(QString::number(entries) + u'.', match.fileid, match.ownTitle, match.item);
    }
    if ((selected && AStep == 6) || !working())
        return;
    TestLog(QStringLiteral("\r\n>>下级网址合成："), TestColour::Blue);
    TestLog(urls, TestColour::Black);
    endLine();
    if ((selected && AStep == 7) || !last)
        return;
    // The walk goes on down the last entry it walked: its values are what the next level inherits.
    F_MlistRecursive(levels, *last, Pidx + 1, AStep, last->link, listurl);
}

// ---- the test input

bool RuleTester::ShowTestInput(const QString &prompt, int mode)
{
    m_input.clear();
    // The record's test address goes into the rule it came from, never into another rule shown since.
    if (recordIsShownRule())
        m_host.writeTestUrl(m_record.testurl);
    if (mode >= 1 && mode <= 3)
        loadRecord();
    TestInputRequest request{.prompt = prompt,
                             .urlBar = mode == 1 || mode == 3,
                             .url = mode == 1 ? m_record.testurl : QString(),
                             .content = mode == 2 ? m_record.testurl : QString(),
                             .fetch = [this](const QString &url) {
                                 const QString page = FetchTestPage(url);
                                 m_record.testurl = url;
                                 return page;
                             }};
    const std::optional<QString> text = m_host.askTestInput(request);
    if (text)
        m_input = *text;
    if (m_record.syncookies && recordIsShownRule())
        m_host.writeCookies(m_record.lgcookies);
    return text.has_value();
}

QString RuleTester::FetchTestPage(const QString &url)
{
    QString referer = F_getlisturl();
    if (referer.isEmpty())
        referer = url;
    // An address the user typed is the user's own, like the rule's list addresses: a local file is read.
    PageReply reply;
    FetchByRule(m_record, RuleRequest(m_record, url, referer, QString()), reply);
    return reply.text;
}

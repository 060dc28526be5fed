// The list round's routines one by one, as the rule tester calls them: the next list address, the list
// area, the items with their filters, limits and links, and the multi-level walk.
#include "engine/text/random.h"
#include "listtestbase.h"

#include "run/keywords.h"
#include <QTemporaryDir>
#include <QUrl>

namespace {

class ListParseTest : public ListTestBase
{
protected:
    // A job on a web list page with a plain list analysis rule.
    static TRDataFile webJob(const QString &listlink = QStringLiteral("http://list.example/dir/page.html"))
    {
        TRDataFile job;
        job.listlink = listlink;
        job.datacj.RLlisttitle = QStringLiteral("<li><a href=\"<%fileid%>\"><%title%></a></li>");
        job.datacj.lentl = 100;
        job.datacj.getall = true;
        return job;
    }
    static QString area(const QList<std::pair<QString, QString>> &items)
    {
        QString html = QStringLiteral("<ul>\r\n");
        for (const auto &[link, title] : items)
            html += QStringLiteral("<li><a href=\"%1\">%2</a></li>\r\n").arg(link, title);
        return html + QStringLiteral("</ul>");
    }
    // Titles "标题1" ... "标题n", those with a number in keep also holding "保留".
    static QString numberedArea(int n, const QList<int> &keep = {})
    {
        QList<std::pair<QString, QString>> items;
        for (int i = 1; i <= n; ++i) {
            items.append(
                {QStringLiteral("/a/%1.html").arg(i),
                 QStringLiteral("标题%1").arg(i) + (keep.contains(i) ? QStringLiteral("保留") : QString())});
        }
        return area(items);
    }
    static QStringList numbersOf(const ListItems &items)
    {
        QStringList numbers;
        for (const QString &link : items.links)
            numbers.append(link.section(u'/', -1).section(u'.', 0, 0));
        return numbers;
    }
};

} // namespace

TEST_F(ListParseTest, TheNextListAddressAndItsBadForms)
{
    struct Case
    {
        const char *name;
        QString urllist;
        QString listlink;
        QString storedAfter;
        QString error;
    };
    const Case cases[] = {
        {"empty", QString(), QString(), QString(), QStringLiteral("错误：采集规则缺少列表网址！")},
        {"blank first line", QStringLiteral("  \r\nhttp://a.example/2"), QString(),
         QStringLiteral("http://a.example/2\r\n"),
         QStringLiteral("错误：未取得有效的列表网址，请检查采集规则-列表设置！")},
        {"three lines",
         QStringLiteral(" http://a.example/1 \r\nhttp://a.example/2\r\nhttp://a.example/3\r\n"),
         QStringLiteral("http://a.example/1"),
         QStringLiteral("http://a.example/2\r\nhttp://a.example/3\r\nhttp://a.example/1"), QString()},
        {"step tag", QStringLiteral("http://a.example/p<%s=loop,1,3,1,3%>.html"),
         QStringLiteral("http://a.example/p3.html"),
         QStringLiteral("http://a.example/p<%s=loop,1,3,1,1%>.html"), QString()},
    };
    for (const Case &c : cases) {
        log.lines.clear();
        const int rule = insertTestRow(DM->FConnbase(), QStringLiteral("rule_c"), {{"Urllist", c.urllist}});
        TRDataFile job;
        job.datacj.id = rule;
        job.datacj.Urllist = c.urllist;
        job.listlink = QStringLiteral("left over");
        GetListUrl(job);
        EXPECT_EQ(job.listlink, c.listlink) << c.name;
        if (!c.urllist.isEmpty()) {
            EXPECT_EQ(job.datacj.Urllist, c.storedAfter) << c.name;
            const QString stored = QStringLiteral("select Urllist from rule_c where id=%1").arg(rule);
            EXPECT_EQ(baseValue(stored).toString(), c.urllist) << c.name << ": the round stores it, later";
            StoreUrllist(job.datacj);
            EXPECT_EQ(baseValue(stored).toString(), c.storedAfter) << c.name;
        }
        if (c.error.isEmpty())
            EXPECT_TRUE(lines(WorkView::codeview_fx, LogColour::Black).contains(c.listlink)) << c.name;
        else
            EXPECT_TRUE(lines(WorkView::Info, LogColour::Red).contains(c.error)) << c.name;
    }
}

TEST_F(ListParseTest, AddressesAreLoggedWithTheirPasswordMasked)
{
    TRDataFile job;
    // Port 1 of the loopback: nothing answers there (and no name is looked up); only the lines matter.
    job.datacj.Urllist = QStringLiteral("http://reader:s3cretpass@127.0.0.1:1/list.html");
    GetListUrl(job);
    EXPECT_EQ(job.listlink, job.datacj.Urllist);
    FetchListPage(job);
    for (const RecordingLogSink::Line &line : log.lines)
        EXPECT_FALSE(line.text.contains(QStringLiteral("s3cretpass"))) << qPrintable(line.text);
    EXPECT_TRUE(logged(QStringLiteral("执行：采集列表网页 http://reader:***@127.0.0.1:1/list.html")));
}

TEST_F(ListParseTest, AreaAndAnalysisRulesReportWhatTheyLack)
{
    TRDataFile job = webJob();
    const QString page = QStringLiteral("<body><div>") + numberedArea(2) + QStringLiteral("</div></body>");
    EXPECT_EQ(CutListArea(job, page), page) << "without an area rule the whole page";
    job.datacj.RLlist = QStringLiteral("<div id=\"none\"><%content%></div>");
    EXPECT_TRUE(CutListArea(job, page).isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("错误：列表区域分析无结果，请检查列表区域规则！")));
    job.datacj.RLlist = QStringLiteral("<div><%content%></div>");
    EXPECT_EQ(CutListArea(job, page), numberedArea(2));

    struct Case
    {
        const char *name;
        QString rule;
        QString error;
    };
    const Case cases[] = {
        {"no fileid", QStringLiteral("<li><a href=\"<%var%>\"><%title%></a></li>"),
         QStringLiteral("错误：列表分析规则中缺少文章地址标记（<%fileid%>）！")},
        {"a tag twice", QStringLiteral("<li><a href=\"<%fileid%>\"><%title%><%title%></a></li>"),
         QStringLiteral("错误：列表分析无结果，请检查采集规则-列表设置中的列表分析规则！")},
        {"no match", QStringLiteral("<p><%FILEID%></p>"),
         QStringLiteral("错误：列表分析无结果，请检查采集规则-列表设置中的列表分析规则！")},
    };
    for (const Case &c : cases) {
        log.lines.clear();
        job.datacj.RLlisttitle = c.rule;
        ListItems items;
        EXPECT_FALSE(ParseListItems(job, numberedArea(2), items)) << c.name;
        EXPECT_EQ(items.size(), 0) << c.name;
        EXPECT_TRUE(lines(WorkView::Info, LogColour::Red).contains(c.error)) << c.name;
    }
    ListItems none;
    EXPECT_FALSE(ParseListItems(job, QString(), none));
}

TEST_F(ListParseTest, FiltersLimitsAndOrder)
{
    struct Case
    {
        const char *name;
        std::function<void(TRDataFile &)> set;
        QString area;
        QStringList numbers;
    };
    const QString eight = numberedArea(8, {4, 5, 6, 7, 8, 2});
    const Case cases[] = {
        {"all", [](TRDataFile &) {}, eight, {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"getnum counts only accepted items",
         [](TRDataFile &j) {
             j.datacj.getall = false;
             j.datacj.getnum = 5;
             j.datakey.key_title = QStringLiteral("保留\r\n");
         },
         eight,
         {"2", "4", "5", "6", "7"}},
        {"getall overrides getnum",
         [](TRDataFile &j) { j.datacj.getnum = 3; },
         eight,
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"getnum at the count takes all",
         [](TRDataFile &j) {
             j.datacj.getall = false;
             j.datacj.getnum = 8;
         },
         eight,
         {"1", "2", "3", "4", "5", "6", "7", "8"}},
        {"from the last", [](TRDataFile &j) { j.datacj.sort = 1; }, numberedArea(3), {"3", "2", "1"}},
        {"words to refuse, blank lines ignored",
         [](TRDataFile &j) { j.datakey.mg_title = QStringLiteral("\r\n   \r\n标题3\r\n"); },
         numberedArea(4),
         {"1", "2", "4"}},
        {"maximum length 0 refuses every titled item",
         [](TRDataFile &j) { j.datacj.lentl = 0; },
         numberedArea(3),
         {}},
        {"minimum length",
         [](TRDataFile &j) { j.datacj.len_t = 5; },
         area({{"/a/1.html", QStringLiteral("短")}, {"/a/2.html", QStringLiteral("足够长的标题")}}),
         {"2"}},
        {"without a title the fileid is the title",
         [](TRDataFile &j) {
             j.datacj.RLlisttitle = QStringLiteral("<li><a href=\"<%fileid%>\"><%var%></a></li>");
             j.datacj.lentl = 0;
             j.datakey.key_title = QStringLiteral("/a/2");
         },
         numberedArea(3),
         {"2"}},
        {"an empty fileid is refused",
         [](TRDataFile &) {},
         area({{QString(), QStringLiteral("无地址")}, {"/a/9.html", QStringLiteral("有地址")}}),
         {"9"}},
    };
    for (const Case &c : cases) {
        TRDataFile job = webJob();
        c.set(job);
        ListItems items;
        ParseListItems(job, c.area, items);
        EXPECT_EQ(numbersOf(items), c.numbers) << c.name;
        EXPECT_EQ(items.titles.size(), items.size());
        EXPECT_EQ(items.thumbnails.size(), items.size());
        EXPECT_EQ(items.extras.size(), items.size());
    }

    // Shuffled: every item once, in an order the seeded generator repeats.
    TRDataFile job = webJob();
    job.datacj.sort = 2;
    seedRandomGenerator(7);
    ListItems first;
    ParseListItems(job, numberedArea(20), first);
    seedRandomGenerator(7);
    ListItems second;
    ParseListItems(job, numberedArea(20), second);
    EXPECT_EQ(first.links, second.links);
    QStringList sorted = numbersOf(first);
    std::sort(sorted.begin(), sorted.end(),
              [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
    QStringList all;
    for (int i = 1; i <= 20; ++i)
        all << QString::number(i);
    EXPECT_EQ(sorted, all);
    EXPECT_NE(numbersOf(first), all);
}

TEST_F(ListParseTest, ValuesOfAMatchAndTheLinkTemplate)
{
    TRDataFile job = webJob();
    job.datacj.RLlisttitle =
        QStringLiteral("<li data-id=\"<%fileid%>\"><img src=\"<%litpic%>\"><b><%itemdata2%></b>"
                       "<i><%itemdata1%></i><a><%title%></a></li>");
    job.datacj.Urlfile = QStringLiteral(" /show.php?id=<%FileID%>&cat=<%itemdata1%> ");
    const QString page = QStringLiteral("<li data-id=\"4\r\n2\"><img src=\"\tpic/4.jpg\"><b>乙</b><i>甲</i>"
                                        "<a>  标题　</a></li>");
    ListItems items;
    ASSERT_TRUE(ParseListItems(job, page, items));
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.links[0], QStringLiteral("http://list.example/show.php?id=4"))
        << "the raw value goes into the template; the address ends at its line break";
    EXPECT_EQ(items.titles[0], QStringLiteral("标题"));
    EXPECT_EQ(items.thumbnails[0], QStringLiteral("pic/4.jpg"));
    EXPECT_EQ(items.extras[0], QStringLiteral("<@附加信息1@>甲<@/附加信息1@><@附加信息2@>乙<@/附加信息2@>"));
}

TEST_F(ListParseTest, LinksFoundOnAWebListAreResolvedAndNeverLocal)
{
    const QString links[][2] = {
        {QStringLiteral("file:///etc/passwd"), QString()},
        {QStringLiteral("FILE:///etc/passwd"), QString()},
        {QStringLiteral("C:/x"), QString()},
        {QStringLiteral("c:\\windows\\x.txt"), QString()},
        {QStringLiteral("//other/x"), QStringLiteral("http://other/x")},
        {QStringLiteral("javascript:x"), QStringLiteral("http://list.example/dir/javascript:x")},
        {QStringLiteral("/root.html"), QStringLiteral("http://list.example/root.html")},
        {QStringLiteral("sub/a.html"), QStringLiteral("http://list.example/dir/sub/a.html")},
        {QStringLiteral(" a/bro ken\r\n2.html"), QStringLiteral("http://list.example/dir/a/bro ken")},
        {QStringLiteral("https://else.example/b.html"), QStringLiteral("https://else.example/b.html")},
    };
    QList<std::pair<QString, QString>> entries;
    QStringList expected;
    for (const auto &link : links) {
        entries.append({link[0], QStringLiteral("标题")});
        if (!link[1].isEmpty())
            expected << link[1];
    }
    ListItems items;
    ParseListItems(webJob(), area(entries), items);
    EXPECT_EQ(items.links, expected);
    EXPECT_EQ(lines(WorkView::Info, LogColour::Red)
                  .filter(QStringLiteral("错误：网页中的本地文件地址不允许读取："))
                  .size(),
              4);

    // A list read from this machine may name its own files.
    ListItems local;
    ParseListItems(webJob(QStringLiteral("file:///tmp/lists/list.html")),
                   area({{links[0][0], QStringLiteral("本地")}}), local);
    EXPECT_EQ(local.links, QStringList({QStringLiteral("file:///etc/passwd")}));

    // A list behind a login: its links are kept without the login, which the article run gives back; a login
    // the page wrote itself stays.
    ListItems behindLogin;
    ParseListItems(webJob(QStringLiteral("http://me:secret@list.example/dir/page.html")),
                   area({{QStringLiteral("a.html"), QStringLiteral("甲")},
                         {QStringLiteral("http://you:pw@list.example/b.html"), QStringLiteral("乙")},
                         {QStringLiteral("http://other.example/c.html"), QStringLiteral("丙")}}),
                   behindLogin);
    EXPECT_EQ(behindLogin.links, QStringList({QStringLiteral("http://list.example/dir/a.html"),
                                              QStringLiteral("http://you:pw@list.example/b.html"),
                                              QStringLiteral("http://other.example/c.html")}));
}

TEST_F(ListParseTest, KeywordListsCountOnlyLinesThatAreNotBlank)
{
    QString found;
    EXPECT_TRUE(TextHasKeyword({}, QStringLiteral("任何")));
    EXPECT_FALSE(FindKeyword({}, QStringLiteral("任何"), found));
    EXPECT_TRUE(TextHasKeyword({QStringLiteral(" "), QStringLiteral("abc")}, QStringLiteral("xxABCxx")));
    EXPECT_FALSE(TextHasKeyword({QStringLiteral(" ")}, QStringLiteral("x x")))
        << "a list of blank lines accepts nothing";
    EXPECT_FALSE(TextHasKeyword({QStringLiteral(" abc")}, QStringLiteral("xxabc")))
        << "the line is searched as written";
    EXPECT_TRUE(FindKeyword({QStringLiteral("广告"), QStringLiteral("推广")},
                            QStringLiteral("这是推广和广告"), found));
    EXPECT_EQ(found, QStringLiteral("广告"));
    EXPECT_EQ(MemoLines(QStringLiteral("a\r\nb\r\n")),
              QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(MemoLines(QStringLiteral("\r\n")), QStringList({QString()}));
}

TEST_F(ListParseTest, TheMultiLevelWalk)
{
    FixtureSite site({.articles = 4});
    const auto multiJob = [&site](const QString &levels) {
        TRDataFile job = webJob(site.url(QStringLiteral("/multi/list.html")));
        job.datacj.RLlisttitle = QStringLiteral("<p class=\"sec\"><a href=\"<%fileid%>\"><%title%></a></p>");
        job.datacj.mlistpages = levels;
        return job;
    };
    const QString sections = QStringLiteral("<p class=\"sec\"><a href=\"/multi/s/1.html\">栏目1</a></p>\r\n"
                                            "<p class=\"sec\"><a href=\"/empty.html\">空栏目</a></p>\r\n"
                                            "<p class=\"sec\"><a href=\"/multi/s/2.html\">栏目2</a></p>\r\n");
    const QString level = QStringLiteral(
        R"([{"name":"栏目页","sort":1,"num":2,"range":"<ul><%content%></ul>","fx":"<li><a href=\"<%fileid%>\"><%title%></a></li>","url":""}])");
    struct Case
    {
        const char *name;
        QString levels;
        bool result;
        QString message;
        quint32 colour;
        QStringList titles;
    };
    const Case cases[] = {
        {"not JSON",
         QStringLiteral("{broken"),
         false,
         QStringLiteral("错误：没有正确配置多列表页。"),
         LogColour::Red,
         {}},
        {"a level without fx",
         QStringLiteral(R"([{"name":"栏目页","fx":"  "}])"),
         false,
         QStringLiteral("错误：多列表页面[栏目页]缺少列表分析规则。"),
         LogColour::Red,
         {}},
        {"fx without fileid",
         QStringLiteral(R"([{"name":"栏目页","fx":"<li><%title%></li>"}])"),
         false,
         QStringLiteral("错误：多列表页面[栏目页]列表分析规则中缺少页面地址标记（<%fileid%>）！"),
         LogColour::Red,
         {}},
        {"an empty page ends the level",
         level,
         true,
         QStringLiteral("状态：未获得多列表页面内容"),
         LogColour::Black,
         {QStringLiteral("栏目1 第4篇"), QStringLiteral("栏目1 第3篇")}},
        {"a range that cuts nothing",
         QStringLiteral(
             R"([{"name":"栏目页","range":"<ol><%content%></ol>","fx":"<li><a href=\"<%fileid%>\"><%title%></a></li>"}])"),
         true,
         QStringLiteral("提示：列表区域分析无结果，请检查多列表页面[栏目页]的列表区域规则！"),
         LogColour::Green,
         {}},
    };
    for (const Case &c : cases) {
        log.lines.clear();
        runState().FailedListFetches = 0;
        site.clearRequests();
        TRDataFile job = multiJob(c.levels);
        ListItems items;
        EXPECT_EQ(ParseMultiList(job, sections, items), c.result) << c.name;
        EXPECT_TRUE(lines(WorkView::Info, c.colour).contains(c.message))
            << c.name << qPrintable(log.text(WorkView::Info));
        EXPECT_EQ(items.titles, c.titles) << c.name;
        if (QString::fromLatin1(c.name).startsWith(QLatin1String("an empty page"))) {
            EXPECT_EQ(runState().FailedListFetches, 1);
            EXPECT_TRUE(site.requestsTo(QStringLiteral("/multi/s/2.html")).isEmpty())
                << "the parents after the empty page are not fetched";
            EXPECT_EQ(items.links, QStringList({site.multiLink(1, 4), site.multiLink(1, 3)}));
        }
    }
}

TEST_F(ListParseTest, LowerLevelsInheritWhatTheirRuleDoesNotCollect)
{
    FixtureSite site({.articles = 2});
    TRDataFile job = webJob(site.url(QStringLiteral("/multi/list.html")));
    job.datacj.RLlisttitle =
        QStringLiteral("<p class=\"sec\" data-pic=\"<%litpic%>\" data-x=\"<%itemdata2%>\"><a "
                       "href=\"<%fileid%>\"><%title%></a></p>");
    job.datacj.mlistpages = QStringLiteral(
        R"([{"name":"栏目页","fx":"<li><a href=\"<%fileid%>\"><%title%></a></li>","url":"<%fileid%>?from=<%itemdata2%>"}])");
    job.datakey.mg_title = QStringLiteral("第1篇");
    const QString sections = QStringLiteral(
        "<p class=\"sec\" data-pic=\"/p.jpg\" data-x=\"X\"><a href=\"/multi/s/2.html\">栏目2</a></p>"
        "<p class=\"sec\" data-pic=\"\" data-x=\"\"><a href=\"file:///etc/passwd\">本地</a></p>");
    ListItems items;
    ASSERT_TRUE(ParseMultiList(job, sections, items)) << qPrintable(log.text(WorkView::Info));
    EXPECT_EQ(items.titles, QStringList({QStringLiteral("栏目2 第2篇")})) << "the last level's filters apply";
    EXPECT_EQ(items.links, QStringList({site.url(QStringLiteral("/multi/a/2-2.html?from=X"))}));
    EXPECT_EQ(items.thumbnails, QStringList({QStringLiteral("/p.jpg")}));
    EXPECT_EQ(items.extras,
              QStringList({QStringLiteral("<@附加信息1@><@/附加信息1@><@附加信息2@>X<@/附加信息2@>"
                                          "<@附加信息3@><@/附加信息3@>")}));
    EXPECT_TRUE(logged(QStringLiteral("错误：网页中的本地文件地址不允许读取：file:///etc/passwd")))
        << "a local link on a web list is dropped at the first level";
    EXPECT_TRUE(site.requestsTo(QStringLiteral("/etc")).isEmpty());
}

TEST_F(ListParseTest, WhereAnAddressWasFoundDecidesWhetherALocalOneIsRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(writeTestFile(dir.filePath(QStringLiteral("list.html")), "<li>local list</li>"));
    const QString localList = QUrl::fromLocalFile(dir.filePath(QStringLiteral("list.html"))).toString();
    const QString webPage = QStringLiteral("http://127.0.0.1:9/list.html");
    struct Case
    {
        const char *name;
        bool listnorefer;
        QString parent; // empty: the rule's own list address
        bool read;
    };
    const Case cases[] = {
        {"the rule's own list address", false, QString(), true},
        {"found on a web page", false, webPage, false},
        {"found on a web page that sends no referer", true, webPage, false},
        {"found on a local page", true, localList, true},
    };
    for (const Case &c : cases) {
        log.lines.clear();
        WorkStateStart();
        TRDataFile job;
        job.datacj.listnorefer = c.listnorefer;
        job.listlink = localList;
        const QString page =
            c.parent.isEmpty() ? FetchListPage(job) : FetchSubListPage(job, c.parent, localList);
        EXPECT_EQ(page.contains(QStringLiteral("local list")), c.read) << c.name;
        EXPECT_EQ(logged(QStringLiteral("错误：网页中的本地文件地址不允许读取：") + localList), !c.read)
            << c.name;
    }
}

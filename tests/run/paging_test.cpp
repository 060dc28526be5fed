// Composing addresses: numbered paging, paging links and the next collection page, without a network.
#include "engine/data/settings.h"
#include "engine/platform/runstate.h"
#include "pagedocumenttest.h"
#include "run/collectpages.h"
#include "run/paging.h"
#include "support/installers.h"
#include "support/qtprinters.h"
#include "support/recording.h"

#include <gtest/gtest.h>

namespace {

const QString PagingPage = QStringLiteral("http://site.test/pn/a.html");

// GoogleTest builds a new fixture object for each test, so job, document and log start fresh and a
// test may change them freely. Settings and run state are global and outlive the object.
class PagingTest : public ::testing::Test
{
protected:
    void SetUp() override { runState().Working = true; }
    // NextCollectionPageThatIsNotThere switches istrimrule on; without this reset the tests that
    // run after it would read their rules with that setting.
    void TearDown() override { BaseSettings = TRDATABASE(); }

    // Gives the complete list of texts for one view and colour, so a comparison with EXPECT_EQ
    // also fails on a surplus or repeated line, not just on a missing one.
    QStringList lines(WorkView view, quint32 colour) const { return log.texts(view, colour); }
    // The numbered addresses the rule gives for the paging page, without the paging page itself.
    QStringList numbered(const QString &start, const QString &end, qint64 step,
                         const QString &origin = PagingPage)
    {
        // Writes into the fixture's job, so these values stay set after the call. The rule
        // subpageRL2 and the template subpageurl2 must already be in place.
        job.datacj.subpagestart = start;
        job.datacj.subpageend = end;
        job.datacj.subpagestep = step;
        PagingAddressList list;
        // BuildPagingUrls takes the address to analyse from the list itself, so the paging page
        // has to be its first entry.
        list.append(origin, QString());
        BuildPagingUrls(job, document, 0, list);
        // Index 0 is the seeded origin. If nothing was added, this gives an empty list.
        return list.addresses().mid(1);
    }
    static QStringList pages(const QStringList &numbers,
                             const QString &folder = QStringLiteral("http://site.test/pn/"))
    {
        // Numbers come as text so that leading zeros survive: "01" gives a_01.html, not a_1.html.
        QStringList addresses;
        for (const QString &number : numbers)
            addresses.append(folder + QStringLiteral("a_") + number + QStringLiteral(".html"));
        return addresses;
    }

    // The two guards are declared before the members below, so they are constructed first and
    // destroyed last, after TearDown has run.
    RunStateGuard state;
    ServicesGuard saved;
    RecordingLogSink log;
    TRDataFile job;
    // Page 0 is the paging page in these tests. Its first item holds a separator inside the value,
    // which must be gone from composed addresses. The item of the second page has a value that
    // must never turn up while page 0 is handled.
    Json document = parsedDocument(QStringLiteral(
        R"({"内容页":{"url":"http://site.test/pn/a.html","rule":"","urlrule":"","isspparent":true,)"
        R"("items":{"栏目":{"mod":0,"value":"新#-0-#闻"},"正文":{"mod":0,"issp":true}}},)"
        R"("第二页":{"url":"","items":{"后页项":{"mod":0,"value":"看不见"}}}})"));
};

TEST_F(PagingTest, NumberedPagingRows)
{
    // The rule is matched against the paging page's address and yields fileid "a"; the template
    // then puts that and the current number together as a_7.html, relative to the page's folder.
    job.datacj.subpageRL2 = QStringLiteral("http://site.test/pn/<%fileid%>.html");
    job.datacj.subpageurl2 = QStringLiteral("<%fileid%>_<%step%>.html");
    // The end is exclusive: 1 to 7 by 3 gives 1 and 4. A start above the end counts down, 10 to 1
    // by 3 giving 10, 7, 4. Equal ends still give one number. A leading zero in either bound pads
    // the numbers, so 10 down to "01" gives 07 where 10 down to "1" gives 7. In the last two rows
    // a step of 100 would pass the limits of qint64, 9223372036854775807 and -9223372036854775808,
    // so only the start remains.
    struct Row
    {
        QString start;
        QString end;
        qint64 step;
        QStringList numbers;
    } rows[] = {
        {QStringLiteral("01"),
         QStringLiteral("10"),
         1,
         {"01", "02", "03", "04", "05", "06", "07", "08", "09"}},
        {QStringLiteral("10"), QStringLiteral("1"), 3, {"10", "7", "4"}},
        {QStringLiteral("10"), QStringLiteral("01"), 3, {"10", "07", "04"}},
        {QStringLiteral("2"), QStringLiteral("5"), 1, {"2", "3", "4"}},
        {QStringLiteral("1"), QStringLiteral("7"), 3, {"1", "4"}},
        {QStringLiteral("5"), QStringLiteral("5"), 1, {"5"}},
        {QStringLiteral("01"), QStringLiteral("1"), 1, {"01"}},
        {QStringLiteral(" 3 "), QStringLiteral(" 6 "), 2, {"3", "5"}},
        // A step that would never leave the range gives the first number only.
        {QStringLiteral("1"), QStringLiteral("10"), 0, {"1"}},
        {QStringLiteral("1"), QStringLiteral("10"), -3, {"1"}},
        {QStringLiteral("0"),
         QStringLiteral("10000000000000000"),
         1000000000000000,
         {"0", "1000000000000000", "2000000000000000", "3000000000000000", "4000000000000000",
          "5000000000000000", "6000000000000000", "7000000000000000", "8000000000000000",
          "9000000000000000"}},
        // Counting past the largest number ends the numbers.
        {QStringLiteral("9223372036854775800"),
         QStringLiteral("9223372036854775807"),
         100,
         {"9223372036854775800"}},
        {QStringLiteral("-9223372036854775800"),
         QStringLiteral("-9223372036854775807"),
         100,
         {"-9223372036854775800"}},
    };
    for (const Row &row : rows) {
        // The blue lines are compared as a whole list below, so lines left from the previous row
        // would make this row fail.
        log.lines.clear();
        EXPECT_EQ(numbered(row.start, row.end, row.step), pages(row.numbers))
            << row.start.toStdString() << " to " << row.end.toStdString() << " by " << row.step;
        // Both headings are expected for every row, including those where the step allows a single
        // number only.
        EXPECT_EQ(
            lines(WorkView::codeview_fx, LogColour::Blue),
            (QStringList{QStringLiteral(">>分页网址分解结果："), QStringLiteral(">>分页网址合成结果:")}));
    }
}

TEST_F(PagingTest, NumberedPagingStopsAtItsLimit)
{
    job.datacj.subpageRL2 = QStringLiteral("http://site.test/pn/<%fileid%>.html");
    job.datacj.subpageurl2 = QStringLiteral("<%fileid%>_<%step%>.html");
    // The range is far wider than the limit, so the walk must end by count and not by reaching the
    // end number.
    const QStringList addresses = numbered(QStringLiteral("1"), QStringLiteral("999999999999"), 1);
    // Numbers 1 to 2000 make 2000 addresses after numbered() has cut off the origin, so the paging
    // page does not count towards the limit.
    EXPECT_EQ(addresses.size(), MaxPagingAddresses);
    EXPECT_EQ(addresses.last(), QStringLiteral("http://site.test/pn/a_2000.html"));
    EXPECT_EQ(lines(WorkView::Info, LogColour::Green),
              QStringList{QStringLiteral("提示：分页数量已超过上限，更多将忽略")});

    // Without the step tag every number gives the same address: one address at once, however wide the range.
    job.datacj.subpageurl2 = QStringLiteral("<%fileid%>_all.html");
    // Removes the notice of the first half; otherwise the check for no green line would see it.
    log.lines.clear();
    // A hundred billion passes would never finish in a test, so this result also shows that the
    // range is not walked when the step number cannot change the address.
    EXPECT_EQ(numbered(QStringLiteral("0"), QStringLiteral("99999999999"), 1),
              QStringList{QStringLiteral("http://site.test/pn/a_all.html")});
    EXPECT_TRUE(lines(WorkView::Info, LogColour::Green).isEmpty());

    // A stop ends the walk at its next pass.
    job.datacj.subpageurl2 = QStringLiteral("<%fileid%>_<%step%>.html");
    // Declared before the hook that refers to it, so it is still alive when the hook object is
    // destroyed.
    int passes = 0;
    // The idle hook runs once in each pass. The stop set in pass 3 does not undo that pass: its
    // address is still added, and pass 4 adds none, hence three addresses.
    Installed idle(services().idle, [&] {
        if (++passes == 3)
            runState().StopRequested = true;
    });
    EXPECT_EQ(numbered(QStringLiteral("1"), QStringLiteral("100"), 1).size(), 3);
}

TEST_F(PagingTest, NumberedPagingOfBadSettings)
{
    job.datacj.subpageRL2 = QStringLiteral("http://site.test/pn/<%fileid%>.html");
    job.datacj.subpageurl2 = QStringLiteral("<%fileid%>_<%step%>.html");
    // Start and end have separate messages. Trailing text makes a number invalid, so "10页" is not
    // read as 10. A value of twenty digits does not fit qint64 and is reported like text that is
    // no number.
    struct Row
    {
        QString start;
        QString end;
        QString red;
    } rows[] = {
        {QStringLiteral("一"), QStringLiteral("10"),
         QStringLiteral("错误：数据分页-逻辑方式中分页增量起始编号必须为数字")},
        {QStringLiteral("1"), QStringLiteral("10页"),
         QStringLiteral("错误：数据分页-逻辑方式中分页增量结束编号必须为数字")},
        {QStringLiteral("99999999999999999999"), QStringLiteral("1"),
         QStringLiteral("错误：数据分页-逻辑方式中分页增量起始编号必须为数字")},
    };
    for (const Row &row : rows) {
        log.lines.clear();
        // One bad bound ends the whole composing: no address is added and a single red line names
        // the bound.
        EXPECT_TRUE(numbered(row.start, row.end, 1).isEmpty());
        EXPECT_EQ(lines(WorkView::Info, LogColour::Red), QStringList{row.red});
    }

    log.lines.clear();
    // The settings are valid, but the rule asks for another host, so it finds nothing in the
    // paging page's address. That is a warning in purple, not an error in red.
    job.datacj.subpageRL2 = QStringLiteral("http://other.test/<%fileid%>.html");
    EXPECT_TRUE(numbered(QStringLiteral("1"), QStringLiteral("3"), 1).isEmpty());
    EXPECT_EQ(lines(WorkView::Info, LogColour::Purple),
              QStringList{QStringLiteral("警告：分页网址分解结果为空！")});

    log.lines.clear();
    // Left without an origin on purpose: there is no address to take fileid from, so the call
    // warns and adds nothing.
    PagingAddressList empty;
    BuildPagingUrls(job, document, 0, empty);
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(lines(WorkView::Info, LogColour::Purple),
              QStringList{QStringLiteral("警告：未获得当前采集页网址，无法采集分页！")});
}

TEST_F(PagingTest, NumberedAddressesQuoteItemsAndStayOnTheWeb)
{
    job.datacj.subpageRL2 = QStringLiteral("<%var%>/pn/<%fileid%>.html");
    // The leading slash replaces the whole path, so the result lies under /list/ and not under
    // /pn/. The first reference gives 新闻 from the item's two parts; the second names an item of
    // page 1, which lies after page 0, and comes out blank.
    job.datacj.subpageurl2 = QStringLiteral("/list/<%fileid%>_<%step%>.html?c=<[栏目]>&x=<[后页项]>");
    // Items of the paging page (separators dropped) and of earlier pages count; a later page's do not.
    EXPECT_EQ(numbered(QStringLiteral("1"), QStringLiteral("3"), 1),
              (QStringList{QStringLiteral("http://site.test/list/a_1.html?c=新闻&x="),
                           QStringLiteral("http://site.test/list/a_2.html?c=新闻&x=")}));

    // A local address composed for a web page is no paging page; for a local paging page it is.
    job.datacj.subpageurl2 = QStringLiteral("file:///tmp/<%fileid%>_<%step%>.html");
    log.lines.clear();
    // The check is made per composed address: numbers 1 and 2 are each refused with a red line of
    // their own.
    EXPECT_TRUE(numbered(QStringLiteral("1"), QStringLiteral("3"), 1).isEmpty());
    EXPECT_EQ(lines(WorkView::Info, LogColour::Red),
              (QStringList{QStringLiteral("错误：网页中的本地文件地址不允许读取：file:///tmp/a_1.html"),
                           QStringLiteral("错误：网页中的本地文件地址不允许读取：file:///tmp/a_2.html")}));
    EXPECT_EQ(numbered(QStringLiteral("1"), QStringLiteral("3"), 1, QStringLiteral("file:///srv/pn/a.html")),
              (QStringList{QStringLiteral("file:///tmp/a_1.html"), QStringLiteral("file:///tmp/a_2.html")}));
}

TEST_F(PagingTest, PagingLinks)
{
    // Matching goes in two steps: this rule cuts out the paging area, then subpageRL is applied
    // repeatedly inside it. No link template is set yet, so each link found is used as it stands.
    job.datacj.RLpage = QStringLiteral("<div class=\"pages\"><%content%></div>");
    job.datacj.subpageRL = QStringLiteral("<a href=\"<%fileid%>\">");
    // The first and fifth links both resolve to the paging page, one relative and one in full, so
    // duplicates can only be found after resolving. The last link has no scheme and takes http
    // from the page.
    const QString html = QStringLiteral(
        "<p>text</p><div class=\"pages\"><a href=\"a.html\">1</a><a href=\"a_2.html\">2</a>\r\n"
        "<a href=\"/pn/a_3.html\">3</a><a href=\"a_2.html\">2</a><a href=\"http://site.test/pn/a.html\">1</a>"
        "<a href=\"file:///etc/passwd\">x</a><a href=\"//cdn.test/a_4.html\">4</a></div>");
    PagingAddressList list;
    // Seeding the list with the page is what keeps links back to it from being added a second
    // time.
    list.append(PagingPage, QString());
    ParsePagingLinks(job, document, 0, list, html, PagingPage);
    // In the order found, each address once, the paging page itself not again, no local file.
    EXPECT_EQ(list.addresses(), (QStringList{PagingPage, QStringLiteral("http://site.test/pn/a_2.html"),
                                             QStringLiteral("http://site.test/pn/a_3.html"),
                                             QStringLiteral("http://cdn.test/a_4.html")}));
    EXPECT_EQ(lines(WorkView::Info, LogColour::Red),
              QStringList{QStringLiteral("错误：网页中的本地文件地址不允许读取：file:///etc/passwd")});
    // Each entry remembers the page it was found on; index 2 is a_3.html.
    EXPECT_EQ(list.originAt(2), PagingPage);

    // A template with item references composes each link; a blank link is no address.
    job.datacj.subpageurl = QStringLiteral("show.php?id=<%fileid%>&c=<[栏目]><%x%>");
    job.datacj.subpageRL = QStringLiteral("<i><%fileid%></i>");
    PagingAddressList composed;
    composed.append(PagingPage, QString());
    ParsePagingLinks(job, document, 0, composed,
                     QStringLiteral("<div class=\"pages\"><i>7</i><i> </i><i>8</i></div>"), PagingPage);
    EXPECT_EQ(composed.addresses().mid(1),
              (QStringList{QStringLiteral("http://site.test/pn/show.php?id=7&c=新闻"),
                           QStringLiteral("http://site.test/pn/show.php?id=8&c=新闻")}));
}

TEST_F(PagingTest, PagingLinksThatAreNotThere)
{
    // The two steps report separately. A missing area and an area of blanks only give the same
    // notice; an area with text but no matching link gives the other.
    job.datacj.RLpage = QStringLiteral("<div class=\"pages\"><%content%></div>");
    job.datacj.subpageRL = QStringLiteral("<a href=\"<%fileid%>\">");
    struct Case
    {
        QString html;
        QString line;
    } cases[] = {
        {QStringLiteral("<p>no paging here</p>"), QStringLiteral("提示：数据分页-分析分页区域无匹配")},
        {QStringLiteral("<div class=\"pages\">  </div>"),
         QStringLiteral("提示：数据分页-分析分页区域无匹配")},
        {QStringLiteral("<div class=\"pages\"><b>1</b></div>"),
         QStringLiteral("提示：数据分页-分析分页链接无匹配")},
    };
    for (const Case &c : cases) {
        log.lines.clear();
        PagingAddressList list;
        list.append(PagingPage, QString());
        ParsePagingLinks(job, document, 0, list, c.html, PagingPage);
        // Only the seeded paging page is left, so finding no links does not cost the article its
        // first page.
        EXPECT_EQ(list.size(), 1);
        EXPECT_EQ(lines(WorkView::Info, LogColour::Black), QStringList{c.line});
    }
}

TEST_F(PagingTest, ManyPagingLinksAreEachTakenOnce)
{
    // No area rule is set, so the links are sought in the whole page.
    job.datacj.subpageRL = QStringLiteral("<a href=\"<%fileid%>\">");
    QString html;
    // The numbers run through 0 to 49999 twice, so every address comes up exactly two times.
    for (int i = 0; i < 100000; ++i)
        html += QStringLiteral("<a href=\"p%1.html\">").arg(i % 50000);
    PagingAddressList list;
    list.append(PagingPage, QString());
    ParsePagingLinks(job, document, 0, list, html, PagingPage);
    // 50000 distinct links plus the seeded page. Linked paging is thus not cut at the 2000
    // addresses of numbered paging. ASSERT is needed because at(50000) below requires that many
    // entries.
    ASSERT_EQ(list.size(), 50001);
    EXPECT_EQ(list.at(1), QStringLiteral("http://site.test/pn/p0.html"));
    EXPECT_EQ(list.at(50000), QStringLiteral("http://site.test/pn/p49999.html"));
}

TEST_F(PagingTest, NextCollectionPageAddress)
{
    // The captured value holds a # that must be written as %23; left as it is, it would start a
    // fragment and the rest would no longer belong to the path.
    const QString html =
        QStringLiteral("<a class=\"more\" href=\"#\" data-next=\"part#2\">下一页</a><b>作者</b>");
    // An empty next stands for no address, be it refused or not asked for. The second row shows
    // that tag names ignore case and that references and tags without a value come out blank. The
    // row with &amp; shows a template being trimmed and its entities decoded before it is
    // resolved.
    struct Case
    {
        QString pageUrl;
        QString rule;
        QString urlrule;
        QString next;
    } cases[] = {
        {QStringLiteral("http://site.test/art/1.html"), QStringLiteral("data-next=\"<%fileid%>\""),
         QStringLiteral("/art/two/<%fileid%>.html"),
         QStringLiteral("http://site.test/art/two/part%232.html")},
        {QStringLiteral("http://site.test/art/1.html"), QStringLiteral("data-next=\"<%fileid%>\""),
         QStringLiteral("<%FILEID%>/<[栏目]>-<[后页项]><%left%>.html"),
         QStringLiteral("http://site.test/art/part%232/新闻-.html")},
        // A rule without a template gives the page's folder; neither gives no next page.
        {QStringLiteral("http://site.test/art/1.html"), QStringLiteral("<b><%title%></b>"), QString(),
         QStringLiteral("http://site.test/art/")},
        {QStringLiteral("http://site.test/art/1.html"), QString(), QString(), QString()},
        {QStringLiteral("http://site.test/art/1.html"), QString(), QStringLiteral("p2.html?a=1"),
         QStringLiteral("http://site.test/art/p2.html?a=1")},
        {QStringLiteral("https://site.test/art/1.html"), QString(), QStringLiteral("//cdn.test/x.html"),
         QStringLiteral("https://cdn.test/x.html")},
        {QStringLiteral("https://site.test/art/1.html"), QString(),
         QStringLiteral("http://other.test/x.html"), QStringLiteral("http://other.test/x.html")},
        {QStringLiteral("http://site.test/art/1.html"), QString(),
         QStringLiteral(" &amp;p2.html?a=1&amp;b=2 "),
         QStringLiteral("http://site.test/art/&p2.html?a=1&b=2")},
        // Local files are next pages only of local pages.
        {QStringLiteral("http://site.test/art/1.html"), QString(), QStringLiteral("file:///etc/passwd"),
         QString()},
        {QStringLiteral("http://site.test/art/1.html"), QString(), QStringLiteral("C:/x/y.html"), QString()},
        {QStringLiteral("file:///srv/art/1.html"), QString(), QStringLiteral("2.html"),
         QStringLiteral("file:///srv/art/2.html")},
    };
    for (const Case &c : cases) {
        // Page 0 is the current page and page 1 the one whose address is wanted.
        Json pages = parsedDocument(
            QStringLiteral(R"({"一":{"url":"%1","rule":"","urlrule":"","items":{}},"二":{"url":""}})")
                .arg(c.pageUrl));
        // Set on the parsed document and not in the text above, since a rule such as data-next
        // contains quotes that would break the JSON.
        pages["一"]["rule"] = c.rule.toStdString();
        pages["一"]["urlrule"] = c.urlrule.toStdString();
        // Both pages get the fixture's items, so the references in the templates meet one item of
        // the current page and one of a later page.
        pages["一"]["items"] = document["内容页"]["items"];
        pages["二"]["items"] = document["第二页"]["items"];
        log.lines.clear();
        EXPECT_EQ(FetchLowerPage(job, pages, 0, html), c.next) << c.urlrule.toStdString();
        // Having neither rule nor template also gives no address, but that is a valid setting and
        // not a refusal: no red line, and the heading is still shown.
        const bool refused = c.next.isEmpty() && !c.urlrule.isEmpty();
        EXPECT_EQ(lines(WorkView::Info, LogColour::Red).size(), refused ? 1 : 0) << c.urlrule.toStdString();
        EXPECT_EQ(
            lines(WorkView::codeview_fx, LogColour::Blue).contains(QStringLiteral(">>下级采集页网址合成:")),
            !refused);
    }
}

TEST_F(PagingTest, NextCollectionPageThatIsNotThere)
{
    // The page to be searched has no i element, so the rule captures nothing and the template must
    // not be resolved with a blank fileid.
    Json pages = parsedDocument(QStringLiteral(
        R"({"一":{"url":"http://site.test/1.html","rule":"<i><%fileid%></i>","urlrule":"<%fileid%>.html"},"二":{}})"));
    EXPECT_EQ(FetchLowerPage(job, pages, 0, QStringLiteral("<b>x</b>")), QString());
    EXPECT_EQ(lines(WorkView::Info, LogColour::Purple),
              QStringList{QStringLiteral("警告：获取下级采集页网址失败，部分数据项将无法取值！")});

    // The last page has no next page; a page that is not there says so.
    log.lines.clear();
    // Index 1 is the last page. Having nothing after it is normal, so the log stays completely
    // empty, while index 2 lies outside the document and gets a warning.
    EXPECT_EQ(FetchLowerPage(job, pages, 1, QStringLiteral("<i>2</i>")), QString());
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_EQ(FetchLowerPage(job, pages, 2, QStringLiteral("<i>2</i>")), QString());
    EXPECT_EQ(lines(WorkView::Info, LogColour::Purple),
              QStringList{QStringLiteral("警告：无法获取下级采集页网址！")});

    // The values the rule found are shown by name; with istrimrule the rule's blanks go first.
    log.lines.clear();
    // The blanks and the line break are not in the page text, so the rule can only match once they
    // have been trimmed.
    pages["一"]["rule"] = "  <i><%fileid%></i>\r\n";
    BaseSettings.istrimrule = true;
    EXPECT_EQ(FetchLowerPage(job, pages, 0, QStringLiteral("<i>2</i>")),
              QStringLiteral("http://site.test/2.html"));
    EXPECT_EQ(lines(WorkView::codeview_fx, 8421376), QStringList{QStringLiteral("fileid：")});
}

} // namespace

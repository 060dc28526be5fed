/*
 * Answers the requests of a collector under test from pages that are built once, in the
 * constructor, and kept in a map from path to handler. A GET request passes through serve(), which
 * records it, sets the cookie and calls the handler found, or answers 404. Server threads and the
 * test share the request list, guarded by m_mutex, and two atomics for the hijack count and the
 * release of stalled answers; the page map has no lock. The rule functions return database columns
 * whose patterns repeat the pages' markup, so the two must change together, and insertListPlan()
 * stores such columns as a runnable plan.
 */
#include "support/fixturesite.h"

#include "engine/data/tdm.h"
#include "engine/rules/pageconfig.h"
#include "engine/text/codepage.h"
#include "support/rows.h"

#include <QDateTime>
#include <QStringList>

#include <thread>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Makes page bodies as well as the query bytes they are compared with, so both sides go through
// the same conversion.
QByteArray gbk(const QString &text)
{
    return CodePage::encode(text, CodePage::Ansi, true);
}

// Tries UTF-8 first because it can be told apart: the GBK bytes of 国 are B9 FA, and B9 cannot
// begin a UTF-8 character. The other way round would fail, as many UTF-8 sequences also read as
// GBK.
QString pathText(const std::string &bytes)
{
    const QByteArray raw = QByteArray::fromStdString(bytes);
    bool utf8 = false;
    const QString text = CodePage::decode(raw, CodePage::Utf8, true, &utf8);
    return utf8 ? text : CodePage::decode(raw, CodePage::Ansi, false);
}

QString hostOf(const httplib::Request &request)
{
    const QString host = QString::fromStdString(request.get_header_value("Host"));
    const qsizetype colon = host.lastIndexOf(u':');
    return colon > 0 ? host.left(colon) : host;
}

// Takes bytes that are already encoded; whether the client learns the charset from the header
// depends on the content type passed.
void setHtml(httplib::Response &response, const QByteArray &body, const char *contentType)
{
    response.set_content(body.toStdString(), contentType);
}

// Used for storing the page and for the address in gbkListRule(), so the two cannot part.
const QString GbkListPath = QStringLiteral("/gbk/新闻列表.html");
// Closes the list for utf8ListRule(). A "</div>" could not do that, since each item ends with one
// too.
const QString ListEnd = QStringLiteral("<!--list end-->");

} // namespace

FixtureSite::FixtureSite() : FixtureSite(Options{}) {}

FixtureSite::FixtureSite(const Options &options) : m_options(options)
{
    // A connection is closed after its answer, so the site goes at once instead of waiting for the
    // client's kept-alive connections to time out.
    m_server.server().set_keep_alive_max_count(1);
    // One route takes every path and serve() looks the page up by its exact bytes, so page names
    // need no escaping as regular expressions.
    m_server.server().Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
        serve(request, response);
    });
    m_server.start();
    // The pages name the site's own address: made once the port is known, before any request can come.
    addPages();
    addArticlePages();
    addPipelinePages();
}

FixtureSite::~FixtureSite()
{
    // Must come before the stop: a handler still waiting for /stall.html leaves its loop only on
    // this flag or when its client goes, and could hold the server up.
    m_released = true;
    m_server.stop();
}

// The path is filled in last, so a percent sign in it, as in "%20", is not taken for a place
// marker. It is not encoded here: Chinese characters stay as they are.
QString FixtureSite::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

QString FixtureSite::otherHostUrl(const QString &path) const
{
    return QStringLiteral("http://localhost:%1%2").arg(port()).arg(path);
}

QString FixtureSite::hijackSignature()
{
    return QStringLiteral("Hijacked-By-Carrier");
}

// The page writes ideographic blanks between the words, this has ordinary ones: it is the value
// expected after clean-up, not a copy of the page's text.
QString FixtureSite::gbkTitle(int i)
{
    return QStringLiteral("喆镕堃 第%1篇 新闻报道").arg(i);
}

QString FixtureSite::gbkLink(int i) const
{
    return url(QStringLiteral("/gbk/文章/%1.html").arg(i));
}

QString FixtureSite::utf8Title(int i)
{
    return QStringLiteral("UTF-8 文章 %1 标题").arg(i);
}

// One absolute form for all articles, whichever of the four ways the list writes the link.
QString FixtureSite::utf8Link(int i) const
{
    return url(QStringLiteral("/utf8/a/%1.html").arg(i));
}

QString FixtureSite::sectionTitle(int k)
{
    return QStringLiteral("栏目%1").arg(k);
}

// Joins the texts of both levels, "栏目1 第3篇", while the link on the section page reads only "第3篇".
QString FixtureSite::multiArticleTitle(int k, int i)
{
    return sectionTitle(k) + QStringLiteral(" 第%1篇").arg(i);
}

// The article links are root-relative and so take the host their section page was fetched from:
// articles of a section opened as localhost need otherHost set.
QString FixtureSite::multiLink(int k, int i, bool otherHost) const
{
    const QString path = QStringLiteral("/multi/a/%1-%2.html").arg(k).arg(i);
    return otherHost ? otherHostUrl(path) : url(path);
}

// Calls item with 1 to n and ends each result with CR LF; with no articles the result is an empty
// string.
QString FixtureSite::listItemsHtml(const std::function<QString(int)> &item) const
{
    QString html;
    for (int i = 1; i <= m_options.articles; ++i)
        html += item(i) + CrLf;
    return html;
}

// The key is the decoded path as bytes, without a query. Adding a path a second time replaces its
// page.
void FixtureSite::addPage(const QByteArray &path, Page page)
{
    m_pages.insert(path, std::move(page));
}

void FixtureSite::addPages()
{
    // GBK: the page declares gb2312, but its titles need GBK (喆, 镕, 堃 are not in GB2312), as on real
    // sites; the blanks between the words are ideographic ones.
    const QString gbkPage =
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">"
                       "<title>新闻列表</title></head><body>\r\n<ul class=\"list\">\r\n") +
        listItemsHtml([](int i) {
            // The first arg() fills the number in all three places, the second the day. The day
            // stays within 1 to 28: article 3 gets 04, article 27 gets 28, and article 28 starts
            // again at 01.
            return QStringLiteral(
                       "<li><img src=\"/gbk/img/%1.jpg\"><a href=\"/gbk/文章/%1.html\" "
                       "target=\"_blank\">喆镕堃　第%1篇　新闻报道</a><span class=\"date\">2024-05-%2"
                       "</span></li>")
                .arg(i)
                .arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        }) +
        QStringLiteral("</ul>\r\n</body></html>");
    // The address's path goes out in UTF-8, its query in the rule's code page: the page is found only when
    // the Chinese query arrives as GBK bytes.
    addPage(GbkListPath.toUtf8(),
            [body = gbk(gbkPage)](const httplib::Request &request, httplib::Response &response) {
                // The server has undone the percent-encoding but not the charset, so name and
                // value are compared as raw GBK bytes. The same words sent in UTF-8 are not found.
                const auto category = request.params.find(gbk(QStringLiteral("类别")).toStdString());
                // The test for a missing parameter has to stand first, as the end iterator must
                // not be read.
                if (category == request.params.end() ||
                    category->second != gbk(QStringLiteral("国内")).toStdString()) {
                    response.status = 404;
                    response.set_content("no such category", "text/plain");
                    return;
                }
                setHtml(response, body, "text/html");
            });

    // UTF-8, the charset only in the header; the links in every form a page may write them.
    const QString utf8Items = listItemsHtml([this](int i) {
        const QString path = QStringLiteral("/utf8/a/%1.html").arg(i);
        // Article 1 is written "a/1.html", 2 from the root, 3 with "//" and the host, 4 in full,
        // and article 5 starts over. All lead to the address utf8Link() gives.
        const QString forms[] = {QStringLiteral("a/%1.html").arg(i), path,
                                 QStringLiteral("//127.0.0.1:%1").arg(port()) + path, url(path)};
        return QStringLiteral("<div class=\"item\"><a href=\"%1\">%2</a></div>")
            .arg(forms[(i - 1) % 4], utf8Title(i));
    });
    const QString utf8Page = QStringLiteral("<html><body><div id=\"list\">\r\n") + utf8Items + ListEnd +
                             QStringLiteral("</div></body></html>");
    addPage("/utf8/list.html",
            [body = utf8Page.toUtf8()](const httplib::Request &, httplib::Response &response) {
                setHtml(response, body, "text/html; charset=utf-8");
            });
    // The signature follows the closing html tag, so the list itself stays complete and would
    // still match its rule.
    addPage("/hijack/always.html", [body = (utf8Page + hijackSignature()).toUtf8()](
                                       const httplib::Request &, httplib::Response &response) {
        setHtml(response, body, "text/html; charset=utf-8");
    });
    addPage("/hijack/first.html", [this, utf8Page](const httplib::Request &, httplib::Response &response) {
        // Counts over the life of the site: with the default of 2, the first and second requests
        // get the signature and the third does not. The count is atomic because requests may be
        // answered on several threads, and clearRequests() does not reset it.
        const bool hijacked = m_hijackFirstServed++ < m_options.hijackedAnswers;
        setHtml(response, (utf8Page + (hijacked ? hijackSignature() : QString())).toUtf8(),
                "text/html; charset=utf-8");
    });

    // Two levels: sections, then articles.
    const auto sectionsPage = [this](bool mixed) {
        QString html = QStringLiteral("<html><body>\r\n");
        const QList<int> sections = mixed ? QList<int>{1, 2, 1} : QList<int>{1, 2};
        for (int i = 0; i < sections.size(); ++i) {
            const int k = sections[i];
            const QString path = QStringLiteral("/multi/s/%1.html").arg(k);
            // Chosen by place, not by section: the second entry of the mixed page is section 2,
            // and only that one is written with the name localhost.
            const QString link = mixed && i == 1 ? otherHostUrl(path) : path;
            html +=
                QStringLiteral("<p class=\"sec\"><a href=\"%1\">%2</a></p>\r\n").arg(link, sectionTitle(k));
        }
        return (html + QStringLiteral("</body></html>")).toUtf8();
    };
    for (const bool mixed : {false, true}) {
        addPage(mixed ? "/multi/mixed.html" : "/multi/list.html",
                [body = sectionsPage(mixed)](const httplib::Request &, httplib::Response &response) {
                    setHtml(response, body, "text/html; charset=utf-8");
                });
    }
    // The section link has the markup that multiListRule() looks for, so a run reads this page
    // normally and then hangs on the next level.
    addPage("/multi/held.html", [](const httplib::Request &, httplib::Response &response) {
        setHtml(response,
                QStringLiteral("<html><body>\r\n<p class=\"sec\"><a href=\"/stall.html\">停住</a></p>\r\n"
                               "</body></html>")
                    .toUtf8(),
                "text/html; charset=utf-8");
    });
    // Only the section pages exist; the article pages they link are not added, so opening one
    // gives a 404.
    for (int k = 1; k <= 2; ++k) {
        const QString page =
            QStringLiteral("<html><body><ul>\r\n") + listItemsHtml([k](int i) {
                return QStringLiteral("<li><a href=\"/multi/a/%1-%2.html\">第%2篇</a></li>").arg(k).arg(i);
            }) +
            QStringLiteral("</ul></body></html>");
        addPage(QStringLiteral("/multi/s/%1.html").arg(k).toUtf8(),
                [body = page.toUtf8()](const httplib::Request &, httplib::Response &response) {
                    setHtml(response, body, "text/html; charset=utf-8");
                });
    }

    // Links a list must not store as they stand.
    const QString localItems[][2] = {
        {QStringLiteral("file:///etc/passwd"), QStringLiteral("本地文件")},
        {QStringLiteral("C:/x"), QStringLiteral("盘符路径")},
        {QStringLiteral("//other/x"), QStringLiteral("协议相对")},
        {QStringLiteral("javascript:x"), QStringLiteral("脚本链接")},
        {QStringLiteral("a/bro ken\r\n2.html"), QStringLiteral("断行地址")},
        {otherHostUrl(QStringLiteral("/utf8/a/1.html")), QStringLiteral("别名主机")}};
    // Framed like the UTF-8 list, end marker included, so utf8ListRule("/local/list.html") reads
    // it without changes.
    QString localPage = QStringLiteral("<html><body><div id=\"list\">\r\n");
    for (const auto &item : localItems)
        localPage +=
            QStringLiteral("<div class=\"item\"><a href=\"%1\">%2</a></div>\r\n").arg(item[0], item[1]);
    localPage += ListEnd + QStringLiteral("</div></body></html>");
    addPage("/local/list.html",
            [body = localPage.toUtf8()](const httplib::Request &, httplib::Response &response) {
                setHtml(response, body, "text/html; charset=utf-8");
            });

    // The target is taken from the query, so an address that holds "&" or "#" must be
    // percent-encoded, or it arrives cut short.
    addPage("/redirect", [](const httplib::Request &request, httplib::Response &response) {
        response.set_redirect(request.get_param_value("to"), 302);
    });
    addPage("/empty.html", [](const httplib::Request &, httplib::Response &response) {
        setHtml(response, QByteArray(), "text/html");
    });
    addPage("/stall.html", [this](const httplib::Request &, httplib::Response &response) {
        // Promises 1000 bytes and sends none, looking every 5 ms whether the site lets go or the
        // client has left; either way the answer then breaks off. Nothing sets the flag back, so
        // after releaseStalls() later requests here fail at once.
        response.set_content_provider(1000, "text/plain", [this](size_t, size_t, httplib::DataSink &sink) {
            while (!m_released && sink.is_writable())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return false;
        });
    });
}

void FixtureSite::serve(const httplib::Request &request, httplib::Response &response)
{
    const QString host = hostOf(request);
    {
        // The lock covers only the recording. Were it held while the page runs, one stalled answer
        // would block requests() and all other answers.
        const std::lock_guard lock(m_mutex);
        m_requests.append(
            {.host = host,
             .path = pathText(request.path),
             .target = QString::fromLatin1(request.target),
             .cookie = QString::fromStdString(request.get_header_value("Cookie")),
             .referer = QString::fromStdString(request.get_header_value("Referer")),
             .userAgent = QString::fromStdString(request.get_header_value("User-Agent")),
             .acceptEncoding = QString::fromStdString(request.get_header_value("Accept-Encoding")),
             .authorization = QString::fromStdString(request.get_header_value("Authorization")),
             .receivedMs = QDateTime::currentMSecsSinceEpoch()});
    }
    // Set before the page is looked up, so a 404 carries the cookie too. Any host other than
    // "localhost" gets the name from_ip, with the host itself as value.
    const QByteArray cookieName = host == QLatin1String("localhost") ? "from_name" : "from_ip";
    response.set_header("Set-Cookie",
                        QByteArray(cookieName + "=" + host.toUtf8() + "; Path=/").toStdString());
    // Needs no lock, as the map is filled in the constructor and only read afterwards.
    const auto page = m_pages.constFind(QByteArray::fromStdString(request.path));
    if (page == m_pages.cend()) {
        response.status = 404;
        response.set_content("not here", "text/plain");
        return;
    }
    (*page)(request, response);
}

// Returns a copy made under the lock, so the caller can walk through it while more requests come
// in.
QList<FixtureSite::Request> FixtureSite::requests() const
{
    const std::lock_guard lock(m_mutex);
    return m_requests;
}

// Takes no lock itself: requests() does, and locking the same mutex twice on one thread is not
// allowed. The prefix is plain text, so "/pipe/gbk/1-1" also matches 1-10.html.
QList<FixtureSite::Request> FixtureSite::requestsTo(const QString &pathPrefix) const
{
    QList<Request> matching;
    for (const Request &request : requests()) {
        if (request.path.startsWith(pathPrefix))
            matching.append(request);
    }
    return matching;
}

// Empties the record only; the hijack count and the release of stalls stay as they are.
void FixtureSite::clearRequests()
{
    const std::lock_guard lock(m_mutex);
    m_requests.clear();
}

QVariantMap FixtureSite::gbkListRule() const
{
    // The item pattern spells out each attribute that addPages() writes, down to the target, so a
    // change to either needs the other. The query is given in plain characters, while the page
    // accepts it only as bytes of code page 936.
    return {
        {"name", QStringLiteral("GBK列表")},
        {"Urllist", url(GbkListPath + QStringLiteral("?类别=国内"))},
        {"RLlist", QStringLiteral("<ul class=\"list\"><%content%></ul>")},
        {"RLlisttitle", QStringLiteral("<li><img src=\"<%litpic%>\"><a href=\"<%fileid%>\" target=\"_blank\">"
                                       "<%title%></a><span class=\"date\"><%itemdata1%></span></li>")},
        {"len_t", 0},
        {"lentl", 100},
        {"getall", 1},
        {"charset", 936},
        {"isurlencode", 1}};
}

// Also fits the hijack pages and /local/list.html, which share the list's frame and items.
QVariantMap FixtureSite::utf8ListRule(const QString &path) const
{
    return {{"name", QStringLiteral("UTF-8列表")},
            {"Urllist", url(path)},
            {"RLlist", QString(QStringLiteral("<div id=\"list\"><%content%>") + ListEnd)},
            {"RLlisttitle", QStringLiteral("<div class=\"item\"><a href=\"<%fileid%>\"><%title%></a></div>")},
            {"len_t", 0},
            {"lentl", 100},
            {"getall", 1}};
}

QVariantMap FixtureSite::multiListRule(const QString &path, bool keepCookies) const
{
    // Describes the second level: its range and link pattern match the ul and li of the /multi/s/
    // pages, while RLlisttitle below matches the section links of the first page.
    const QString levels = QStringLiteral(
        R"([{"name":"栏目页","sort":0,"num":0,"range":"<ul><%content%></ul>","fx":"<li><a href=\"<%fileid%>\"><%title%></a></li>","url":""}])");
    return {{"name", QStringLiteral("多级列表")},
            {"Urllist", url(path)},
            {"RLlisttitle", QStringLiteral("<p class=\"sec\"><a href=\"<%fileid%>\"><%title%></a></p>")},
            {"len_t", 0},
            {"lentl", 100},
            {"getall", 1},
            {"configs", PageConfig::WriteRuleConfigs(keepCookies, false, levels, QString(), QString())}};
}

// Returns 0 when there is no data module or when one of the inserts yields no id. Rows already
// inserted by then are left in the database.
int insertListPlan(const QVariantMap &ruleColumns, const QVariantMap &planColumns,
                   const QVariantMap &keyColumns)
{
    if (!DM)
        return 0;
    QVariantMap key{{"name", QStringLiteral("中间规则")}};
    // Inserted after the default, so a name given by the caller replaces it.
    key.insert(keyColumns);
    const int keyId = insertTestRow(DM->FConnbase(), QStringLiteral("rule_key"), key);
    const int ruleId = insertTestRow(DM->FConnbase(), QStringLiteral("rule_c"), ruleColumns);
    const int postId =
        insertTestRow(DM->FConnbase(), QStringLiteral("rule_post"), {{"name", QStringLiteral("发布规则")}});
    // The three rows come first because the plan refers to them by id.
    QVariantMap plan{
        {"name", QStringLiteral("列表方案")}, {"rulecj", ruleId}, {"rulemg", keyId}, {"rulepost", postId}};
    // The caller's columns win here too: a rulecj given in planColumns replaces the new rule's id,
    // though that rule has been inserted all the same.
    plan.insert(planColumns);
    return keyId && ruleId && postId ? insertTestRow(DM->FConnbase(), QStringLiteral("plan"), plan) : 0;
}

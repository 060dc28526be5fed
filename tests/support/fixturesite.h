#pragma once

#include "support/httpserver.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <functional>
#include <mutex>

// A small web site to collect from, on a loopback HTTP server of the test process (127.0.0.1, a free port):
// list pages in the forms real sites use, and (in later extensions) the article pages they link to. The same
// server also answers under the name "localhost", which a cookie or origin check must treat as another host.
//
// Every answer sets a cookie named after the host it was asked under ("from_ip" for 127.0.0.1, "from_name"
// for localhost), and every request is recorded with its host, path and Cookie line. A client that asks for
// compression gets the page compressed (gzip, or brotli when it offers that too).
//
// The list half, with n articles (FixtureSite::Options):
//   /gbk/新闻列表.html?类别=国内
//                          a GBK list (meta charset gb2312, no charset in the header). Its address has a
//                          Chinese path segment (sent in UTF-8, as every request path) and a Chinese query
//                          that must arrive percent-encoded in code page 936, or the page is a 404. Titles
//                          hold characters outside GB2312 (喆, 镕, 堃) and ideographic blanks; links lead to
//                          /gbk/文章/i.html (a Chinese segment again), with thumbnails and a date as extra
//                          value.
//   /utf8/list.html        a UTF-8 list whose charset is given only in the header; its links are written
//                          folder-relative, root-relative, scheme-relative and absolute in turn.
//   /multi/list.html       a two-level list: sections /multi/s/k.html (k = 1, 2) each listing n articles
//                          /multi/a/k-i.html. /multi/mixed.html lists section 1, section 2 under the name
//                          "localhost", and section 1 again. /multi/held.html lists one section, /stall.html.
//   /hijack/always.html    the UTF-8 list with the hijack signature in every answer
//   /hijack/first.html     the UTF-8 list with the signature in the first hijackedAnswers answers only
//   /local/list.html       links to local files ("file:///etc/passwd", "C:/x"), "//other/x",
//                          "javascript:x", a fileid broken by blanks and CR LF, and an article on localhost
//   /redirect?to=address   a redirect (302) to the address
//   /empty.html            an empty page (status 200)
//   /stall.html            sends nothing until the site goes (or releaseStalls())
//
// The article half (fixturearticles.cpp), articles of two collection pages and their paging pages:
//   /art/gbk/1.html        a GBK article (meta charset gb2312 only): title, body with one PNG image
//                          (img/gbk.png, folder-relative), and the name of its second page "part#2" (a
//                          value with "#") in an attribute; /art/gbk/part#2.html is that second page, with
//                          the author. /art/utf8/1.html and /art/utf8/part#2.html the same in UTF-8 (charset
//                          in the header only; the image root-relative, /art/img/utf8.png).
//   /art/pl/k.html         paging by links (k = 1 to 3): the text of page k and a paging area linking all
//                          three pages, page 1 included. /art/pl/gone.html links a paging page that is a 404.
//   /art/pl/chain/k.html   an endless chain (k = 1 to ChainPages): each page links only to the next.
//   /art/pn/a.html         paging by numbers: the paging page ("第00页"); /art/pn/a_NN.html for NN = 01 to 10
//                          its paging pages ("第NN页"), each with "<p>下一页</p>" except a_07, which has
//                          "<p>末页</p>" (an end-page code), and a_05, which also has "<!--ad-->".
//   /art/fail.html         cuts every answer off: no attempt ever gets the page
//
// The pipeline half (fixturepipeline.cpp), for whole runs from list page to publication, in a GBK and a
// UTF-8 section ("gbk", "utf8"):
//   /pipe/<section>/list_k.html
//                          list page k (k = 1 to PipelineLists) listing n articles
//   /pipe/<section>/k-i.html
//                          article i of list k, first page: title, body with one picture
//                          (/pipe/img/<section>-k-i.png), a paging area linking its paging page
//                          /pipe/<section>/k-i_2.html (the body's second part), and the name of its second
//                          collection page /pipe/<section>/k-i-b.html (the author)
// Any other path is a 404.
class FixtureSite
{
public:
    struct Options
    {
        int articles = 10;
        int hijackedAnswers = 2; // answers of /hijack/first.html that carry the signature
    };

    // What the server saw of one request.
    struct Request
    {
        QString host;   // the Host header without its port
        QString path;   // decoded as UTF-8 where it is, else as GBK
        QString target; // the request line's target as sent: still percent-encoded, with the query
        QString cookie;
        QString referer;
        QString userAgent;
        QString acceptEncoding;
        QString authorization;
        qint64 receivedMs = 0; // when it came, in milliseconds since the epoch
    };

    FixtureSite();
    explicit FixtureSite(const Options &options);
    ~FixtureSite();
    FixtureSite(const FixtureSite &) = delete;
    FixtureSite &operator=(const FixtureSite &) = delete;

    int port() const { return m_server.port(); }
    // "http://127.0.0.1:<port>" + path, and the same under the name "localhost".
    QString url(const QString &path) const;
    QString otherHostUrl(const QString &path) const;
    int articles() const { return m_options.articles; }

    // The hijack signature the pages carry (the setting base.Trojancode of a test).
    static QString hijackSignature();

    // Title and absolute link of article i (1-based) of the GBK and the UTF-8 list, as a correct round
    // stores them (the title with its blanks collapsed).
    static QString gbkTitle(int i);
    QString gbkLink(int i) const;
    static QString utf8Title(int i);
    QString utf8Link(int i) const;
    // Title and link of article i of section k of the two-level list.
    static QString sectionTitle(int k);
    static QString multiArticleTitle(int k, int i);
    QString multiLink(int k, int i, bool otherHost = false) const;

    // The columns of a collection rule (table rule_c) that reads each list, ready for insertTestRow.
    QVariantMap gbkListRule() const;
    QVariantMap utf8ListRule(const QString &path = QStringLiteral("/utf8/list.html")) const;
    // keepCookies: the rule's cookies are updated by the answers (its configs' syncookies).
    QVariantMap multiListRule(const QString &path = QStringLiteral("/multi/list.html"),
                              bool keepCookies = false) const;

    // The article half.
    static constexpr int ChainPages = 60;
    // Title, body text and author of the GBK or the UTF-8 article, as the pages show them.
    static QString articleTitle(bool gbk);
    static QString articleBody(bool gbk);
    static QString articleAuthor(bool gbk);
    // The first page of the GBK or the UTF-8 article, and its image as an absolute address.
    QString articleUrl(bool gbk) const;
    QString articleImageUrl(bool gbk) const;
    // The bytes of the article's image.
    static QByteArray articleImage(bool gbk);

    // The pipeline half.
    static constexpr int PipelineLists = 20;
    QString pipelineListUrl(bool gbk, int list) const;
    // What article i of list k shows: its title (also its list title), the body's two parts (the first
    // page's text before its picture, the paging page's text) and its second page's author.
    static QString pipelineTitle(bool gbk, int list, int i);
    static QString pipelineBody(bool gbk, int list, int i);
    static QString pipelinePagingPart(bool gbk, int list, int i);
    static QString pipelineAuthor(bool gbk, int list, int i);
    QString pipelineArticleUrl(bool gbk, int list, int i) const;
    // The columns of a collection rule (table rule_c) that reads the section's lists 1 to lists in turn
    // (one per round) and its articles: both pages, the paging, the picture downloaded.
    QVariantMap pipelineRule(bool gbk, int lists = 1) const;

    // Every request so far, in the order they came.
    QList<Request> requests() const;
    QList<Request> requestsTo(const QString &pathPrefix) const;
    void clearRequests();
    // Ends every stalled answer now.
    void releaseStalls() { m_released = true; }

private:
    using Page = std::function<void(const httplib::Request &, httplib::Response &)>;
    void addPages();
    void addArticlePages();
    void addPipelinePages();
    void addPage(const QByteArray &path, Page page);
    void serve(const httplib::Request &request, httplib::Response &response);
    QString listItemsHtml(const std::function<QString(int)> &item) const;

    Options m_options;
    LoopbackHttpServer m_server;
    QMap<QByteArray, Page> m_pages;
    mutable std::mutex m_mutex;
    QList<Request> m_requests;
    std::atomic<int> m_hijackFirstServed{0};
    std::atomic<bool> m_released{false};
};

// Inserts a plan with its collection rule and intermediate rule into the settings database of the data
// module (DM), and returns the plan's id. ruleColumns and keyColumns are columns of rule_c and rule_key,
// planColumns of plan (rulecj, rulemg and a publishing rule are filled in unless given).
int insertListPlan(const QVariantMap &ruleColumns, const QVariantMap &planColumns = {},
                   const QVariantMap &keyColumns = {});

// A web site that attacks the program: local addresses on its pages, forged hosts, cookies for other sites,
// answers that never end, compression bombs and names meant to collide. Every server runs on 127.0.0.1.

#include "engine/data/articlejob.h"
#include "engine/net/curltransfer.h"
#include "engine/net/fetch.h"
#include "engine/net/hosts.h"
#include "engine/net/netglobals.h"
#include "engine/net/nethttp.h"
#include "engine/net/pagedecode.h"
#include "engine/net/url.h"
#include "engine/net/urlresolve.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/worklog.h"
#include "engine/text/filenames.h"
#include "support/httpserver.h"
#include "support/netfixtures.h"
#include "support/rawserver.h"
#include "support/recording.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

class HostileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runState().StopRequested = runState().TimedOut = false;
        runState().ReadTimeoutSeconds = 10;
        BaseSettings.isproxy = 4;
        services().idle = nullptr;
    }
    void TearDown() override
    {
        closeIdleConnections();
        services().idle = nullptr;
        runState().ReadTimeoutSeconds = 60;
        ClearLogSecrets();
    }

    RecordingLogSink log;
    QTemporaryDir dir;
};

// ---- local addresses

TEST(LocalAddress, OneDefinitionForEverySpelling)
{
    struct Case
    {
        const char *address;
        bool local;
    } cases[] = {
        {"file:///etc/passwd", true}, {"FILE:///etc/passwd", true},   {"File:/etc/passwd", true},
        {"/etc/passwd", true},        {"   /etc/passwd", true},       {"\t/etc/", true},
        {"c:/windows/win.ini", true}, {"C:\\windows\\win.ini", true}, {"\\\\host\\share\\x", true},
        {"\\/etc/passwd", true},      {"//host/x.jpg", false},        {"http://h/etc/passwd", false},
        {"x/etc/passwd", false},      {"ftp://h/x", false},           {"", false},
    };
    for (const Case &c : cases) {
        const QString address = QString::fromLatin1(c.address);
        EXPECT_EQ(IsLocalAddress(address), c.local) << c.address;
        // From a web page only what is not local; from the rule or a local page anything.
        EXPECT_EQ(LocalAddressAllowed(QStringLiteral("http://site/p.html"), address), !c.local) << c.address;
        EXPECT_TRUE(LocalAddressAllowed(QString(), address)) << c.address;
        EXPECT_TRUE(LocalAddressAllowed(QStringLiteral("/srv/list.html"), address)) << c.address;
    }
}

TEST_F(HostileTest, LocalFilesAreNeverReadForAWebPage)
{
    writeTestFile(dir.filePath("passwd"), "root:x:0:0");
    const QString path = dir.filePath("passwd");
    const QString web = QStringLiteral("http://127.0.0.1:1/list.html");
    const QStringList addresses{path,           "  " + path,      "file://" + path, "FILE://" + path,
                                "File:" + path, dir.path() + "/", dir.path() + "/*"};
    for (const QString &address : addresses) {
        for (const auto fetch : {&FetchPage, &FetchWithParams}) {
            PageReply page;
            EXPECT_FALSE(fetch({.url = address, .origin = web, .codepage = 65001}, page))
                << address.toStdString();
            EXPECT_TRUE(page.text.isEmpty()) << address.toStdString();
        }
        // The rule's own address is read.
        PageReply page;
        EXPECT_TRUE(FetchPage({.url = address, .codepage = 65001}, page)) << address.toStdString();
        EXPECT_FALSE(page.text.isEmpty()) << address.toStdString();
    }
    int refusals = 0;
    for (const RecordingLogSink::Line &line : log.lines) {
        if (line.text.startsWith(QStringLiteral("错误：网页中的本地文件地址不允许读取："))) {
            EXPECT_EQ(line.colour, LogColour::Red);
            ++refusals;
        }
    }
    EXPECT_EQ(refusals, addresses.size() * 2);

    // An attachment named by a web page is not copied either.
    QString name;
    TRDataFile job;
    EXPECT_FALSE(
        DownloadAttachment(job, {.url = "  " + path, .origin = web, .folder = dir.filePath("out")}, name));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/download")));
}

TEST(LocalAddress, LinksOfAWebPageNeverBecomeLocal)
{
    // The separator inside one link stays inside it.
    QString links = QStringLiteral("x#-0-#/etc/passwd\r\nhttp://h/y#-0-#file:///etc/passwd");
    ASSERT_TRUE(ResolveUrl(QStringLiteral("http://site/d/p.html"), {}, links));
    EXPECT_EQ(links, QStringLiteral(
                         "http://site/d/x%23-0-%23/etc/passwd#-0-#http://h/y%23-0-%23file:///etc/passwd"));
    for (const QString &link : links.split(QStringLiteral("#-0-#")))
        EXPECT_FALSE(IsLocalAddress(link)) << link.toStdString();

    QString page = QStringLiteral("<img src=\"a.jpg#-0-#/etc/passwd\"><a href='\\\\host\\share'>"
                                  "<img src=\"file:///etc/shadow\"><img src=\"\\/img\\/b.jpg\">");
    ASSERT_TRUE(
        ResolveUrlArray(QStringLiteral("http://site/d/p.html"), page, QStringLiteral("src|href"), {}));
    EXPECT_EQ(page, QStringLiteral(
                        "<img src=\"http://site/d/a.jpg%23-0-%23/etc/passwd\"><a href='http://host/share'>"
                        "<img src=\"\"><img src=\"http://site/img/b.jpg\">"));

    // A page address with control characters inside gives no base, so no drive path is made from it.
    for (const char *broken : {"c:\r/pages/p.html", "http://site/\td/p.html", "http://site/\nc:/x/p.html"}) {
        QString some = QStringLiteral("a.jpg");
        EXPECT_FALSE(ResolveUrl(QString::fromLatin1(broken), {}, some)) << broken;
        QString text = QStringLiteral("<img src=\"a.jpg\">");
        EXPECT_FALSE(ResolveUrlArray(QString::fromLatin1(broken), text, QStringLiteral("src"), {})) << broken;
    }
    EXPECT_EQ(UrlRoot(QStringLiteral("  http://site/d/p.html")), QStringLiteral("http://site"));
}

// ---- one address, one host

TEST_F(HostileTest, AForgedHostNeverGetsTheRuleCookies)
{
    LoopbackHttpServer server;
    server.server().Get(".*", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
    });
    server.start();
    TRDataFile job;
    job.datacj.Urllist = QStringLiteral("http://localhost:%1/list").arg(server.port());
    job.datacj.lgcookies = QStringLiteral("login=secret-session");
    const QString port = QString::number(server.port());
    struct Case
    {
        QString url;
        QByteArray expected;
    } cases[] = {
        // "\" becomes "/" in the request: the host is 127.0.0.1, not the rule's site after the "@".
        {"http://127.0.0.1:" + port + "\\@localhost:" + port + "/a.txt", "cookie="},
        {"http://127.0.0.1:" + port + "/x#@localhost:" + port + "/a.txt", "cookie="},
        {"http://localhost:" + port + "/a.txt", "cookie=login=secret-session"},
    };
    int n = 0;
    for (const Case &c : cases) {
        QString name;
        const QString proposed = QStringLiteral("f%1").arg(++n);
        ASSERT_TRUE(DownloadAttachment(job, {.url = c.url, .folder = dir.path(), .name = proposed}, name))
            << c.url.toStdString();
        EXPECT_EQ(readTestFile(dir.filePath(name)), c.expected) << c.url.toStdString();
    }
    EXPECT_EQ(UrlHost(RequestAddress("http://evil\\@rule.site/x.jpg", false, 0)), "evil");
    closeIdleConnections(); // the servers need not wait for kept connections
}

// ---- requests that reach the site at most once

TEST_F(HostileTest, EveryPostReachesTheSiteOnceWhenItsConnectionDiesWithoutAnAnswer)
{
    PostSwallowingSite site;
    const QString post = site.url(QStringLiteral("/post?q=1"));
    const struct
    {
        const char *name;
        std::function<void()> send;
    } cases[] = {
        {"HttpPostPage",
         [&] {
             PageReply reply;
             EXPECT_FALSE(HttpPostPage({.url = post, .postData = QStringLiteral("a=1")}, reply));
         }},
        {"FetchPost",
         [&] {
             PageReply reply;
             EXPECT_FALSE(FetchPost({.url = post, .postData = QStringLiteral("a=1\r\nb=2")}, reply));
         }},
        {"FetchWithParams (then its GET)",
         [&] {
             PageReply reply;
             EXPECT_TRUE(FetchWithParams({.url = post, .postData = QStringLiteral("a=1")}, reply));
             EXPECT_EQ(reply.text, QStringLiteral("ok"));
         }},
        {"HttpPostDownloadFile",
         [&] {
             DownloadReply reply;
             EXPECT_EQ(HttpPostDownloadFile({.url = post,
                                             .folder = dir.path(),
                                             .name = QStringLiteral("f"),
                                             .postData = QStringLiteral("a=1")},
                                            reply),
                       HttpDownloadFailed);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        closeIdleConnections();
        const int postsBefore = site.posts();
        const int connectionsBefore = site.connections();
        PageReply page;
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(HttpGetPage({.url = site.url(QStringLiteral("/page"))}, page));
        ASSERT_EQ(site.connections(), connectionsBefore + 1) << "the GETs keep their connection";
        c.send();
        EXPECT_EQ(site.posts(), postsBefore + 1) << "the POST was sent again";
    }
    closeIdleConnections();
}

// ---- cookies

TEST(Cookies, DomainsWiderThanTheSiteStayHostOnly)
{
    struct Case
    {
        const char *setBy;
        const char *setCookie;
        const char *sentTo;
        bool sent;
    } cases[] = {
        {"http://a.localhost/", "s=1; Domain=localhost", "http://b.localhost/", false},
        {"http://a.localhost/", "s=1; Domain=localhost", "http://a.localhost/", true},
        {"http://www.example.com/", "s=1; Domain=.", "http://other.org/", false},
        {"http://www.example.com/", "s=1; Domain=.", "http://sub.www.example.com/", false},
        {"http://www.example.com/", "s=1; Domain=", "http://www.example.com/", true},
        {"http://www.example.com/", "s=1; Domain=com", "http://other.com/", false},
        {"http://www.example.co.uk/", "s=1; Domain=co.uk", "http://shop.co.uk/", false},
        {"http://me.github.io/", "s=1; Domain=github.io", "http://you.github.io/", false},
        {"http://www.example.com/", "s=1; Domain=other.com", "http://other.com/", false},
        {"http://127.0.0.1/", "s=1; Domain=0.0.1", "http://10.0.0.1/", false},
        {"http://www.example.com/", "s=1; Domain=.Example.COM", "http://img.example.com/", true},
        {"http://www.example.com/", "s=1", "http://img.example.com/", false},
        {"http://www.example.com/", "s=1", "http://www.example.com/", true},
    };
    for (const Case &c : cases) {
        HttpCookieManager manager;
        manager.takeSetCookie(c.setCookie, QString::fromLatin1(c.setBy));
        EXPECT_EQ(manager.headerFor(QString::fromLatin1(c.sentTo)) == "s=1", c.sent)
            << c.setBy << " " << c.setCookie << " -> " << c.sentTo;
    }
    EXPECT_EQ(RegistrableDomain(QStringLiteral("www.example.co.uk")), "example.co.uk");
    EXPECT_EQ(RegistrableDomain(QStringLiteral("a.b.localhost")), "b.localhost");
    EXPECT_EQ(RegistrableDomain(QStringLiteral("127.0.0.1")), "127.0.0.1");
    EXPECT_TRUE(IsPublicSuffix(QStringLiteral("github.io")));
    EXPECT_FALSE(IsPublicSuffix(QStringLiteral("example.com")));
}

TEST(Cookies, AnUnreadableHostSendsNowhere)
{
    HttpCookieManager manager;
    CookieTextToManager(manager, QStringLiteral("sid=abc;"), QString(), true);
    manager.takeSetCookie("other=1", QStringLiteral("not a url at all"));
    for (const char *url : {"http://a.test/", "http://127.0.0.1/", "http:///nohost"})
        EXPECT_TRUE(manager.headerFor(QString::fromLatin1(url)).isEmpty()) << url;
    EXPECT_EQ(CookieManagerToText(manager), "sid=abc;") << "the text still keeps the cookie";
}

TEST_F(HostileTest, RedirectFromHttpsToHttpDropsTheCookies)
{
    TestCertificates certs;
    ASSERT_TRUE(certs.ok());
    LoopbackHttpServer plain;
    plain.server().Get("/echo", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
    });
    plain.start();
    LoopbackHttpServer secure(certs.certFile(), certs.keyFile());
    const std::string target = plain.url("/echo").toStdString();
    secure.server().Get("/go",
                        [&](const httplib::Request &, httplib::Response &res) { res.set_redirect(target); });
    secure.start();
    setExtraCaFile(certs.caFile());

    PageReply page;
    ASSERT_TRUE(HttpGetPage(
        {.url = secure.url("/go"), .cookies = QStringLiteral("sid=secret1"), .codepage = 65001}, page));
    EXPECT_EQ(page.text, "cookie=");
    DownloadReply reply;
    EXPECT_EQ(HttpDownloadFile({.url = secure.url("/go"),
                                .folder = dir.path(),
                                .name = QStringLiteral("f.txt"),
                                .cookies = QStringLiteral("sid=secret1")},
                               reply),
              HttpDownloadDone);
    EXPECT_EQ(readTestFile(dir.filePath("f.txt")), "cookie=");
    // Without the downgrade the cookies do go along.
    ASSERT_TRUE(HttpGetPage(
        {.url = plain.url("/echo"), .cookies = QStringLiteral("sid=secret1"), .codepage = 65001}, page));
    EXPECT_EQ(page.text, "cookie=sid=secret1");
    setExtraCaFile(QString());
    closeIdleConnections();
}

// ---- secrets

TEST(Secrets, PasswordsInAddressesAreMaskedWhole)
{
    struct Case
    {
        const char *url;
        const char *masked;
    } cases[] = {
        {"ftp://u:p#ss@h/x.zip", "ftp://u:***@h/x.zip"},
        {"ftp://u:p@ss@h/x.zip", "ftp://u:***@h/x.zip"},
        {"ftp://u:p?ss@h/x.zip", "ftp://u:***@h/x.zip"},
        {"ftp://u:pa/ss@h/x.zip", "ftp://u:***@h/x.zip"},
        {"ftp://u:p%2Fss@h/x.zip", "ftp://u:***@h/x.zip"},
        {"http://u:pw@h:8080/a?b=1#c", "http://u:***@h:8080/a?b=1#c"},
        {"http://h:8080/mail/a@b", "http://h:8080/mail/a@b"},
        {"http://h/x@2x.jpg", "http://h/x@2x.jpg"},
        {"ftp://anonymous@h/x", "ftp://anonymous@h/x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MaskUrlPassword(QString::fromLatin1(c.url)), QString::fromLatin1(c.masked)) << c.url;

    struct Trace
    {
        const char *line;
        const char *masked;
    } traces[] = {
        {"PASS s3cret", "PASS ***"},
        {"Authorization: Basic dTpw", "Authorization: ***"},
        {"Proxy-Authorization: Basic dTpw", "Proxy-Authorization: ***"},
        {"Cookie: sid=abc", "Cookie: ***"},
        {"set-cookie: sid=abc; Path=/", "set-cookie: ***"},
        {"USER anonymous", "USER anonymous"},
        {"GET /x HTTP/1.1", "GET /x HTTP/1.1"},
    };
    for (const Trace &t : traces)
        EXPECT_EQ(MaskTraceLine(t.line), QByteArray(t.masked)) << t.line;
}

TEST_F(HostileTest, AnFtpPasswordNeverReachesTheLog)
{
    TRDataFile job;
    QString name;
    // Nothing listens on port 1: the download fails after its lines are logged.
    EXPECT_FALSE(DownloadAttachment(
        job, {.url = QStringLiteral("ftp://user:se#c@ret@127.0.0.1:1/x.bin"), .folder = dir.path()}, name));
    EXPECT_TRUE(log.contains(QStringLiteral("执行：开始下载文件：")));
    EXPECT_FALSE(log.contains(QStringLiteral("se#c")));
    EXPECT_FALSE(log.contains(QStringLiteral("ret@")));
    AddWorkLog(WorkView::Info, QStringLiteral("echo se%23c%40ret"), LogColour::Black);
    EXPECT_FALSE(log.contains(QStringLiteral("se%23c%40ret")));
}

// ---- answers that never end

// Headers arrive one byte at a time, or the body does: either way far below the floor.
QByteArray slowAnswer()
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n" +
           QByteArray(100000, 'x');
}

TEST_F(HostileTest, TricklingAnswersFailWithinTheReadTimeOut)
{
    runState().ReadTimeoutSeconds = 1;
    RawLoopbackServer headers([](int socket, RawLoopbackServer &server) {
        RawLoopbackServer::readRequest(socket);
        server.trickle(socket, slowAnswer(), 1, 200);
    });
    RawLoopbackServer body([](int socket, RawLoopbackServer &server) {
        RawLoopbackServer::readRequest(socket);
        const QByteArray answer = slowAnswer();
        const qsizetype head = answer.indexOf("\r\n\r\n") + 4;
        if (RawLoopbackServer::send(socket, answer.left(head)))
            server.trickle(socket, answer.mid(head), 8, 200);
    });
    // The watchdog's idle count is not reset by a trickle: at most once, by the head that came at once.
    int resets = 0;
    bool primed = false;
    services().idle = [&] {
        if (primed && runState().IdleSeconds == 0)
            ++resets;
        runState().IdleSeconds = 1;
        primed = true;
    };
    for (RawLoopbackServer *server : {&headers, &body}) {
        QElapsedTimer timer;
        timer.start();
        resets = 0;
        primed = false;
        PageReply page;
        EXPECT_FALSE(HttpGetPage({.url = server->url("/p"), .codepage = 65001}, page));
        EXPECT_TRUE(page.text.isEmpty());
        EXPECT_LE(resets, 1);
        DownloadReply reply;
        EXPECT_EQ(
            HttpDownloadFile({.url = server->url("/f"), .folder = dir.path(), .name = QStringLiteral("slow")},
                             reply),
            HttpDownloadFailed);
        EXPECT_LT(timer.elapsed(), 8000);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(log.contains(QStringLiteral("错误：网页接收超时，已放弃：")));
}

TEST_F(HostileTest, APageHasATotalLimit)
{
    // Fast enough to count as active, and never done.
    RawLoopbackServer endless([](int socket, RawLoopbackServer &server) {
        RawLoopbackServer::readRequest(socket);
        if (RawLoopbackServer::send(socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n"))
            server.trickle(socket, QByteArray(1000000, 'x'), 500, 20);
    });
    TXclhttp client;
    client.TimeoutMs = 2000;
    client.TotalLimitMs = 600;
    QElapsedTimer timer;
    timer.start();
    qint64 received = 0;
    EXPECT_FALSE(client.Get(endless.url("/p"), [&](const char *, size_t size) {
        received += qint64(size);
        return true;
    }));
    EXPECT_TRUE(client.TooSlow);
    EXPECT_GT(received, 0);
    EXPECT_LT(timer.elapsed(), 3000);
}

// ---- compressed downloads

TEST_F(HostileTest, CompressedDownloadsAreDecodedWithinBounds)
{
    const QByteArray text = QByteArray("a file that came compressed\n").repeated(100);
    const QByteArray bomb = compressForTest(QByteArray(64 * 1024 * 1024, '\0'), 31);
    LoopbackHttpServer server;
    auto serve = [&](const char *path, const QByteArray &body, const char *coding) {
        server.server().Get(path, [body, coding](const httplib::Request &req, httplib::Response &res) {
            res.set_header("Content-Encoding", coding);
            res.set_content(body.toStdString(), "application/octet-stream");
        });
    };
    server.server().Get("/asked", [](const httplib::Request &req, httplib::Response &res) {
        res.set_content("asked " + req.get_header_value("Accept-Encoding"), "application/octet-stream");
    });
    serve("/gzip", compressForTest(text, 31), "gzip");
    serve("/deflate", compressForTest(text, -15), "deflate");
    serve("/bomb", bomb, "gzip");
    serve("/damaged", compressForTest(text, 31).left(40) + "garbage", "gzip");
    server.start();
    struct Case
    {
        const char *path;
        int result;
    } cases[] = {
        {"/gzip", HttpDownloadDone},
        {"/deflate", HttpDownloadDone},
        {"/bomb", HttpDownloadFailed},
        {"/damaged", HttpDownloadFailed},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        DownloadReply reply;
        EXPECT_EQ(
            HttpDownloadFile(
                {.url = server.url(c.path), .folder = folder.path(), .name = QStringLiteral("f")}, reply),
            c.result)
            << c.path;
        const QStringList files = QDir(folder.path()).entryList(QDir::Files);
        if (c.result == HttpDownloadDone) {
            EXPECT_EQ(readTestFile(folder.filePath("f")), text) << c.path;
        } else {
            EXPECT_EQ(files, QStringList()) << c.path << " leaves nothing";
        }
    }
    // A file is asked for as it is, whatever the rule allows for pages.
    QTemporaryDir folder;
    DownloadReply reply;
    ASSERT_EQ(HttpDownloadFile({.url = server.url("/asked"),
                                .folder = folder.path(),
                                .name = QStringLiteral("a"),
                                .allowCompression = true},
                               reply),
              HttpDownloadDone);
    EXPECT_EQ(readTestFile(folder.filePath("a")), "asked identity");
    EXPECT_TRUE(log.contains(QStringLiteral("错误：下载的文件解压后超过上限，已放弃：")));
    EXPECT_TRUE(log.contains(QStringLiteral("错误：下载的文件无法解压，已放弃：")));
    closeIdleConnections();
}

// ---- names

TEST_F(HostileTest, ServerNamesNeitherCollideWithTransferFilesNorGrowPast255Bytes)
{
    const std::string longName = std::string(300, 'n') + ".jpg";
    LoopbackHttpServer server;
    server.server().Get("/named/(.*)", [](const httplib::Request &req, httplib::Response &res) {
        res.set_header("Content-Disposition", "attachment; filename=\"" + std::string(req.matches[1]) + "\"");
        res.set_content("file body", "application/octet-stream");
    });
    server.start();
    const QString proposed255 = QString(251, u'p') + QStringLiteral(".jpg");
    struct Case
    {
        QString path;
        QString proposed;
        int nameType;
        QString expected;
    } cases[] = {
        {"/named/x.jpg._tmp", "x.jpg", 2, "x.jpg._tmp_"},
        {"/named/X.JPG._TMP", "x.jpg", 2, "X.JPG._TMP_"},
        {"/named/a.jpg", proposed255, 0, proposed255},
        {"/named/" + QString::fromStdString(longName), "p", 2, QString()},
    };
    for (const Case &c : cases) {
        QTemporaryDir folder;
        DownloadReply reply;
        ASSERT_EQ(HttpDownloadFile({.url = server.url(c.path),
                                    .folder = folder.path(),
                                    .name = c.proposed,
                                    .nameType = c.nameType},
                                   reply),
                  HttpDownloadDone)
            << c.path.toStdString();
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(reply.name, c.expected) << c.path.toStdString();
        }
        EXPECT_LE(reply.name.toUtf8().size(), 255) << c.path.toStdString();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{reply.name})
            << c.path.toStdString();
        EXPECT_EQ(readTestFile(folder.filePath(reply.name)), "file body") << c.path.toStdString();
    }
    EXPECT_LE(TransferFileName(proposed255).toUtf8().size(), 255);
    EXPECT_TRUE(TransferFileName(proposed255).endsWith(QStringLiteral("._tmp")));
    QTemporaryDir folder;
    writeTestFile(folder.filePath(proposed255), "x");
    EXPECT_LE(FreeFileName(folder.path() + "/", proposed255.chopped(4), ".jpg").toUtf8().size(), 255);
    closeIdleConnections();
}

} // namespace

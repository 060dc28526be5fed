#include "engine/net/curltransfer.h"
#include "engine/net/netglobals.h"
#include "engine/net/nethttp.h"
#include "engine/net/pagedecode.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/idle.h"
#include "support/httpserver.h"
#include "support/netfixtures.h"
#include "support/recording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {

class NetHttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runState().StopRequested = runState().TimedOut = false;
        runState().ReadTimeoutSeconds = 10;
        BaseSettings.isproxy = 4; // no proxy
        services().idle = nullptr;
        auto &s = server.server();
        s.Get("/page", [](const httplib::Request &, httplib::Response &res) {
            res.set_content("<html>hello</html>", "text/html; charset=utf-8");
        });
        s.Get("/hop1", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/hop2"); });
        s.Get("/hop2",
              [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/page", 301); });
        s.Get("/away", [this](const httplib::Request &, httplib::Response &res) {
            res.set_redirect(QStringLiteral("http://localhost:%1/cookies").arg(server.port()).toStdString());
        });
        s.Get("/loop", [](const httplib::Request &, httplib::Response &res) { res.set_redirect("/loop"); });
        s.Get("/missing", [](const httplib::Request &, httplib::Response &res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        s.Get("/compressed/(\\w+)", [](const httplib::Request &req, httplib::Response &res) {
            const QByteArray plain = "compressed body text";
            const std::string kind = req.matches[1];
            const int bits = kind == "gzip" ? 31 : kind == "deflate" ? 15 : -15;
            const QByteArray body = compressForTest(plain, bits);
            res.set_header("Content-Encoding", kind == "gzip" ? "gzip" : "deflate");
            res.set_content(body.toStdString(), "text/plain");
        });
        s.Get("/cookies", [](const httplib::Request &req, httplib::Response &res) {
            res.set_header("Set-Cookie", "session=new; Path=/");
            res.set_content("cookie header: " + req.get_header_value("Cookie"), "text/plain");
        });
        s.Post("/form", [](const httplib::Request &req, httplib::Response &res) {
            res.status = 201;
            res.set_content("got " + req.body + " as " + req.get_header_value("Content-Type"), "text/plain");
        });
        s.Get("/stall", [this](const httplib::Request &, httplib::Response &res) {
            res.set_content_provider(1000, "text/plain",
                                     [this](size_t offset, size_t, httplib::DataSink &sink) {
                                         if (offset == 0) {
                                             sink.write("first part ", 11);
                                             firstPartSent = true;
                                             return true;
                                         }
                                         while (!release)
                                             std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                         return false;
                                     });
        });
        server.start();
    }
    void TearDown() override
    {
        release = true;
        closeIdleConnections();
        services().idle = nullptr;
        runState().StopRequested = false;
        runState().ReadTimeoutSeconds = 60;
    }

    QString get(QString &url, bool *ok = nullptr, const QString &cookies = QString(), bool useCookies = false)
    {
        PageReply page;
        const bool result = HttpGetPage({.url = url,
                                         .userAgent = QStringLiteral("OrvintaTest"),
                                         .cookies = cookies,
                                         .useCookies = useCookies,
                                         .codepage = 65001},
                                        page);
        if (ok)
            *ok = result;
        url = page.url;
        lastCookies = page.cookies;
        return page.text;
    }

    LoopbackHttpServer server;
    RecordingNetStatus status;
    RecordingLogSink log;
    std::atomic<bool> firstPartSent{false};
    std::atomic<bool> release{false};
    QString lastCookies;
};

TEST_F(NetHttpTest, GetFollowsRedirectsAndReportsItsSteps)
{
    QString url = server.url("/hop1#fragment");
    bool ok = false;
    EXPECT_EQ(get(url, &ok), "<html>hello</html>");
    EXPECT_TRUE(ok);
    EXPECT_EQ(url, server.url("/page"));
    for (const char *text : {"正在连接", "正在发送数据", "正在接收数据", "重定向网址"})
        EXPECT_TRUE(status.texts.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(status.texts.last(), QString());
    EXPECT_EQ(CurrentHttpClient, nullptr);
    EXPECT_FALSE(runState().NetBusy);
}

TEST_F(NetHttpTest, RedirectLoopAndMissingPage)
{
    QString url = server.url("/loop");
    bool ok = true;
    EXPECT_EQ(get(url, &ok), QString());
    EXPECT_FALSE(ok);
    // An error page with a body is still a page (the caller sees the text).
    url = server.url("/missing");
    EXPECT_EQ(get(url, &ok), "not here");
    EXPECT_TRUE(ok);
}

TEST_F(NetHttpTest, CompressedBodiesAreDecodedOnce)
{
    // Offered compression is decoded by the transfer; a server that compresses unasked is inflated after.
    for (bool allowCompression : {true, false}) {
        for (const char *kind : {"gzip", "deflate", "raw"}) {
            PageReply page;
            EXPECT_TRUE(HttpGetPage({.url = server.url(QStringLiteral("/compressed/") + kind),
                                     .codepage = 65001,
                                     .allowCompression = allowCompression},
                                    page));
            EXPECT_EQ(page.text, "compressed body text") << kind << allowCompression;
        }
    }
    // A body that the server compressed unasked and that inflates past the limit is no page.
    SetInflateBodyLimit(8);
    PageReply page;
    EXPECT_FALSE(HttpGetPage(
        {.url = server.url(QStringLiteral("/compressed/gzip")), .codepage = 65001, .allowCompression = false},
        page));
    EXPECT_EQ(page.text, QString());
    SetInflateBodyLimit(0);
}

TEST_F(NetHttpTest, CookiesGoInAndComeBack)
{
    QString url = server.url("/cookies");
    EXPECT_EQ(get(url, nullptr, QStringLiteral("a=1;session=old;b=2"), true),
              "cookie header: a=1; session=old; b=2");
    EXPECT_EQ(lastCookies, "a=1;session=new;b=2;");

    // Nor do they follow a redirect to another host.
    QString away = server.url("/away");
    EXPECT_EQ(get(away, nullptr, QStringLiteral("a=1"), false), "cookie header: ");

    // A cookie value that went on the wire never shows in a log view.
    get(url, nullptr, QStringLiteral("a=1;sid=s3cr3t-token-42"), true);
    AddWorkLog(WorkView::Info, QStringLiteral("sent sid=s3cr3t-token-42 and a=1"), LogColour::Black);
    EXPECT_FALSE(log.contains(QStringLiteral("s3cr3t-token-42")));
    EXPECT_TRUE(log.contains(QStringLiteral("sid=****** and a=1")));
    ClearLogSecrets();
}

TEST(NetCookieText, LastCookieOfANameWinsAtItsOwnPlace)
{
    HttpCookieManager manager;
    CookieTextToManager(manager, QStringLiteral("a=1;b=2;a=3"), QStringLiteral("http://x.test/"), true);
    EXPECT_EQ(manager.cookies().size(), 3);
    EXPECT_EQ(CookieManagerToText(manager), "b=2;a=3;");
    CookieTextToManager(manager, QStringLiteral("flag;c="), QStringLiteral("http://x.test/"), true);
    EXPECT_EQ(CookieManagerToText(manager), "flag=;c=;");
    // A text as written comes back unchanged, and its closing ";" sends no nameless cookie.
    CookieTextToManager(manager, QStringLiteral("a=1;b=2;"), QStringLiteral("http://x.test/"), true);
    EXPECT_EQ(CookieManagerToText(manager), "a=1;b=2;");
    EXPECT_EQ(manager.headerFor(QStringLiteral("http://x.test/")), "a=1; b=2");
    CookieTextToManager(manager, QStringLiteral("   "), QStringLiteral("http://x.test/"), true);
    EXPECT_TRUE(manager.cookies().isEmpty());
}

TEST_F(NetHttpTest, PostSendsAFormAndGivesTheStatus)
{
    PageReply page;
    ASSERT_TRUE(HttpPostPage({.url = server.url("/form"),
                              .codepage = 65001,
                              .postData = QStringLiteral("x=1&y=2"),
                              .noProxy = true},
                             page));
    EXPECT_EQ(page.status, 201);
    EXPECT_EQ(page.text, "got x=1&y=2 as application/x-www-form-urlencoded");
    EXPECT_EQ(page.url, server.url("/form"));
}

TEST_F(NetHttpTest, StallingServerEndsByIdleTimeOutAsAFailedFetch)
{
    runState().ReadTimeoutSeconds = 1;
    QString url = server.url("/stall");
    bool ok = true;
    EXPECT_EQ(get(url, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(log.contains(QStringLiteral("错误：网页接收超时，已放弃：")));
}

TEST_F(NetHttpTest, StopWatchdogAndAbortEndARunningTransfer)
{
    enum Trigger
    {
        Stop,
        Watchdog,
        Abort
    };
    for (Trigger trigger : {Stop, Watchdog, Abort}) {
        runState().StopRequested = runState().TimedOut = false;
        status.position = 0;
        // Body bytes have arrived once the receive progress moved the bar.
        services().idle = [&] {
            if (status.position > 0) {
                if (trigger == Abort)
                    AbortHttp();
                else
                    (trigger == Stop ? runState().StopRequested : runState().TimedOut) = true;
            }
        };
        QString url = server.url("/stall");
        bool ok = false;
        const QString text = get(url, &ok);
        // The partly received page still counts.
        EXPECT_TRUE(ok) << trigger;
        EXPECT_EQ(text, "first part ") << trigger;
        EXPECT_TRUE(trigger == Abort || status.texts.contains(QStringLiteral("停止接收数据")));
        EXPECT_FALSE(runState().TimedOut); // EndNetOp clears it

        // A download ends too, and leaves no transfer file behind.
        QTemporaryDir dir;
        runState().StopRequested = false;
        status.position = 0;
        DownloadReply written;
        EXPECT_EQ(
            HttpDownloadFile(
                {.url = server.url("/stall"), .folder = dir.path(), .name = QStringLiteral("part")}, written),
            HttpDownloadFailed)
            << trigger;
        EXPECT_EQ(written.name, "part");
        EXPECT_FALSE(QFile::exists(dir.filePath("part._tmp")));
        EXPECT_FALSE(QFile::exists(dir.filePath("part")));
    }
    // A stop requested before the request skips it.
    services().idle = nullptr;
    runState().StopRequested = true;
    QString url = server.url("/page");
    bool ok = true;
    get(url, &ok);
    EXPECT_FALSE(ok);
}

TEST(NetHttps, CertificatesAreCheckedAgainstTrustedAuthorities)
{
    TestCertificates certs;
    ASSERT_TRUE(certs.ok());
    runState().StopRequested = false;
    BaseSettings.isproxy = 4;
    LoopbackHttpServer trusted(certs.certFile(), certs.keyFile());
    trusted.server().Get("/secure", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("secure page", "text/plain");
    });
    trusted.start();
    LoopbackHttpServer stranger(certs.strangerCertFile(), certs.strangerKeyFile());
    stranger.server().Get("/secure", [](const httplib::Request &, httplib::Response &res) {
        res.set_content("should not be read", "text/plain");
    });
    stranger.start();
    LoopbackHttpServer plain;
    const std::string secureUrl = trusted.url("/secure").toStdString();
    plain.server().Get(
        "/to-https", [&](const httplib::Request &, httplib::Response &res) { res.set_redirect(secureUrl); });
    plain.start();

    setExtraCaFile(certs.caFile());
    struct Case
    {
        QString url;
        bool ok;
        QString text;
    } cases[] = {
        {trusted.url("/secure"), true, "secure page"},
        {plain.url("/to-https"), true, "secure page"},
        {stranger.url("/secure"), false, ""},
        // The right authority but the wrong host name.
        {QStringLiteral("https://localhost:%1/secure").arg(trusted.port()), false, ""},
    };
    for (const Case &c : cases) {
        PageReply page;
        EXPECT_EQ(HttpGetPage({.url = c.url, .codepage = 65001}, page), c.ok) << c.url.toStdString();
        EXPECT_EQ(page.text, c.text) << c.url.toStdString();
    }
    setExtraCaFile(QString());
    closeIdleConnections();
    PageReply page;
    EXPECT_FALSE(HttpGetPage({.url = trusted.url("/secure"), .codepage = 65001}, page));
    closeIdleConnections();
}

// ---- downloads

class NetDownloadTest : public NetHttpTest
{
protected:
    void SetUp() override
    {
        auto &s = server.server();
        s.Get("/files/photo", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Content-Disposition", "attachment; filename=\"Holiday.JPG\"");
            res.set_content(std::string("\x89PNG\r\n\x1a\nrest", 12), "image/jpeg");
        });
        s.Get("/files/evil", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Content-Disposition", "attachment; filename=\"../../escape.txt\"");
            res.set_content("evil", "text/plain");
        });
        s.Get("/files/evil-encoded", [](const httplib::Request &, httplib::Response &res) {
            res.set_header("Content-Disposition", "attachment; filename*=UTF-8''..%2F..%2Fa%00b.txt");
            res.set_content("evil", "text/plain");
        });
        s.Get("/files/doc.txt", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("document; cookie=" + req.get_header_value("Cookie"), "text/plain");
        });
        s.Get("/files/to-ftp", [](const httplib::Request &, httplib::Response &res) {
            res.set_redirect("FTP://127.0.0.1:1/pub/file.bin");
        });
        s.Get("/files/range", [](const httplib::Request &, httplib::Response &res) { res.status = 416; });
        s.Get("/files/bytes/(\\w+)", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content(req.matches[1].str(), "application/unknown");
        });
        NetHttpTest::SetUp();
    }

    int download(const QString &path, QString &name, int nameType, int sameMode, QString *url = nullptr,
                 const QString &cookies = QString())
    {
        DownloadReply reply;
        const int result = HttpDownloadFile({.url = server.url(path),
                                             .folder = dir.path() + "/",
                                             .name = name,
                                             .nameType = nameType,
                                             .sameMode = sameMode,
                                             .cookies = cookies},
                                            reply);
        name = reply.name;
        if (url)
            *url = reply.url;
        return result;
    }

    QTemporaryDir dir;
};

TEST_F(NetDownloadTest, NamesFollowTheNamingModes)
{
    struct Case
    {
        int nameType;
        QString expected;
    } cases[] = {
        {0, "pic"},         // the proposed name stays
        {1, "pic.png"},     // header extension .JPG, but the first bytes say PNG
        {2, "Holiday.png"}, // header name, sniffed extension
        {3, "Holiday.dat"}, // header name with the proposed name's extension
    };
    for (const Case &c : cases) {
        QString name = c.nameType == 3 ? QStringLiteral("pic.dat") : QStringLiteral("pic");
        EXPECT_EQ(download("/files/photo", name, c.nameType, 2), HttpDownloadDone) << c.nameType;
        EXPECT_EQ(name, c.expected);
        EXPECT_TRUE(QFile::exists(dir.filePath(c.expected)));
        EXPECT_FALSE(QFile::exists(dir.filePath("pic._tmp")));
        QFile::remove(dir.filePath(c.expected));
    }
}

TEST_F(NetDownloadTest, OnlyABodyOfMoreThanFourBytesIsSniffed)
{
    struct Case
    {
        const char *body;
        QString expected;
    } cases[] = {
        {"BM", "pic"},        // two bytes that would say BMP
        {"GIF8", "pic"},      // exactly four bytes
        {"GIF89", "pic.gif"}, // five: sniffed
        {"BMxyz", "pic.bmp"},
    };
    for (const Case &c : cases) {
        QString name = QStringLiteral("pic");
        EXPECT_EQ(download(QStringLiteral("/files/bytes/") + c.body, name, 1, 2), HttpDownloadDone) << c.body;
        EXPECT_EQ(name, c.expected) << c.body;
        EXPECT_EQ(readTestFile(dir.filePath(name)), QByteArray(c.body));
        QFile::remove(dir.filePath(name));
    }
}

TEST_F(NetDownloadTest, ServerNamesStayInsideTheFolder)
{
    int files = 0;
    for (const char *path : {"/files/evil", "/files/evil-encoded"}) {
        QString name = QStringLiteral("proposed");
        EXPECT_EQ(download(path, name, 2, 0), HttpDownloadDone) << path;
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                     name.contains(QChar(0)))
            << name.toStdString();
        EXPECT_TRUE(QFile::exists(dir.filePath(name))) << path;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), ++files) << path;
    }
    // A proposed name is one name in the folder too.
    QString name = QStringLiteral("../../up.txt");
    EXPECT_EQ(download("/files/doc.txt", name, 0, 2), HttpDownloadDone);
    EXPECT_EQ(name, "..%2f..%2fup.txt");
    EXPECT_TRUE(QFile::exists(dir.filePath(name)));
}

TEST_F(NetDownloadTest, SameNameModes)
{
    QFile existing(dir.filePath("doc.txt"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("old");
    existing.close();

    QString name = QStringLiteral("doc.txt");
    EXPECT_EQ(download("/files/doc.txt", name, 0, 1), HttpDownloadSameNameKept);
    EXPECT_FALSE(QFile::exists(dir.filePath("doc.txt._tmp")));
    EXPECT_EQ(readTestFile(dir.filePath("doc.txt")), "old");

    // Rename never overwrites: it picks a free name.
    name = QStringLiteral("doc.txt");
    EXPECT_EQ(download("/files/doc.txt", name, 0, 0), HttpDownloadDone);
    EXPECT_NE(name, "doc.txt");
    EXPECT_EQ(readTestFile(dir.filePath("doc.txt")), "old");
    EXPECT_TRUE(readTestFile(dir.filePath(name)).startsWith("document"));

    name = QStringLiteral("doc.txt");
    EXPECT_EQ(download("/files/doc.txt", name, 0, 2), HttpDownloadDone);
    EXPECT_TRUE(readTestFile(dir.filePath("doc.txt")).startsWith("document"));

    // Skip mode holds too when the first bytes change the name, and the reply names the file kept.
    writeTestFile(dir.filePath("pic.png"), "older picture");
    name = QStringLiteral("pic");
    EXPECT_EQ(download("/files/photo", name, 1, 1), HttpDownloadSameNameKept);
    EXPECT_EQ(name, "pic.png");
    EXPECT_EQ(readTestFile(dir.filePath("pic.png")), "older picture");
    EXPECT_FALSE(QFile::exists(dir.filePath("pic._tmp")));
}

TEST_F(NetDownloadTest, FailuresAndRedirectToFtp)
{
    QString name = QStringLiteral("file");
    QString url;
    EXPECT_EQ(download("/files/to-ftp", name, 0, 2, &url), HttpDownloadRedirectedToFtp);
    EXPECT_EQ(url, "FTP://127.0.0.1:1/pub/file.bin");
    EXPECT_FALSE(QFile::exists(dir.filePath("file._tmp")));

    for (const char *path : {"/missing", "/files/range"}) {
        name = QStringLiteral("gone");
        EXPECT_EQ(download(path, name, 0, 2), HttpDownloadFailed) << path;
        EXPECT_EQ(name, "gone");
        EXPECT_FALSE(QFile::exists(dir.filePath("gone")));
    }

    DownloadReply reply;
    EXPECT_EQ(HttpDownloadFile({.url = server.url("/files/doc.txt"),
                                .folder = dir.filePath("no/such/folder"),
                                .name = QStringLiteral("x")},
                               reply),
              HttpDownloadNoTransferFile);

    // A stall ends by the idle time-out and leaves nothing.
    runState().ReadTimeoutSeconds = 1;
    name = QStringLiteral("slow");
    EXPECT_EQ(download("/stall", name, 0, 2), HttpDownloadFailed);
    EXPECT_FALSE(QFile::exists(dir.filePath("slow")));
    EXPECT_FALSE(QFile::exists(dir.filePath("slow._tmp")));
}

TEST_F(NetDownloadTest, CookieLineGoesOnlyToTheRuleSite)
{
    QString name = QStringLiteral("a.txt");
    EXPECT_EQ(download("/files/doc.txt", name, 0, 2, nullptr, QStringLiteral("k=v")), HttpDownloadDone);
    EXPECT_EQ(readTestFile(dir.filePath("a.txt")), "document; cookie=k=v");

    DownloadReply reply;
    EXPECT_EQ(HttpDownloadFile({.url = server.url("/files/doc.txt"),
                                .folder = dir.path(),
                                .name = QStringLiteral("b.txt"),
                                .cookies = QStringLiteral("k=v"),
                                .cookieSite = QStringLiteral("http://other.test/list")},
                               reply),
              HttpDownloadDone);
    EXPECT_EQ(reply.name, "b.txt");
    EXPECT_EQ(readTestFile(dir.filePath("b.txt")), "document; cookie=");
}

} // namespace

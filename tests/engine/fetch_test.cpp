#include "engine/data/articlejob.h"
#include "engine/net/curltransfer.h"
#include "engine/net/fetch.h"
#include "engine/net/netglobals.h"
#include "support/httpserver.h"
#include "support/netfixtures.h"
#include "support/recording.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

namespace {

TEST(ReadLocalPage, FilesGzipAndFolderListings)
{
    QTemporaryDir dir;
    writeTestFile(dir.filePath("page.html"), "<p>local page</p>");
    writeTestFile(dir.filePath("packed.html"), compressForTest("<p>packed page</p>", 31));
    writeTestFile(dir.filePath("notes.txt"), "12345");
    QDir(dir.path()).mkdir("sub");

    bool ok = false;
    EXPECT_EQ(ReadLocalPage(dir.filePath("page.html"), 65001, &ok), "<p>local page</p>");
    EXPECT_TRUE(ok);
    EXPECT_EQ(ReadLocalPage("file://" + dir.filePath("packed.html"), 65001, &ok), "<p>packed page</p>");
    EXPECT_TRUE(ok);

    const QString listing = ReadLocalPage(dir.filePath("*.txt"), 65001, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(listing.startsWith("1.\r\n[File]\r\nName:  notes.txt\r\nPath:  " + dir.filePath("notes.txt") +
                                   "\r\nSize:  5\r\nTime:  "))
        << listing.toStdString();
    EXPECT_FALSE(listing.contains("2."));

    // A folder without a trailing slash lists everything in it.
    const QString all = ReadLocalPage(dir.path(), 65001, &ok);
    EXPECT_TRUE(all.contains("[Dir]\r\nName:  sub\r\n"));
    EXPECT_TRUE(all.contains("4.\r\n"));
    EXPECT_EQ(ReadLocalPage(dir.filePath("*.none"), 65001, &ok), QString());
    EXPECT_TRUE(ok);
}

class FetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runState().StopRequested = runState().TimedOut = false;
        runState().ReadTimeoutSeconds = 10;
        BaseSettings.isproxy = 4;
        auto &s = server.server();
        s.Get("/broken", [this](const httplib::Request &, httplib::Response &res) {
            ++brokenCalls;
            res.set_content_provider(100, "text/plain",
                                     [](size_t, size_t, httplib::DataSink &) { return false; });
        });
        s.Post("/form", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("posted " + req.body, "text/plain");
        });
        s.Post("/getonly", [](const httplib::Request &, httplib::Response &res) { res.status = 405; });
        s.Get("/getonly", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("got " + req.get_param_value("q"), "text/plain");
        });
        // The form refuses the POST; the page's GET answers. Both note the Referer they were sent.
        s.Post("/search", [this](const httplib::Request &req, httplib::Response &res) {
            noteReferer("POST " + req.get_header_value("Referer"));
            res.status = 405;
        });
        s.Get("/search", [this](const httplib::Request &req, httplib::Response &res) {
            noteReferer("GET " + req.get_header_value("Referer"));
            res.set_content("found", "text/plain");
        });
        s.Get("/files/a.txt", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
        });
        // What agent came, by either method.
        for (const char *method : {"GET", "POST"}) {
            const auto agent = [method](const httplib::Request &req, httplib::Response &res) {
                res.set_content(std::string(method) + " " + req.get_header_value("User-Agent"), "text/plain");
            };
            if (std::string(method) == "GET")
                s.Get("/agent", agent);
            else
                s.Post("/agent", agent);
        }
        s.Get("/files/login.txt", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("authorization=" + req.get_header_value("Authorization") +
                                "\nreferer=" + req.get_header_value("Referer"),
                            "text/plain");
        });
        server.start();
    }
    void TearDown() override { closeIdleConnections(); }

    TRDataFile job(const QString &listUrl)
    {
        TRDataFile file;
        file.datacj.Urllist = listUrl;
        file.datacj.lgcookies = QStringLiteral("login=yes");
        file.datacj.Compresspage = true;
        return file;
    }

    void noteReferer(const std::string &line)
    {
        const std::lock_guard<std::mutex> lock(refererMutex);
        referers.append(QString::fromStdString(line));
    }

    LoopbackHttpServer server;
    RecordingLogSink log;
    std::atomic<int> brokenCalls{0};
    std::mutex refererMutex;
    QStringList referers;
    QTemporaryDir dir;
};

TEST_F(FetchTest, LocalPagesOnlyFromTheRuleOrALocalPage)
{
    writeTestFile(dir.filePath("secret.txt"), "local text");
    struct Case
    {
        QString origin;
        bool ok;
    } cases[] = {
        {QString(), true}, {"file://" + dir.filePath("list.html"), true}, {server.url("/list"), false}};
    for (const Case &c : cases) {
        PageReply page;
        EXPECT_EQ(
            FetchPage({.url = "file://" + dir.filePath("secret.txt"), .origin = c.origin, .codepage = 65001},
                      page),
            c.ok)
            << c.origin.toStdString();
        EXPECT_EQ(page.text, c.ok ? "local text" : "");
    }
    EXPECT_TRUE(log.contains(QStringLiteral("不允许读取")));
}

TEST_F(FetchTest, RetriesAndPostFallBack)
{
    runState().NetAttempts = 1;
    runState().StopRequested = true; // the update check clears a leftover stop
    EXPECT_EQ(FetchWithRetry(server.url("/broken"), 65001, false), QString());
    EXPECT_EQ(brokenCalls, 2);
    EXPECT_FALSE(runState().StopRequested);

    for (const char *path : {"/form?q=1", "/getonly?q=1"}) {
        PageReply page;
        EXPECT_TRUE(FetchWithParams({.url = server.url(path),
                                     .codepage = 65001,
                                     .postData = QStringLiteral("extra=2"),
                                     .noProxy = true},
                                    page));
        EXPECT_EQ(page.text, QString(path).startsWith("/form") ? "posted q=1&extra=2" : "got 1");
    }
    PageReply page;
    EXPECT_TRUE(FetchPost({.url = server.url("/form"),
                           .codepage = 65001,
                           .postData = QStringLiteral("a=1\r\nb=2"),
                           .noProxy = true},
                          page));
    EXPECT_EQ(page.text, "posted a=1&b=2");
    EXPECT_EQ(UrlQuery("http://x/?a=1?b"), "a=1?b");
    EXPECT_EQ(UrlQuery("http://x/"), "");
}

TEST_F(FetchTest, BothRequestsOfAFormSendTheRefererAsAnAbsoluteAddress)
{
    PageReply page;
    EXPECT_TRUE(FetchWithParams(
        {.url = server.url("/search?q=1"), .referer = QStringLiteral("/from.html"), .codepage = 65001},
        page));
    EXPECT_EQ(page.text, "found");
    const std::lock_guard<std::mutex> lock(refererMutex);
    EXPECT_EQ(referers, QStringList({"POST " + server.url("/from.html"), "GET " + server.url("/from.html")}));
}

TEST_F(FetchTest, TheRulesAgentGoesWithTheFormPostAndTheDownloads)
{
    BaseSettings.userAgent = QStringLiteral("SettingsAgent/1.0");
    PageReply page;
    EXPECT_TRUE(FetchWithParams(
        {.url = server.url("/agent?q=1"), .userAgent = QStringLiteral("RuleAgent/2.0")}, page));
    EXPECT_EQ(page.text, "POST RuleAgent/2.0");

    TRDataFile file = job(server.url("/list"));
    file.datacj.pickedUserAgent = QStringLiteral("RuleAgent/2.0");
    for (const bool post : {false, true}) {
        file.datacj.usegetpost = post;
        QString name;
        ASSERT_TRUE(DownloadAttachment(
            file, {.url = server.url("/agent?q=1"), .folder = dir.path(), .name = QStringLiteral("agent")},
            name));
        EXPECT_EQ(readTestFile(dir.filePath(name)), post ? "POST RuleAgent/2.0" : "GET RuleAgent/2.0");
    }
    file.datacj.pickedUserAgent.clear(); // a rule without agents: the settings' one
    QString name;
    ASSERT_TRUE(DownloadAttachment(
        file, {.url = server.url("/agent"), .folder = dir.path(), .name = QStringLiteral("plain")}, name));
    EXPECT_EQ(readTestFile(dir.filePath(name)), "GET SettingsAgent/1.0");
    BaseSettings.userAgent.clear();
}

TEST_F(FetchTest, AttachmentsGetRuleCookiesOnlyOnTheRuleSite)
{
    QString name;
    const QString folder = dir.filePath("down/deeper");
    EXPECT_TRUE(DownloadAttachment(
        job(server.url("/list")),
        {.url = server.url("/files/a.txt"), .folder = folder, .name = QStringLiteral("A"), .nameType = 1},
        name));
    EXPECT_EQ(name, "a.txt");
    EXPECT_EQ(readTestFile(folder + "/a.txt"), "cookie=login=yes");

    const QString other = QStringLiteral("http://localhost:%1/files/a.txt").arg(server.port());
    EXPECT_TRUE(DownloadAttachment(
        job(server.url("/list")),
        {.url = other, .folder = folder, .name = QStringLiteral("b"), .nameType = 1}, name));
    EXPECT_EQ(readTestFile(folder + "/b.txt"), "cookie=");

    // Same name kept, and a password in the address never reaches the log.
    const QString withPassword =
        QStringLiteral("http://user:hunter2@localhost:%1/files/a.txt").arg(server.port());
    name.clear();
    EXPECT_TRUE(DownloadAttachment(
        job(server.url("/list")),
        {.url = withPassword, .folder = folder, .name = QStringLiteral("b"), .nameType = 1, .sameMode = 1},
        name));
    EXPECT_EQ(name, "b.txt");
    EXPECT_TRUE(log.contains(QStringLiteral("状态：下载目录已有同名文件，跳过下载")));
    EXPECT_FALSE(log.contains("hunter2"));
    EXPECT_TRUE(log.contains(QStringLiteral("执行：开始下载文件：")));
}

TEST_F(FetchTest, AnAttachmentGetsThePagesLoginOnlyFromThePagesServerAndNeverInTheReferer)
{
    // The page was fetched with a login; its links were stored without it.
    const QString page = QStringLiteral("http://user:hunter2@127.0.0.1:%1/d/p.html").arg(server.port());
    const QString basic = "Basic " + QString::fromLatin1(QByteArray("user:hunter2").toBase64());
    const struct
    {
        QString url;
        QString authorization;
    } cases[] = {
        {server.url("/files/login.txt"), basic},
        {QStringLiteral("http://localhost:%1/files/login.txt").arg(server.port()), QString()},
    };
    for (const auto &c : cases) {
        QString name;
        ASSERT_TRUE(DownloadAttachment(job(server.url("/list")),
                                       {.url = c.url,
                                        .referer = page,
                                        .origin = page,
                                        .folder = dir.path(),
                                        .name = QStringLiteral("login"),
                                        .nameType = 1},
                                       name))
            << c.url.toStdString();
        EXPECT_EQ(QString::fromUtf8(readTestFile(dir.filePath(name))),
                  "authorization=" + c.authorization + "\nreferer=" + server.url("/d/p.html"))
            << c.url.toStdString();
    }
    EXPECT_FALSE(log.contains("hunter2"));
}

TEST_F(FetchTest, LocalAttachmentsAndFailures)
{
    QDir(dir.path()).mkdir("src");
    writeTestFile(dir.filePath("src/photo.jpg"), "jpeg bytes");
    const QString source = "file://" + dir.filePath("src/photo.jpg");
    const auto picture = [&](int sameMode, const QString &origin = QString()) {
        return DownloadRequest{.url = source,
                               .origin = origin,
                               .folder = dir.filePath("out"),
                               .name = QStringLiteral("pic"),
                               .nameType = 1,
                               .sameMode = sameMode};
    };
    QString name;
    EXPECT_TRUE(DownloadAttachment(job(server.url("/list")), picture(2), name))
        << log.text(WorkView::Info).toStdString();
    EXPECT_EQ(name, "pic.jpg");
    EXPECT_EQ(readTestFile(dir.filePath("out/pic.jpg")), "jpeg bytes");
    // Same-name modes: rename never overwrites, skip keeps the file there.
    writeTestFile(dir.filePath("out/pic.jpg"), "theirs");
    for (int sameMode : {0, 1}) {
        name.clear();
        EXPECT_TRUE(DownloadAttachment(job(server.url("/list")), picture(sameMode), name));
        EXPECT_EQ(readTestFile(dir.filePath("out/pic.jpg")), "theirs") << sameMode;
        EXPECT_EQ(name == "pic.jpg", sameMode == 1) << name.toStdString();
    }

    // A local address found on a web page is not copied.
    const int filesBefore = QDir(dir.filePath("out")).entryList(QDir::Files).size();
    EXPECT_FALSE(DownloadAttachment(job(server.url("/list")), picture(2, server.url("/article")), name));
    EXPECT_EQ(readTestFile(dir.filePath("out/pic.jpg")), "theirs");
    EXPECT_EQ(QDir(dir.filePath("out")).entryList(QDir::Files).size(), filesBefore);

    writeTestFile(dir.filePath("file-not-folder"), "x");
    EXPECT_FALSE(DownloadAttachment(job(server.url("/list")),
                                    {.url = server.url("/files/a.txt"),
                                     .folder = dir.filePath("file-not-folder/sub"),
                                     .name = QStringLiteral("x")},
                                    name));
    EXPECT_TRUE(log.contains(QStringLiteral("错误：无法创建下载目录")));
}

TEST_F(FetchTest, AttachmentNamesAreLowerCaseAndOneNameInTheFolder)
{
    writeTestFile(dir.filePath("photo.jpg"), "jpeg bytes");
    const QString folder = dir.filePath("out");
    for (const QString &url :
         QStringList{server.url("/files/a.txt"), "file://" + dir.filePath("photo.jpg")}) {
        QString name;
        EXPECT_TRUE(DownloadAttachment(
            job(server.url("/list")), {.url = url, .folder = folder, .name = QStringLiteral("../A?B")}, name))
            << url.toStdString();
        EXPECT_EQ(name, "..%2fa%3fb") << url.toStdString();
        EXPECT_TRUE(QFile::exists(folder + "/" + name)) << url.toStdString();
    }
}

} // namespace

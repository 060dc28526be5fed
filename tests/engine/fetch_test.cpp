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
        s.Get("/files/a.txt", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("cookie=" + req.get_header_value("Cookie"), "text/plain");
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

    LoopbackHttpServer server;
    RecordingLogSink log;
    std::atomic<int> brokenCalls{0};
    QTemporaryDir dir;
};

TEST_F(FetchTest, LocalPagesOnlyFromTheRuleOrALocalPage)
{
    writeTestFile(dir.filePath("secret.txt"), "local text");
    struct Case
    {
        QString referer;
        bool ok;
    } cases[] = {
        {QString(), true}, {"file://" + dir.filePath("list.html"), true}, {server.url("/list"), false}};
    for (const Case &c : cases) {
        QString url = "file://" + dir.filePath("secret.txt");
        QString text;
        QString cookies;
        EXPECT_EQ(FetchPage(url, text, cookies, false, false, false, 65001, true, true, false, {}, c.referer),
                  c.ok)
            << c.referer.toStdString();
        EXPECT_EQ(text, c.ok ? "local text" : "");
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
        QString url = server.url(path);
        QString text;
        QString cookies;
        EXPECT_TRUE(FetchWithParams(url, text, cookies, false, true, false, false, 65001, true, true, false,
                                    "extra=2", {}, {}));
        EXPECT_EQ(text, QString(path).startsWith("/form") ? "posted q=1&extra=2" : "got 1");
    }
    QString status;
    int code = 0;
    QString text;
    QString cookies;
    EXPECT_TRUE(FetchPost(code, text, cookies, false, true, false, false, 65001, true, true, false,
                          "a=1\r\nb=2", {}, server.url("/form")));
    EXPECT_EQ(text, "posted a=1&b=2");
    EXPECT_EQ(UrlQuery("http://x/?a=1?b"), "a=1?b");
    EXPECT_EQ(UrlQuery("http://x/"), "");
}

TEST_F(FetchTest, AttachmentsGetRuleCookiesOnlyOnTheRuleSite)
{
    QString name = QStringLiteral("A");
    const QString folder = dir.filePath("down/deeper");
    EXPECT_TRUE(
        DownloadAttachment(job(server.url("/list")), server.url("/files/a.txt"), {}, 2, name, 1, folder));
    EXPECT_EQ(name, "a.txt");
    EXPECT_EQ(readTestFile(folder + "/a.txt"), "cookie=login=yes");

    name = QStringLiteral("b");
    const QString other = QStringLiteral("http://localhost:%1/files/a.txt").arg(server.port());
    EXPECT_TRUE(DownloadAttachment(job(server.url("/list")), other, {}, 2, name, 1, folder));
    EXPECT_EQ(readTestFile(folder + "/b.txt"), "cookie=");

    // Same name kept, and a password in the address never reaches the log.
    name = QStringLiteral("b");
    const QString withPassword =
        QStringLiteral("http://user:hunter2@localhost:%1/files/a.txt").arg(server.port());
    EXPECT_TRUE(DownloadAttachment(job(server.url("/list")), withPassword, {}, 1, name, 1, folder));
    EXPECT_TRUE(log.contains(QStringLiteral("状态：下载目录已有同名文件，跳过下载")));
    EXPECT_FALSE(log.contains("hunter2"));
    EXPECT_TRUE(log.contains(QStringLiteral("执行：开始下载文件：")));
}

TEST_F(FetchTest, LocalAttachmentsAndFailures)
{
    QDir(dir.path()).mkdir("src");
    writeTestFile(dir.filePath("src/photo.jpg"), "jpeg bytes");
    const QString source = "file://" + dir.filePath("src/photo.jpg");
    QString name = QStringLiteral("pic");
    EXPECT_TRUE(DownloadAttachment(job(server.url("/list")), source, {}, 2, name, 1, dir.filePath("out")))
        << log.text(WorkView::Info).toStdString();
    EXPECT_EQ(name, "pic.jpg");
    EXPECT_EQ(readTestFile(dir.filePath("out/pic.jpg")), "jpeg bytes");
    // Same-name modes: rename never overwrites, skip keeps the file there.
    writeTestFile(dir.filePath("out/pic.jpg"), "theirs");
    for (int sameMode : {0, 1}) {
        name = QStringLiteral("pic");
        EXPECT_TRUE(
            DownloadAttachment(job(server.url("/list")), source, {}, sameMode, name, 1, dir.filePath("out")));
        EXPECT_EQ(readTestFile(dir.filePath("out/pic.jpg")), "theirs") << sameMode;
        EXPECT_EQ(name == "pic.jpg", sameMode == 1) << name.toStdString();
    }

    // A local address found on a web page is not copied.
    name = QStringLiteral("stolen");
    EXPECT_FALSE(DownloadAttachment(job(server.url("/list")), source, server.url("/article"), 2, name, 1,
                                    dir.filePath("out")));
    EXPECT_FALSE(QFile::exists(dir.filePath("out/stolen.jpg")));

    writeTestFile(dir.filePath("file-not-folder"), "x");
    name = QStringLiteral("x");
    EXPECT_FALSE(DownloadAttachment(job(server.url("/list")), server.url("/files/a.txt"), {}, 2, name, 0,
                                    dir.filePath("file-not-folder/sub")));
    EXPECT_TRUE(log.contains(QStringLiteral("错误：无法创建下载目录")));
}

} // namespace

#include "engine/net/curltransfer.h"
#include "engine/net/netglobals.h"
#include "engine/net/nethttp.h"
#include "engine/platform/worklog.h"
#include "support/httpserver.h"
#include "support/netfixtures.h"
#include "support/rawserver.h"
#include "support/recording.h"

#include <QDir>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A server on 127.0.0.1 that answers every connection with the same raw bytes and then closes it: for
// answers no well-behaved server library would send.
class RawAnswerServer
{
public:
    explicit RawAnswerServer(QByteArray answer)
        : m_server([answer = std::move(answer)](int socket, RawLoopbackServer &) {
              RawLoopbackServer::readRequest(socket); // its content does not matter
              RawLoopbackServer::send(socket, answer);
          })
    {
    }
    QString url(const QString &path) const { return m_server.url(path); }

private:
    RawLoopbackServer m_server;
};

class NetBadInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runState().StopRequested = runState().TimedOut = false;
        PlanLogHasWarning = false;
        runState().ReadTimeoutSeconds = 5;
        BaseSettings.isproxy = 4;
    }
    void TearDown() override { closeIdleConnections(); }

    bool page(const QString &url, QString &text)
    {
        PageReply page;
        const bool ok = HttpGetPage({.url = url, .codepage = 65001}, page);
        text = page.text;
        return ok;
    }

    RecordingLogSink log;
    QTemporaryDir dir;
};

TEST_F(NetBadInputTest, BrokenAnswersFailOrKeepWhatArrived)
{
    struct Case
    {
        const char *what;
        QByteArray answer;
        bool ok;
        QString text;
    } cases[] = {
        {"not http", "SSH-2.0-OpenSSH\r\n\r\nnonsense", false, ""},
        {"closes at once", "", false, ""},
        {"garbage header lines",
         QByteArray("HTTP/1.1 200 OK\r\n\x01\x02 junk\r\n:::\r\nContent-Length: 2\r\n\r\nok"), false, ""},
        {"shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", true, "short"},
        {"cut inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n40\r\nsec",
         true, "firstsec"},
    };
    for (const Case &c : cases) {
        RawAnswerServer server(c.answer);
        QString text;
        EXPECT_EQ(page(server.url("/x"), text), c.ok) << c.what;
        EXPECT_EQ(text, c.text) << c.what;
    }
    // A warning (purple, so the plan log counts it) says that the page is incomplete.
    EXPECT_TRUE(log.contains(QStringLiteral("警告：网页内容未完整接收")));
    EXPECT_TRUE(PlanLogHasWarning);
}

TEST_F(NetBadInputTest, BodiesThatDoNotInflateAreNoPages)
{
    struct Case
    {
        const char *what;
        QByteArray body;
        bool allowCompression;
    } cases[] = {
        {"damaged gzip, decoded by the transfer", "\x1f\x8b\x08\x00garbage", true},
        {"damaged gzip, sent unasked", "\x1f\x8b\x08\x00garbage", false},
    };
    for (const Case &c : cases) {
        RawAnswerServer server("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                               QByteArray::number(c.body.size()) + "\r\n\r\n" + c.body);
        PageReply page;
        EXPECT_FALSE(HttpGetPage(
            {.url = server.url("/z"), .codepage = 65001, .allowCompression = c.allowCompression}, page))
            << c.what;
        EXPECT_TRUE(page.text.isEmpty()) << c.what;
    }
    EXPECT_TRUE(log.contains(QStringLiteral("无法解压")));
}

TEST_F(NetBadInputTest, DownloadsOfBrokenAnswersLoseNothingOnDisk)
{
    writeTestFile(dir.filePath("keep.txt"), "precious");
    const QByteArray evilName(
        "HTTP/1.1 200 OK\r\nContent-Disposition: attachment; filename=\"a\0../../keep.txt\"\r\n"
        "Content-Length: 4\r\n\r\nevil",
        100);
    struct Case
    {
        const char *what;
        QByteArray answer;
        int result;
    } cases[] = {
        {"shorter than its length", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort",
         HttpDownloadFailed},
        {"not http", "garbage\r\n\r\n", HttpDownloadFailed},
        {"name with NUL and dots", evilName.left(evilName.indexOf("evil") + 4), HttpDownloadFailed},
    };
    for (const Case &c : cases) {
        RawAnswerServer server(c.answer);
        DownloadReply reply;
        const int result = HttpDownloadFile({.url = server.url("/keep.txt"),
                                             .folder = dir.path(),
                                             .name = QStringLiteral("keep.txt"),
                                             .nameType = 2,
                                             .sameMode = 0},
                                            reply);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(readTestFile(dir.filePath("keep.txt")), "precious") << c.what;
        EXPECT_FALSE(reply.name.contains(QLatin1Char('/')) || reply.name.contains(QChar(0))) << c.what;
    }
    EXPECT_EQ(QDir(dir.path() + "/..").entryList({"keep.txt"}).size(), 0);
}

TEST_F(NetBadInputTest, OversizedPageIsRefused)
{
    LoopbackHttpServer server;
    server.server().Get("/huge", [](const httplib::Request &, httplib::Response &res) {
        // Announces 2 GB; the client gives up at its limit.
        res.set_content_provider(2ll * 1024 * 1024 * 1024, "text/plain",
                                 [](size_t, size_t, httplib::DataSink &sink) {
                                     static const std::string block(64 * 1024, 'x');
                                     return sink.write(block.data(), block.size());
                                 });
    });
    server.start();
    const qint64 saved = PageSizeLimit();
    SetPageSizeLimit(1024 * 1024);
    QString text;
    EXPECT_FALSE(page(server.url("/huge"), text));
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("超过大小上限")));
    SetPageSizeLimit(saved);
    closeIdleConnections();
}

} // namespace

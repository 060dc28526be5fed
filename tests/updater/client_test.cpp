// The updater's download client against a loopback HTTPS server: HTTPS only, redirections, names, sizes,
// time-outs and cancelling.
#include "support/updaterfixtures.h"
#include "updater/httpclient.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace ovrs;

namespace {

// Starts one HTTPS server per test with a route for each kind of answer the client must cope with.
// Handlers run on the server's threads, so what they share with the test body is either atomic or
// guarded by the mutex.
class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bed.ok());
        server =
            std::make_unique<LoopbackHttpServer>(bed.certificates().certFile(), bed.certificates().keyFile());
        // The routes are all registered before start() at the end, so no request can meet a
        // half-built server.
        httplib::Server &s = server->server();
        s.Get("/text", [this](const httplib::Request &request, httplib::Response &response) {
            std::lock_guard lock(mutex);
            lastHeaders = request.headers;
            // The count of 16 is needed because the text holds a NUL: 15 written bytes plus the
            // literal's own terminator. Cleaning drops both NULs and turns the two bytes C2 A0
            // into one blank, which leaves the 13 bytes of "hello world !".
            response.set_content(std::string("hello\0 world\xC2\xA0!", 16), "text/plain");
        });
        s.Get("/loop",
              [](const httplib::Request &, httplib::Response &response) { response.set_redirect("/loop"); });
        s.Get("/to-http", [this](const httplib::Request &, httplib::Response &response) {
            // The port is asked for when the request arrives, not when the route is registered.
            response.set_redirect(
                QStringLiteral("http://127.0.0.1:%1/text").arg(server->port()).toStdString());
        });
        s.Get("/to-ftp", [](const httplib::Request &, httplib::Response &response) {
            response.set_redirect("ftp://127.0.0.1:21/pub/setup.rar");
        });
        s.Get("/moved", [](const httplib::Request &, httplib::Response &response) {
            response.set_redirect("/files/Setup.exe?v=2");
        });
        s.Get("/files/Setup.exe", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("program", "application/octet-stream");
        });
        s.Get("/disposition", [](const httplib::Request &, httplib::Response &response) {
            response.set_header("Content-Disposition", "attachment; filename=\"Setup.RAR\"");
            response.set_content("rar", "application/octet-stream");
        });
        s.Get("/download", [](const httplib::Request &, httplib::Response &response) {
            response.set_content("zip", "application/zip");
        });
        s.Get("/missing", [](const httplib::Request &, httplib::Response &response) {
            response.status = 404;
            response.set_content("<html>not here</html>", "text/html");
        });
        // An endless body, 64 KiB at a time, counting what was sent.
        s.Get("/endless", [this](const httplib::Request &, httplib::Response &response) {
            // Chunked, so no Content-Length warns the client of the size; it has to notice by
            // counting what arrives.
            response.set_chunked_content_provider(
                "application/octet-stream", [this](size_t, httplib::DataSink &sink) {
                    const std::string block(65536, 'x');
                    sent += block.size();
                    // Ends on teardown, at two billion bytes, or when the write fails because the
                    // client has gone.
                    return !stopping && sent < 2'000'000'000 && sink.write(block.data(), block.size());
                });
        });
        // Ten bytes, then silence.
        s.Get("/stall", [this](const httplib::Request &, httplib::Response &response) {
            response.set_chunked_content_provider(
                "application/octet-stream", [this](size_t offset, httplib::DataSink &sink) {
                    if (offset == 0)
                        return sink.write("0123456789", 10);
                    // Up to 300 waits of 20 ms make six seconds of silence, well beyond the
                    // one-second idle limit a test sets. Waiting in short slices lets teardown end
                    // it early.
                    for (int i = 0; i < 300 && !stopping; ++i)
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    return false;
                });
        });
        // A Content-Length of 1000 and only 10 bytes, then the connection closes.
        s.Get("/short", [](const httplib::Request &, httplib::Response &response) {
            response.set_content_provider(1000, "application/octet-stream",
                                          [](size_t offset, size_t, httplib::DataSink &sink) {
                                              // False whatever the write gives: the ten bytes go
                                              // out, then the provider reports failure, which
                                              // makes the server drop the connection with 990
                                              // bytes still owed.
                                              return offset == 0 && sink.write("0123456789", 10) && false;
                                          });
        });
        s.Get("/nul-header", [](const httplib::Request &, httplib::Response &response) {
            // The explicit length keeps the NUL; a plain literal would end at "a".
            response.set_header("X-Note", std::string("a\0b", 3));
            response.set_content("body", "text/plain");
        });
        server->start();
    }
    void TearDown() override
    {
        // Set before the server goes, so that a provider still in its loop returns soon instead of
        // running out its time.
        stopping = true;
        // Done here and not left to the destructor: the handlers use members declared after the
        // server, and those would be destroyed before it.
        server.reset();
    }

    QString url(const QString &path) const { return server->url(path); }

    UpdaterTestBed bed;
    std::unique_ptr<LoopbackHttpServer> server;
    // Guards lastHeaders, which a server thread writes and the test body reads.
    std::mutex mutex;
    httplib::Headers lastHeaders;
    // Bytes offered by the endless route, counted before each write, so slightly more than the
    // client received.
    std::atomic<qint64> sent{0};
    std::atomic<bool> stopping{false};
    QTemporaryDir dir;
};

// Hidden files are listed too, so a leftover temporary file with a leading dot would also be
// noticed.
QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST_F(ClientTest, TextComesOverHttpsOnly)
{
    QString address = url(QStringLiteral("/text"));
    QByteArray text;
    QByteArray raw;
    ASSERT_TRUE(HttpGetText(address, {.referer = QStringLiteral("list.html")}, text, &raw));
    EXPECT_EQ(text, QByteArray("hello world !"));
    EXPECT_EQ(raw, QByteArray("hello\0 world\xC2\xA0!", 16));
    {
        std::lock_guard lock(mutex);
        // The relative referer "list.html" must have been resolved against the requested address
        // before it was sent.
        EXPECT_EQ(lastHeaders.find("Referer")->second, url(QStringLiteral("/list.html")).toStdString());
        EXPECT_EQ(lastHeaders.count("User-Agent"), 0u);
        EXPECT_EQ(lastHeaders.find("Pragma")->second, "no-cache");
    }

    struct Case
    {
        const char *name;
        QString address;
    };
    // An error page counts as a failure as much as a refused scheme does: its HTML must not reach
    // the caller as if it were the list.
    const Case failing[] = {
        {"plain http", QStringLiteral("http://127.0.0.1:%1/text").arg(server->port())},
        {"a redirection to http", url(QStringLiteral("/to-http"))},
        {"a redirection loop", url(QStringLiteral("/loop"))},
        {"an error status with a body", url(QStringLiteral("/missing"))},
        {"a local path", QStringLiteral("C:/update/list.xml")},
        {"a file address", QStringLiteral("file:///etc/passwd")},
    };
    for (const Case &c : failing) {
        QString requested = c.address;
        QByteArray body;
        EXPECT_FALSE(HttpGetText(requested, {}, body)) << c.name;
        EXPECT_TRUE(body.isEmpty()) << c.name;
    }

    // A NUL byte in a header line: the answer is refused or read, never misread.
    address = url(QStringLiteral("/nul-header"));
    text.clear();
    // Both outcomes are accepted; only when the read succeeds is the body pinned.
    if (HttpGetText(address, {}, text)) {
        EXPECT_EQ(text, QByteArray("body"));
    }
}

TEST_F(ClientTest, FilesArriveWholeUnderTheirNames)
{
    // The trailing slash is needed because names are appended to the folder directly.
    const QString folder = dir.path() + u'/';
    struct Case
    {
        const char *name;
        QString path;
        QString given;
        QString expected;
        QByteArray content;
    };
    // The name goes in as a wish and comes out as the name used. One with an extension is kept; an
    // empty one takes the server's "Setup.RAR" as "setup.rar"; a bare "update" takes only the
    // extension. After a redirection the name comes from the final address, without its query and
    // with its case kept.
    const Case cases[] = {
        {"a whole name", "/disposition", "OV3base._up", "OV3base._up", "rar"},
        {"the server's name, in lower case", "/disposition", "", "setup.rar", "rar"},
        {"a bare name with the server's extension", "/disposition", "update", "update.rar", "rar"},
        {"a bare name with the content type's extension", "/download", "update", "update.zip", "zip"},
        {"the name of the final address", "/moved", "", "Setup.exe", "program"},
    };
    for (const Case &c : cases) {
        QString address = url(c.path);
        QString name = c.given;
        EXPECT_EQ(HttpGetFile(address, folder, name, {}), HttpFileDone) << c.name;
        EXPECT_EQ(name, c.expected) << c.name;
        EXPECT_EQ(readTestFile(folder + c.expected), c.content) << c.name;
    }
    // An existing file of that name is replaced.
    writeTestFile(folder + QStringLiteral("x._up"), "old and longer");
    QString address = url(QStringLiteral("/download"));
    QString name = QStringLiteral("x._up");
    ASSERT_EQ(HttpGetFile(address, folder, name, {}), HttpFileDone);
    // Three bytes over fourteen: writing in place without truncating would leave the tail of the
    // old content.
    EXPECT_EQ(readTestFile(folder + name), QByteArray("zip"));

    address = url(QStringLiteral("/to-ftp"));
    name = QStringLiteral("setup.rar._up");
    // A redirection to FTP has a result of its own, and the address then holds the FTP target, so
    // the caller can go on from there. No file may have been made.
    EXPECT_EQ(HttpGetFile(address, folder, name, {}), HttpFileRedirectedToFtp);
    EXPECT_EQ(address, QStringLiteral("ftp://127.0.0.1:21/pub/setup.rar"));
    EXPECT_FALSE(QFile::exists(folder + name));
}

TEST_F(ClientTest, FailedDownloadsLeaveNothingBehind)
{
    const QString folder = dir.path() + u'/';
    // Shortens the wait for the stalled body, which stays silent for up to six seconds.
    netState().idleLimitSeconds = 1;
    struct Case
    {
        const char *name;
        QString path;
        qint64 maxBytes;
    };
    const Case cases[] = {
        {"an error status", "/missing", -1},
        {"a body far beyond the listed size", "/endless", 1024},
        {"a stalled body", "/stall", -1},
        {"a Content-Length that lies", "/short", -1},
        {"plain http", "", -1},
    };
    for (const Case &c : cases) {
        // An empty path marks the plain HTTP case, whose address url() cannot give because the
        // server is HTTPS.
        QString address =
            c.path.isEmpty() ? QStringLiteral("http://127.0.0.1:%1/text").arg(server->port()) : url(c.path);
        QString name = QStringLiteral("file._up");
        EXPECT_EQ(HttpGetFile(address, folder, name, {.maxBytes = c.maxBytes}), HttpFileFailed) << c.name;
        EXPECT_TRUE(filesIn(folder).isEmpty()) << c.name << ": " << qPrintable(filesIn(folder).join(u' '));
    }
    // The limit was 1024 bytes, but the server counts whole 64 KiB blocks, including those still
    // in socket buffers, so the bound is loose. It is still far below the two billion at which the
    // body would end.
    EXPECT_LT(sent.load(), 50 * 1024 * 1024); // the endless body was cut, not read to its end
    // A failed request must also take its client off the shared list.
    EXPECT_TRUE(netState().HttpClients.isEmpty());
}

TEST_F(ClientTest, ClosingTheWindowAbortsARunningDownload)
{
    const QString folder = dir.path() + u'/';
    int idleCalls = 0;
    // The window closes in the middle of the download: the flag and the abort reach the running request.
    Installed idle(services().idle, [&] {
        // The twentieth idle call comes while the endless body is being read. Testing for equality
        // makes the abort happen once, though the idle calls go on. The flag is set before the
        // abort, so code woken by the abort already sees it.
        if (++idleCalls == 20) {
            netState().UpdateCancelled = true;
            AbortAllHttp();
        }
    });
    QString address = url(QStringLiteral("/endless"));
    QString name = QStringLiteral("big._up");
    // No size limit is given here, so it is the cancelling that ends the request.
    EXPECT_EQ(HttpGetFile(address, folder, name, {}), HttpFileFailed);
    EXPECT_TRUE(filesIn(folder).isEmpty());

    // Once cancelled, no request starts at all.
    address = url(QStringLiteral("/text"));
    QByteArray text;
    // The same address is read without trouble in the first test; here the flag, still set, is
    // what makes it fail.
    EXPECT_FALSE(HttpGetText(address, {}, text));
}

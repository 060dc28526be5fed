// The network clients against a loopback server of this process:
//  1. 1,000 small pages fetched one after another with HttpGetPage, against the curl command fetching the
//     same addresses in one process (pages per second, and the ratio; goal at least 0.8 of curl);
//  2. how late a 10 ms timer on the waiting thread gets while a 200 MB download runs at full speed (goal:
//     never more than 50 ms);
//  3. how much a 1 GB download to a file raises the process's peak memory (goal: at most 20 MB).
#include "engine/data/settings.h"
#include "engine/net/curltransfer.h"
#include "engine/net/nethttp.h"
#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "engine/platform/services.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <thread>

namespace {

// Serves generated pages and byte streams from a thread of this process, and drives the network
// client against them from the main thread. The Server constructor returns only once it accepts
// connections, and its destructor stops and joins the thread, so the measuring functions simply
// take a running server. Each of them prints its result as a line of text and does not judge it
// against the goal. As client and server share the process, the memory figure includes what the
// server uses.
struct Server
{
    httplib::Server http;
    std::thread thread;
    int port = 0;

    Server()
    {
        // The 900 dots bring each page to about 1 KB, so the cost per request outweighs that of
        // moving the body.
        http.Get(R"(/page/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("<html><body>page " + req.matches[1].str() + std::string(900, '.') +
                                "</body></html>",
                            "text/html; charset=utf-8");
        });
        http.Get(R"(/bytes/(\d+))", [](const httplib::Request &req, httplib::Response &res) {
            const size_t total = std::stoull(req.matches[1].str());
            // The library calls the provider again until the total has been sent. Each call writes
            // at most one shared 256 KB block, so a 200 MB reply needs at least 800 calls and is
            // never held in memory as a whole. All bytes are the same, which is why the offset
            // does not matter.
            res.set_content_provider(total, "application/octet-stream",
                                     [](size_t offset, size_t length, httplib::DataSink &sink) {
                                         static const std::string block(256 * 1024, 'x');
                                         return sink.write(block.data(), std::min(length, block.size()));
                                         (void)offset;
                                     });
        });
        // Without this, small replies could be held back by the interplay of Nagle's algorithm and
        // delayed acknowledgements, and the page rate would show that wait.
        http.set_tcp_nodelay(true);
        // Binding happens before the thread starts, so the port is known to url() by the time the
        // constructor ends.
        port = http.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { http.listen_after_bind(); });
        // Waits until the listening loop runs, so that the first request is not sent too early.
        while (!http.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Server()
    {
        // stop makes listen_after_bind return; without it the join below would wait forever.
        http.stop();
        thread.join();
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }
};

// Reads the peak resident size the Linux kernel keeps for this process. From a line like "VmHWM:
// 20480 kB" the part after the colon is trimmed and split, which leaves 20480. Without such a line
// the result is -1.
qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Writing 5 to clear_refs sets the kernel's peak back to the present resident size. Otherwise an
// earlier, higher peak could hide the growth that is to be measured.
void resetPeakRss()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// compressed: both clients offer compression (this server then answers with brotli or gzip).
void pagesAgainstCurl(const Server &server, bool compressed)
{
    constexpr int pages = 1000;
    QElapsedTimer timer;
    timer.start();
    int failed = 0;
    for (int i = 0; i < pages; ++i) {
        PageReply page;
        if (!HttpGetPage({.url = server.url(QStringLiteral("/page/%1").arg(i)),
                          .codepage = 65001,
                          .allowCompression = compressed},
                         page))
            ++failed;
    }
    const double ours = pages / (double(timer.nsecsElapsed()) / 1e9);

    // curl gets all addresses in one config file, each with its own output entry, so a single
    // process fetches them in turn and can reuse its connection, as a client in a running program
    // can.
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("urls.txt")));
    config.open(QIODevice::WriteOnly);
    for (int i = 0; i < pages; ++i)
        config.write(QStringLiteral("url = \"%1\"\noutput = \"/dev/null\"\n")
                         .arg(server.url(QStringLiteral("/page/%1").arg(i)))
                         .toUtf8());
    config.close();
    QProcess curl;
    // Restarted after the config file is written, so curl's time includes its process start but
    // not that preparation.
    timer.restart();
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-K"), config.fileName()};
    if (compressed)
        arguments << QStringLiteral("--compressed");
    curl.start(QStringLiteral("curl"), arguments);
    curl.waitForFinished(120000);
    const double theirs = pages / (double(timer.nsecsElapsed()) / 1e9);
    std::printf(
        "pages%s: %d small pages one after another: HttpGetPage %.0f pages/s, curl %.0f pages/s, ratio %.2f"
        " (%d failed)\n",
        compressed ? " (compression offered)" : "", pages, ours, theirs, ours / theirs, failed);
}

void timerDuringDownload(const Server &server)
{
    constexpr qint64 size = 200ll * 1024 * 1024;
    QTemporaryDir dir;
    QElapsedTimer sinceTick;
    qint64 worstLateNs = 0;
    int ticks = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(10);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // Only the time beyond the 10 ms interval counts: a gap of 13 ms is 3 ms late, and a
        // firing that comes early gives a negative value, which the maximum ignores.
        worstLateNs = std::max(worstLateNs, sinceTick.nsecsElapsed() - 10'000'000);
        sinceTick.restart();
        ++ticks;
    });
    // The download runs on the thread that owns the probe, and a QTimer fires only when that
    // thread handles events. This hook is where they are handled during the wait.
    services().idle = [] { QCoreApplication::processEvents(); };
    const DownloadRequest request{.url = server.url(QStringLiteral("/bytes/%1").arg(size)),
                                  .folder = dir.path(),
                                  .name = QStringLiteral("big.bin"),
                                  .allowCompression = false};
    DownloadReply reply;
    QElapsedTimer total;
    total.start();
    sinceTick.start();
    probe.start();
    const int result = HttpDownloadFile(request, reply);
    probe.stop();
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    services().idle = nullptr;
    std::printf("timer: 200 MB download (result %d) in %.2f s (%.0f MB/s); 10 ms timer fired %d times, worst "
                "lateness %.1f ms\n",
                result, seconds, 200 / seconds, ticks, double(worstLateNs) / 1e6);
}

void memoryOfLargeDownload(const Server &server)
{
    constexpr qint64 size = 1024ll * 1024 * 1024;
    QTemporaryDir dir;
    DownloadReply reply;
    // The peak is reset first and read afterwards, so that before is close to the present use and
    // the difference shows the download's own growth.
    resetPeakRss();
    const qint64 before = peakRssKb();
    const int result = HttpDownloadFile({.url = server.url(QStringLiteral("/bytes/%1").arg(size)),
                                         .folder = dir.path(),
                                         .name = QStringLiteral("huge.bin"),
                                         .allowCompression = false},
                                        reply);
    const qint64 after = peakRssKb();
    std::printf(
        "memory: 1 GB download (result %d, %lld bytes on disk): peak memory %lld KB before, %lld KB after, "
        "raised by %.1f MB\n",
        result, QFile(dir.filePath(reply.name)).size(), before, after, double(after - before) / 1024);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    runState().ReadTimeoutSeconds = 30;
    // Set before the first transfer, so that the requests go straight to the loopback server.
    BaseSettings.isproxy = 4; // no proxy
    Server server;
    // Memory comes first: heap space left over from the other measurements could be reused by the
    // download and make its growth look smaller.
    memoryOfLargeDownload(server);
    pagesAgainstCurl(server, false);
    pagesAgainstCurl(server, true);
    timerDuringDownload(server);
    // Closes the client's kept connections while the server still exists. Its destructor runs at
    // the end of main and joins threads that might otherwise still be waiting on them.
    closeIdleConnections();
    return 0;
}

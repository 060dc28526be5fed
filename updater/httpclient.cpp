#include "updater/httpclient.h"

#include "engine/net/curltransfer.h"
#include "engine/platform/transferfile.h"
#include "engine/text/filenames.h"
#include "engine/text/signature.h"
#include "updater/regexroutines.h"
#include "updater/sha256.h"
#include "updater/textroutines.h"
#include "updater/urlroutines.h"

#include <QFile>
#include <QUrl>

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

namespace ovrs {

namespace {

constexpr long MaxRedirections = 15;
constexpr long DownloadBufferBytes = 512 * 1024;

bool shouldEnd()
{
    return netState().NetTimedOut || netState().UpdateCancelled;
}

QString absoluteReferer(const QString &url, const QString &referer)
{
    if (referer.isEmpty())
        return url;
    if (referer.startsWith(u'/'))
        return UrlRoot(url) + referer;
    if (!RegexIsMatch(QStringLiteral("^[a-zA-Z0-9]+?:\\/\\/"), referer))
        return UrlDir(url) + referer;
    return referer;
}

// One GET on a request object: the updater's request settings, the transfer events of the window (idle
// count, progress, abort on time-out or cancel) and what the headers of each response say.
class Exchange
{
public:
    Exchange(TIcsHttp &client, const QString &url, const QString &referer, const HttpOptions &options)
        : m_client(client), m_transfer(client.transfer()), m_currentUrl(url), m_maxBytes(options.maxBytes)
    {
        CURL *easy = m_transfer.easy();
        m_transfer.setUrl(url);
        // HTTPS only, also after a redirection: a redirection elsewhere ends the request.
        m_transfer.setRoute({.schemes = TransferRoute::Schemes::HttpsOnly});
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirections);
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
        curl_easy_setopt(easy, CURLOPT_REFERER, referer.toUtf8().constData());
        if (!options.cookie.isEmpty())
            curl_easy_setopt(easy, CURLOPT_COOKIE, options.cookie.toUtf8().constData());
        if (options.contentCoding)
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        QList<QByteArray> headers;
        if (!options.allowCaching)
            headers = {"Pragma: no-cache", "Cache-Control: no-cache"};
        m_transfer.setHeaders(headers);
        m_transfer.requireVerifiedTls();
        const int idle = qMax(1, netState().idleLimitSeconds);
        m_transfer.setTimeouts(idle, idle);

        m_transfer.shouldStop = [] { return shouldEnd(); };
        m_transfer.onHeaderLine = [this](const QByteArray &line) { headerLine(line); };
        m_transfer.onData = [this](const char *data, size_t size) { return body(data, qint64(size)); };
    }

    // Called at the end of the headers of a response that is not redirected.
    std::function<void(const QByteArray &headers)> onFinalHeaders;
    // Body bytes; false ends the request as failed.
    std::function<bool(const char *data, qint64 size)> onBody;

    // True when the request ran to its end with a status below 400, within its size limit, without a
    // time-out or cancellation.
    bool run()
    {
        SetNetProgress(0);
        const CURLcode result = m_transfer.perform();
        netState().NetIdleSeconds = 0;
        return result == CURLE_OK && !m_failed && m_status > 0 && m_status < 400 && !shouldEnd();
    }

    // Larger reads for a file download: fewer calls for the same bytes.
    void setReceiveBuffer(long bytes) { curl_easy_setopt(m_transfer.easy(), CURLOPT_BUFFERSIZE, bytes); }

    // Ends the request from a handler (the probe has its name).
    void finish() { m_transfer.cancel(); }

    QString currentUrl() const { return m_currentUrl; }
    // The last address a redirection named, absolute; empty when there was none.
    QString lastLocation() const { return m_location; }
    bool redirectedToFtp() const
    {
        return m_location.startsWith(QStringLiteral("ftp://"), Qt::CaseInsensitive);
    }

private:
    void headerLine(QByteArray line)
    {
        netState().NetIdleSeconds = 0;
        if (shouldEnd()) {
            m_client.abort();
            return;
        }
        line.replace('\0', QByteArray());
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("HTTP/")) {
            m_status = trimmed.split(' ').value(1).toLong();
            m_headers.clear();
            m_contentLength = -1;
            m_received = 0;
        } else if (trimmed.isEmpty()) {
            headersEnded();
            return;
        } else if (const qsizetype colon = trimmed.indexOf(':'); colon > 0) {
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "location")
                m_location = QUrl(m_currentUrl).resolved(QUrl(QString::fromUtf8(value))).toString();
            else if (name == "content-length")
                m_contentLength = value.toLongLong();
        }
        m_headers += trimmed + "\r\n";
    }

    void headersEnded()
    {
        if (m_status >= 300 && m_status < 400 && !m_location.isEmpty()) {
            m_currentUrl = m_location; // the next response answers the new address
            SetNetProgress(0);
            return;
        }
        if (m_maxBytes >= 0 && m_contentLength > m_maxBytes) {
            fail();
            return;
        }
        if (onFinalHeaders)
            onFinalHeaders(m_headers);
    }

    bool body(const char *data, qint64 size)
    {
        netState().NetIdleSeconds = 0;
        if (shouldEnd()) {
            m_client.abort();
            return false;
        }
        m_received += size;
        if (m_maxBytes >= 0 && m_received > m_maxBytes) {
            m_failed = true;
            return false;
        }
        if (m_contentLength >= m_received && m_contentLength > 0)
            SetNetProgress(int(m_received * 100 / m_contentLength));
        else
            StepNetProgress();
        if (onBody && !onBody(data, size)) {
            m_failed = true;
            return false;
        }
        return true;
    }

    void fail()
    {
        m_failed = true;
        m_transfer.cancel();
    }

    TIcsHttp &m_client;
    CurlTransfer &m_transfer;
    QString m_currentUrl;
    QString m_location;
    QByteArray m_headers;
    qint64 m_maxBytes = -1;
    qint64 m_contentLength = -1;
    qint64 m_received = 0;
    long m_status = 0;
    bool m_failed = false;
};

// The transfer file of a download, made new (never written through a link or an old file at its name).
// The received bytes are written as they come; when a hash is asked for, a thread of its own reads them
// back from the same open file (from the page cache) and hashes them meanwhile, so that over a fast line the
// hash adds nothing to the time of the download.
class TransferFile
{
public:
    TransferFile(const QString &path, bool hashed) : m_file(path), m_hashed(hashed) {}
    ~TransferFile() { stopHashing(); }
    TransferFile(const TransferFile &) = delete;
    TransferFile &operator=(const TransferFile &) = delete;

    bool open()
    {
        if (!m_file.create())
            return false;
        if (m_hashed)
            m_worker = std::thread([this] { hashWritten(); });
        return true;
    }

    bool write(const char *data, qint64 size)
    {
        if (!m_file.write(data, size))
            return false;
        if (m_hashed) {
            std::lock_guard lock(m_mutex);
            m_written += size;
            m_changed.notify_one();
        }
        return true;
    }

    // Closes the file once everything written is hashed; false when it could not be written.
    bool finish()
    {
        stopHashing();
        return m_file.close() && m_readable;
    }

    void remove()
    {
        stopHashing();
        m_file.close();
        // Only the file this download made goes, not whatever took its name meanwhile.
        if (m_file.identity().isValid() && IsWrittenFile(m_file.path(), m_file.identity()))
            QFile::remove(m_file.path());
    }

    // Renames the file written to target; false when its name no longer leads to it.
    bool moveTo(const QString &target) { return RenameWrittenFile(m_file.path(), target, m_file.identity()); }

    FileIdentity identity() const { return m_file.identity(); }
    QByteArray sha256() { return m_hash.result(); }

private:
    static constexpr qint64 ReadBlockBytes = 1024 * 1024;

    void stopHashing()
    {
        if (!m_worker.joinable())
            return;
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_changed.notify_one();
        m_worker.join();
    }

    void hashWritten()
    {
        QByteArray block(ReadBlockBytes, Qt::Uninitialized);
        qint64 hashed = 0;
        for (;;) {
            qint64 available = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changed.wait(lock, [&] { return m_written > hashed || m_ending; });
                if (m_written == hashed)
                    return;
                available = m_written - hashed;
            }
            while (available > 0) {
                const qint64 read = m_file.readAt(block.data(), qMin(available, ReadBlockBytes), hashed);
                if (read <= 0) {
                    m_readable = false;
                    return;
                }
                m_hash.add(block.constData(), read);
                hashed += read;
                available -= read;
            }
        }
    }

    NewFile m_file;
    bool m_hashed;
    bool m_readable = true;
    Sha256Stream m_hash;
    std::thread m_worker;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    qint64 m_written = 0;
    bool m_ending = false;
};

struct NetWait
{
    NetWait() { BeginNetWait(); }
    ~NetWait() { EndNetWait(); }
};

struct PreparedAddress
{
    QString url;
    QString referer;
};

PreparedAddress prepare(const QString &url, const QString &referer, bool encode)
{
    const QString tidied = NormalizeUrl(referer);
    return encode ? PreparedAddress{EncodeUrl(url), EncodeUrl(tidied)} : PreparedAddress{url, tidied};
}

// The name the probe settles on from the final response's headers: the given name, the server's, or the
// given bare name with the server's extension.
QString probedName(const QString &given, const QString &headers, const QString &location)
{
    QString found = FileNameFromDisposition(headers);
    if (found.isEmpty())
        found = FileNameFromUrl(location);
    if (given.isEmpty())
        return SafeFileComponent(found, QString());
    const qsizetype dot = found.lastIndexOf(u'.');
    const QString extension = dot >= 0 ? found.mid(dot) : ExtFromContentType(headers);
    return SafeFileComponent(given + extension, QString());
}

} // namespace

TIcsHttp::TIcsHttp() : m_transfer(std::make_unique<CurlTransfer>())
{
    netState().HttpClients.append(this);
}

TIcsHttp::~TIcsHttp()
{
    netState().HttpClients.removeAll(this);
}

void TIcsHttp::abort()
{
    m_transfer->abort();
}

bool HttpGetText(QString &url, const HttpOptions &options, QByteArray &text, QByteArray *rawBytes)
{
    url = NormalizeUrl(url);
    TIcsHttp client;
    if (netState().UpdateCancelled)
        return false;
    NetWait wait;
    const PreparedAddress address = prepare(url, absoluteReferer(url, options.referer), options.encodeUrl);
    if (!IsHttpsAddress(address.url))
        return false;

    QByteArray body;
    Exchange exchange(client, address.url, address.referer, options);
    exchange.onBody = [&body](const char *data, qint64 size) {
        body.append(data, size);
        return true;
    };
    if (!exchange.run() || body.trimmed().isEmpty())
        return false;
    text = CleanText(body);
    if (rawBytes)
        *rawBytes = body;
    url = client.transfer().effectiveUrl();
    return true;
}

HttpFileResult HttpGetFile(QString &url, const QString &folder, QString &fileName, const HttpOptions &options)
{
    url = NormalizeUrl(url);
    TDownHttp client;
    if (netState().UpdateCancelled)
        return HttpFileFailed;
    NetWait wait;
    const PreparedAddress address =
        prepare(url, options.referer.isEmpty() ? url : options.referer, options.encodeUrl);
    if (!IsHttpsAddress(address.url))
        return HttpFileFailed;

    // A whole name is used as it is; otherwise one request up to the final response's headers fixes it.
    client.fileName = fileName;
    client.nameReady = fileName.contains(u'.');
    if (!client.nameReady) {
        client.probing = true;
        client.currentUrl = address.url;
        Exchange probe(client, address.url, address.referer, options);
        probe.onFinalHeaders = [&](const QByteArray &headers) {
            client.currentUrl = probe.currentUrl();
            client.fileName = probedName(fileName, QString::fromUtf8(headers), client.currentUrl);
            client.nameReady = !client.fileName.isEmpty();
            probe.finish();
        };
        probe.run();
        client.probing = false;
        if (probe.redirectedToFtp()) {
            url = probe.lastLocation();
            return HttpFileRedirectedToFtp;
        }
        if (!client.nameReady)
            return HttpFileFailed;
    }
    fileName = client.fileName;

    const QString target = folder + fileName;
    TransferFile file(target + QStringLiteral("._tmp"), options.sha256 != nullptr);
    if (!file.open()) {
        file.remove();
        return HttpFileFailed;
    }
    Exchange download(client, address.url, address.referer, options);
    download.setReceiveBuffer(DownloadBufferBytes);
    download.onBody = [&file](const char *data, qint64 size) { return file.write(data, size); };
    const bool received = download.run() && file.finish();
    if (download.redirectedToFtp()) {
        file.remove();
        url = download.lastLocation();
        return HttpFileRedirectedToFtp;
    }
    if (!received) {
        file.remove();
        return HttpFileFailed;
    }
    // The transfer file lies beside its target, so one rename replaces whatever stands there (a link
    // itself, never what it leads to).
    if (!file.moveTo(target)) {
        file.remove();
        return HttpFileFailed;
    }
    if (options.sha256)
        *options.sha256 = file.sha256();
    if (options.written)
        *options.written = file.identity();
    return HttpFileDone;
}

} // namespace ovrs

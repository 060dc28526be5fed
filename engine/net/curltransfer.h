#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <curl/curl.h>
#include <functional>
#include <memory>

// One libcurl transfer driven on the calling thread. perform() runs the transfer through a multi handle with
// short polls and calls runIdle() between them, so the window stays responsive and a re-entrant handler can
// abort the transfer; the abort takes effect at the next poll (within a few milliseconds). Connections are
// kept in a per-thread cache, so consecutive requests to one server reuse their connection.
struct MultiHandle;

// How one request may travel. The client that makes a request decides it for that request (and for each
// redirect hop it follows itself), so that which schemes a transfer may reach and whether it may ride on a
// kept connection are settled in one place.
struct TransferRoute
{
    enum class Schemes
    {
        Any,      // every protocol this program speaks (HTTP, HTTPS, FTP, FTPS, SFTP); redirects to HTTP(S)
        Web,      // HTTP and HTTPS only, also after a redirect
        HttpsOnly // only https://, also after a redirect: what must not cross the network in the clear (an
                  // update) never does, whatever a server answers
    };
    Schemes schemes = Schemes::Any;
    // A new connection instead of a kept one, closed once the request is over. libcurl sends a request
    // again, unasked, when a kept connection turns out dead after the request went out; a request that must
    // reach the server at most once (a POST) therefore never rides on a kept connection. Its own connection
    // is not kept either: nothing would ride on it, and it would only hold the server's resources.
    bool freshConnection = false;
    // The transfer stops as soon as the body passes this many bytes (-1: no limit); wasOverLimit() tells.
    qint64 maxBodyBytes = -1;
};

class CurlTransfer
{
public:
    // ownConnections: the transfer keeps its own connection cache (a session that closeConnections() ends)
    // instead of sharing the thread's.
    explicit CurlTransfer(bool ownConnections = false);
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    CURL *easy() const { return m_easy; }

    // One raw header line, with its line break.
    std::function<void(const QByteArray &line)> onHeaderLine;
    // Body bytes; returning false cancels the transfer.
    std::function<bool(const char *data, size_t size)> onData;
    std::function<void(qint64 downNow, qint64 downTotal, qint64 upNow, qint64 upTotal)> onProgress;
    // Upload bytes: fills the buffer and returns the count, 0 at the end, -1 to fail.
    std::function<qint64(char *buffer, size_t size)> onRead;
    // Asked between polls; true aborts the transfer.
    std::function<bool()> shouldStop;
    // Called when the transfer counts as active (see setTimeouts): the watchdog's idle count starts again.
    std::function<void()> onActivity;

    void setUrl(const QString &url);
    // The request header lines ("Name: value"); replaces earlier ones.
    void setHeaders(const QList<QByteArray> &lines);
    // A connect time-out and an idle time-out. A transfer is active while its bytes (headers, body, upload)
    // keep an average of at least MinBytesPerSecond since it last counted as active; it fails when it has
    // not been active for idleSeconds, so a server that trickles a byte now and then holds it no longer
    // than one that sends nothing. The whole transfer has no limit unless setDeadline gives one, so a large
    // download that keeps moving is never cut.
    void setTimeouts(int connectSeconds, int idleSeconds);
    static constexpr qint64 MinBytesPerSecond = 64;
    // The moment by which the transfer must have ended (a page's total limit); the default never expires.
    void setDeadline(QDeadlineTimer deadline) { m_deadline = deadline; }
    // TLS 1.2 or later with certificate and host-name checks.
    void requireVerifiedTls();
    // The route of the next perform(); the default allows this program's protocols and kept connections.
    void setRoute(const TransferRoute &route);

    CURLcode perform();
    // Ends a running perform() with CURLE_ABORTED_BY_CALLBACK; harmless when nothing runs.
    void abort();
    // Ends the running perform() as cancelled by this program's own handler (not counted as an abort).
    void cancel() { m_cancelled = true; }
    bool isRunning() const { return m_running; }
    bool wasAborted() const { return m_aborted; }
    bool wasCancelled() const { return m_cancelled; }
    // The last perform() failed because the transfer stayed idle (or too slow) or passed its deadline.
    bool wasTooSlow() const { return m_tooSlow; }
    // The last perform() stopped because the body passed the route's maxBodyBytes.
    bool wasOverLimit() const { return m_overLimit; }

    // Closes the connections of a transfer with its own cache.
    void closeConnections();

    long responseCode() const;
    QString effectiveUrl() const;
    // libcurl's message for the last perform(), empty after success.
    QString errorText() const { return m_error; }

private:
    static size_t writeCallback(char *data, size_t size, size_t count, void *self);
    static size_t headerCallback(char *data, size_t size, size_t count, void *self);
    static int progressCallback(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                curl_off_t ulNow);
    static size_t readCallback(char *buffer, size_t size, size_t count, void *self);
    void finished(CURLcode result);
    void moved(qint64 bytes);
    CURLM *multi() const;
    friend void collectFinishedTransfers(CURLM *multi);

    std::unique_ptr<MultiHandle> m_ownMulti;
    CURL *m_easy = nullptr;
    curl_slist *m_headers = nullptr;
    char m_errorBuffer[CURL_ERROR_SIZE] = {};
    QString m_error;
    bool m_running = false;
    bool m_done = false;
    bool m_aborted = false;
    bool m_cancelled = false;
    bool m_tooSlow = false;
    bool m_overLimit = false;
    qint64 m_maxBodyBytes = -1;
    qint64 m_bodyBytes = 0;
    QDeadlineTimer m_deadline{QDeadlineTimer::Forever};
    qint64 m_movedSinceActivity = 0;
    CURLcode m_result = CURLE_OK;
    qint64 m_idleLimitMs = 60000;
    qint64 m_lastUpload = 0;
    QElapsedTimer m_sinceActivity; // since the transfer last counted as active
};

// Closes the connections kept for reuse on this thread (a server that is going away, changed trust
// settings). Does nothing while a transfer runs.
void closeIdleConnections();

// A CA file whose certificates are trusted in addition to the system's store (empty: none).
void setExtraCaFile(const QString &path);
QString extraCaFile();

// Restricts every later transfer of the process to peers on the loopback interface: a connection to any
// other address is refused before it is made, and a host name other than "localhost" is never looked up.
// The test programs switch it on (and set OV_LOOPBACK_ONLY=1, which programs they start read), so a test
// that forgets to point an address at its own server fails instead of reaching the outside. The program
// itself never calls it.
void RestrictTransfersToLoopback();
bool TransfersRestrictedToLoopback();

// One line of the transfer trace as OV_CURL_VERBOSE shows it: the value of a PASS command and of
// Authorization, Proxy-Authorization, Cookie and Set-Cookie headers replaced by "***".
QByteArray MaskTraceLine(const QByteArray &line);

// The text of a libcurl result for messages.
QString curlErrorText(CURLcode code);

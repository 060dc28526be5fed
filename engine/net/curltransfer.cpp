/*
 * Runs a libcurl request to its end on the calling thread while the program's idle work goes on.
 * perform() adds the easy handle to a multi handle, then alternates between moving data, checking
 * for abort and time-outs, and runIdle(); the static callbacks pass data, headers and progress to
 * the handlers set on the object. Transfers on a thread share one multi handle and its connection
 * cache unless they own one, so any loop may collect another transfer's result and hand it to its
 * owner. The loopback restriction and the extra CA file are process-wide and are best set before
 * transfers start.
 */
#include "engine/net/curltransfer.h"
#include "engine/platform/idle.h"

#include <QElapsedTimer>

#include <QFile>
#include <arpa/inet.h>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>

namespace {

// The longest wait for socket activity in one round, and so roughly the longest delay before an
// abort or a time-out is noticed.
constexpr int PollMilliseconds = 10;
constexpr qint64 IdleEveryMilliseconds = 2;

// Read twice: requireVerifiedTls() checks whether it is empty, and addExtraCertificates() opens
// the file when a TLS context is made.
QString g_extraCaFile;
bool g_loopbackOnly = false;

bool isLoopbackPeer(const sockaddr *address)
{
    if (address->sa_family == AF_INET) {
        const auto *in = reinterpret_cast<const sockaddr_in *>(address);
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto *in6 = reinterpret_cast<const sockaddr_in6 *>(address);
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr))
            return true;
        return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
    }
    return address->sa_family == AF_UNIX;
}

// With the loopback restriction: the socket is made only for a loopback peer.
curl_socket_t openSocketCallback(void *, curlsocktype, curl_sockaddr *address)
{
    // The address is the one about to be connected to, so a proxy or a name that resolves
    // elsewhere is judged by its real target.
    if (TransfersRestrictedToLoopback() && !isLoopbackPeer(&address->addr))
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype, address->protocol);
}

// With the loopback restriction: no name but "localhost" (which libcurl answers itself) is looked up, so
// no question reaches a name server either. The name is read from the address being requested.
int resolverStartCallback(void *, void *, void *clientp)
{
    // Zero lets the lookup go on; any other value makes libcurl fail the request.
    if (!TransfersRestrictedToLoopback())
        return 0;
    CURL *easy = static_cast<CURL *>(clientp);
    char *url = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &url);
    CURLU *parts = curl_url();
    char *host = nullptr;
    // Without a URL, or with one that cannot be parsed, named stays false and the lookup is
    // refused.
    const bool named = url &&
                       curl_url_set(parts, CURLUPART_URL, url, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
                       curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK;
    // Address literals are never looked up; the socket filter judges them.
    const QByteArray name = named ? QByteArray(host).toLower() : QByteArray();
    QByteArray literal = name;
    // The URL parser returns an IPv6 host in brackets, which inet_pton does not accept: "[::1]"
    // has to become "::1".
    if (literal.startsWith('[') && literal.endsWith(']'))
        literal = literal.mid(1, literal.size() - 2);
    // An in6_addr has 16 bytes, so it also holds the 4 bytes of an IPv4 result; only the success
    // of the parse matters.
    in6_addr buffer{};
    const bool isLiteral = inet_pton(AF_INET, literal.constData(), &buffer) == 1 ||
                           inet_pton(AF_INET6, literal.constData(), &buffer) == 1;
    const bool allowed = named && (name == "localhost" || isLiteral);
    curl_free(host);
    curl_url_cleanup(parts);
    return allowed ? 0 : 1;
}

// The transfer trace of OV_CURL_VERBOSE on standard error, each line masked as MaskTraceLine says.
int traceCallback(CURL *, curl_infotype type, char *data, size_t size, void *)
{
    const char *prefix = nullptr;
    switch (type) {
    case CURLINFO_TEXT:
        prefix = "* ";
        break;
    case CURLINFO_HEADER_IN:
        prefix = "< ";
        break;
    case CURLINFO_HEADER_OUT:
        prefix = "> ";
        break;
    default:
        return 0; // bodies are not traced
    }
    // One call can carry a whole block of request headers, and MaskTraceLine looks only at the
    // start of what it gets, so the block must be split before masking. The data need not end in a
    // null byte, hence the explicit size.
    for (QByteArray line : QByteArray(data, qsizetype(size)).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            fprintf(stderr, "%s%s\n", prefix, MaskTraceLine(line).constData());
    }
    return 0;
}

} // namespace

void RestrictTransfersToLoopback()
{
    g_loopbackOnly = true;
}

bool TransfersRestrictedToLoopback()
{
    // Programs a test starts (OV3base, ovrs) inherit the restriction through the environment.
    static const bool fromEnvironment = qEnvironmentVariableIntValue("OV_LOOPBACK_ONLY") == 1;
    // The environment is read once, at the first call; a later change to the variable has no
    // effect in this process.
    return g_loopbackOnly || fromEnvironment;
}

QByteArray MaskTraceLine(const QByteArray &line)
{
    static const char *const secretLines[] = {
        "pass ", "authorization:", "proxy-authorization:", "cookie:", "set-cookie:"};
    const QByteArray lower = line.trimmed().toLower();
    for (const char *start : secretLines) {
        // Cuts after the marker's last character, keeping the line's own case: "PASS abc" gives
        // "PASS ***" and "Cookie: a=b" gives "Cookie: ***".
        if (lower.startsWith(start))
            return line.left(line.indexOf(start[qstrlen(start) - 1]) + 1).trimmed() + " ***";
    }
    return line;
}

// A multi handle holds a connection cache: one per thread is shared by consecutive transfers; a client that
// keeps a session (FTP, SFTP) has its own, which closing the session empties.
struct MultiHandle
{
    CURLM *multi = nullptr;
    MultiHandle()
    {
        // A static initialiser runs once per process, even when several threads arrive together,
        // and here it runs before the first multi handle is made.
        static const bool initialised = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
        Q_UNUSED(initialised);
        multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 16L);
    }
    ~MultiHandle() { curl_multi_cleanup(multi); }
};

namespace {

thread_local std::unique_ptr<MultiHandle> t_multi;
// Counts the perform() calls in progress on this thread, which may be nested when idle work starts
// a transfer; closeIdleConnections() relies on it.
thread_local int t_running = 0;

CURLM *threadMulti()
{
    if (!t_multi)
        t_multi = std::make_unique<MultiHandle>();
    return t_multi->multi;
}

// Adds the extra CA file's certificates to the store OpenSSL verifies against.
CURLcode addExtraCertificates(CURL *, void *sslContext, void *)
{
    FILE *file = fopen(QFile::encodeName(g_extraCaFile).constData(), "r");
    if (!file)
        return CURLE_SSL_CACERT_BADFILE;
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    // Each call reads the next certificate, so a file with several is taken in whole. The store
    // holds its own reference, and ours is released at once.
    while (X509 *cert = PEM_read_X509(file, nullptr, nullptr, nullptr)) {
        X509_STORE_add_cert(store, cert);
        X509_free(cert);
    }
    fclose(file);
    return CURLE_OK;
}

} // namespace

// Reading a message removes it from the queue, so a result belonging to another transfer on the
// same multi handle must be passed on here or it would be lost. CURLOPT_PRIVATE leads from the
// easy handle back to its object.
void collectFinishedTransfers(CURLM *multi)
{
    int left = 0;
    while (CURLMsg *message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CurlTransfer *transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &transfer);
        if (transfer)
            transfer->finished(message->data.result);
    }
}

// The handle stores this and the address of m_errorBuffer, so the object must stay at its address
// for as long as the handle lives.
CurlTransfer::CurlTransfer(bool ownConnections)
{
    threadMulti(); // makes sure libcurl is initialised
    m_easy = curl_easy_init();
    if (ownConnections)
        m_ownMulti = std::make_unique<MultiHandle>();
    curl_easy_setopt(m_easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &CurlTransfer::writeCallback);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_READFUNCTION, &CurlTransfer::readCallback);
    curl_easy_setopt(m_easy, CURLOPT_READDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &CurlTransfer::headerCallback);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::progressCallback);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    // Progress calls are off by default in libcurl; upload counting and aborting from onProgress
    // depend on them.
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // OV_CURL_VERBOSE=1 traces every exchange on standard error (for diagnosing a server).
    // Passwords, authorisation and cookie lines are masked in it.
    if (qEnvironmentVariableIntValue("OV_CURL_VERBOSE") == 1) {
        curl_easy_setopt(m_easy, CURLOPT_DEBUGFUNCTION, &traceCallback);
        curl_easy_setopt(m_easy, CURLOPT_VERBOSE, 1L);
    }
    curl_easy_setopt(m_easy, CURLOPT_OPENSOCKETFUNCTION, &openSocketCallback);
    curl_easy_setopt(m_easy, CURLOPT_RESOLVER_START_FUNCTION, &resolverStartCallback);
    // The resolver callback is given no easy handle of its own, so the handle is passed as its
    // data.
    curl_easy_setopt(m_easy, CURLOPT_RESOLVER_START_DATA, m_easy);
    setRoute({});
    // No proxy unless one is set; the environment's proxy variables are not used on their own.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    setTimeouts(60, 60);
}

CurlTransfer::~CurlTransfer()
{
    // An easy handle has to leave its multi handle before it is cleaned up.
    if (m_running)
        curl_multi_remove_handle(multi(), m_easy);
    curl_easy_cleanup(m_easy);
    curl_slist_free_all(m_headers);
}

void CurlTransfer::setUrl(const QString &url)
{
    curl_easy_setopt(m_easy, CURLOPT_URL, url.toUtf8().constData());
}

// libcurl does not copy the list, so the new one is installed before the old one is freed. An
// empty list passes null, which removes the custom headers.
void CurlTransfer::setHeaders(const QList<QByteArray> &lines)
{
    curl_slist *list = nullptr;
    for (const QByteArray &line : lines)
        list = curl_slist_append(list, line.constData());
    curl_easy_setopt(m_easy, CURLOPT_HTTPHEADER, list);
    curl_slist_free_all(m_headers);
    m_headers = list;
}

// Both limits are at least one second. The total time is left open, so a large file may take as
// long as it keeps moving; perform() enforces the idle limit and m_deadline itself.
void CurlTransfer::setTimeouts(int connectSeconds, int idleSeconds)
{
    curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT, long(qMax(1, connectSeconds)));
    m_idleLimitMs = qint64(qMax(1, idleSeconds)) * 1000;
    curl_easy_setopt(m_easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(qMax(1, idleSeconds)));
    curl_easy_setopt(m_easy, CURLOPT_TIMEOUT, 0L);
}

// TLS 1.2 is the lowest version accepted, and the value 2 requires the certificate to match the
// host name. Set the extra CA file first: it is installed only if its path is known at this call.
void CurlTransfer::requireVerifiedTls()
{
    curl_easy_setopt(m_easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(m_easy, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(m_easy, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
    if (!g_extraCaFile.isEmpty()) {
        curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, &addExtraCertificates);
        curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_DATA, nullptr);
    } else {
        curl_easy_setopt(m_easy, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    }
}

void CurlTransfer::setRoute(const TransferRoute &route)
{
    const bool httpsOnly = route.schemes == TransferRoute::Schemes::HttpsOnly;
    const char *protocols = route.schemes == TransferRoute::Schemes::Any ? "http,https,ftp,ftps,sftp"
                            : httpsOnly                                  ? "https"
                                                                         : "http,https";
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, protocols);
    // Redirects never lead to FTP or SFTP, even on a route that allows any scheme for the first
    // request.
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, httpsOnly ? "https" : "http,https");
    curl_easy_setopt(m_easy, CURLOPT_FRESH_CONNECT, route.freshConnection ? 1L : 0L);
    curl_easy_setopt(m_easy, CURLOPT_FORBID_REUSE, route.freshConnection ? 1L : 0L);
    // A declared length over the limit ends the transfer before its body; the body itself is counted too.
    curl_easy_setopt(m_easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(qMax<qint64>(0, route.maxBodyBytes)));
    m_maxBodyBytes = route.maxBodyBytes;
}

CURLcode CurlTransfer::perform()
{
    m_errorBuffer[0] = 0;
    m_error.clear();
    // An abort from before this call does not carry over, since the flags start afresh for each
    // run.
    m_done = m_aborted = m_cancelled = m_tooSlow = m_overLimit = false;
    m_movedSinceActivity = 0;
    m_bodyBytes = 0;
    m_result = CURLE_OK;
    m_lastUpload = 0;
    CURLM *multi = this->multi();
    if (curl_multi_add_handle(multi, m_easy) != CURLM_OK) {
        m_error = QStringLiteral("curl_multi_add_handle failed");
        return CURLE_FAILED_INIT;
    }
    m_running = true;
    ++t_running;
    QElapsedTimer sinceIdle;
    sinceIdle.start();
    m_sinceActivity.start();
    // The condition also ends the loop when a nested transfer's loop has collected this one's
    // result during runIdle().
    while (!m_done) {
        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        collectFinishedTransfers(multi);
        if (m_done)
            break;
        if (!m_aborted && shouldStop && shouldStop())
            m_aborted = true;
        if (m_aborted) {
            m_result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // moved() restarts this clock when enough data has passed, so a trickle below the minimum
        // rate runs into the limit just as silence does.
        if (m_sinceActivity.elapsed() > m_idleLimitMs) {
            m_result = CURLE_OPERATION_TIMEDOUT;
            m_tooSlow = true;
            qstrncpy(m_errorBuffer, "too little data moved within the time-out", CURL_ERROR_SIZE);
            break;
        }
        // Unlike the idle limit, this one ends the transfer however much data is moving.
        if (m_deadline.hasExpired()) {
            m_result = CURLE_OPERATION_TIMEDOUT;
            m_tooSlow = true;
            qstrncpy(m_errorBuffer, "the answer took longer than its limit", CURL_ERROR_SIZE);
            break;
        }
        int events = 0;
        curl_multi_poll(multi, nullptr, 0, PollMilliseconds, &events);
        // With data ready the poll returns at once with events, so a fast transfer would starve
        // the idle work without the second test.
        if (events == 0 || sinceIdle.elapsed() >= IdleEveryMilliseconds) {
            runIdle();
            sinceIdle.restart();
        }
    }
    // Every way out of the loop passes here. The handle can then be added again, while a reusable
    // connection stays in the multi handle's cache.
    curl_multi_remove_handle(multi, m_easy);
    m_running = false;
    --t_running;
    // libcurl reports this for a declared length over the limit; writeCallback sets the same flag
    // for counted bytes, so both get the same text.
    if (m_result == CURLE_FILESIZE_EXCEEDED)
        m_overLimit = true;
    if (m_result != CURLE_OK) {
        m_error = m_errorBuffer[0] ? QString::fromUtf8(m_errorBuffer) : curlErrorText(m_result);
        if (m_overLimit)
            m_error = QStringLiteral("the answer is larger than its limit");
        // Comes last because an abort can surface as a write or callback error, and its text
        // should win over the others.
        if (m_aborted)
            m_error = curlErrorText(CURLE_ABORTED_BY_CALLBACK);
    }
    return m_result;
}

CURLM *CurlTransfer::multi() const
{
    return m_ownMulti ? m_ownMulti->multi : threadMulti();
}

void CurlTransfer::closeConnections()
{
    // Replacing the multi handle closes its cached connections. During a transfer the easy handle
    // still belongs to it, so nothing is done then; without an own multi handle the thread's
    // shared cache is left alone.
    if (m_ownMulti && !m_running)
        m_ownMulti = std::make_unique<MultiHandle>();
}

size_t CurlTransfer::readCallback(char *buffer, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    if (transfer->m_aborted)
        return CURL_READFUNC_ABORT;
    // Zero tells libcurl that the upload is complete, so without a handler the body is empty; a
    // negative result, as from a failed file read, aborts.
    const qint64 read = transfer->onRead ? transfer->onRead(buffer, size * count) : 0;
    if (read < 0)
        return CURL_READFUNC_ABORT;
    return size_t(read);
}

// Counts moved bytes; the transfer is active again once they reach MinBytesPerSecond for every second (at
// least one) since it last was.
void CurlTransfer::moved(qint64 bytes)
{
    m_movedSinceActivity += bytes;
    // Whole seconds are counted: after 3.5 s the transfer needs 3 times MinBytesPerSecond to count
    // as active.
    const qint64 seconds = qMax<qint64>(1, m_sinceActivity.elapsed() / 1000);
    if (m_movedSinceActivity < MinBytesPerSecond * seconds)
        return;
    m_movedSinceActivity = 0;
    m_sinceActivity.restart();
    if (onActivity)
        onActivity();
}

void CurlTransfer::finished(CURLcode result)
{
    m_done = true;
    m_result = result;
}

void CurlTransfer::abort()
{
    // Only sets a flag, which the callbacks and the loop in perform() act on; without a running
    // transfer it does nothing.
    if (m_running)
        m_aborted = true;
}

long CurlTransfer::responseCode() const
{
    // Stays 0 when no response has been received.
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

QString CurlTransfer::effectiveUrl() const
{
    char *url = nullptr;
    curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &url);
    return url ? QString::fromUtf8(url) : QString();
}

size_t CurlTransfer::writeCallback(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    const size_t bytes = size * count;
    if (transfer->m_aborted)
        return 0;
    transfer->moved(qint64(bytes));
    transfer->m_bodyBytes += qint64(bytes);
    // Checked before onData, so the chunk that crosses the limit is dropped whole: with a limit of
    // 100, chunks of 60 and 50 deliver only the first. Returning fewer bytes than were given makes
    // libcurl end the transfer with a write error.
    if (transfer->m_maxBodyBytes >= 0 && transfer->m_bodyBytes > transfer->m_maxBodyBytes) {
        transfer->m_overLimit = true;
        return 0;
    }
    if (transfer->onData && !transfer->onData(data, bytes)) {
        transfer->m_cancelled = true;
        return 0;
    }
    return bytes;
}

size_t CurlTransfer::headerCallback(char *data, size_t size, size_t count, void *self)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    const size_t bytes = size * count;
    transfer->moved(qint64(bytes));
    if (transfer->onHeaderLine)
        transfer->onHeaderLine(QByteArray(data, qsizetype(bytes)));
    // A handler may have cancelled the transfer (a redirect to FTP, a name that exists already).
    return transfer->m_cancelled || transfer->m_aborted ? 0 : bytes;
}

int CurlTransfer::progressCallback(void *self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                                   curl_off_t ulNow)
{
    auto *transfer = static_cast<CurlTransfer *>(self);
    // ulNow is a running total, so only the difference is counted: going from 1000 to 1500 moves
    // 500. Downloaded bytes are left out because writeCallback has counted them already.
    if (ulNow > transfer->m_lastUpload) {
        transfer->moved(ulNow - transfer->m_lastUpload);
        transfer->m_lastUpload = ulNow;
    }
    if (transfer->onProgress)
        transfer->onProgress(dlNow, dlTotal, ulNow, ulTotal);
    return transfer->m_aborted || transfer->m_cancelled ? 1 : 0;
}

void closeIdleConnections()
{
    // A running transfer still uses this thread's multi handle, so the cache is dropped only when
    // there is none. Other threads and sessions with their own connections are not affected.
    if (t_running == 0)
        t_multi.reset();
}

void setExtraCaFile(const QString &path)
{
    g_extraCaFile = path;
}

QString extraCaFile()
{
    return g_extraCaFile;
}

QString curlErrorText(CURLcode code)
{
    return QString::fromUtf8(curl_easy_strerror(code));
}

/*
 * Performs an HTTP request through libcurl and follows redirects itself, one transfer per hop, so
 * that scheme, method, cookies and proxy are decided anew for each address. In request(),
 * configureHop sets the options, headerLine gathers the answer's headers and headersComplete
 * decides whether the hop is a redirect; only the body of a non-redirect reaches the sink. For a
 * download, marked by a Filename, the header step also picks the file name and may cancel before
 * the body arrives. The cookie manager feeds the request headers and learns from the answers, and
 * runState() brings in stop and time-out.
 */
#include "engine/net/xclhttp.h"
#include "engine/net/netglobals.h"
#include "engine/net/netseams.h"
#include "engine/platform/netstatus.h"
#include "engine/platform/worklog.h"

#include <QDateTime>
#include <QFileInfo>
#include <QUrl>

TXclhttp *CurrentHttpClient = nullptr;

void AbortHttp()
{
    if (CurrentHttpClient && CurrentHttpClient->Active())
        CurrentHttpClient->Close();
}

namespace {

// The check for an empty host matters for host-only cookies: a cookie with no readable host has an
// empty domain, which would otherwise equal the empty host of an unreadable address.
bool cookieMatches(const HttpCookieManager::Cookie &cookie, const QString &host)
{
    return cookie.hostOnly ? !host.isEmpty() && host == cookie.domain : HostWithinDomain(host, cookie.domain);
}

// The domain a Set-Cookie's Domain attribute may give: within the registrable domain of the host that set
// it and no public suffix. Empty when the attribute cannot widen the cookie (it then stays host-only).
QString acceptedCookieDomain(const QString &host, QString domain)
{
    domain = domain.trimmed().toLower();
    while (domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    if (domain.endsWith(QLatin1Char('.')))
        domain.chop(1);
    // For the host "shop.example.co.uk", "example.co.uk" is accepted, while "co.uk" is refused as
    // a public suffix and "other.com" as foreign. An IP address has no parent domain, so it cannot
    // widen a cookie at all.
    if (domain.isEmpty() || IsIpAddress(host) || IsPublicSuffix(domain) || !HostWithinDomain(host, domain) ||
        !HostWithinDomain(domain, RegistrableDomain(host)))
        return {};
    return domain;
}

bool startsWithNoCase(const QString &text, const char *prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool isRedirectStatus(int status)
{
    // Other 3xx answers count as final; a 304, for one, names no new address.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The value of the first header of that name in a raw header block.
} // namespace

QString HttpHeaderValue(const QString &headers, const QString &name)
{
    for (const QString &line : headers.split(QStringLiteral("\r\n"))) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed();
    }
    return {};
}

// ---- cookies

void HttpCookieManager::add(const QString &name, const QString &value, const QString &url)
{
    // A cookie of the text goes to the host it was given for and the names under it.
    m_cookies.append({name, value, UrlHost(url), false});
}

void HttpCookieManager::takeSetCookie(const QByteArray &headerValue, const QString &url)
{
    const QList<QByteArray> parts = headerValue.split(';');
    const QByteArray pair = parts.value(0).trimmed();
    const int eq = pair.indexOf('=');
    // Without "=" or with nothing before it there is no name to store the cookie under.
    if (eq <= 0)
        return;
    const QString host = UrlHost(url);
    if (host.isEmpty())
        return; // a cookie of no readable host would belong nowhere
    // The cookie starts out host-only; an accepted Domain attribute below is the only thing that
    // widens it.
    Cookie cookie{QString::fromUtf8(pair.left(eq).trimmed()), QString::fromUtf8(pair.mid(eq + 1).trimmed()),
                  host, true};
    bool expired = false;
    for (int i = 1; i < parts.size(); ++i) {
        const QByteArray attribute = parts[i].trimmed();
        const int aeq = attribute.indexOf('=');
        const QByteArray key = (aeq < 0 ? attribute : attribute.left(aeq)).trimmed().toLower();
        const QByteArray value = aeq < 0 ? QByteArray() : attribute.mid(aeq + 1).trimmed();
        if (key == "max-age") {
            bool ok = false;
            // ok is read after the conversion has set it: "0" and "-1" expire the cookie, while
            // text that is no number does not.
            expired = value.toLongLong(&ok) <= 0 && ok;
        } else if (key == "expires") {
            const QDateTime when = QDateTime::fromString(QString::fromLatin1(value), Qt::RFC2822Date);
            expired = expired || (when.isValid() && when < QDateTime::currentDateTimeUtc());
        } else if (key == "domain") {
            // A server may widen a cookie within its own site, never to a public suffix or another site.
            const QString domain = acceptedCookieDomain(host, QString::fromUtf8(value));
            cookie.domain = domain.isEmpty() ? host : domain;
            cookie.hostOnly = domain.isEmpty();
        }
    }
    // Without a site set, no host counts as an outsider. Otherwise an outsider's "sid" passes over
    // the site's own "sid" and is stored beside it, and headerFor sends each to its own host.
    const bool outsider = !m_site.isEmpty() && !m_site.contains(host);
    // Runs from the end, so that with repeated names the latest is the one replaced or removed.
    // Only names are compared, so the entry also takes over the new cookie's domain, while its
    // place in the order stays.
    for (qsizetype i = m_cookies.size() - 1; i >= 0; --i) {
        if (m_cookies[i].name != cookie.name || (outsider && m_site.contains(m_cookies[i].domain)))
            continue;
        if (expired)
            m_cookies.removeAt(i);
        else
            m_cookies[i] = cookie;
        return;
    }
    if (!expired)
        m_cookies.append(cookie);
}

QByteArray HttpCookieManager::headerFor(const QString &url) const
{
    const QString host = UrlHost(url);
    QStringList pairs;
    for (const Cookie &cookie : m_cookies) {
        // Cookies of the same name that match the host are all sent, in the order they were added;
        // CookieManagerToText, by contrast, writes only the last of them.
        if (!cookie.name.isEmpty() && cookieMatches(cookie, host))
            pairs << cookie.name + QLatin1Char('=') + cookie.value;
    }
    return pairs.join(QStringLiteral("; ")).toUtf8();
}

void AddCookieSecrets(const QString &text)
{
    constexpr int MinCookieSecretLength = 8;
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        const int eq = piece.indexOf(QLatin1Char('='));
        const QString value = eq < 0 ? QString() : piece.mid(eq + 1).trimmed();
        if (value.size() >= MinCookieSecretLength)
            AddLogSecret(value);
    }
}

void CookieTextToManager(HttpCookieManager &manager, const QString &text, const QString &url, bool clear)
{
    // Comes before the test for an empty text, so an empty text with clear set leaves the manager
    // empty.
    if (clear)
        manager.clear();
    if (text.trimmed().isEmpty())
        return;
    AddCookieSecrets(text);
    for (const QString &piece : text.split(QLatin1Char(';'))) {
        // The first "=" splits, so "a=b=c" is the name "a" with the value "b=c". A piece without
        // one becomes a name with an empty value and is written back as "flag=;".
        const int eq = piece.indexOf(QLatin1Char('='));
        manager.add(eq < 0 ? piece : piece.left(eq), eq < 0 ? QString() : piece.mid(eq + 1), url);
    }
}

QString CookieManagerToText(const HttpCookieManager &manager)
{
    return CookieManagerToText(manager, CookieScope());
}

QString CookieManagerToText(const HttpCookieManager &manager, const CookieScope &scope)
{
    const QList<HttpCookieManager::Cookie> &cookies = manager.cookies();
    QString text;
    const auto written = [&](const HttpCookieManager::Cookie &cookie) {
        return scope.isEmpty() || scope.contains(cookie.domain);
    };
    for (qsizetype i = 0; i < cookies.size(); ++i) {
        if (!written(cookies[i]))
            continue;
        bool laterSameName = false;
        // Only the last cookie of a name is written, at its own place: a=1, b=2, a=3 gives
        // "b=2;a=3;". A later one outside the scope does not count, or the name would vanish from
        // the text.
        for (qsizetype j = i + 1; j < cookies.size() && !laterSameName; ++j)
            laterSameName = cookies[j].name == cookies[i].name && written(cookies[j]);
        // The empty piece after a text's closing ";" is no cookie: it is neither sent nor written back, so
        // a text read and written again stays as it was.
        if (!laterSameName && !cookies[i].name.isEmpty())
            text += cookies[i].name + QLatin1Char('=') + cookies[i].value + QLatin1Char(';');
    }
    return text;
}

// ---- the client

TXclhttp::TXclhttp()
{
    // This and the next callbacks stay in place for all hops. The progress callback holds this, so
    // the client must not move in memory while a transfer runs.
    m_transfer.shouldStop = [] { return runState().StopRequested || runState().TimedOut; };
    m_transfer.onProgress = [this](qint64 dn, qint64 dt, qint64 un, qint64 ut) { progress(dn, dt, un, ut); };
    m_transfer.onActivity = [] { runState().IdleSeconds = 0; };
    curl_easy_setopt(m_transfer.easy(), CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // request() follows redirects itself; if libcurl did, the checks made before each hop would be
    // passed by.
    curl_easy_setopt(m_transfer.easy(), CURLOPT_FOLLOWLOCATION, 0L);
    // libcurl calls this once the connection stands and before the request goes out, which is the
    // moment the status changes from connecting to sending. The plus sign turns the lambda into
    // the plain function pointer that a variadic call needs.
    curl_easy_setopt(
        m_transfer.easy(), CURLOPT_PREREQFUNCTION, +[](void *self, char *, char *, int, int) -> int {
            Q_UNUSED(self);
            NetProgress(0);
            NetStatusText(QStringLiteral("正在发送数据"));
            return CURL_PREREQFUNC_OK;
        });
}

TXclhttp::~TXclhttp() = default;

void TXclhttp::ApplyProxy(bool use)
{
    // All four fields are reset first, so that nothing of an earlier proxy, its password above
    // all, stays behind when the new choice sets fewer of them.
    m_proxy.clear();
    m_proxyFromSystem = false;
    m_proxyUser.clear();
    m_proxyPassword.clear();
    if (!use)
        return;
    // 1 is an HTTP proxy, 2 and 3 are SOCKS5 and 0 asks the system; any other value leaves the
    // client without a proxy.
    const int kind = BaseSettings.isproxy;
    if (kind == 1 || kind == 2 || kind == 3) {
        const char *scheme = kind == 1 ? "http" : "socks5h"; // socks5h: the proxy resolves names
        m_proxy = QStringLiteral("%1://%2:%3")
                      .arg(QLatin1String(scheme), BaseSettings.proxyURL.trimmed())
                      .arg(BaseSettings.proxyport);
        m_proxyUser = BaseSettings.proxyuser;
        m_proxyPassword = BaseSettings.proxypwd;
        AddLogSecret(m_proxyPassword);
    } else if (kind == 0) {
        QString host;
        int port = 0;
        if (GetIeProxy(QStringLiteral("http"), host, port) && !host.isEmpty()) {
            m_proxy = QStringLiteral("http://%1:%2").arg(host).arg(port);
            // Makes configureHop honour the bypass list, which does not apply to a proxy from the
            // settings.
            m_proxyFromSystem = true;
        }
    }
}

bool TXclhttp::Get(const QString &url, const BodySink &sink)
{
    return request(url, "GET", {}, sink);
}

bool TXclhttp::Post(const QString &url, const QByteArray &body, const BodySink &sink)
{
    return request(url, "POST", body, sink);
}

void TXclhttp::Close()
{
    m_transfer.abort();
}

QList<QByteArray> TXclhttp::requestHeaders(const QString &url, bool isPost) const
{
    QList<QByteArray> lines;
    lines << "Connection: Keep-Alive";
    lines << "Accept: */*";
    if (!AcceptLanguage.isEmpty())
        lines << "Accept-Language: " + AcceptLanguage.toUtf8();
    if (!AllowCaching)
        lines << "Cache-Control: no-cache"
              << "Pragma: no-cache";
    // Goes together with the decoding switched off in configureHop: the body is asked for and
    // handed on as plain bytes.
    if (!AllowCompression)
        lines << "Accept-Encoding: identity";
    if (isPost)
        lines << "Content-Type: application/x-www-form-urlencoded";
    if (m_downgraded) {
        // A redirect from https to http: the cookies would cross the network in the clear.
    } else if (CookieManager) {
        // Asked with the address of this hop, so a redirect to another host gets only the cookies
        // that belong there. When a manager is set, the single cookie line is not used.
        const QByteArray cookies = CookieManager->headerFor(url);
        if (!cookies.isEmpty())
            lines << "Cookie: " + cookies;
    } else if (SendCookieLine) {
        // The line is sent even when empty (libcurl sends "Name;" as an empty header), but only to the
        // host the cookies belong to.
        const QString host = UrlHost(url);
        // The host must be equal, not just related: a line for "dl.example.com" does not follow a
        // redirect to "cdn.example.com".
        if (!host.isEmpty() && host == CookieHost.toLower())
            lines << (CookieLine.isEmpty() ? QByteArray("Cookie;") : "Cookie: " + CookieLine.toUtf8());
    }
    return lines;
}

void TXclhttp::configureHop(const QString &url, const QByteArray &method, const QByteArray &body)
{
    // The handle keeps its options between hops, so each one that can differ is set again here,
    // also when it goes back to its default.
    CURL *easy = m_transfer.easy();
    m_transfer.setUrl(url);
    const bool isPost = method == "POST";
    if (isPost) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // Has to be set before the body is copied; otherwise libcurl measures the body as a C
        // string and cuts it at the first zero byte.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.constData());
    } else {
        // Also takes the handle out of POST mode when a redirect has turned the request into a
        // GET.
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    m_transfer.setHeaders(requestHeaders(url, isPost));
    // A null pointer takes the header out again. libcurl copies the string, so the temporary may
    // go at the end of the statement.
    curl_easy_setopt(easy, CURLOPT_USERAGENT, UserAgent.isEmpty() ? nullptr : UserAgent.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_REFERER, Referer.isEmpty() ? nullptr : Referer.toUtf8().constData());
    // libcurl decodes what it was offered; without compression nothing is offered or decoded.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, AllowCompression ? "" : nullptr);
    curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, AllowCompression ? 1L : 0L);
    // The system's proxy is passed by for the hosts its no_proxy list names.
    const bool bypass = m_proxyFromSystem && ProxyBypassed(UrlHost(url));
    // With no proxy chosen, m_proxy is empty, which tells libcurl to use none; a null pointer
    // would let it take one from the environment variables.
    curl_easy_setopt(easy, CURLOPT_PROXY, bypass ? "" : m_proxy.toUtf8().constData());
    // The settings' proxy serves every host; the environment's no_proxy was applied above for its own proxy.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME,
                     m_proxyUser.isEmpty() ? nullptr : m_proxyUser.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD,
                     m_proxyPassword.isEmpty() ? nullptr : m_proxyPassword.toUtf8().constData());
    // Rounds up to whole seconds and never down to 0: 1500 ms gives 2, and 0 ms gives 1.
    const int seconds = qMax(1, (TimeoutMs + 999) / 1000);
    m_transfer.setTimeouts(seconds, seconds);
    m_transfer.requireVerifiedTls();
    // Only HTTP: an sftp:// or ftp:// link must not reach a server through this client, which checks no
    // host key and sends the rule's cookies. A POST never rides on a kept connection, so that it reaches
    // the site at most once.
    m_transfer.setRoute(
        {.schemes = HttpsOnly ? TransferRoute::Schemes::HttpsOnly : TransferRoute::Schemes::Web,
         .freshConnection = isPost,
         .maxBodyBytes = MaxBodyBytes});
}

// The address, method and body are taken by value because redirects rewrite them along the way.
bool TXclhttp::request(QString url, QByteArray method, QByteArray body, const BodySink &sink)
{
    ErrorText.clear();
    StatusCode = 0;
    TooSlow = false;
    BodyOverLimit = false;
    RefusedUrl.clear();
    // Set once before the loop, so the limit covers all hops together rather than each one.
    m_transfer.setDeadline(TotalLimitMs > 0 ? QDeadlineTimer(TotalLimitMs)
                                            : QDeadlineTimer(QDeadlineTimer::Forever));
    // A redirect's body is accepted and dropped, so that the hop ends normally and its address can
    // be read. The sink is held by reference and is good only during this call.
    m_transfer.onData = [this, &sink](const char *data, size_t size) {
        return m_isRedirect || !sink || sink(data, size);
    };
    m_downgraded = false;
    bool tlsBefore = false;
    // The first request is hop 0, so MaxRedirects of 100 allows 101 requests, and 0 allows one
    // whose redirect is not followed.
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
        if (HttpsOnly && !startsWithNoCase(url, "https://")) {
            RefusedUrl = url;
            ErrorText = QStringLiteral("refused an address that is not https: ") + url;
            return false;
        }
        if (ForceTls && startsWithNoCase(url, "http://"))
            url = QStringLiteral("https://") + url.mid(7);
        const bool tls = startsWithNoCase(url, "https://");
        // Once set it stays set: on a path from https to http and back to https, the last hop goes
        // without cookies too. An address ForceTls has rewritten counts as https.
        m_downgraded = m_downgraded || (tlsBefore && !tls);
        tlsBefore = tls;
        Url = url;
        m_block.clear();
        m_isRedirect = m_finalSeen = false;
        // The byte counts begin again with each transfer, so the values of the last hop must not
        // be compared with them.
        m_lastDown = m_lastUp = -1;
        // Takes a copy of the address, because a Set-Cookie belongs to the host of this hop and
        // url changes for the next.
        m_transfer.onHeaderLine = [this, url](const QByteArray &line) { headerLine(line, url); };
        configureHop(url, method, body);
        runState().IdleSeconds = 0;
        NetStatusText(QStringLiteral("正在连接"));
        const CURLcode result = m_transfer.perform();
        // Read before the result is looked at, so a transfer cancelled by the download rules still
        // reports its status, such as 416.
        StatusCode = int(m_transfer.responseCode());
        curl_off_t onWire = 0;
        curl_easy_getinfo(m_transfer.easy(), CURLINFO_SIZE_DOWNLOAD_T, &onWire);
        BodyBytesOnWire = onWire;
        if (result != CURLE_OK) {
            ErrorText = m_transfer.errorText();
            TooSlow = m_transfer.wasTooSlow();
            BodyOverLimit = m_transfer.wasOverLimit();
            // Only a stop or a time-out shows this text; a cancel by the download rules ends
            // without it.
            if (m_transfer.wasAborted() && (runState().TimedOut || runState().StopRequested)) {
                NetProgress(0);
                NetStatusText(QStringLiteral("停止接收数据"));
            }
            return false;
        }
        if (!m_isRedirect) {
            NetProgress(0);
            NetStatusText(QString());
            return true;
        }
        // Between two hops no transfer is running to notice a stop, so it is checked here before
        // the next connection.
        if (runState().TimedOut || runState().StopRequested) {
            NetStatusText(QStringLiteral("取消重定向"));
            ErrorText = curlErrorText(CURLE_ABORTED_BY_CALLBACK);
            return false;
        }
        NetProgress(0);
        NetStatusText(QStringLiteral("重定向网址"));
        char *next = nullptr;
        curl_easy_getinfo(m_transfer.easy(), CURLINFO_REDIRECT_URL, &next);
        if (!next || !(startsWithNoCase(QString::fromUtf8(next), "http://") ||
                       startsWithNoCase(QString::fromUtf8(next), "https://"))) {
            ErrorText = QStringLiteral("redirect to an address that is not http or https: ") + Location;
            if (HttpsOnly)
                RefusedUrl = next ? QString::fromUtf8(next) : Location;
            return false;
        }
        url = QString::fromUtf8(next);
        // A 303 turns any method into GET, while 301 and 302 do so only for a POST. After 307 and
        // 308 the POST is repeated with its body.
        if (StatusCode == 303 || ((StatusCode == 301 || StatusCode == 302) && method == "POST")) {
            method = "GET";
            body.clear();
        }
    }
    ErrorText = QStringLiteral("too many redirects");
    return false;
}

void TXclhttp::headerLine(const QByteArray &line, const QString &url)
{
    if (line.startsWith("HTTP/")) // a new answer (after 100 Continue or on a new hop)
        m_block.clear();
    if (line != "\r\n" && line != "\n") {
        m_block += line;
        // Cookies are taken as their line arrives, on redirects too, so the next hop can already
        // send them. The 11 characters cut off are "set-cookie:".
        if (UseCookies && CookieManager && line.toLower().startsWith("set-cookie:"))
            CookieManager->takeSetCookie(line.mid(11).trimmed(), url);
        return;
    }
    const int status = int(m_transfer.responseCode());
    // An interim answer such as 100 Continue ends with an empty line as well, but the real headers
    // are still to come.
    if (status >= 100 && status < 200)
        return;
    headersComplete(url);
}

void TXclhttp::headersComplete(const QString &url)
{
    NetProgress(0);
    NetStatusText(QStringLiteral("正在接收数据"));
    // Latin-1 maps each byte to one character, so header bytes outside ASCII stay intact for later
    // decoding.
    HeadersText = QString::fromLatin1(m_block);
    if (HeadersText.endsWith(QLatin1String("\r\n")))
        HeadersText.chop(2);
    const int status = int(m_transfer.responseCode());
    Location = HttpHeaderValue(HeadersText, QStringLiteral("Location"));
    // A redirect status without a Location leads nowhere, so it counts as the final answer and its
    // body goes to the sink.
    m_isRedirect = isRedirectStatus(status) && !Location.isEmpty();
    if (!Filename.isEmpty())
        applyDownloadRules();
    Q_UNUSED(url);
}

void TXclhttp::applyDownloadRules()
{
    const int status = int(m_transfer.responseCode());
    // Tested before the redirect check, because this client speaks only HTTP: RedirectFtp tells
    // the caller that the file lies on an FTP server.
    if (IsFtpAddress(Location)) {
        // Where every hop must be https://, a redirect to FTP is refused like any other scheme.
        if (HttpsOnly)
            RefusedUrl = Location;
        else
            RedirectFtp = true;
        m_transfer.cancel();
        return;
    }
    // The requested range lies outside the file, so the body would be an error text and must not
    // end up in the download.
    if (status == 416) {
        m_transfer.cancel();
        return;
    }
    if (m_isRedirect)
        return; // an https:// Location is followed with TLS checks like every hop
    // Has to come before the test for an existing file, which needs the final name. Here the name
    // alone decides; sizes are not compared.
    chooseDownloadName();
    if (Samemod == 1 && QFileInfo::exists(Filepath + Filename)) {
        Fileissame = true;
        m_transfer.cancel();
        return;
    }
    // Runs last, so the handler sees the chosen Filename, and before the first byte of the body is
    // handed on.
    if (onFinalHeaders)
        onFinalHeaders();
}

void TXclhttp::chooseDownloadName()
{
    const QString proposed = Filename;
    // Both source names come escaped; the name chosen from them is made safe once, at the end.
    const QString headerName = ContentDispositionName(HeadersText).trimmed();
    const QString typeExt = MimeTypeToExt(HeadersText);
    // Url is the address of the current hop, so after redirects the name comes from the final
    // address, not from the one first asked for.
    const QString urlName = UrlFileName(Url).trimmed();
    const QString sourceName = headerName.isEmpty() ? urlName : headerName;
    auto withoutExt = [](const QString &name) { return name.left(name.size() - PathFileExt(name).size()); };
    // Stays the choice when the answer and the address yield no name, or when Nametype is none of
    // the cases below.
    QString chosen = proposed;
    switch (Nametype) {
    // Keeps the proposed name and adds an extension: "song" with a content type of ".mp3" becomes
    // "song.mp3". A name in the headers goes first, even if it has no extension.
    case 1:
        if (!headerName.isEmpty())
            chosen = proposed + PathFileExt(headerName);
        else if (!typeExt.isEmpty())
            chosen = proposed + typeExt;
        else
            chosen = proposed + PathFileExt(urlName);
        break;
    // Takes the server's name and lets the content type correct its extension: "get.php" with
    // ".mp3" becomes "get.mp3".
    case 2:
        if (!sourceName.isEmpty())
            chosen = typeExt.isEmpty() ? sourceName : withoutExt(sourceName) + typeExt;
        break;
    // Takes the server's name with the proposed extension: "pack.bin" and a proposed "file.zip"
    // give "pack.zip".
    case 3:
        if (!sourceName.isEmpty())
            chosen = withoutExt(sourceName) + PathFileExt(proposed);
        break;
    default:
        break;
    }
    Filename = SafeFileComponent(StripUrlSuffix(chosen), proposed);
}

void TXclhttp::progress(qint64 downNow, qint64 downTotal, qint64 upNow, qint64 upTotal)
{
    // libcurl also reports when nothing has moved, so only a changed count above 0 is progress.
    // When both directions have moved, the download is the one shown.
    const bool received = downNow != m_lastDown && downNow > 0;
    const bool sent = upNow != m_lastUp && upNow > 0;
    if (!received && !sent)
        return;
    m_lastDown = downNow;
    m_lastUp = upNow;
    if (runState().TimedOut || runState().StopRequested) {
        NetProgress(0);
        NetStatusText(QStringLiteral("停止接收数据"));
        return;
    }
    // The idle count starts again only when the transfer counts as active (onActivity), so a trickle does
    // not keep the watchdog away.
    if (received)
        NetProgressAdvance(downNow, downTotal);
    else
        NetProgressAdvance(upNow, upTotal);
}

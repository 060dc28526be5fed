/*
 * Keeps the login browser's cookies in a text file and works out which cookies, proxy and user
 * agent a request should carry. Saving turns cookies into tab-separated lines and loading parses
 * them back; both cookie lookups load the file afresh on each call and filter it by host, path,
 * channel and expiry, so a save takes effect at the next lookup. The proxy functions read
 * environment variables at call time, with GetIeProxy picking its answer out of the text
 * GetIeProxyText builds. The mutex covers only the override of the cookie file's path.
 */
#include "engine/net/browsersettings.h"

#include "engine/data/secretstore.h"
#include "engine/platform/services.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace {

// Guards the override path only; reading and writing the cookie file happen after
// BrowserCookieFile has released it.
QMutex cookieFileMutex;
QString cookieFileOverride;

const QString HttpOnlyPrefix = QStringLiteral("#HttpOnly_");

// Reads the tab-separated fields domain, subdomain flag, path, secure flag, expiry, name and
// value. *ok stays false for comments, lines with fewer than six fields, and a missing domain or
// name.
QNetworkCookie parseCookieLine(QString line, bool *ok)
{
    *ok = false;
    QNetworkCookie cookie;
    // Must be tested before the plain '#' case, or HTTP-only cookies would be dropped as comments.
    if (line.startsWith(HttpOnlyPrefix)) {
        cookie.setHttpOnly(true);
        line.remove(0, HttpOnlyPrefix.size());
    } else if (line.startsWith(QLatin1Char('#'))) {
        return cookie;
    }
    const QStringList fields = line.split(QLatin1Char('\t'));
    if (fields.size() < 6 || fields[0].isEmpty() || fields[5].isEmpty())
        return cookie;
    // The flag decides, not the spelling: TRUE with "shop.test" gives ".shop.test", FALSE with
    // ".shop.test" gives "shop.test". domainMatches later reads the leading dot as this flag.
    const bool includeSubdomains = fields[1].compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    QString domain = fields[0];
    if (includeSubdomains && !domain.startsWith(QLatin1Char('.')))
        domain.prepend(QLatin1Char('.'));
    else if (!includeSubdomains && domain.startsWith(QLatin1Char('.')))
        domain.remove(0, 1);
    cookie.setDomain(domain);
    cookie.setPath(fields[2].isEmpty() ? QStringLiteral("/") : fields[2]);
    cookie.setSecure(fields[3].compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0);
    const qint64 expiry = fields[4].toLongLong();
    // A zero, negative or unreadable expiry sets no date, which leaves a session cookie.
    if (expiry > 0)
        cookie.setExpirationDate(QDateTime::fromSecsSinceEpoch(expiry));
    cookie.setName(fields[5].toUtf8());
    // A value containing tabs was split too, so its parts are joined again; a line with six fields
    // has an empty value.
    cookie.setValue(fields.size() > 6 ? fields.mid(6).join(QLatin1Char('\t')).toUtf8() : QByteArray());
    *ok = true;
    return cookie;
}

QString cookieLine(const QNetworkCookie &cookie)
{
    const QString domain = cookie.domain();
    const bool includeSubdomains = domain.startsWith(QLatin1Char('.'));
    // 0 marks a session cookie, matching what parseCookieLine expects.
    const qint64 expiry = cookie.isSessionCookie() ? 0 : cookie.expirationDate().toSecsSinceEpoch();
    const QString path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
    return (cookie.isHttpOnly() ? HttpOnlyPrefix : QString()) + domain + QLatin1Char('\t') +
           (includeSubdomains ? QLatin1String("TRUE") : QLatin1String("FALSE")) + QLatin1Char('\t') + path +
           QLatin1Char('\t') + (cookie.isSecure() ? QLatin1String("TRUE") : QLatin1String("FALSE")) +
           QLatin1Char('\t') + QString::number(expiry) + QLatin1Char('\t') +
           QString::fromUtf8(cookie.name()) + QLatin1Char('\t') + QString::fromUtf8(cookie.value());
}

bool domainMatches(const QString &host, const QString &domain)
{
    if (domain.startsWith(QLatin1Char('.'))) {
        const QStringView bare = QStringView(domain).mid(1);
        return host.compare(bare, Qt::CaseInsensitive) == 0 || host.endsWith(domain, Qt::CaseInsensitive);
    }
    return host.compare(domain, Qt::CaseInsensitive) == 0;
}

bool pathMatches(const QString &requestPath, const QString &cookiePath)
{
    if (cookiePath.isEmpty() || cookiePath == QLatin1String("/") || requestPath == cookiePath)
        return true;
    if (!requestPath.startsWith(cookiePath))
        return false;
    // A prefix must end at a path segment: "/shop" covers "/shop/cart" but not "/shopping". Equal
    // paths returned earlier, so the request path is longer here and at() stays in range.
    return cookiePath.endsWith(QLatin1Char('/')) || requestPath.at(cookiePath.size()) == QLatin1Char('/');
}

QString cookiesFor(const QString &url, bool withHttpOnly)
{
    const QUrl target(url);
    const QString host = target.host();
    if (host.isEmpty())
        return QString();
    const QString path = target.path().isEmpty() ? QStringLiteral("/") : target.path();
    const bool secureChannel = target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList pairs;
    for (const QNetworkCookie &cookie : LoadBrowserCookies()) {
        if ((cookie.isHttpOnly() && !withHttpOnly) || (cookie.isSecure() && !secureChannel))
            continue;
        // Expired cookies stay in the file; they are only skipped here.
        if (!cookie.isSessionCookie() && cookie.expirationDate() <= now)
            continue;
        if (domainMatches(host, cookie.domain()) && pathMatches(path, cookie.path()))
            pairs << QString::fromUtf8(cookie.name()) + QLatin1Char('=') + QString::fromUtf8(cookie.value());
    }
    return pairs.join(QStringLiteral("; "));
}

// One proxy variable as "host:port" (or "host" without a port); the user and password are dropped.
QString proxyAddress(const QString &value, bool *socks)
{
    QString text = value.trimmed();
    if (text.isEmpty())
        return QString();
    // Without a scheme, QUrl would take "proxy:8080" as scheme "proxy" and find no host.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    if (socks)
        *socks = url.scheme().startsWith(QLatin1String("socks"), Qt::CaseInsensitive);
    // port() is -1 when the value names none; the bare host then comes back, which GetIeProxy
    // later refuses.
    return url.port() > 0 ? url.host() + QLatin1Char(':') + QString::number(url.port()) : url.host();
}

// Lower case first, as curl reads them; HTTP_PROXY in capitals is ignored on purpose (a CGI environment
// lets any client set it through a "Proxy:" header).
QString environmentValue(const char *lower, const char *upper)
{
    QString value = qEnvironmentVariable(lower);
    if (value.isEmpty() && upper)
        value = qEnvironmentVariable(upper);
    return value;
}

} // namespace

QString BrowserCookieFile()
{
    QMutexLocker lock(&cookieFileMutex);
    if (!cookieFileOverride.isEmpty())
        return cookieFileOverride;
    return UserConfigFolder() + QStringLiteral("/browser-cookies.txt");
}

void SetBrowserCookieFile(const QString &path)
{
    QMutexLocker lock(&cookieFileMutex);
    cookieFileOverride = path;
}

bool SaveBrowserCookies(const QList<QNetworkCookie> &cookies)
{
    const QString path = BrowserCookieFile();
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Narrowed before the cookies are written, so the temporary file does not hold them with wider
    // rights.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QByteArray text = "# Netscape HTTP Cookie File\n";
    for (const QNetworkCookie &cookie : cookies) {
        if (!cookie.name().isEmpty() && !cookie.domain().isEmpty())
            text += cookieLine(cookie).toUtf8() + '\n';
    }
    // A failed write is remembered by QSaveFile and makes commit() fail, leaving the former file
    // in place.
    file.write(text);
    return file.commit();
}

QList<QNetworkCookie> LoadBrowserCookies()
{
    QFile file(BrowserCookieFile());
    QList<QNetworkCookie> cookies;
    if (!file.open(QIODevice::ReadOnly))
        return cookies;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        bool ok = false;
        const QNetworkCookie cookie = parseCookieLine(line, &ok);
        if (ok)
            cookies << cookie;
    }
    return cookies;
}

QString GetIeCookieEx(const QString &url)
{
    return cookiesFor(url, true);
}

QString GetIeCookie(const QString &url)
{
    return cookiesFor(url, false);
}

// An empty path counts as "/", names compare by exact bytes and domains without regard to case.
// Returns -1 when no such cookie is held.
qsizetype BrowserCookieSet::find(const QNetworkCookie &cookie) const
{
    const QString path = cookie.path().isEmpty() ? QStringLiteral("/") : cookie.path();
    for (qsizetype i = 0; i < m_cookies.size(); ++i) {
        const QNetworkCookie &held = m_cookies.at(i);
        if (held.name() == cookie.name() &&
            held.domain().compare(cookie.domain(), Qt::CaseInsensitive) == 0 &&
            (held.path().isEmpty() ? QStringLiteral("/") : held.path()) == path)
            return i;
    }
    return -1;
}

void BrowserCookieSet::insert(const QNetworkCookie &cookie)
{
    const qsizetype at = find(cookie);
    if (at >= 0)
        m_cookies[at] = cookie;
    else
        m_cookies.append(cookie);
}

void BrowserCookieSet::remove(const QNetworkCookie &cookie)
{
    const qsizetype at = find(cookie);
    if (at >= 0)
        m_cookies.removeAt(at);
}

QString GetIeProxyText()
{
    const QString http = proxyAddress(environmentValue("http_proxy", nullptr), nullptr);
    const QString https = proxyAddress(environmentValue("https_proxy", "HTTPS_PROXY"), nullptr);
    bool socks = false;
    const QString all = proxyAddress(environmentValue("all_proxy", "ALL_PROXY"), &socks);
    QStringList entries;
    if (!http.isEmpty())
        entries << QStringLiteral("http=") + http;
    if (!https.isEmpty())
        entries << QStringLiteral("https=") + https;
    if (!all.isEmpty()) {
        // A SOCKS proxy is listed beside the per-scheme entries; any other all_proxy counts only
        // when there are none, because a bare entry carries no scheme key.
        if (socks)
            entries << QStringLiteral("socks=") + all;
        else if (entries.isEmpty())
            entries << all;
    }
    return entries.join(QLatin1Char(';'));
}

bool GetIeProxy(const QString &scheme, QString &host, int &port)
{
    port = 0;
    QString list = GetIeProxyText();
    if (list.isEmpty())
        return false;
    list.replace(QLatin1Char(' '), QLatin1Char(';'));
    const QString key = scheme + QLatin1Char('=');
    // The '=' in the key keeps "http" from matching an "https=" entry.
    const qsizetype at = list.indexOf(key, 0, Qt::CaseInsensitive);
    if (at >= 0) {
        list = list.mid(at + key.size());
        // With "http=a:80;https=b:81" and scheme "http" this leaves "a:80". For the last entry
        // indexOf gives -1, and left(-1) keeps the whole rest.
        list = list.left(list.indexOf(QLatin1Char(';')));
    } else if (list.contains(QLatin1Char('='))) {
        return false; // proxies per scheme, none for this one
    }
    const qsizetype colon = list.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    // Up to here host is unchanged; from here on it is set even when a port of 0 makes the result
    // false.
    host = list.left(colon);
    port = list.mid(colon + 1).toInt();
    return port > 0;
}

bool ProxyBypassed(const QString &host)
{
    const QString noProxy = environmentValue("no_proxy", "NO_PROXY");
    for (QString entry : noProxy.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        entry = entry.trimmed();
        if (entry == QLatin1String("*"))
            return true;
        // ".shop.test" and "shop.test" mean the same: the host itself and its subdomains.
        if (entry.startsWith(QLatin1Char('.')))
            entry.remove(0, 1);
        if (entry.isEmpty())
            continue;
        if (host.compare(entry, Qt::CaseInsensitive) == 0 ||
            host.endsWith(QLatin1Char('.') + entry, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool SetIeEmulation(int value)
{
    Q_UNUSED(value);
    return true;
}

QString GetIeVersion()
{
    return QStringLiteral("11");
}

const QString DefaultBrowserUserAgent =
    QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
                   "Chrome/102.0.5005.177 Safari/537.36");

QString WithoutEngineToken(const QString &agent)
{
    // The blanks before the token go with it, so no double space is left inside the agent.
    static const QRegularExpression token(QStringLiteral("\\s*QtWebEngine/\\S*"));
    return QString(agent).remove(token).trimmed();
}

QString GetBrowserUserAgent()
{
    const auto &source = services().browserUserAgent;
    const QString agent = source ? source().trimmed() : QString();
    return agent.isEmpty() ? DefaultBrowserUserAgent : agent;
}

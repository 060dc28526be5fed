#pragma once

#include "engine/net/curltransfer.h"
#include "engine/net/hosts.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

// The cookies of one page request, in the order they were added. Each cookie belongs to the host it was
// added for (or the domain a server gave it) and is sent only there; a cookie whose host could not be read
// is kept for the cookie text but sent nowhere.
class HttpCookieManager
{
public:
    struct Cookie
    {
        QString name;
        QString value;
        QString domain;        // lower-case host or domain; empty: sent nowhere
        bool hostOnly = false; // only to that host, not to the names under it
    };

    void clear() { m_cookies.clear(); }
    void add(const QString &name, const QString &value, const QString &url);
    // Takes one Set-Cookie header value of an answer from url: replaces a cookie of that name in place,
    // appends a new one, or removes it when the server expires it. A Domain attribute widens the cookie only
    // within the registrable domain of the answering host; an empty one, ".", a public suffix or a wider or
    // foreign domain leaves the cookie host-only.
    void takeSetCookie(const QByteArray &headerValue, const QString &url);
    // The value of a Cookie header for url ("a=1; b=2"), empty when no cookie matches.
    QByteArray headerFor(const QString &url) const;
    const QList<Cookie> &cookies() const { return m_cookies; }
    // The site the manager's own cookies belong to: a host outside it may set cookies of its own, but never
    // replaces or expires one of the site's.
    void setSite(const CookieScope &site) { m_site = site; }

private:
    QList<Cookie> m_cookies;
    CookieScope m_site;
};

void CookieTextToManager(HttpCookieManager &manager, const QString &text, const QString &url, bool clear);
// Registers the values of a cookie text ("a=1;b=2") that go on the wire as log secrets, so that no log view
// or plan log shows them. Short values ("1", "zh-cn") are no secrets and would only mask ordinary words.
void AddCookieSecrets(const QString &text);
QString CookieManagerToText(const HttpCookieManager &manager);
// The same with only the cookies of hosts within the scope (all of them when it is empty).
QString CookieManagerToText(const HttpCookieManager &manager, const CookieScope &scope);

// The HTTP client of one request. Fields are those the download routines and the event handlers share.
class TXclhttp
{
public:
    using BodySink = std::function<bool(const char *data, size_t size)>;

    TXclhttp();
    ~TXclhttp();

    QString HeadersText;
    quint8 Nametype = 0;
    QString Filename;
    QString Filepath;
    bool RedirectFtp = false;
    qint64 FilePosition = 0;
    quint8 Samemod = 2;
    bool Fileissame = false;

    // Request options, set before Get or Post.
    bool ForceTls = false;
    // Every hop must be https://: a request or redirect to anything else is refused (RefusedUrl names it),
    // never rewritten or followed.
    bool HttpsOnly = false;
    // The final answer's body may not pass this many bytes (-1: no limit); the transfer stops as soon as it
    // does and BodyOverLimit is set.
    qint64 MaxBodyBytes = -1;
    bool AllowCompression = true;
    bool AllowCaching = true;
    QString UserAgent;
    QString Referer;
    QString AcceptLanguage;
    int MaxRedirects = 100;
    // The read time-out: connecting, and how long the transfer may stay idle (see CurlTransfer).
    int TimeoutMs = 60000;
    // The whole request with its redirects must end within this (0: no limit; pages set one).
    int TotalLimitMs = 0;
    // Page requests: the cookie manager (sent to its hosts) and whether answers may change it.
    HttpCookieManager *CookieManager = nullptr;
    bool UseCookies = false;
    // Downloads: one "Cookie:" line, sent only to CookieHost (as UrlHost reads it; empty: to no host).
    bool SendCookieLine = false;
    QString CookieLine;
    QString CookieHost;

    // use false: no proxy at all. use true: the proxy of the settings (HTTP or SOCKS5, names resolved by the
    // proxy), or the system's HTTP proxy when the settings name none.
    void ApplyProxy(bool use);

    // The requests follow redirects (at most MaxRedirects) and hand the final answer's body to the sink.
    // False when the transfer failed or was aborted; ErrorText says why.
    bool Get(const QString &url, const BodySink &sink);
    bool Post(const QString &url, const QByteArray &body, const BodySink &sink);

    // Closes the connection of a running request, which then fails in its own call.
    void Close();
    bool Active() const { return m_transfer.isRunning(); }

    int StatusCode = 0;
    QString Url;                // the address of the final answer
    QString Location;           // the Location header of the last answer
    qint64 BodyBytesOnWire = 0; // body bytes of the last answer as they arrived, before any decoding
    QString ErrorText;
    // The request failed because the answer stayed idle, trickled below the floor or passed TotalLimitMs.
    bool TooSlow = false;
    // The request failed because the body passed MaxBodyBytes.
    bool BodyOverLimit = false;
    // With HttpsOnly: the address (as requested or as a redirect named it) that was refused.
    QString RefusedUrl;

    // Called with the headers of the final answer of a download (Filename not empty), after the file name
    // rules ran; returning false cancels the transfer.
    std::function<void()> onFinalHeaders;

private:
    bool request(QString url, QByteArray method, QByteArray body, const BodySink &sink);
    void configureHop(const QString &url, const QByteArray &method, const QByteArray &body);
    QList<QByteArray> requestHeaders(const QString &url, bool isPost) const;
    void headerLine(const QByteArray &line, const QString &url);
    void headersComplete(const QString &url);
    void applyDownloadRules();
    void chooseDownloadName();
    void progress(qint64 downNow, qint64 downTotal, qint64 upNow, qint64 upTotal);

    CurlTransfer m_transfer;
    QString m_proxy;
    bool m_proxyFromSystem = false;
    QString m_proxyUser;
    QString m_proxyPassword;
    QByteArray m_block;        // header lines of the answer being received
    bool m_isRedirect = false; // the answer of this hop is a redirect: its body is dropped
    bool m_finalSeen = false;
    bool m_downgraded = false; // a redirect went from https to http: no cookies go along any more
    qint64 m_lastDown = -1;
    qint64 m_lastUp = -1;
};

// The HTTP client of the request in progress, for Stop and the watchdog.
extern TXclhttp *CurrentHttpClient;
// Closes the connection of the running HTTP request, if any.
void AbortHttp();

// The value of the first header of that name in a raw header block, or an empty text.
QString HttpHeaderValue(const QString &headers, const QString &name);

#pragma once

#include <QList>
#include <QNetworkCookie>
#include <QString>

// What the program's own browser knows: the cookies its login window keeps and the proxy of the user's
// environment.
//
// The browser window stores its cookies in a Netscape cookie file (the format curl and wget read), by
// default "browser-cookies.txt" in the user's configuration folder (~/.config/Orvinta), readable by the
// user only: they are live logins and do not belong in a program folder that may be copied around.

QString BrowserCookieFile();
void SetBrowserCookieFile(const QString &path); // empty restores the default; tests use a temporary file
// Replaces the file with these cookies (written to a temporary file first, mode 0600). False on failure.
bool SaveBrowserCookies(const QList<QNetworkCookie> &cookies);
QList<QNetworkCookie> LoadBrowserCookies();

// The cookies the browser would send to the url, as "name=value; name2=value2"; empty when there are none
// or the file cannot be read. GetIeCookieEx includes the HTTP-only cookies, GetIeCookie leaves them out.
QString GetIeCookieEx(const QString &url);
QString GetIeCookie(const QString &url);

// The cookies the browser holds, as its cookie store reports them one at a time: a cookie is one per
// name, domain and path, so one set again replaces the older, and one removed goes. save() writes them all
// as the cookie file.
class BrowserCookieSet
{
public:
    void insert(const QNetworkCookie &cookie);
    void remove(const QNetworkCookie &cookie);
    QList<QNetworkCookie> cookies() const { return m_cookies; }
    bool save() const { return SaveBrowserCookies(m_cookies); }

private:
    qsizetype find(const QNetworkCookie &cookie) const;

    QList<QNetworkCookie> m_cookies;
};

// The proxy list of the environment in the form "http=host:port;https=host:port" (one entry per scheme
// that has a proxy), a single "host:port" when only all_proxy names an HTTP proxy, "socks=host:port" for a
// SOCKS all_proxy; empty without a proxy. Credentials in the variables are never part of it.
QString GetIeProxyText();
// The proxy for a scheme ("http"): true with host and port when one with a port above 0 is set. A list
// that names proxies per scheme but none for this scheme gives false.
bool GetIeProxy(const QString &scheme, QString &host, int &port);
// True when no_proxy says the host is reached directly ("*", a host, or a domain suffix).
bool ProxyBypassed(const QString &host);

// The user agent of the program's own browser, which "本机IE" of the settings copies so that the rules'
// requests look like the browser whose cookies they send: what the browserUserAgent service gives (the
// login window's profile fills it); without the service, or when it gives nothing, DefaultBrowserUserAgent,
// the agent of the Qt WebEngine this program is built with, without its own product token.
QString GetBrowserUserAgent();
extern const QString DefaultBrowserUserAgent;
// A Qt WebEngine agent without its own product token ("QtWebEngine/6.4.2"), as the browser presents
// itself to sites: a plain Chrome of its version, which sites know.
QString WithoutEngineToken(const QString &agent);

// The system browser's emulation mode and version are a Windows registry matter with no meaning here: the
// embedded browser is always current, so setting the mode succeeds without doing anything and the version
// reads as "11".
bool SetIeEmulation(int value);
QString GetIeVersion();

/*
 * Checks which cookies a URL gets from a Netscape-format cookie file, how a set of cookies is kept
 * and saved to that file, how the engine token leaves the user agent, and how proxies are read
 * from the environment. The cookie tests share one process-wide file path and the proxy tests
 * share the process environment, so each fixture sets its state before a test and clears it
 * afterwards.
 */
#include "engine/net/browsersettings.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class BrowserCookiesTest : public ::testing::Test
{
protected:
    // The cfg folder is not made here. A test that writes the file by hand has to create it first,
    // while SaveBrowserCookies and the set's save() must manage without it.
    void SetUp() override { SetBrowserCookieFile(m_dir.path() + QStringLiteral("/cfg/browser-cookies.txt")); }
    void TearDown() override { SetBrowserCookieFile(QString()); }
    // The folder must exist already. ASSERT_TRUE needs a void function, and when it fails it ends
    // this helper, not the calling test.
    void writeFile(const QByteArray &text)
    {
        QFile file(BrowserCookieFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir m_dir;
};

TEST_F(BrowserCookiesTest, NoFileGivesNoCookies)
{
    EXPECT_TRUE(GetIeCookieEx(QStringLiteral("http://example.test/")).isEmpty());
}

TEST_F(BrowserCookiesTest, PicksTheCookiesOfTheUrl)
{
    QDir().mkpath(QFileInfo(BrowserCookieFile()).path());
    // One hour ahead, so the row is still valid whenever the test runs.
    const QByteArray future = QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600);
    // Tab-separated fields: domain, subdomain flag, path, secure flag, expiry, name, value. An
    // expiry of 0 means a session cookie, and 1000 is long past. "#HttpOnly_" starts a real row
    // although other lines with "#" are comments. Line ends are mixed on purpose, and the last row
    // lacks its fields and must be skipped.
    writeFile("# Netscape HTTP Cookie File\r\n"
              ".site.test\tTRUE\t/\tFALSE\t0\tsid\tabc\r\n"
              "#HttpOnly_site.test\tFALSE\t/\tFALSE\t" +
              future +
              "\tauth\tsecret\r\n"
              "www.site.test\tFALSE\t/admin\tFALSE\t0\tadm\t1\n"
              "site.test\tFALSE\t/\tTRUE\t0\tsecure\tyes\n"
              "site.test\tFALSE\t/\tFALSE\t1000\told\tgone\n"
              "other.test\tFALSE\t/\tFALSE\t0\tforeign\tno\n"
              "broken line\n");
    // withHttpOnly is what GetIeCookieEx must give, without is what GetIeCookie must give.
    struct Case
    {
        const char *url;
        const char *withHttpOnly;
        const char *without;
    };
    const Case cases[] = {
        {"http://site.test/page", "sid=abc; auth=secret", "sid=abc"},
        {"https://site.test/", "sid=abc; auth=secret; secure=yes", "sid=abc; secure=yes"},
        {"http://www.site.test/admin/x", "sid=abc; adm=1", "sid=abc; adm=1"},
        {"http://www.site.test/administrator", "sid=abc", "sid=abc"},
        {"http://evilsite.test/", "", ""},
        {"not a url", "", ""},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(GetIeCookieEx(QString::fromLatin1(c.url)), QString::fromLatin1(c.withHttpOnly)) << c.url;
        EXPECT_EQ(GetIeCookie(QString::fromLatin1(c.url)), QString::fromLatin1(c.without)) << c.url;
    }
}

TEST_F(BrowserCookiesTest, SavedCookiesReadBackPrivately)
{
    QNetworkCookie session("sid", "abc");
    session.setDomain(QStringLiteral(".site.test"));
    session.setPath(QStringLiteral("/"));
    // The value contains "=" itself, so reading must not cut it there. The domain has no leading
    // dot, which keeps the cookie from a.site.test below.
    QNetworkCookie login("auth", "s=1");
    login.setDomain(QStringLiteral("site.test"));
    login.setHttpOnly(true);
    login.setExpirationDate(QDateTime::currentDateTimeUtc().addDays(1));
    ASSERT_TRUE(SaveBrowserCookies({session, login}));
    // The mask keeps just the read bits of group and others, and both must be off.
    EXPECT_EQ(QFileInfo(BrowserCookieFile()).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              QFile::Permissions());
    EXPECT_EQ(GetIeCookieEx(QStringLiteral("http://a.site.test/")), QStringLiteral("sid=abc"));
    EXPECT_EQ(GetIeCookieEx(QStringLiteral("http://site.test/")), QStringLiteral("sid=abc; auth=s=1"));
}

// A cookie is identified by name, domain and path. The domain is compared without regard to case
// and an empty path counts as "/", so "new" takes the place of "old"; another path or a leading
// dot makes a separate cookie. Four inserts therefore leave three.
TEST_F(BrowserCookiesTest, TheCookieSetFollowsTheStore)
{
    // The store reports a login cookie, sets it again with a new value, adds one of another path and
    // one of another domain with the same name, then removes the first.
    auto cookie = [](const char *name, const char *value, const QString &domain, const QString &path) {
        QNetworkCookie made(name, value);
        made.setDomain(domain);
        made.setPath(path);
        return made;
    };
    BrowserCookieSet set;
    set.insert(cookie("sid", "old", QStringLiteral("site.test"), QStringLiteral("/")));
    set.insert(cookie("sid", "new", QStringLiteral("SITE.test"), QString()));
    set.insert(cookie("sid", "deep", QStringLiteral("site.test"), QStringLiteral("/admin")));
    set.insert(cookie("sid", "wide", QStringLiteral(".site.test"), QStringLiteral("/")));
    ASSERT_EQ(set.cookies().size(), 3);
    EXPECT_EQ(set.cookies().at(0).value(), "new");
    ASSERT_TRUE(set.save());
    // The cookies come in the order of the set, not with the longest path first.
    EXPECT_EQ(GetIeCookieEx(QStringLiteral("http://site.test/admin/x")),
              QStringLiteral("sid=new; sid=deep; sid=wide"));
    EXPECT_EQ(GetIeCookieEx(QStringLiteral("http://site.test/other")), QStringLiteral("sid=new; sid=wide"));

    // The value plays no part in the removal: an empty one still removes "new". Removing a cookie
    // that was not there changes nothing.
    set.remove(cookie("sid", "", QStringLiteral("site.test"), QStringLiteral("/")));
    set.remove(cookie("nothing", "", QStringLiteral("site.test"), QStringLiteral("/")));
    ASSERT_TRUE(set.save());
    EXPECT_EQ(GetIeCookieEx(QStringLiteral("http://site.test/")), QStringLiteral("sid=wide"));
}

TEST(BrowserAgent, WithoutTheEngineToken)
{
    EXPECT_EQ(
        WithoutEngineToken(QStringLiteral("Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like "
                                          "Gecko) QtWebEngine/6.4.2 Chrome/102.0.5005.177 Safari/537.36")),
        DefaultBrowserUserAgent);
    // An agent without the token must come back unchanged.
    EXPECT_EQ(WithoutEngineToken(DefaultBrowserUserAgent), DefaultBrowserUserAgent);
}

class ProxyEnvironmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char *name : m_names)
            qunsetenv(name);
    }
    void TearDown() override { SetUp(); }
    // The size of a member array cannot be deduced from its initializer, so another name needs a
    // larger number here.
    const char *m_names[7] = {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy",
                              "ALL_PROXY",  "no_proxy",    "NO_PROXY"};
};

TEST_F(ProxyEnvironmentTest, ProxyOfAScheme)
{
    // http, https and all are the variables to set, where "" leaves one unset. text is the
    // expected summary; host and port are compared only when found is true.
    struct Case
    {
        const char *http;
        const char *https;
        const char *all;
        const char *text;
        const char *scheme;
        bool found;
        const char *host;
        int port;
    };
    const Case cases[] = {
        {"", "", "", "", "http", false, "", 0},
        {"http://user:pw@proxy.test:3128/", "https://sp.test:8443", "",
         "http=proxy.test:3128;https=sp.test:8443", "http", true, "proxy.test", 3128},
        {"proxy.test:3128", "sp.test:8443", "", "http=proxy.test:3128;https=sp.test:8443", "https", true,
         "sp.test", 8443},
        {"", "", "http://one.test:8080", "one.test:8080", "http", true, "one.test", 8080},
        {"", "", "http://one.test:8080", "one.test:8080", "ftp", true, "one.test", 8080},
        {"", "", "http://noport.test", "noport.test", "http", false, "", 0},
        {"", "https://sp.test:8443", "", "https=sp.test:8443", "http", false, "", 0},
        {"", "", "socks5://s.test:1080", "socks=s.test:1080", "http", false, "", 0},
    };
    for (const Case &c : cases) {
        // Clears what the row before has set, or its proxies would show up in this one.
        SetUp();
        if (*c.http)
            qputenv("http_proxy", c.http);
        if (*c.https)
            qputenv("https_proxy", c.https);
        if (*c.all)
            qputenv("all_proxy", c.all);
        EXPECT_EQ(GetIeProxyText(), QString::fromLatin1(c.text));
        QString host;
        int port = -1;
        EXPECT_EQ(GetIeProxy(QString::fromLatin1(c.scheme), host, port), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(host, QString::fromLatin1(c.host));
            EXPECT_EQ(port, c.port);
        }
    }
}

// An entry with a leading dot covers the domain itself and its subdomains, and blanks after a
// comma are ignored. notinner.test merely ends in the same letters, and the last host has
// exact.test in its middle, so neither is bypassed.
TEST_F(ProxyEnvironmentTest, NoProxyList)
{
    qputenv("no_proxy", "localhost, .inner.test,exact.test");
    for (const char *host : {"localhost", "a.inner.test", "inner.test", "exact.test"})
        EXPECT_TRUE(ProxyBypassed(QString::fromLatin1(host))) << host;
    for (const char *host : {"notinner.test", "www.example.test", "sub.exact.test.evil"})
        EXPECT_FALSE(ProxyBypassed(QString::fromLatin1(host))) << host;
    qputenv("no_proxy", "*");
    EXPECT_TRUE(ProxyBypassed(QStringLiteral("anything.test")));
}

TEST(BrowserEmulation, HasNoRegistryToChange)
{
    EXPECT_TRUE(SetIeEmulation(11001));
    EXPECT_EQ(GetIeVersion(), QStringLiteral("11"));
}

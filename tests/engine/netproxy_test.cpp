/*
 * Sends real HTTP requests through small loopback proxies and reads from the origin's reply which
 * route each one took. Every case sets the global proxy settings or the environment, calls fetch,
 * then looks at the text, which is "via=" plus whatever Via header reached the origin. Settings
 * and environment are process-wide, so the fixture clears what could disturb a case and puts
 * values back afterwards.
 */
#include "engine/net/curltransfer.h"
#include "engine/net/netglobals.h"
#include "engine/net/nethttp.h"
#include "support/httpserver.h"
#include "support/netfixtures.h"
#include "support/recording.h"

#include <gtest/gtest.h>

namespace {

// The origin server answers with the Via header a proxy adds, so each case shows which way it went.
class NetProxyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        runState().StopRequested = runState().TimedOut = false;
        runState().ReadTimeoutSeconds = 10;
        server.server().Get("/where", [](const httplib::Request &req, httplib::Response &res) {
            res.set_content("via=" + req.get_header_value("Via"), "text/plain");
        });
        server.start();
        savedHttpProxy = qgetenv("http_proxy");
        savedNoProxy = qgetenv("no_proxy");
        qunsetenv("no_proxy");
        qunsetenv("NO_PROXY");
    }
    void TearDown() override
    {
        closeIdleConnections();
        qputenv("http_proxy", savedHttpProxy);
        qputenv("no_proxy", savedNoProxy);
        BaseSettings.isproxy = 0;
        BaseSettings.proxyuser.clear();
        BaseSettings.proxypwd.clear();
    }

    bool fetch(const QString &url, QString &text)
    {
        // A connection kept from an earlier fetch could be reused with its old route, so changed
        // proxy settings would not show. Closing idle ones first makes each fetch connect anew.
        closeIdleConnections();
        PageReply page;
        const bool ok = HttpGetPage({.url = url, .codepage = 65001}, page);
        text = page.text;
        return ok;
    }

    // Omitted credentials overwrite the stored ones with empty strings, so a login from an earlier
    // call does not carry over into the next case.
    void useProxy(int kind, int port, const QString &user = {}, const QString &password = {})
    {
        BaseSettings.isproxy = kind;
        BaseSettings.proxyURL = QStringLiteral("127.0.0.1");
        BaseSettings.proxyport = port;
        BaseSettings.proxyuser = user;
        BaseSettings.proxypwd = password;
    }

    LoopbackHttpServer server;
    QByteArray savedHttpProxy;
    QByteArray savedNoProxy;
};

TEST_F(NetProxyTest, HttpProxyFromSettingsOrEnvironment)
{
    HttpProxyTestServer proxy(QStringLiteral("puser"), QStringLiteral("proxy-pass"));
    ASSERT_TRUE(proxy.ok());
    QString text;

    RecordingLogSink log;
    useProxy(1, proxy.port(), "puser", "proxy-pass");
    ASSERT_TRUE(fetch(server.url("/where"), text));
    EXPECT_TRUE(text.startsWith("via=") && text.contains("tinyproxy")) << text.toStdString();
    // The password that went to the proxy never shows in a log view.
    AddWorkLog(WorkView::Info, QStringLiteral("login proxy-pass"), LogColour::Black);
    EXPECT_FALSE(log.contains(QStringLiteral("proxy-pass")));
    ClearLogSecrets();

    useProxy(1, proxy.port(), "puser", "wrong");
    // The result is ignored on purpose: the proxy's refusal may itself arrive as a page. What
    // counts is that the origin, whose text starts with "via=", did not answer.
    fetch(server.url("/where"), text);
    EXPECT_FALSE(text.startsWith("via=")) << text.toStdString();

    // Kind 0 takes the environment's proxy; another kind uses none, whatever the environment says.
    HttpProxyTestServer open;
    ASSERT_TRUE(open.ok());
    qputenv("http_proxy", QByteArray("http://127.0.0.1:") + QByteArray::number(open.port()));
    // The settings now hold port 0, so a tinyproxy Via header can only come from the proxy named
    // in the environment.
    useProxy(0, 0);
    ASSERT_TRUE(fetch(server.url("/where"), text));
    EXPECT_TRUE(text.contains("tinyproxy")) << text.toStdString();
    // ... except for the hosts its no_proxy names.
    qputenv("no_proxy", "127.0.0.1");
    ASSERT_TRUE(fetch(server.url("/where"), text));
    EXPECT_EQ(text, "via=");
    // The exemption has to go before the next case, or a direct route would prove nothing about
    // kind 4. http_proxy still names the open proxy.
    qunsetenv("no_proxy");
    useProxy(4, 0);
    ASSERT_TRUE(fetch(server.url("/where"), text));
    EXPECT_EQ(text, "via=");
}

TEST_F(NetProxyTest, Socks5ProxyResolvesNamesItself)
{
    SocksProxyTestServer proxy(QStringLiteral("suser"), QStringLiteral("spass"));
    ASSERT_TRUE(proxy.ok());
    QString text;
    useProxy(2, proxy.port(), "suser", "spass");
    EXPECT_TRUE(fetch(QStringLiteral("http://localhost:%1/where").arg(server.port()), text));
    EXPECT_EQ(text, "via=");

    // With SOCKS the login fails before any HTTP is exchanged, so there is no page to return:
    // fetch reports failure and leaves the text empty.
    useProxy(3, proxy.port(), "suser", "wrong");
    EXPECT_FALSE(fetch(server.url("/where"), text));
    EXPECT_EQ(text, QString());
}

} // namespace

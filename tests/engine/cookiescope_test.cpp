// The site a rule's login cookies belong to: registrable domains by the public suffix list, hosts that
// stand only for themselves, host names compared in lower case and in their ASCII form.
#include "engine/data/records.h"
#include "engine/net/fetch.h"
#include "engine/net/hosts.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

TEST(CookieScope, TheRulesSiteByItsRegistrableDomains)
{
    const CookieScope scope =
        CookieScopeOf({QStringLiteral("http://www.Example.COM/list.html"),
                       QStringLiteral("http://127.0.0.1:8080/list"), QStringLiteral("http://localhost/x"),
                       QStringLiteral("https://github.io/"), QStringLiteral("http://blog.site.github.io/"),
                       QStringLiteral("http://www.例子.中国/列表"), QStringLiteral("not an address")});
    const struct
    {
        const char *host;
        bool inside;
    } cases[] = {
        {"www.example.com", true},
        {"news.example.com", true},
        {"EXAMPLE.com", true},
        {"example.com.evil.net", false},
        {"evilexample.com", false},
        {"com", false},
        {"127.0.0.1", true},
        {"127.0.0.2", false},
        {"localhost", true},
        {"a.localhost", false},
        {"github.io", true},
        {"other.github.io", false},
        {"site.github.io", true},
        {"x.blog.site.github.io", true},
        {"xn--fsqu00a.xn--fiqs8s", true},
        {"mail.xn--fsqu00a.xn--fiqs8s", true},
        {"xn--fiqs8s", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scope.contains(QString::fromUtf8(c.host)), c.inside) << c.host;
    EXPECT_EQ(UrlHost(QStringLiteral("http://WWW.例子.中国/x")), QStringLiteral("www.xn--fsqu00a.xn--fiqs8s"))
        << "hosts are compared in their ASCII form";
    EXPECT_TRUE(CookieScopeOf({QString()}).isEmpty());
}

TEST(CookieScope, ARuleOwnsItsListAndLoginSites)
{
    TRDataCj rule;
    rule.Urllist = QStringLiteral(
        "http://news.site-a.com/list_<%s=loop,1,9,1,1%>.html\r\n\r\n  http://www.site-b.cn/l.html\r\n");
    rule.URLlogin = QStringLiteral("https://passport.login-c.com/in");
    const CookieScope scope = RuleCookieScope(rule);
    EXPECT_EQ(scope.domains, QStringList({QStringLiteral("site-a.com"), QStringLiteral("site-b.cn"),
                                          QStringLiteral("login-c.com")}));
    EXPECT_TRUE(scope.hosts.isEmpty());
}

TEST(CookieScope, ListAddressesCountAsTheRoundExpandsThem)
{
    TRDataCj rule;
    // The host is only a host once its value template is filled in; the counter is not moved.
    rule.Urllist = QStringLiteral("http://127.0.0.<%s=loop,7,9,1,7%>:8080/list\r\n");
    EXPECT_EQ(RuleCookieScope(rule).hosts, QStringList({QStringLiteral("127.0.0.7")}));
    EXPECT_EQ(rule.Urllist, QStringLiteral("http://127.0.0.<%s=loop,7,9,1,7%>:8080/list\r\n"));
    // The list page in work belongs to the site as well (the round has moved the counter on by then).
    EXPECT_TRUE(RuleCookieScope(rule, QStringLiteral("http://127.0.0.9:8080/list")).contains("127.0.0.9"));

    // A local list file and no login address: no host at all, so the cookies go nowhere.
    rule.Urllist = QStringLiteral("/home/me/list.html\r\nfile:///srv/list_<%s=loop,1,3,1%>.html");
    const CookieScope none = RuleCookieScope(rule);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.contains(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(none.contains(QStringLiteral("localhost")));
}

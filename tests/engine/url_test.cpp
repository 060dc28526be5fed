#include "engine/data/records.h"
#include "engine/net/mimetypes.h"
#include "engine/net/url.h"
#include "engine/net/urlresolve.h"

#include <gtest/gtest.h>

namespace {

struct Case
{
    const char *input;
    const char *expected;
};

void expectEach(QString (*routine)(const QString &), std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(routine(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

// A safe file-name component: no separators, not "." or "..", no control characters, at most 255 bytes.
void expectSafeComponent(const QString &name)
{
    EXPECT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) << name.toStdString();
    EXPECT_NE(name, QLatin1String("."));
    EXPECT_NE(name, QLatin1String(".."));
    for (QChar c : name)
        EXPECT_GE(c.unicode(), 0x20) << name.toStdString();
    EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
}

} // namespace

TEST(ParseFtpUrl, SplitsTheParts)
{
    FtpUrlParts p = ParseFtpUrl(QStringLiteral("FTP://u:p@Host1:2121/a/b/c.zip"));
    EXPECT_EQ(p.scheme, QLatin1String("ftp"));
    EXPECT_EQ(p.host, QLatin1String("host1"));
    EXPECT_EQ(p.port, QLatin1String("2121"));
    EXPECT_EQ(p.user, QLatin1String("u"));
    EXPECT_EQ(p.password, QLatin1String("p"));
    EXPECT_EQ(p.dir, QLatin1String("a/b"));
    EXPECT_EQ(p.fileName, QLatin1String("c.zip"));

    p = ParseFtpUrl(QStringLiteral("ftp://host1/my file.zip"));
    EXPECT_EQ(p.user, QLatin1String("anonymous"));
    EXPECT_EQ(p.password, FtpAnonymousPassword);
    EXPECT_EQ(p.port, QLatin1String("21"));
    EXPECT_EQ(p.dir, QLatin1String("/"));
    EXPECT_EQ(p.fileName, QLatin1String("my file.zip"));

    p = ParseFtpUrl(QStringLiteral("host2"));
    EXPECT_EQ(p.scheme, QLatin1String("ftp"));
    EXPECT_EQ(p.host, QLatin1String("host2"));
    EXPECT_TRUE(p.fileName.isEmpty());
}

TEST(ParseFtpUrl, UserInformationIsTakenOnlyBeforeThePathAndDecoded)
{
    // An "@" in the path must not swallow the host.
    FtpUrlParts p = ParseFtpUrl(QStringLiteral("ftp://host1/pub/me@home/x.zip"));
    EXPECT_EQ(p.host, QLatin1String("host1"));
    EXPECT_EQ(p.user, QLatin1String("anonymous"));
    EXPECT_EQ(p.dir, QLatin1String("pub/me@home"));

    p = ParseFtpUrl(QStringLiteral("ftp://us%40er:p%3Aw%20d@host1/x"));
    EXPECT_EQ(p.user, QLatin1String("us@er"));
    EXPECT_EQ(p.password, QLatin1String("p:w d"));
    EXPECT_EQ(p.host, QLatin1String("host1"));

    p = ParseFtpUrl(QStringLiteral("sftp://u:p@[::1]:2222/up/x.jpg"));
    EXPECT_EQ(p.scheme, QLatin1String("sftp"));
    EXPECT_EQ(p.host, QLatin1String("[::1]"));
    EXPECT_EQ(p.port, QLatin1String("2222"));

    // User information without ":" stops the parse: no host.
    EXPECT_TRUE(ParseFtpUrl(QStringLiteral("ftp://user@host1/x")).host.isEmpty());
}

TEST(UrlParts, SchemeRootAndFolder)
{
    expectEach(UrlScheme, {{"https://h/x", "https://"}, {"h/x", "http://"}, {"FTP://h", "FTP://"}});
    expectEach(UrlSchemeColon, {{"https://h/x", "https:"}, {"h", "http:"}});
    expectEach(UrlRoot, {
                            {"C:\\pages\\list.html", "C"},
                            {"host1/x/y", "http://host1"},
                            {"https://host1:8080/a/b?c=/d", "https://host1:8080"},
                            {"http://host1?x=1", "http://host1"},
                            {"http://[::1]:8080/x", "http://[::1]:8080"},
                            {"file:///home/u/list.html", "file://"},
                            {"", ""},
                        });
    expectEach(UrlDir, {
                           {"http://host1/x/y.html?p=1", "http://host1/x/"},
                           {"http://host1/x/y.html?p=1/2", "http://host1/x/"},
                           {"http://host1", "http://host1/"},
                           {"host1/a/b", "http://host1/a/"},
                           {"C:\\pages\\list.html", "C:/pages/"},
                           {"file:///home/u/list.html", "file:///home/u/"},
                       });
}

TEST(UrlParts, FileNamesAndExtensions)
{
    expectEach(UrlFileExt,
               {{"http://h/a/Pic.JPG?x=1.png", ".jpg"}, {"http://h/a/b", ""}, {"http://h/a.b/c", ""}});
    expectEach(UrlFileName, {{"http://h/a/%E4%B8%AD%20x.jpg?y=1", "中 x.jpg"},
                             {"http://h/a/b%3f.jpg", "b%3f.jpg"},
                             {"http://h/%D6%D0.jpg", "%D6%D0.jpg"}});
    expectEach(UrlFileNameRaw, {{"http://h/a/%E4%B8%AD.jpg?y", "%E4%B8%AD.jpg"}});
    expectEach(StripFileExt, {{" a.tar.gz ", "a.tar"}, {"noext", "noext"}});
    expectEach(PathFileExt,
               {{"a/b.c/d", ""}, {"x.TXT", ".TXT"}, {"x.", "."}, {"x.a:b", ""}, {"x.a|b", ".a%7cb"}});
    // No name stays no name.
    expectEach(UrlFileName, {{"http://h/a/", ""}, {"http://h/a/?x=1", ""}});
    expectEach(PathFileName, {{"C:\\a\\b.txt", "b.txt"}, {"a/b:c", "c"}});
    expectEach(StripFragment, {{"http://h/a#b#c", "http://h/a"}});
    expectEach(StripUrlSuffix,
               {{"pic.jpg#top", "pic.jpg"}, {"pic.jpg?x=1", "pic.jpg"}, {"pic.php?a=b.c", "pic.php?a=b.c"}});
}

TEST(UrlParts, NamesFromUrlsAreOneSafeComponent)
{
    for (const char *url : {"http://h/a/..", "http://h/a/%2e%2e", "http://h/a/..%2f..%2fetc%2fpasswd",
                            "http://h/a/%0d%0ax.jpg"}) {
        SCOPED_TRACE(url);
        expectSafeComponent(UrlFileName(QString::fromLatin1(url)));
    }
    expectSafeComponent(
        UrlFileName(QStringLiteral("http://h/") + QString(300, QChar(0x4E2D)) + QStringLiteral(".jpg")));
    EXPECT_TRUE(
        UrlFileName(QStringLiteral("http://h/") + QString(300, QChar(0x4E2D)) + QStringLiteral(".jpg"))
            .endsWith(QLatin1String(".jpg")));
}

TEST(NormalizeUrl, TidiesCopiedUrls)
{
    expectEach(NormalizeUrl, {
                                 {"  http://h/a?x=1&amp;y=2\u3000", "http://h/a?x=1&y=2"},
                                 {"http:\\/\\/h\\/a", "http://h/a"},
                                 {"http:\\\\h\\a\\b.html?q=c\\d", "http://h/a/b.html?q=c\\d"},
                                 {"http://h/a\r\nrest", "http://h/a"},
                                 {"file://localhost/C:/pages/a.html", "C:/pages/a.html"},
                                 {"file://localhost/home/u/a.html", "file:///home/u/a.html"},
                                 {" \t ", ""},
                             });
}

TEST(NormalizeUrlPath, ResolvesDotSegments)
{
    expectEach(NormalizeUrlPath, {
                                     {"https://host1/news/x/../y.html", "https://host1/news/y.html"},
                                     {"http://h/a/./b/./c", "http://h/a/b/c"},
                                     {"http://h/../../a?x=/../", "http://h/a?x=/../"},
                                     {"http://h/a/b/../../../c", "http://h/c"},
                                     {"http://h/a/.hidden/../b", "http://h/a/.hidden/../b"},
                                     {"http:\\\\h\\a\\..\\b", "http://h/b"},
                                     {"http://h/a//../b/.", "http://h/a/b/."},
                                     {"http://h/a/./", "http://h/a/"},
                                     {"h/./x/../../y", "h/y"},
                                 });
    // A very long path resolves without trouble.
    QString longPath = QStringLiteral("http://h");
    for (int i = 0; i < 100000; ++i)
        longPath += QStringLiteral("/a/./b/..");
    EXPECT_EQ(NormalizeUrlPath(longPath + QStringLiteral("/z")),
              QStringLiteral("http://h") + QString(QStringLiteral("/a")).repeated(100000) +
                  QStringLiteral("/z"));
}

TEST(DecodeDownloadLink, UnwrapsDownloadManagerLinks)
{
    const QString url = QStringLiteral("http://h/中.zip");
    auto b64 = [](const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); };
    EXPECT_EQ(DecodeDownloadLink(QStringLiteral("thunder://") +
                                 b64(QStringLiteral("AA") + url + QStringLiteral("ZZ"))),
              url);
    EXPECT_EQ(DecodeDownloadLink(QStringLiteral("Flashget://") +
                                 b64(QStringLiteral("[FLASHGET]") + url + QStringLiteral("[FLASHGET]"))),
              url);
    EXPECT_EQ(DecodeDownloadLink(QStringLiteral("qqdl://") + b64(url)), url);
    EXPECT_EQ(DecodeDownloadLink(QStringLiteral("thunder://") + b64(url)), QString());
    EXPECT_EQ(DecodeDownloadLink(QStringLiteral("http://h/x")), QStringLiteral("http://h/x"));
}

TEST(ResolveUrl, MakesLinksAbsolute)
{
    QString links = QStringLiteral("//host2/x\r\n/x\r\n x/../y.html \r\nhttp://other/z\r\nskipme/a.jpg");
    ASSERT_TRUE(
        ResolveUrl(QStringLiteral("https://host1/news/list.html"), QStringLiteral("\r\nSKIPME\r\n"), links));
    EXPECT_EQ(links, QStringLiteral("https://host2/x#-0-#https://host1/x#-0-#https://host1/news/y.html#-0-#"
                                    "http://other/z#-0-#skipme/a.jpg"));

    // Lines broken by a lone CR count as lines too.
    links = QStringLiteral("/x\ry.html\nz.html");
    ASSERT_TRUE(ResolveUrl(QStringLiteral("http://host1/d/p.html"), QStringLiteral("z.htm"), links));
    EXPECT_EQ(links, QStringLiteral("http://host1/x#-0-#http://host1/d/y.html#-0-#z.html"));

    QString none = QStringLiteral(" ");
    EXPECT_FALSE(ResolveUrl(QStringLiteral("http://h/"), {}, none));
    QString some = QStringLiteral("a");
    EXPECT_FALSE(ResolveUrl(QString(), {}, some));
}

TEST(ResolveUrl, LocalLinksOnlyFromLocalPages)
{
    QString links = QStringLiteral("file:///etc/passwd\r\nC:\\x.jpg\r\n/x.jpg\r\na.jpg");
    ASSERT_TRUE(ResolveUrl(QStringLiteral("http://host1/d/p.html"), {}, links));
    EXPECT_EQ(links, QStringLiteral("http://host1/x.jpg#-0-#http://host1/d/a.jpg"));

    links = QStringLiteral("file:///srv/x.jpg\r\n/x.jpg\r\na.jpg");
    ASSERT_TRUE(ResolveUrl(QStringLiteral("/srv/pages/p.html"), {}, links));
    EXPECT_EQ(links, QStringLiteral("file:///srv/x.jpg#-0-#file:///x.jpg#-0-#file:///srv/pages/a.jpg"));

    links = QStringLiteral("C:\\x.jpg\r\nb.jpg");
    ASSERT_TRUE(ResolveUrl(QStringLiteral("C:\\pages\\p.html"), {}, links));
    EXPECT_EQ(links, QStringLiteral("C:\\x.jpg#-0-#C:/pages/b.jpg"));

    EXPECT_TRUE(LocalAddressAllowed(QStringLiteral("file:///a/p.html"), QStringLiteral("file:///a/b.jpg")));
    EXPECT_FALSE(LocalAddressAllowed(QStringLiteral("http://h/p.html"), QStringLiteral("FILE:///a/b.jpg")));
    EXPECT_FALSE(LocalAddressAllowed(QStringLiteral("http://h/p.html"), QStringLiteral("/a/b.jpg")));
}

TEST(ResolveUrl, APageLoginStaysOutOfTheLinks)
{
    // Links end up in stored rows and published values: the page's password must not travel with them. A
    // login the link itself carries is its own.
    QString links = QStringLiteral("/x.jpg\r\na.jpg\r\n//cdn/b.jpg\r\nhttp://u2:p2@other/c.jpg");
    ASSERT_TRUE(ResolveUrl(QStringLiteral("http://user:hunter2@host1/d/p.html"), {}, links));
    EXPECT_EQ(links, QStringLiteral("http://host1/x.jpg#-0-#http://host1/d/a.jpg#-0-#http://cdn/b.jpg#-0-#"
                                    "http://u2:p2@other/c.jpg"));

    for (const QString &page : {QStringLiteral("https://user:hunter2@host1:8443/d/p.html"),
                                QStringLiteral("https://user:hun/ter2@host1:8443/d/p.html"),
                                QStringLiteral("https://user@host1:8443/d/p.html")}) {
        QString text = QStringLiteral("<img src=\"/x.jpg\"><a href='a.html'>");
        ASSERT_TRUE(ResolveUrlArray(page, text, QStringLiteral("src|href"), {}));
        EXPECT_EQ(text, QStringLiteral("<img src=\"https://host1:8443/x.jpg\">"
                                       "<a href='https://host1:8443/d/a.html'>"))
            << page.toStdString();
    }
}

TEST(UrlLogins, TakenOffAndGivenBackOnlyToThePagesServer)
{
    const std::initializer_list<Case> stripped = {
        {"http://user:pw@host/a", "http://host/a"},
        {"ftp://user@host:21/a", "ftp://host:21/a"},
        {"http://user:p@ss@host/a@b", "http://host/a@b"},
        {"http://user:pa/ss@host/x", "http://host/x"},
        {"http://host:8080/a@b", "http://host:8080/a@b"},
        {"http://host/a", "http://host/a"},
        {"user:pw@host/a", "user:pw@host/a"},
        {"C:/pages/a@b.html", "C:/pages/a@b.html"},
    };
    expectEach(WithoutUserInfo, stripped);

    const QString page = QStringLiteral("http://user:hunter2@Host1:8080/d/p.html");
    const struct
    {
        const char *address;
        const char *expected;
    } cases[] = {
        {"http://host1:8080/x.jpg", "http://user:hunter2@host1:8080/x.jpg"},
        {"HTTP://HOST1:8080", "HTTP://user:hunter2@HOST1:8080"},
        {"http://host1/x.jpg", "http://host1/x.jpg"},             // another port
        {"https://host1:8080/x.jpg", "https://host1:8080/x.jpg"}, // another scheme
        {"http://host2:8080/x.jpg", "http://host2:8080/x.jpg"},
        {"http://host1:8080.evil/x.jpg", "http://host1:8080.evil/x.jpg"},
        {"http://me:pw@host1:8080/x.jpg", "http://me:pw@host1:8080/x.jpg"},
        {"/x.jpg", "/x.jpg"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithPageLogin(QString::fromUtf8(c.address), page), QString::fromUtf8(c.expected))
            << c.address;
    // Taking the page's login away again gives each address as it was found; a login of its own stays.
    for (const auto &c : cases)
        EXPECT_EQ(WithoutPageLogin(QString::fromUtf8(c.expected), page), QString::fromUtf8(c.address))
            << c.expected;
    EXPECT_EQ(WithPageLogin(QStringLiteral("http://host1/x"), QStringLiteral("http://host1/p")),
              QStringLiteral("http://host1/x"));
    EXPECT_EQ(WithPageLogin(QStringLiteral("http://host1/x"), QString()), QStringLiteral("http://host1/x"));
}

TEST(AbsoluteReferer, FollowsThePage)
{
    const QString page = QStringLiteral("https://host1/a/p.html");
    EXPECT_EQ(AbsoluteReferer(page, {}), page);
    EXPECT_EQ(AbsoluteReferer(page, QStringLiteral("//host2/r")), QStringLiteral("https://host2/r"));
    EXPECT_EQ(AbsoluteReferer(page, QStringLiteral("/r")), QStringLiteral("https://host1/r"));
    EXPECT_EQ(AbsoluteReferer(page, QStringLiteral("ftp://x/r")), QStringLiteral("ftp://x/r"));
    EXPECT_EQ(AbsoluteReferer(page, QStringLiteral("r.html")), QStringLiteral("https://host1/a/r.html"));
}

TEST(ResponseNames, MimeTypesAndLeadingBytes)
{
    EXPECT_EQ(MimeTypeToExt(QStringLiteral("HTTP/1.1 200 OK\r\ncontent-type:  Image/JPEG; charset=x\r\n")),
              QLatin1String(".jpg"));
    EXPECT_EQ(MimeTypeToExt(QStringLiteral("Content-Type: x-world/x-vrml\r\n")), QLatin1String(".vrml"));
    EXPECT_EQ(MimeTypeToExt(QStringLiteral("Content-Type: application/x-netcdf")), QLatin1String(".cdf"));
    EXPECT_EQ(MimeTypeToExt(QStringLiteral("Content-Type: application/unknown\r\n")), QString());
    EXPECT_EQ(MimeTypeToExt(QStringLiteral("Server: x\r\n")), QString());

    const std::initializer_list<std::pair<QByteArray, const char *>> sniffed = {
        {QByteArray("\xFF\xD8\xFF\xE0", 4), ".jpg"},
        {QByteArray("BMxx"), ".bmp"},
        {QByteArray("GIF89a"), ".gif"},
        {QByteArray("\x0A\x05\x01\x08", 4), ".pcx"},
        {QByteArray("\x89PNG\r\n", 6), ".png"},
        {QByteArray("8BPS"), ".psd"},
        {QByteArray("II\x2A\x00", 4), ".tiff"},
        {QByteArray("MM\x00\x2A", 4), ".tiff"},
        {QByteArray("Rar!\x1A"), ".rar"},
        {QByteArray("PK\x03\x04"), ""},
        {QByteArray(), ""},
    };
    for (const auto &[bytes, ext] : sniffed)
        EXPECT_EQ(SniffFileExt(bytes), QLatin1String(ext)) << bytes.toHex().constData();
}

TEST(ResponseNames, ContentDispositionForms)
{
    const std::initializer_list<Case> cases = {
        {"Content-Disposition: attachment; filename=\"a b.txt\"\r\n", "a b.txt"},
        {"Content-Disposition: attachment; filename=\"r.pdf\"; creation-date=\"Wed, 12\"\r\n", "r.pdf"},
        {"Content-Disposition: attachment; filename=\"say \"hi\".txt\" \r\n", "say %22hi%22.txt"},
        {"Content-Disposition: attachment; FileName = 'x.zip'\r\n", "x.zip"},
        {"Content-Disposition: attachment; filename=bare.doc; size=3\r\n", "bare.doc"},
        {"Content-Disposition: attachment; filename*=UTF-8''%E4%B8%AD%E6%96%87.txt\r\n", "中文.txt"},
        {"Content-Disposition: attachment; filename*=gbk''%D6%D0%CE%C4.txt\r\n", "中文.txt"},
        {"Content-Disposition: attachment; filename*=\"utf-8'en'a%20b.txt\"\r\n", "a b.txt"},
        {"Content-Type: text/html; charset=gbk\r\nContent-Disposition: inline; filename=\"%D6%D0.txt\"\r\n",
         "中.txt"},
        {"Content-Type: text/plain\r\n", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ContentDispositionName(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected))
            << c.input;
}

TEST(ResponseNames, ServerNamesCannotLeaveTheFolder)
{
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".jpg");
    for (const QString &name :
         {QStringLiteral("../../etc/passwd"), QStringLiteral(".."), QStringLiteral("%2e%2e"),
          QStringLiteral("..%2F..%2Fx"), QStringLiteral("a%0Db\\c"), longName}) {
        SCOPED_TRACE(name.toStdString());
        expectSafeComponent(
            ContentDispositionName(QStringLiteral("Content-Disposition: attachment; filename=\"") + name +
                                   QStringLiteral("\"\r\n")));
        expectSafeComponent(
            ContentDispositionName(QStringLiteral("Content-Disposition: attachment; filename*=UTF-8''") +
                                   name + QStringLiteral("\r\n")));
    }
}

TEST(ResolveUrlArray, RewritesChosenAttributes)
{
    QString page = QStringLiteral("<img src=\"a.jpg\"><a HREF='/b.html'>x</a><img src=c/../d.png />"
                                  "<img data=\"e.jpg\"><a href=\"http://o/f\">"
                                  "<img src=\"skip/g.jpg\"><img src=\"a.jpg\"><a href=\"http:\\/\\/h\\/x\">");
    ASSERT_TRUE(ResolveUrlArray(QStringLiteral("https://host1/news/p.html"), page, QStringLiteral("src|href"),
                                QStringLiteral("SKIP\r\n")));
    EXPECT_EQ(page,
              QStringLiteral("<img src=\"https://host1/news/a.jpg\"><a HREF='https://host1/b.html'>x</a>"
                             "<img src=https://host1/news/d.png />"
                             "<img data=\"e.jpg\"><a href=\"http://o/f\">"
                             "<img src=\"skip/g.jpg\"><img src=\"https://host1/news/a.jpg\">"
                             "<a href=\"http://h/x\">"));

    QString unchanged = QStringLiteral("<img src=\"a.jpg\">");
    EXPECT_FALSE(ResolveUrlArray(QStringLiteral("http://h/"), unchanged, QString(), {}));
    EXPECT_FALSE(ResolveUrlArray(QStringLiteral("http://h/"), unchanged, QStringLiteral("src|(href"), {}));
    EXPECT_EQ(unchanged, QStringLiteral("<img src=\"a.jpg\">"));
    TRDataCj rule;
    rule.urlattr = QStringLiteral("src");
    rule.ljxzlw = QStringLiteral("keep");
    QString fromRule = QStringLiteral("<img src=\"a.jpg\"><img src=\"keep.jpg\"><a href=\"b\">");
    ASSERT_TRUE(ResolveUrlArray(QStringLiteral("http://h/d/"), fromRule, rule));
    EXPECT_EQ(fromRule, QStringLiteral("<img src=\"http://h/d/a.jpg\"><img src=\"keep.jpg\"><a href=\"b\">"));
    QString noLinks = QStringLiteral("<p>nothing</p>");
    EXPECT_TRUE(ResolveUrlArray(QStringLiteral("http://h/"), noLinks, QStringLiteral("src"), {}));
    EXPECT_EQ(noLinks, QStringLiteral("<p>nothing</p>"));
}

TEST(ResolveUrlArray, LocalAddressesOnlyFromLocalPages)
{
    const QString local =
        QStringLiteral("<img src=\"file:///etc/passwd\"><img src=\"C:\\x.jpg\"><img src=\"/y.jpg\">");
    QString page = local;
    ASSERT_TRUE(ResolveUrlArray(QStringLiteral("http://h/d/p.html"), page, QStringLiteral("src"), {}));
    EXPECT_EQ(page, QStringLiteral("<img src=\"\"><img src=\"\"><img src=\"http://h/y.jpg\">"));

    page = local;
    ASSERT_TRUE(ResolveUrlArray(QStringLiteral("file:///srv/d/p.html"), page, QStringLiteral("src"), {}));
    EXPECT_EQ(
        page,
        QStringLiteral("<img src=\"file:///etc/passwd\"><img src=\"C:\\x.jpg\"><img src=\"file:///y.jpg\">"));
}

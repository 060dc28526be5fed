// The article half of the fixture site: article pages of two collection pages, paging by links and by
// numbers, and an address that always fails.
#include "support/fixturesite.h"

#include "engine/text/codepage.h"

namespace {

// Breaks only the two collection pages of each article into lines; the paging pages further down
// are written without line breaks.
const QString CrLf = QStringLiteral("\r\n");

// Two different 1 x 1 pictures.
const char GbkImageBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==";
const char Utf8ImageBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=";

// Wraps the text of a paging page in the one div that sets it apart from the links or markers
// after it. The text goes in unescaped, so it must not hold markup of its own.
QString paged(const QString &text)
{
    return QStringLiteral("<div class=\"text\">") + text + QStringLiteral("</div>");
}

} // namespace

// addArticlePages() puts this same string into the h1, so an expected value taken from here cannot
// drift from the page. The first blank of the GBK title is an ideographic one, the later ones are
// ordinary.
QString FixtureSite::articleTitle(bool gbk)
{
    return gbk ? QStringLiteral("喆镕堃　GBK 文章标题") : QStringLiteral("UTF-8 文章标题 «引号»");
}

// The last two characters of the UTF-8 text lie outside the Basic Multilingual Plane: each takes
// two QChars here and four bytes on the wire, so code that cuts between QChars or stops at
// three-byte sequences damages them.
QString FixtureSite::articleBody(bool gbk)
{
    return gbk ? QStringLiteral("GBK 正文：堃字不在 GB2312 之中。") : QStringLiteral("UTF-8 正文：😀 与 𠀀。");
}

QString FixtureSite::articleAuthor(bool gbk)
{
    return gbk ? QStringLiteral("作者：喆镕") : QStringLiteral("作者：Zoë");
}

// Gives the first page only. The second is meant to be reached through the data-next attribute
// that the first page carries.
QString FixtureSite::articleUrl(bool gbk) const
{
    return url(gbk ? QStringLiteral("/art/gbk/1.html") : QStringLiteral("/art/utf8/1.html"));
}

QString FixtureSite::articleImageUrl(bool gbk) const
{
    return url(gbk ? QStringLiteral("/art/img/gbk.png") : QStringLiteral("/art/img/utf8.png"));
}

QByteArray FixtureSite::articleImage(bool gbk)
{
    return QByteArray::fromBase64(gbk ? GbkImageBase64 : Utf8ImageBase64);
}

void FixtureSite::addArticlePages()
{
    // The handler must own a copy of the body, as the argument is usually a temporary that is gone
    // when a request comes. The content type is kept as a bare pointer, so pass a string literal.
    const auto serveBytes = [](const QByteArray &body, const char *contentType) {
        return [body, contentType](const httplib::Request &, httplib::Response &response) {
            response.set_content(body.toStdString(), contentType);
        };
    };
    // Holding serveBytes by reference is enough because this lambda is used only inside this
    // function; the handler it returns owns its bytes and no longer needs either lambda.
    const auto serveUtf8 = [&serveBytes](const QString &html) {
        return serveBytes(html.toUtf8(), "text/html; charset=utf-8");
    };

    for (const bool gbk : {true, false}) {
        const QString image = gbk ? QStringLiteral("../img/gbk.png") : QStringLiteral("/art/img/utf8.png");
        const QString head = gbk ? QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; "
                                                  "charset=gb2312\">")
                                 : QString();
        // The data-next value is "part#2" without its ending, so a reader has to add ".html"
        // itself. The link's own href is just "#" and leads nowhere.
        const QString first =
            QStringLiteral("<html><head>") + head + QStringLiteral("<title>文章</title></head><body>") +
            CrLf + QStringLiteral("<h1 class=\"title\">") + articleTitle(gbk) + QStringLiteral("</h1>") +
            CrLf + QStringLiteral("<div class=\"content\"><p>") + articleBody(gbk) +
            QStringLiteral("</p><img src=\"") + image + QStringLiteral("\"></div>") + CrLf +
            QStringLiteral("<a class=\"more\" href=\"#\" data-next=\"part#2\">下一页</a>") + CrLf +
            QStringLiteral("</body></html>");
        // Carries the author and nothing else: a run that never gets here has title, body and
        // picture but no author.
        const QString second = QStringLiteral("<html><head>") + head + QStringLiteral("</head><body>") +
                               CrLf + QStringLiteral("<div class=\"author\">") + articleAuthor(gbk) +
                               QStringLiteral("</div>") + CrLf + QStringLiteral("</body></html>");
        const QString folder = gbk ? QStringLiteral("/art/gbk/") : QStringLiteral("/art/utf8/");
        if (gbk) {
            // The content type names no charset, which leaves the meta element as the only
            // declaration; the bytes are encoded once, here, and not for each request.
            addPage((folder + QStringLiteral("1.html")).toUtf8(),
                    serveBytes(CodePage::encode(first, CodePage::Ansi, true), "text/html"));
            // The key holds a plain "#", as serve() looks pages up by the decoded path. A client
            // must send it as "%23"; a bare "#" would begin a fragment, and the request would ask
            // for /art/gbk/part.
            addPage((folder + QStringLiteral("part#2.html")).toUtf8(),
                    serveBytes(CodePage::encode(second, CodePage::Ansi, true), "text/html"));
        } else {
            addPage((folder + QStringLiteral("1.html")).toUtf8(), serveUtf8(first));
            addPage((folder + QStringLiteral("part#2.html")).toUtf8(), serveUtf8(second));
        }
    }
    addPage("/art/img/gbk.png", serveBytes(articleImage(true), "image/png"));
    addPage("/art/img/utf8.png", serveBytes(articleImage(false), "image/png"));

    // Paging by links: every page links all three, itself and page 1 included.
    const QString allPages =
        QStringLiteral("<div class=\"pages\"><a href=\"1.html\">1</a> <a href=\"2.html\">2</a> "
                       "<a href=\"3.html\">3</a></div>");
    // The paging area is the same on each page, so following links without dropping known
    // addresses would go round for ever: page 2 leads to 1, 2 and 3 again.
    for (int k = 1; k <= 3; ++k) {
        addPage(QStringLiteral("/art/pl/%1.html").arg(k).toUtf8(),
                serveUtf8(QStringLiteral("<html><body>") + paged(QStringLiteral("第%1页").arg(k)) + allPages +
                          QStringLiteral("</body></html>")));
    }
    // The link resolves to /art/pl/missing.html, which is never added, so serve() answers it with
    // its 404.
    addPage(
        "/art/pl/gone.html",
        serveUtf8(QStringLiteral("<html><body>") + paged(QStringLiteral("第1页")) +
                  QStringLiteral("<div class=\"pages\"><a href=\"missing.html\">2</a></div></body></html>")));
    // Page k shows its own number and links k + 1. Page 60 links 61.html, which does not exist, so
    // a client without a limit of its own ends in a 404 after 60 pages.
    for (int k = 1; k <= ChainPages; ++k) {
        addPage(
            QStringLiteral("/art/pl/chain/%1.html").arg(k).toUtf8(),
            serveUtf8(QStringLiteral("<html><body>") + paged(QStringLiteral("第%1页").arg(k)) +
                      QStringLiteral("<div class=\"pages\"><a href=\"%1.html\">下一页</a></div>").arg(k + 1) +
                      QStringLiteral("</body></html>")));
    }

    // Paging by numbers.
    addPage("/art/pn/a.html", serveUtf8(QStringLiteral("<html><body>") + paged(QStringLiteral("第00页")) +
                                        QStringLiteral("<p>下一页</p></body></html>")));
    for (int n = 1; n <= 10; ++n) {
        // Padded to two digits: 7 gives "07" and a_07.html, 10 stays "10".
        const QString number = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        const QString extra = n == 5 ? QStringLiteral("<!--ad-->") : QString();
        // Page 7 says it is the last, yet 8 to 10 are served as well, so a client that misses the
        // end text goes on to real pages and its extra requests show in the record.
        const QString next = n == 7 ? QStringLiteral("<p>末页</p>") : QStringLiteral("<p>下一页</p>");
        addPage(QStringLiteral("/art/pn/a_%1.html").arg(number).toUtf8(),
                serveUtf8(QStringLiteral("<html><body>") + paged(QStringLiteral("第%1页").arg(number)) +
                          extra + next + QStringLiteral("</body></html>")));
    }

    addPage("/art/fail.html", [](const httplib::Request &, httplib::Response &response) {
        // Announces 1000 bytes, then gives up before writing one, so the client sees a broken
        // transfer and not an empty page. The request is still recorded, as serve() does that
        // before it calls the page.
        response.set_content_provider(1000, "text/html",
                                      [](size_t, size_t, httplib::DataSink &) { return false; });
    });
}

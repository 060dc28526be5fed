/*
 * Text helpers for trimming, file names and decoding. Each is a pure function that returns a new
 * string and leaves its argument alone.
 */
#include "engine/pending_text.h"
#include "engine/codepage.h"
#include <QByteArray>
namespace pending {
// Stand-ins until the shared text helpers are on main.
QString TrimAll(const QString &t)
{
    int b = 0, e = t.size();
    // Control characters, the blank and the ideographic space U+3000 are trimmed.
    auto blank = [](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x3000; };
    while (b < e && blank(t[b]))
        ++b;
    while (e > b && blank(t[e - 1]))
        --e;
    return t.mid(b, e - b);
}
QString EscapeFileName(const QString &t)
{
    QString r;
    for (QChar c : t) {
        // Reserved and control characters become "%" and two hex digits: "a:b" turns into "a%3ab".
        if (QStringLiteral("\"*/:<>?\\|").contains(c) || c.unicode() < 0x20)
            r += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            r += c;
    }
    // An empty name and the two folder references cannot name a file, so ".." becomes "_..".
    if (r.isEmpty() || r == QLatin1String(".") || r == QLatin1String(".."))
        r = QStringLiteral("_") + r;
    return r;
}
QString DecodeHtmlEntities(const QString &t)
{
    QString r = t;
    r.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return r;
}
QString UrlDecodeCodePage(const QString &t, int cp)
{
    // Percent escapes give raw bytes first; only then are these read in the given code page.
    QByteArray b = QByteArray::fromPercentEncoding(t.toUtf8());
    return CodePage::decode(b, cp, false);
}
QString Base64DecodeUtf8(const QString &t)
{
    return QString::fromUtf8(QByteArray::fromBase64(t.toLatin1()));
}
} // namespace pending

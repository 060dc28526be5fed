/*
 * Tidies, splits and percent-encodes addresses, and derives file names and extensions from
 * addresses and response headers. The functions work on text alone and share nothing but
 * constants. EncodeUrl takes the most steps: it encodes the path as UTF-8 and each query piece
 * through the ANSI code page, and asks decodingChanges first so that text already holding escapes
 * is not encoded twice. UrlRoot and UrlDir both go through withScheme, which supplies a missing
 * scheme.
 */
#include "updater/urlroutines.h"

#include "engine/net/contenttypes.h"
#include "engine/text/codepage.h"
#include "updater/regexroutines.h"

#include <QStringList>

#include <optional>

namespace ovrs {

namespace {

const QString SchemePattern = QStringLiteral("^[a-zA-Z0-9]+?:\\/\\/");

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form decoding ("%XX" to its byte, "+" to a blank); nullopt for an invalid escape.
std::optional<QByteArray> formDecode(const QByteArray &bytes)
{
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c == '+') {
            decoded += ' ';
        } else if (c == '%') {
            // Both digits must be there: in "a%4" the "%" is at index 1 and the size is 3, so 3 >=
            // 3 refuses it.
            if (i + 2 >= bytes.size())
                return std::nullopt;
            const int high = hexValue(bytes.at(i + 1));
            const int low = hexValue(bytes.at(i + 2));
            if (high < 0 || low < 0)
                return std::nullopt;
            decoded += char(high * 16 + low);
            i += 2;
        } else {
            decoded += c;
        }
    }
    return decoded;
}

// Whether URL-form decoding changes the text; an invalid escape counts as no change.
bool decodingChanges(const QString &text)
{
    // A "+" counts as a change too, since it decodes to a blank, so "a+b" is taken as encoded
    // already. "100%" holds an invalid escape, gives false and is then encoded to "100%25".
    const QByteArray bytes = text.toUtf8();
    const std::optional<QByteArray> decoded = formDecode(bytes);
    return decoded && *decoded != bytes;
}

QString encodeAnsi(const QString &text)
{
    return PercentEncode(CodePage::encode(text, CodePage::Ansi, false));
}

QString encodeQueryPiece(const QString &piece)
{
    const qsizetype equals = piece.indexOf(u'=');
    // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c". A piece that
    // starts with "=" has no name and is handled as a whole further down.
    if (equals > 0) {
        const QString name = piece.left(equals);
        const QString value = piece.mid(equals + 1);
        // One encoded side is enough to keep the whole piece, so the other side is then not
        // encoded either.
        if (decodingChanges(name) || decodingChanges(value))
            return piece;
        return encodeAnsi(name) + u'=' + encodeAnsi(value);
    }
    const QString trimmed = piece.trimmed();
    if (trimmed.isEmpty() || decodingChanges(trimmed))
        return trimmed;
    return encodeAnsi(trimmed);
}

QString withScheme(const QString &url)
{
    return RegexIsMatch(SchemePattern, url) ? url : QStringLiteral("http://") + url;
}

} // namespace

QString FileNameFromUrl(const QString &url)
{
    if (url.trimmed().isEmpty())
        return {};
    const QString withoutQuery = RegexReplace(url, QStringLiteral("\\?.*"), QString(), false, false);
    const qsizetype slash = withoutQuery.lastIndexOf(u'/');
    return slash < 0 ? QString() : withoutQuery.mid(slash + 1);
}

QString FileNameFromDisposition(const QString &headers)
{
    return RegexFirstGroup(QStringLiteral("filename *=\"?'?([^\\n\\r\"';]+)"), headers, false)
        .trimmed()
        .toLower();
}

QString ExtFromContentType(const QString &headers)
{
    const QString type =
        RegexFirstGroup(QStringLiteral("Content-Type: *([^\\n\\r;]+)"), headers, false).trimmed().toLower();
    return type.isEmpty() ? QString() : ExtensionOfContentType(type, ContentTypeTable::Updater);
}

QString PercentEncode(const QByteArray &bytes)
{
    static const QByteArray kept = QByteArrayLiteral("!#$'()*,-./:=?@_");
    static const char hex[] = "0123456789ABCDEF";
    QString encoded;
    encoded.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, so that a byte from 0x80 up gives valid table indexes: 0xE4 gives 14 and 4,
        // written as "%E4".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            kept.contains(c)) {
            encoded += QLatin1Char(c);
        } else {
            encoded += u'%';
            encoded += QLatin1Char(hex[byte >> 4]);
            encoded += QLatin1Char(hex[byte & 0xF]);
        }
    }
    return encoded;
}

QString EncodeUrl(const QString &url)
{
    const qsizetype question = url.indexOf(u'?');
    const QString address = question < 0 ? url : url.left(question);
    const QString query = question < 0 ? QString() : url.mid(question + 1);

    QString prefix;
    QString path = address;
    if (const qsizetype scheme = address.indexOf(QStringLiteral("://")); scheme >= 0) {
        prefix = address.left(scheme + 3);
        path = address.mid(scheme + 3);
    }
    // "%" is not among the kept characters, so encoding "%20" again would give "%2520". One escape
    // or "+" in a path without invalid escapes therefore leaves the entire path as it is.
    if (!decodingChanges(path))
        path = PercentEncode(path.toUtf8());

    QString result = prefix + path;
    if (question < 0)
        return result;
    QStringList pieces;
    // Empty pieces are dropped, so "a=1&&b=2" becomes "a=1&b=2". The "?" stays even when no piece
    // is left after it.
    for (const QString &piece : query.split(u'&', Qt::SkipEmptyParts)) {
        const QString encoded = encodeQueryPiece(piece);
        if (!encoded.isEmpty())
            pieces.append(encoded);
    }
    return result + u'?' + pieces.join(u'&');
}

QString NormalizeUrl(const QString &url)
{
    QString text = url;
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("\\/"), QStringLiteral("/"));
    text.replace(QStringLiteral("/\\"), QStringLiteral("/"));
    // Looked up only after the replacements, which shorten the text and would shift the index.
    // Single backslashes after the "?" are left alone, as they may belong to a value.
    const qsizetype question = text.indexOf(u'?');
    const qsizetype addressEnd = question < 0 ? text.size() : question;
    for (qsizetype i = 0; i < addressEnd; ++i) {
        if (text.at(i) == u'\\')
            text[i] = u'/';
    }
    static const QString localhost = QStringLiteral("file://localhost");
    if (text.startsWith(localhost, Qt::CaseInsensitive))
        text.remove(0, localhost.size() + 1);
    return text;
}

QString UrlRoot(const QString &url)
{
    return RegexFirstGroup(QStringLiteral("([a-zA-Z0-9]+:\\/\\/[^/]+)"), withScheme(url), false).trimmed();
}

QString UrlDir(const QString &url)
{
    const QString full = withScheme(url);
    const qsizetype slash = full.lastIndexOf(u'/');
    return slash < 0 ? QString() : full.left(slash + 1);
}

} // namespace ovrs

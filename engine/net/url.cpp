#include "engine/net/url.h"

#include "engine/platform/idle.h"
#include "engine/text/codepage.h"
#include "engine/text/encoding.h"
#include "engine/text/filenames.h"
#include "engine/text/text.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>

QString FtpAnonymousPassword = QStringLiteral("anonymous@example.invalid");

namespace {

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == '\v' || u == '\f' || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Everything from a "?" to the end of its line removed, on every line.
QString removeQueries(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool inQuery = false;
    for (QChar c : text) {
        if (isLineBreak(c))
            inQuery = false;
        else if (c == QLatin1Char('?'))
            inQuery = true;
        if (!inQuery)
            result += c;
    }
    return result;
}

bool isSchemeChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

// Length of a leading scheme with its "://" ("http://" gives 7), 0 when the text has none.
int schemePrefixLength(const QString &url)
{
    int i = 0;
    while (i < url.size() && isSchemeChar(url[i]))
        ++i;
    if (i > 0 && QStringView(url).mid(i, 3) == QLatin1String("://"))
        return i + 3;
    return 0;
}

QString withDefaultScheme(const QString &url)
{
    return schemePrefixLength(url) ? url : QStringLiteral("http://") + url;
}

// Index of the last of the given characters, -1 when none occurs.
qsizetype lastOfAny(const QString &text, QStringView chars)
{
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (chars.contains(text[i]))
            return i;
    }
    return -1;
}

// The extension of the last segment as written (with its "."), unescaped.
QString rawPathExt(const QString &path)
{
    const qsizetype at = lastOfAny(path, u"./\\:");
    return at >= 0 && path[at] == QLatin1Char('.') ? path.mid(at) : QString();
}

QString rawPathName(const QString &path)
{
    return path.mid(lastOfAny(path, u"/\\:") + 1);
}

// One safe file-name component; no name stays no name, so callers can tell it apart.
QString fileNameComponent(const QString &name)
{
    return name.isEmpty() ? QString() : EscapeFileName(name);
}

// Percent escapes decoded as UTF-8; the text stays as it came when the bytes are not UTF-8.
QString percentDecodeUtf8(const QString &text)
{
    if (!text.contains(QLatin1Char('%')))
        return text;
    bool ok = false;
    const QString decoded =
        CodePage::decode(QByteArray::fromPercentEncoding(text.toUtf8()), CodePage::Utf8, true, &ok);
    return ok ? decoded : text;
}

bool startsWithNoCase(const QString &text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// The end of the host in a URL without its scheme: the first "/", "\", "?" or "#".
qsizetype hostEnd(QStringView rest)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return i;
    }
    return rest.size();
}

} // namespace

bool IsAbsoluteUrl(const QString &url)
{
    return schemePrefixLength(url) > 0;
}

bool IsDriveLetterPath(const QString &path)
{
    return path.size() >= 3 && path[0].isLetter() && path[0].unicode() < 0x80 &&
           path[1] == QLatin1Char(':') && (path[2] == QLatin1Char('/') || path[2] == QLatin1Char('\\'));
}

namespace {

// One spelling of an address judged by the definition of a local address.
bool isLocalSpelling(const QString &text)
{
    if (startsWithNoCase(text, QLatin1StringView("file:")) || IsDriveLetterPath(text))
        return true;
    if (text.startsWith(QLatin1String("\\\\"))) // UNC: \\host\share
        return true;
    return text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"));
}

bool isControlChar(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

} // namespace

bool IsLocalAddress(const QString &address)
{
    return isLocalSpelling(TrimAll(address)) || isLocalSpelling(NormalizeUrl(address));
}

bool LocalAddressAllowed(const QString &origin, const QString &address)
{
    return TrimAll(origin).isEmpty() || !IsLocalAddress(address) || IsLocalAddress(origin);
}

QString CleanPageAddress(const QString &pageUrl)
{
    const QString url = TrimAll(pageUrl);
    return std::any_of(url.cbegin(), url.cend(), isControlChar) ? QString() : url;
}

namespace {

// Where the user information of an address ends (the index of its "@"), read as ParseFtpUrl reads it:
// in the part before the first "/", the last "@". -1 when there is none. rest is the address after its
// "scheme://".
qsizetype userInfoEnd(QStringView rest)
{
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    return rest.left(slash < 0 ? rest.size() : slash).lastIndexOf(QLatin1Char('@'));
}

// The same, also for a password holding a bare "/", which hides the "@" from that reading:
// "user:pa/ss@host/x". Then the text after the first ":" runs up to the first "@" when it is not a port
// ("host:8080/a@b"). Wherever a password must not show, this reading errs on the side of the password.
qsizetype userInfoEndOfPassword(QStringView rest)
{
    const qsizetype at = userInfoEnd(rest);
    if (at >= 0)
        return at;
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const qsizetype firstAt = rest.indexOf(QLatin1Char('@'));
    if (colon < 0 || slash < colon || firstAt < slash)
        return -1;
    const QStringView beforeSlash = rest.mid(colon + 1, slash - colon - 1);
    const bool port = !beforeSlash.isEmpty() && std::all_of(beforeSlash.begin(), beforeSlash.end(),
                                                            [](QChar c) { return c.isDigit(); });
    return port ? -1 : firstAt;
}

// Where the text after "scheme://" begins; 0 when the address has no scheme.
qsizetype afterScheme(const QString &url)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    return schemeEnd < 0 ? 0 : schemeEnd + 3;
}

} // namespace

QString MaskUrlPassword(const QString &url)
{
    const qsizetype start = afterScheme(url);
    const QStringView rest = QStringView(url).mid(start);
    const qsizetype at = userInfoEndOfPassword(rest);
    if (at < 0)
        return url;
    const qsizetype colon = rest.left(at).indexOf(QLatin1Char(':'));
    if (colon < 0 || colon + 1 == at)
        return url;
    return url.left(start + colon + 1) + QStringLiteral("***") + url.mid(start + at);
}

QString WithoutUserInfo(const QString &url)
{
    const int scheme = schemePrefixLength(url);
    if (!scheme)
        return url;
    const qsizetype at = userInfoEndOfPassword(QStringView(url).mid(scheme));
    return at < 0 ? url : url.left(scheme) + url.mid(scheme + at + 1);
}

QString WithPageLogin(const QString &address, const QString &pageUrl)
{
    const int pageScheme = schemePrefixLength(pageUrl);
    const int scheme = schemePrefixLength(address);
    if (!pageScheme || !scheme ||
        QStringView(pageUrl).left(pageScheme).compare(QStringView(address).left(scheme), Qt::CaseInsensitive))
        return address;
    const QStringView pageRest = QStringView(pageUrl).mid(pageScheme);
    const QStringView rest = QStringView(address).mid(scheme);
    const qsizetype login = userInfoEndOfPassword(pageRest);
    if (login < 0 || userInfoEndOfPassword(rest) >= 0)
        return address;
    const QStringView pageServer = pageRest.mid(login + 1);
    const QStringView server = rest.left(hostEnd(rest));
    if (server.isEmpty() || pageServer.left(hostEnd(pageServer)).compare(server, Qt::CaseInsensitive))
        return address;
    return address.left(scheme) + pageRest.left(login + 1) + rest;
}

QString WithoutPageLogin(const QString &address, const QString &pageUrl)
{
    const QString bare = WithoutUserInfo(address);
    return bare != address && WithPageLogin(bare, pageUrl) == address ? bare : address;
}

FtpUrlParts ParseFtpUrl(const QString &url)
{
    FtpUrlParts parts{
        QStringLiteral("ftp"), {}, QStringLiteral("21"), QStringLiteral("anonymous"), FtpAnonymousPassword,
        QStringLiteral("/"),   {}};
    QString rest = url;
    const qsizetype schemeEnd = rest.indexOf(QLatin1String("://"));
    if (schemeEnd >= 0) {
        parts.scheme = rest.left(schemeEnd).toLower();
        rest = rest.mid(schemeEnd + 3);
    }
    // User information belongs to the part before the first "/": an "@" in the path is no login. The host
    // cannot hold an "@", so the last one ends the user information.
    const qsizetype at = userInfoEnd(rest);
    if (at >= 0) {
        const QString userInfo = rest.left(at);
        const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
        if (colon < 0)
            return parts;
        parts.user = percentDecodeUtf8(userInfo.left(colon));
        parts.password = percentDecodeUtf8(userInfo.mid(colon + 1));
        rest = rest.mid(at + 1);
    }
    const qsizetype pathStart = rest.indexOf(QLatin1Char('/'));
    QString host = pathStart < 0 ? rest : rest.left(pathStart);
    if (pathStart >= 0) {
        QStringList pieces = rest.mid(pathStart + 1).split(QLatin1Char('/'));
        parts.fileName = pieces.takeLast();
        if (!pieces.isEmpty())
            parts.dir = pieces.join(QLatin1Char('/'));
    }
    // "[::1]:2121": the port follows the closing bracket of an IPv6 address.
    const qsizetype portColon = host.startsWith(QLatin1Char('[')) ? host.indexOf(QLatin1String("]:"), 1) + 1
                                                                  : host.indexOf(QLatin1Char(':'));
    if (portColon > 0) {
        parts.port = host.mid(portColon + 1);
        host.truncate(portColon);
    }
    parts.host = host.toLower();
    return parts;
}

QString PathFileExt(const QString &path)
{
    const QString ext = rawPathExt(path);
    return ext.size() <= 1 ? ext : EscapeFileName(ext);
}

QString PathFileName(const QString &path)
{
    return fileNameComponent(rawPathName(path));
}

QString UrlFileExt(const QString &url)
{
    return PathFileExt(removeQueries(url)).toLower();
}

QString UrlFileName(const QString &url)
{
    return fileNameComponent(percentDecodeUtf8(rawPathName(removeQueries(url))));
}

QString UrlFileNameRaw(const QString &url)
{
    return PathFileName(removeQueries(url));
}

QString StripFileExt(const QString &name)
{
    const QString trimmed = TrimAll(name);
    const QString ext = rawPathExt(trimmed);
    return trimmed.left(trimmed.size() - ext.size());
}

QString StripFragment(const QString &url)
{
    const qsizetype hash = url.indexOf(QLatin1Char('#'));
    return hash < 0 ? url : url.left(hash);
}

QString NameForMode(const QString &proposed, const QString &sourceName, int nameType)
{
    switch (nameType) {
    case 1:
        return proposed + PathFileExt(sourceName);
    case 2:
        return sourceName;
    case 3:
        return StripFileExt(sourceName) + PathFileExt(proposed);
    default:
        return proposed;
    }
}

bool IsFtpAddress(const QString &url)
{
    return startsWithNoCase(url, QLatin1StringView("ftp://")) ||
           startsWithNoCase(url, QLatin1StringView("ftps://"));
}

QString StripUrlSuffix(const QString &fileName)
{
    const QString ext = rawPathExt(fileName);
    QString shortened = ext;
    for (QChar mark : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = shortened.indexOf(mark);
        if (at >= 0)
            shortened.truncate(at);
    }
    if (shortened == ext)
        return fileName;
    return fileName.left(fileName.size() - ext.size()) + shortened;
}

QString UrlScheme(const QString &url)
{
    const int length = schemePrefixLength(url);
    return length ? url.left(length) : QStringLiteral("http://");
}

QString UrlSchemeColon(const QString &url)
{
    const QString scheme = UrlScheme(url);
    return scheme.left(scheme.size() - 2);
}

QString UrlRoot(const QString &url)
{
    const QString tidied = NormalizeUrl(url);
    if (tidied.size() >= 3 && tidied[0].isLetter() && tidied[0].unicode() < 0x80 &&
        tidied[1] == QLatin1Char(':') && QStringView(u"/|\\").contains(tidied[2]))
        return tidied.left(1);
    if (startsWithNoCase(tidied, QLatin1StringView("file:///")))
        return tidied.left(7);
    // The root is the first scheme with its host; the host ends where its path, query or fragment begins.
    const QString full = withDefaultScheme(TrimAll(url));
    qsizetype from = 0;
    while (true) {
        const qsizetype sep = full.indexOf(QLatin1String("://"), from);
        if (sep < 0)
            return {};
        qsizetype start = sep;
        while (start > 0 && isSchemeChar(full[start - 1]))
            --start;
        const QStringView afterScheme = QStringView(full).mid(sep + 3);
        const qsizetype end = hostEnd(afterScheme);
        if (start < sep && end > 0)
            return TrimAll(full.mid(start, sep + 3 - start) + afterScheme.left(end));
        from = sep + 1;
    }
}

QString UrlDir(const QString &url)
{
    const QString tidied = NormalizeUrl(url);
    const QString text = IsDriveLetterPath(tidied) ? tidied : withDefaultScheme(TrimAll(url));
    // The folder ends at the last "/" of the path, never inside the query or fragment; a bare host is its
    // own folder.
    qsizetype pathEnd = text.size();
    for (QChar mark : {QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype at = text.indexOf(mark);
        if (at >= 0)
            pathEnd = qMin(pathEnd, at);
    }
    const QString path = text.left(pathEnd);
    const int scheme = schemePrefixLength(path);
    if (scheme && !startsWithNoCase(path, QLatin1StringView("file://")) &&
        path.indexOf(QLatin1Char('/'), scheme) < 0)
        return path + QLatin1Char('/');
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString AbsolutePageAddress(const QString &base, const QString &address)
{
    if (address.startsWith(QLatin1String("//")))
        return UrlSchemeColon(UrlRoot(base)) + address;
    if (address.startsWith(QLatin1Char('/')))
        return UrlRoot(base) + address;
    // A drive path keeps its form only when a folder follows the drive ("c:/x", not "c://x").
    const bool drivePath = address.size() >= 4 && IsDriveLetterPath(address) &&
                           address[2] == QLatin1Char('/') && address[3] != QLatin1Char('/');
    if (IsAbsoluteUrl(address) || drivePath)
        return address;
    return UrlDir(base) + address;
}

QString DecodeDownloadLink(const QString &link)
{
    auto unwrap = [&link](QLatin1StringView scheme, QLatin1StringView head, QLatin1StringView tail,
                          bool tailAtEnd) -> QString {
        QString body = link;
        body.remove(scheme, Qt::CaseInsensitive);
        const QString decoded = Base64DecodeUtf8(body);
        if (!decoded.startsWith(head, Qt::CaseInsensitive))
            return {};
        QString inner = decoded.mid(head.size());
        if (tailAtEnd) {
            if (inner.endsWith(QLatin1Char('\n')))
                inner.chop(1);
            if (!inner.endsWith(tail, Qt::CaseInsensitive))
                return {};
            return inner.left(inner.size() - tail.size());
        }
        const qsizetype end = inner.indexOf(tail, 0, Qt::CaseInsensitive);
        return end < 0 ? QString() : inner.left(end);
    };
    if (startsWithNoCase(link, QLatin1StringView("thunder://")))
        return unwrap(QLatin1StringView("thunder://"), QLatin1StringView("AA"), QLatin1StringView("ZZ"),
                      true);
    if (startsWithNoCase(link, QLatin1StringView("flashget://")))
        return unwrap(QLatin1StringView("flashget://"), QLatin1StringView("[FLASHGET]"),
                      QLatin1StringView("[FLASHGET]"), false);
    if (startsWithNoCase(link, QLatin1StringView("qqdl://"))) {
        QString body = link;
        return Base64DecodeUtf8(body.remove(QLatin1StringView("qqdl://"), Qt::CaseInsensitive));
    }
    return link;
}

QString NormalizeUrl(const QString &url)
{
    QString text = TrimAll(url);
    if (text.isEmpty())
        return {};
    // Most addresses need none of the repairs below; one look spares the copies they make.
    const QLatin1StringView localhost("file://localhost");
    const bool needsRepair = std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'&' || c == u'\\' || c == u'\n' || c == u'\r';
    });
    if (!needsRepair && !startsWithNoCase(text, localhost))
        return text;
    text = DecodeHtmlEntities(text);
    text.replace(QLatin1String("\\/"), QLatin1String("/"));
    text.replace(QLatin1String("/\\"), QLatin1String("/"));
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    if (lineFeed >= 0)
        text.truncate(lineFeed);
    text.remove(QLatin1Char('\r'));
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    const qsizetype baseEnd = query < 0 ? text.size() : query;
    for (qsizetype i = 0; i < baseEnd; ++i) {
        if (text[i] == QLatin1Char('\\'))
            text[i] = QLatin1Char('/');
    }
    // "file://localhost/C:/x" names the Windows path "C:/x"; "file://localhost/home/x" is "file:///home/x".
    if (startsWithNoCase(text, localhost)) {
        const QString path = text.mid(localhost.size() + 1);
        text = IsDriveLetterPath(path) ? path : QStringLiteral("file://") + text.mid(localhost.size());
    }
    return text;
}

QString NormalizeUrlPath(const QString &url)
{
    const qsizetype queryAt = url.indexOf(QLatin1Char('?'));
    // Without backslashes and without a segment that begins with "." the path stays as it is.
    if (!url.contains(QLatin1Char('\\')) &&
        !QStringView(url).left(queryAt < 0 ? url.size() : queryAt).contains(u"/."))
        return url;
    const QString query = queryAt < 0 ? QString() : url.mid(queryAt);
    QString path = queryAt < 0 ? url : url.left(queryAt);
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype schemeEnd = path.indexOf(QLatin1String("://"));
    const QString prefix = schemeEnd < 0 ? QString() : path.left(schemeEnd + 3);
    if (schemeEnd >= 0)
        path.remove(0, schemeEnd + 3);
    // Segments are taken left to right: "." drops itself, ".." drops itself and the segment before it, and
    // the first other segment that begins with "." ends the work (the rest stays as written). One pass, so
    // a hostile path of any length costs no more than reading it.
    const qsizetype host = path.indexOf(QLatin1Char('/'));
    if (host >= 0) {
        QString resolved = path.left(host);
        QList<qsizetype> segmentStarts;
        qsizetype at = host;
        while (at < path.size()) {
            const qsizetype next = path.indexOf(QLatin1Char('/'), at + 1);
            const qsizetype end = next < 0 ? path.size() : next;
            const QStringView segment = QStringView(path).mid(at + 1, end - at - 1);
            if (segment.startsWith(u'.')) {
                runIdle();
                if (next >= 0 && (segment == u"." || segment == u"..")) {
                    if (segment == u".." && !segmentStarts.isEmpty())
                        resolved.truncate(segmentStarts.takeLast());
                    at = next;
                    continue;
                }
                resolved += QStringView(path).mid(at);
                break;
            }
            segmentStarts.append(resolved.size());
            resolved += QStringView(path).mid(at, end - at);
            at = end;
        }
        path = resolved;
    }
    return prefix + path + query;
}

QString AbsoluteReferer(const QString &pageUrl, const QString &referer)
{
    if (referer.isEmpty())
        return pageUrl;
    if (referer.startsWith(QLatin1String("//")))
        return UrlSchemeColon(pageUrl) + referer;
    if (referer.startsWith(QLatin1Char('/')))
        return UrlRoot(pageUrl) + referer;
    if (IsAbsoluteUrl(referer))
        return referer;
    return UrlDir(pageUrl) + referer;
}

/*
 * Rewrites the links found in chosen attributes of a page into absolute addresses. The page
 * address is first turned into a base; a regular expression then finds each attribute value, which
 * is classed as one to keep, to empty or to resolve. A value to resolve is tidied, classed again
 * and joined to the base's scheme, root or folder, after which its dot segments are worked out.
 * The page text is assigned only once the whole scan has succeeded, so a false result leaves it
 * untouched.
 */
#include "bench/previous/previous.h"

#include "engine/net/url.h"
#include "engine/platform/idle.h"
#include "engine/rules/regex.h"
#include "engine/text/encoding.h"
#include "engine/text/text.h"

#include <QStringList>

#include <algorithm>

namespace previous {
namespace {

// The address helpers as they were: each tidies its input again, copying it whatever it holds.

bool isSchemeChar(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
}

int schemeLength(const QString &url)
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
    return schemeLength(url) ? url : QStringLiteral("http://") + url;
}

bool startsWithNoCase(const QString &text, QLatin1StringView prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

// Gives the whole length when no mark ends the host, and 0 when the host is empty, which urlRoot
// uses to reject a candidate.
qsizetype hostEnd(QStringView rest)
{
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return i;
    }
    return rest.size();
}

bool isLocalSpelling(const QString &text)
{
    if (startsWithNoCase(text, QLatin1StringView("file:")) || IsDriveLetterPath(text))
        return true;
    if (text.startsWith(QLatin1String("\\\\"))) // UNC: \\host\share
        return true;
    return text.startsWith(QLatin1Char('/')) && !text.startsWith(QLatin1String("//"));
}

// Entities are decoded before the other replacements, so slashes and line breaks written as
// entities are handled by the steps below.
QString normalizeUrl(const QString &url)
{
    QString text = TrimAll(url);
    if (text.isEmpty())
        return {};
    text = DecodeHtmlEntities(text);
    text.replace(QLatin1String("\\/"), QLatin1String("/"));
    text.replace(QLatin1String("/\\"), QLatin1String("/"));
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    if (lineFeed >= 0)
        text.truncate(lineFeed);
    text.remove(QLatin1Char('\r'));
    const qsizetype query = text.indexOf(QLatin1Char('?'));
    // Backslashes are turned only before the "?", since in a query they may be data.
    const qsizetype baseEnd = query < 0 ? text.size() : query;
    for (qsizetype i = 0; i < baseEnd; ++i) {
        if (text[i] == QLatin1Char('\\'))
            text[i] = QLatin1Char('/');
    }
    // "file://localhost/C:/x" names the Windows path "C:/x"; "file://localhost/home/x" is "file:///home/x".
    const QLatin1StringView localhost("file://localhost");
    if (startsWithNoCase(text, localhost)) {
        const QString path = text.mid(localhost.size() + 1);
        text = IsDriveLetterPath(path) ? path : QStringLiteral("file://") + text.mid(localhost.size());
    }
    return text;
}

QString normalizeUrlPath(const QString &url)
{
    const qsizetype queryAt = url.indexOf(QLatin1Char('?'));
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
        // Holds the length of resolved before each kept segment, so ".." removes one by truncating
        // to the last entry. In "h/a/b/../c" the entries are 1 and 3, and ".." cuts "h/a/b" back
        // to "h/a". With the list empty, ".." drops only itself, so the path never climbs above
        // the host.
        QList<qsizetype> segmentStarts;
        qsizetype at = host;
        while (at < path.size()) {
            const qsizetype next = path.indexOf(QLatin1Char('/'), at + 1);
            const qsizetype end = next < 0 ? path.size() : next;
            const QStringView segment = QStringView(path).mid(at + 1, end - at - 1);
            if (segment.startsWith(u'.')) {
                runIdle();
                // A dot segment counts only when a slash follows it; a final ".." with nothing
                // after it is copied as it stands.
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

QString urlRoot(const QString &url)
{
    const QString tidied = normalizeUrl(url);
    if (tidied.size() >= 3 && tidied[0].isLetter() && tidied[0].unicode() < 0x80 &&
        tidied[1] == QLatin1Char(':') && QStringView(u"/|\\").contains(tidied[2]))
        return tidied.left(1);
    if (startsWithNoCase(tidied, QLatin1StringView("file:///")))
        return tidied.left(7);
    // The root is the first scheme with its host; the host ends where its path, query or fragment begins.
    const QString full = withDefaultScheme(TrimAll(url));
    qsizetype from = 0;
    // A "://" with no scheme characters before it or no host after it is passed over and the
    // search goes on. An empty result makes ResolveUrlArray return false.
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

QString urlDir(const QString &url)
{
    const QString tidied = normalizeUrl(url);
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
    const int scheme = schemeLength(path);
    if (scheme && !startsWithNoCase(path, QLatin1StringView("file://")) &&
        path.indexOf(QLatin1Char('/'), scheme) < 0)
        return path + QLatin1Char('/');
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

// Both spellings are needed. Tidying turns "\\host\share" into "//host/share", which no longer
// looks local, while an entity can hide a "file:" that shows only after tidying.
bool isLocalAddress(const QString &address)
{
    return isLocalSpelling(TrimAll(address)) || isLocalSpelling(normalizeUrl(address));
}

const QString Separator = QStringLiteral("#-0-#");

QString resolutionBase(const QString &pageUrl)
{
    const QString url = CleanPageAddress(pageUrl);
    if (url.startsWith(QLatin1Char('/')) && !url.startsWith(QLatin1String("//")))
        return QStringLiteral("file://") + url;
    return url;
}

// Blank lines must go, because each string contains the empty string and one blank exception would
// match all links.
QStringList exceptionLines(const QString &exceptions)
{
    QStringList lines;
    for (const QString &line : SplitLines(exceptions)) {
        const QString trimmed = TrimAll(line);
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

bool holdsException(const QString &link, const QStringList &exceptions)
{
    for (const QString &exception : exceptions) {
        if (link.contains(exception, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

QString absoluteLink(const QString &base, const QString &link)
{
    if (link.startsWith(QLatin1String("//")))
        return normalizeUrlPath(UrlSchemeColon(base) + link);
    if (link.startsWith(QLatin1Char('/')))
        return normalizeUrlPath(urlRoot(base) + link);
    return normalizeUrlPath(urlDir(base) + link);
}

// Refuse means the link is emptied in the page; the attribute itself stays.
enum class LinkKind
{
    Resolve,
    Keep,
    Refuse
};

// A rooted link such as "/x" is spelled like a local path but belongs to the page's site, so it is
// set apart before the local test. That test precedes the exceptions, so an exception line cannot
// keep a "file:" link on a page that is not local.
LinkKind classifyLink(bool localPage, const QString &link, const QStringList &exceptions)
{
    if (link.isEmpty())
        return LinkKind::Keep;
    const bool rooted = normalizeUrl(link).startsWith(QLatin1Char('/'));
    if (!rooted && isLocalAddress(link))
        return localPage ? LinkKind::Keep : LinkKind::Refuse;
    if (IsAbsoluteUrl(link) || holdsException(link, exceptions))
        return LinkKind::Keep;
    return LinkKind::Resolve;
}

QString resolvedLink(bool localPage, const QString &base, const QString &link)
{
    const QString resolved = absoluteLink(base, link);
    return !localPage && isLocalAddress(resolved) ? QString() : resolved;
}

} // namespace

bool ResolveUrlArray(const QString &pageUrl, QString &pageText, const QString &urlattr,
                     const QString &exceptions)
{
    const QString base = resolutionBase(pageUrl);
    // An empty urlattr would let the pattern match after any equals sign, and without a root a
    // rooted link could not be joined.
    if (urlattr.isEmpty() || base.isEmpty() || pageText.isEmpty() || urlRoot(base).isEmpty())
        return false;
    // urlattr goes in as pattern text, so "src|href" means either name. The group around it makes
    // both alternatives need the "=", and being non-capturing it leaves the value as group 1,
    // provided urlattr captures nothing itself.
    const RegexPattern pattern(QStringLiteral("(?:") + urlattr +
                                   QStringLiteral(")\\s*=\\s*[\"']?([^>\"']+)(?:\"|'| |/>|>)?"),
                               RegexPattern::IgnoreCase);
    if (!pattern.isValid())
        return false;
    const bool localPage = isLocalAddress(base);
    const QStringList exceptionList = exceptionLines(exceptions);
    QString result;
    result.reserve(pageText.size() + pageText.size() / 8);
    qsizetype copied = 0;
    RegexMatchIterator it = pattern.globalMatch(pageText);
    while (it.hasNext()) {
        const RegexMatch match = it.next();
        const QString raw = match.captured(1);
        QString value = TrimAll(raw);
        LinkKind kind = classifyLink(localPage, value, exceptionList);
        // Skipping leaves copied where it was, so this stretch is copied with the next rewritten
        // match or at the end. A kept link holding the separator goes on, to have it encoded.
        if (kind == LinkKind::Keep && !value.contains(Separator))
            continue;
        if (kind == LinkKind::Resolve) {
            value = normalizeUrl(value);
            // Tidying can change the answer. If it is now Keep, the tidied spelling is what gets
            // written.
            kind = classifyLink(localPage, value, exceptionList);
            if (kind == LinkKind::Resolve)
                value = resolvedLink(localPage, base, value);
        }
        // The "#" signs are encoded so that the link no longer holds the separator itself:
        // "a#-0-#b" becomes "a%23-0-%23b".
        value = kind == LinkKind::Refuse ? QString() : value.replace(Separator, QStringLiteral("%23-0-%23"));
        QString rewritten = match.captured();
        // The value is replaced by position, since its text may also occur in the attribute name,
        // as in src="src". Using the untrimmed length of raw removes blanks around the value too.
        const qsizetype at = match.capturedStart(1) - match.capturedStart();
        rewritten.replace(at, raw.size(), value);
        result += QStringView(pageText).mid(copied, match.capturedStart() - copied) + rewritten;
        copied = match.capturedEnd();
    }
    if (it.hasFailed())
        return false;
    // A rewritten match ends past 0 because it holds at least "=", so 0 means nothing was changed.
    // That still counts as success.
    if (copied > 0)
        pageText = result + QStringView(pageText).mid(copied);
    return true;
}

} // namespace previous

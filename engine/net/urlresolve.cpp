#include "engine/net/urlresolve.h"

#include "engine/data/records.h"
#include "engine/net/url.h"
#include "engine/platform/idle.h"
#include "engine/rules/regex.h"
#include "engine/text/encoding.h"
#include "engine/text/text.h"

#include <QStringList>

namespace {

// The page address the links are resolved against: an absolute path from the rule's own configuration is
// read as the file URL it names. An address with control characters inside gives no base at all.
QString resolutionBase(const QString &pageUrl)
{
    const QString url = CleanPageAddress(pageUrl);
    if (url.startsWith(QLatin1Char('/')) && !url.startsWith(QLatin1String("//")))
        return QStringLiteral("file://") + url;
    return url;
}

// The list separator inside one link is percent-encoded, so that a link never becomes two entries when the
// joined list is split again ("x#-0-#/etc/passwd" stays one address).
const QString Separator = QStringLiteral("#-0-#");

QString withSeparatorEncoded(QString link)
{
    return link.replace(Separator, QStringLiteral("%23-0-%23"));
}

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

// The link made absolute: "//host/x" takes the page's scheme, "/x" its root, anything else its folder.
QString absoluteLink(const QString &base, const QString &link)
{
    if (link.startsWith(QLatin1String("//")))
        return NormalizeUrlPath(UrlSchemeColon(base) + link);
    if (link.startsWith(QLatin1Char('/')))
        return NormalizeUrlPath(UrlRoot(base) + link);
    return NormalizeUrlPath(UrlDir(base) + link);
}

enum class LinkKind
{
    Resolve,
    Keep,
    Refuse
};

// Links that name a file here ("file:", drive and UNC paths) cannot be resolved; "/x" and "//host/x" are
// resolved against the page like any relative link. What the resolution gives is judged again, so a local
// address never comes out of a web page.
LinkKind classifyLink(bool localPage, const QString &link, const QStringList &exceptions)
{
    if (link.isEmpty())
        return LinkKind::Keep;
    const bool rooted = NormalizeUrl(link).startsWith(QLatin1Char('/')); // also "\/x" and "\\host"
    if (!rooted && IsLocalAddress(link))
        return localPage ? LinkKind::Keep : LinkKind::Refuse;
    if (IsAbsoluteUrl(link) || holdsException(link, exceptions))
        return LinkKind::Keep;
    return LinkKind::Resolve;
}

// The resolved link, or empty when it came out local on a page that is not.
QString resolvedLink(bool localPage, const QString &base, const QString &link)
{
    const QString resolved = absoluteLink(base, link);
    return !localPage && IsLocalAddress(resolved) ? QString() : resolved;
}

} // namespace

bool ResolveUrl(const QString &pageUrl, const QString &exceptions, QString &links)
{
    const QString base = resolutionBase(pageUrl);
    if (base.isEmpty() || TrimAll(links).isEmpty() || UrlRoot(base).isEmpty())
        return false;
    const bool localPage = IsLocalAddress(base);
    const QStringList exceptionList = exceptionLines(exceptions);
    QStringList result;
    for (const QString &rawLine : SplitLines(links)) {
        const QString line = TrimAll(rawLine);
        QString link;
        switch (classifyLink(localPage, line, exceptionList)) {
        case LinkKind::Keep:
            link = line;
            break;
        case LinkKind::Resolve:
            link = resolvedLink(localPage, base, line);
            if (link.isEmpty())
                continue;
            break;
        case LinkKind::Refuse:
            continue;
        }
        result.append(withSeparatorEncoded(link));
    }
    links = TrimAll(result.join(QLatin1String("\r\n"))).replace(QLatin1String("\r\n"), Separator);
    return true;
}

bool ResolveUrlArray(const QString &pageUrl, QString &pageText, const QString &urlattr,
                     const QString &exceptions)
{
    const QString base = resolutionBase(pageUrl);
    if (urlattr.isEmpty() || base.isEmpty() || pageText.isEmpty() || UrlRoot(base).isEmpty())
        return false;
    const RegexPattern pattern(QStringLiteral("(?:") + urlattr +
                                   QStringLiteral(")\\s*=\\s*[\"']?([^>\"']+)(?:\"|'| |/>|>)?"),
                               RegexPattern::IgnoreCase);
    if (!pattern.isValid())
        return false;
    const bool localPage = IsLocalAddress(base);
    const QStringList exceptionList = exceptionLines(exceptions);

    // One pass over the page: each attribute is rewritten where it stands.
    QString result;
    result.reserve(pageText.size() + pageText.size() / 8);
    qsizetype copied = 0;
    RegexMatchIterator it = pattern.globalMatch(pageText);
    while (it.hasNext()) {
        const RegexMatch match = it.next();
        runIdle();
        const QString raw = match.captured(1);
        QString value = TrimAll(raw);
        LinkKind kind = classifyLink(localPage, value, exceptionList);
        if (kind == LinkKind::Keep && !value.contains(Separator))
            continue;
        if (kind == LinkKind::Resolve) {
            value = NormalizeUrl(value);
            kind = classifyLink(localPage, value, exceptionList);
            if (kind == LinkKind::Resolve)
                value = resolvedLink(localPage, base, value);
        }
        value = kind == LinkKind::Refuse ? QString() : withSeparatorEncoded(value);
        QString rewritten = match.captured();
        const qsizetype at = match.capturedStart(1) - match.capturedStart();
        rewritten.replace(at, raw.size(), value);
        result += QStringView(pageText).mid(copied, match.capturedStart() - copied) + rewritten;
        copied = match.capturedEnd();
    }
    if (it.hasFailed())
        return false;
    if (copied > 0)
        pageText = result + QStringView(pageText).mid(copied);
    return true;
}

bool ResolveUrlArray(const QString &pageUrl, QString &pageText, const TRDataCj &rule)
{
    return ResolveUrlArray(pageUrl, pageText, rule.urlattr, rule.ljxzlw);
}

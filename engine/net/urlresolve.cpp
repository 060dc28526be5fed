#include "engine/net/urlresolve.h"

#include "engine/data/records.h"
#include "engine/net/url.h"
#include "engine/platform/idle.h"
#include "engine/rules/regex.h"
#include "engine/text/encoding.h"
#include "engine/text/text.h"

#include <QStringList>
#include <QStringMatcher>

#include <algorithm>
#include <vector>

namespace {

// The page address the links are resolved against: an absolute path from the rule's own configuration is
// read as the file URL it names. An address with control characters inside gives no base at all. A login in
// the page address stays out of the links made from it: they end up in stored rows and published values.
QString resolutionBase(const QString &pageUrl)
{
    const QString url = WithoutUserInfo(CleanPageAddress(pageUrl));
    if (url.startsWith(QLatin1Char('/')) && !url.startsWith(QLatin1String("//")))
        return QStringLiteral("file://") + url;
    return url;
}

// The list separator inside one link is percent-encoded, so that a link never becomes two entries when the
// joined list is split again ("x#-0-#/etc/passwd" stays one address).
const QString Separator = QStringLiteral("#-0-#");

bool holdsSeparator(const QString &link)
{
    return link.contains(u'#') && link.contains(Separator);
}

QString withSeparatorEncoded(QString link)
{
    return holdsSeparator(link) ? link.replace(Separator, QStringLiteral("%23-0-%23")) : link;
}

// The exception lines of a rule, each searched for ignoring case; the searchers are made once per page.
class Exceptions
{
public:
    explicit Exceptions(const QString &exceptions)
    {
        for (const QString &line : SplitLines(exceptions)) {
            const QString trimmed = TrimAll(line);
            if (!trimmed.isEmpty())
                m_matchers.emplace_back(trimmed, Qt::CaseInsensitive);
        }
    }

    bool heldBy(const QString &link) const
    {
        return std::any_of(m_matchers.begin(), m_matchers.end(),
                           [&link](const QStringMatcher &matcher) { return matcher.indexIn(link) >= 0; });
    }

private:
    std::vector<QStringMatcher> m_matchers;
};

// The page a link is resolved against, taken apart once per page: "//host/x" takes the page's scheme, "/x"
// its root, anything else its folder.
struct ResolutionBase
{
    explicit ResolutionBase(const QString &pageUrl)
        : url(resolutionBase(pageUrl)), root(UrlRoot(url)), isLocal(IsLocalAddress(url))
    {
        if (!root.isEmpty()) {
            schemeColon = UrlSchemeColon(url);
            dir = UrlDir(url);
        }
    }

    // False when there is nothing to resolve against.
    bool isUsable() const { return !url.isEmpty() && !root.isEmpty(); }

    QString absoluteLink(const QString &link) const
    {
        if (link.startsWith(QLatin1String("//")))
            return NormalizeUrlPath(schemeColon + link);
        if (link.startsWith(QLatin1Char('/')))
            return NormalizeUrlPath(root + link);
        return NormalizeUrlPath(dir + link);
    }

    // The resolved link, or empty when it came out local on a page that is not.
    QString resolvedLink(const QString &link) const
    {
        const QString resolved = absoluteLink(link);
        return !isLocal && IsLocalAddress(resolved) ? QString() : resolved;
    }

    QString url;
    QString root;
    bool isLocal = false;
    QString schemeColon;
    QString dir;
};

enum class LinkKind
{
    Resolve,
    Keep,
    Refuse
};

// Links that name a file here ("file:", drive and UNC paths) cannot be resolved; "/x" and "//host/x" are
// resolved against the page like any relative link. What the resolution gives is judged again, so a local
// address never comes out of a web page.
LinkKind classifyLink(bool localPage, const QString &link, const Exceptions &exceptions)
{
    if (link.isEmpty())
        return LinkKind::Keep;
    const bool rooted = NormalizeUrl(link).startsWith(QLatin1Char('/')); // also "\/x" and "\\host"
    if (!rooted && IsLocalAddress(link))
        return localPage ? LinkKind::Keep : LinkKind::Refuse;
    if (IsAbsoluteUrl(link) || exceptions.heldBy(link))
        return LinkKind::Keep;
    return LinkKind::Resolve;
}

} // namespace

bool ResolveUrl(const QString &pageUrl, const QString &exceptions, QString &links)
{
    const ResolutionBase base(pageUrl);
    if (!base.isUsable() || TrimAll(links).isEmpty())
        return false;
    const Exceptions exceptionList(exceptions);
    QStringList result;
    for (const QString &rawLine : SplitLines(links)) {
        const QString line = TrimAll(rawLine);
        QString link;
        switch (classifyLink(base.isLocal, line, exceptionList)) {
        case LinkKind::Keep:
            link = line;
            break;
        case LinkKind::Resolve:
            link = base.resolvedLink(line);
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
    if (urlattr.isEmpty() || pageText.isEmpty())
        return false;
    const ResolutionBase base(pageUrl);
    if (!base.isUsable())
        return false;
    const RegexPattern pattern(QStringLiteral("(?:") + urlattr +
                                   QStringLiteral(")\\s*=\\s*[\"']?([^>\"']+)(?:\"|'| |/>|>)?"),
                               RegexPattern::IgnoreCase);
    if (!pattern.isValid())
        return false;
    const Exceptions exceptionList(exceptions);

    // One pass over the page: each attribute value is rewritten where it stands.
    QString result;
    qsizetype copied = 0;
    const bool finished = pattern.forEachMatch(pageText, [&](const qsizetype *offsets) {
        runIdle();
        const qsizetype valueStart = offsets[2];
        const qsizetype valueEnd = offsets[3];
        const QString raw = pageText.mid(valueStart, valueEnd - valueStart);
        QString value = TrimAll(raw);
        LinkKind kind = classifyLink(base.isLocal, value, exceptionList);
        if (kind == LinkKind::Keep && !holdsSeparator(value))
            return true;
        if (kind == LinkKind::Resolve) {
            const QString tidied = NormalizeUrl(value);
            // A link the tidying left as it was is judged as before.
            if (tidied != value)
                kind = classifyLink(base.isLocal, tidied, exceptionList);
            value = tidied;
            if (kind == LinkKind::Resolve)
                value = base.resolvedLink(value);
        }
        if (result.isEmpty())
            result.reserve(pageText.size() + pageText.size() / 8);
        result += QStringView(pageText).mid(copied, valueStart - copied);
        if (kind != LinkKind::Refuse)
            result += withSeparatorEncoded(value);
        copied = valueEnd;
        return true;
    });
    if (!finished)
        return false;
    if (copied > 0)
        pageText = result + QStringView(pageText).mid(copied);
    return true;
}

bool ResolveUrlArray(const QString &pageUrl, QString &pageText, const TRDataCj &rule)
{
    return ResolveUrlArray(pageUrl, pageText, rule.urlattr, rule.ljxzlw);
}

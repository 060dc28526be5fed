/*
 * Answers which site a host belongs to, for deciding where login cookies may go. CookieScopeOf
 * reduces addresses to hosts with UrlHost and sorts them into exact hosts and registrable domains;
 * CookieScope::contains later tests a host against both lists. Names are compared in lower case,
 * and the public suffix list is loaded once and shared.
 */
#include "engine/net/hosts.h"

#include <QHostAddress>

#include <curl/curl.h>
#include <libpsl.h>

namespace {

// The newest list the system has (or the one built into libpsl); it lives as long as the process.
const psl_ctx_t *publicSuffixes()
{
    static const psl_ctx_t *context = psl_latest(nullptr);
    return context;
}

QString withoutBrackets(const QString &host)
{
    return host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) ? host.mid(1, host.size() - 2)
                                                                                : host;
}

} // namespace

QString UrlHost(const QString &url)
{
    // Failure at any step leaves the host empty, which callers treat as no host.
    CURLU *handle = curl_url();
    if (!handle)
        return {};
    QString host;
    // The flags libcurl itself uses when a transfer is given an address.
    if (curl_url_set(handle, CURLUPART_URL, url.toUtf8().constData(),
                     CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        char *part = nullptr;
        // Punycode gives an international name one ASCII spelling, so its two written forms
        // compare equal.
        if (curl_url_get(handle, CURLUPART_HOST, &part, CURLU_PUNYCODE) == CURLUE_OK && part) {
            host = QString::fromUtf8(part).toLower();
            curl_free(part);
        }
    }
    curl_url_cleanup(handle);
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1); // "example.com." is the same host
    return host;
}

bool IsIpAddress(const QString &host)
{
    QHostAddress address;
    // IPv6 hosts come from a URL in brackets, as "[::1]", which QHostAddress does not parse.
    return !host.isEmpty() && address.setAddress(withoutBrackets(host));
}

bool IsPublicSuffix(const QString &domain)
{
    const QByteArray name = domain.toLower().toUtf8();
    return !name.isEmpty() && !IsIpAddress(domain) && publicSuffixes() &&
           psl_is_public_suffix2(publicSuffixes(), name.constData(), PSL_TYPE_ANY) != 0;
}

QString RegistrableDomain(const QString &host)
{
    const QString lower = host.toLower();
    // Without a suffix list the whole host stands in for its domain, which narrows the scope
    // rather than widening it.
    if (lower.isEmpty() || IsIpAddress(lower) || !publicSuffixes())
        return lower;
    const QByteArray name = lower.toUtf8();
    const char *registrable = psl_registrable_domain(publicSuffixes(), name.constData());
    // psl_registrable_domain points into name; none means the host is a suffix itself.
    return registrable ? QString::fromUtf8(registrable) : lower;
}

bool HostWithinDomain(const QString &host, const QString &domain)
{
    if (host.isEmpty() || domain.isEmpty())
        return false;
    if (host.compare(domain, Qt::CaseInsensitive) == 0)
        return true;
    if (IsIpAddress(host))
        return false;
    return host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
}

bool CookieScope::contains(const QString &host) const
{
    if (host.isEmpty())
        return false;
    const QString lower = host.toLower();
    if (hosts.contains(lower))
        return true;
    for (const QString &domain : domains) {
        if (HostWithinDomain(lower, domain))
            return true;
    }
    return false;
}

CookieScope CookieScopeOf(const QStringList &addresses)
{
    CookieScope scope;
    for (const QString &address : addresses) {
        const QString host = UrlHost(address.trimmed());
        if (host.isEmpty())
            continue;
        QStringList &entries = IsIpAddress(host) || IsPublicSuffix(host) ? scope.hosts : scope.domains;
        const QString entry = &entries == &scope.hosts ? host : RegistrableDomain(host);
        if (!entries.contains(entry))
            entries.append(entry);
    }
    return scope;
}

#pragma once

#include <QString>
#include <QStringList>

// Hosts and the domains they belong to. Every decision that depends on a host (which cookies go along,
// whether an address is the rule's own site) reads it with UrlHost from the address exactly as it is
// requested, so that no spelling means one host to a check and another to the transfer.

// The host of an address as libcurl reads it for the request: lower case, an internationalised name in its
// ASCII form ("xn--..."), an IPv6 address in brackets, empty when the address has no readable host.
QString UrlHost(const QString &url);

// The registrable domain of a host by the public suffix list ("www.example.co.uk" gives "example.co.uk",
// "a.localhost" gives "a.localhost"). A host with nothing wider of its own (an IP address, a public suffix,
// a single label) gives the host itself; an empty host gives an empty text.
QString RegistrableDomain(const QString &host);
// Whether the public suffix list names domain as a suffix under which anyone may register ("com",
// "co.uk", "github.io"); a name the list does not know counts as a suffix of its own top level.
bool IsPublicSuffix(const QString &domain);
// A host given as an IPv4 or IPv6 address.
bool IsIpAddress(const QString &host);
// host equals domain or is a name under it ("a.b.example.com" within "example.com"). Never for an empty
// host or domain, and an IP address only within itself.
bool HostWithinDomain(const QString &host, const QString &domain);

// The site a set of cookies belongs to (a collection rule's login cookies: the site of its list and login
// addresses). A host stands for its registrable domain and every name under it; a host that has none of its
// own (an IP address, a single label such as "localhost", a public suffix) stands only for itself.
struct CookieScope
{
    QStringList domains;
    QStringList hosts;

    bool isEmpty() const { return domains.isEmpty() && hosts.isEmpty(); }
    // Whether a host (as UrlHost reads it) belongs to the site.
    bool contains(const QString &host) const;
};

// The scope of the hosts of these addresses; addresses without a readable host add nothing.
CookieScope CookieScopeOf(const QStringList &addresses);

/*
 * Hands an address to the installed opener as it is; isWebLink() is the separate test to make
 * first on collected links.
 */
#include "console/urlopener.h"

#include "engine/platform/services.h"

#include <QUrl>

void openExternalUrl(const QUrl &url)
{
    if (const auto &open = services().openUrl)
        open(url);
}

bool isWebLink(const QString &link)
{
    const QUrl url(link.trimmed());
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

/*
 * Picks the HTML of the welcome page: the fetch service's answer if it carries the expected words,
 * otherwise the local file.
 */
#include "console/welcomepage.h"

#include "engine/net/nethttp.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/services.h"
#include "engine/text/text.h"

#include <QFile>

std::optional<QString> fetchWelcomePageOverHttp(const QString &address)
{
    PageReply page;
    if (!HttpGetPage({.url = address, .allowCaching = false}, page))
        return std::nullopt;
    return page.text;
}

QString welcomePageHtml(const QString &remoteUrl)
{
    if (const auto &fetch = services().fetchWelcomePage; fetch && !remoteUrl.isEmpty()) {
        const std::optional<QString> remote = fetch(remoteUrl);
        // A fetch can succeed and still bring some other page, such as a proxy's login form; the
        // words tell them apart.
        if (remote && FindText(QStringLiteral("Welcome to Orvinta"), *remote, false) > 0)
            return *remote;
    }
    QFile local(ProgramFolder() + QStringLiteral("welcome.html"));
    if (!local.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(local.readAll());
}

/*
 * Turns a collection rule's options into a page request and sends it. RuleRequest and JobRequest
 * both build through requestOf and differ in the list address they pass on for the cookie scope.
 * FetchByRule stores the reply's cookies in the rule, so a request built after a fetch carries
 * them.
 */
#include "run/rulefetch.h"

#include "engine/data/settings.h"
#include "engine/net/fetch.h"
#include "engine/net/url.h"

namespace {

PageRequest requestOf(const TRDataCj &rule, const QString &url, const QString &referer, const QString &origin,
                      const QString &listAddress)
{
    // noProxy is read from the program-wide BaseSettings, not from the rule.
    return {.url = url,
            .referer = referer,
            .origin = origin,
            .userAgent = rule.pickedUserAgent,
            .cookies = rule.lgcookies,
            .cookieScope = RuleCookieScope(rule, listAddress),
            .useCookies = rule.syncookies,
            .codepage = rule.codepage,
            .urlEncode = rule.isurlencode,
            .forceTls = rule.usessl,
            .allowCompression = rule.Compresspage,
            .allowCaching = rule.cachecontrol,
            .noProxy = BaseSettings.proxyget};
}

} // namespace

PageRequest RuleRequest(const TRDataCj &rule, const QString &url, const QString &referer,
                        const QString &origin)
{
    return requestOf(rule, url, referer, origin, QString());
}

PageRequest JobRequest(const TRDataFile &job, const QString &url, const QString &referer,
                       const QString &origin)
{
    return requestOf(job.datacj, url, referer, origin, job.listlink);
}

bool FetchByRule(TRDataCj &rule, const PageRequest &request, PageReply &reply)
{
    const bool fetched = rule.usegetpost ? FetchWithParams(request, reply) : FetchPage(request, reply);
    // Runs even when fetched is false, so a failed fetch also replaces the rule's cookies.
    rule.lgcookies = reply.cookies;
    return fetched;
}

QString LoggedAddress(const QString &address)
{
    return MaskUrlPassword(address);
}

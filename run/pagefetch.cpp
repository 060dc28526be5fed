#include "run/pagefetch.h"

#include "engine/data/settings.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/text/text.h"
#include "run/rulefetch.h"

#include <algorithm>

namespace {

// A page that carries the hijack signature is fetched again, in at most this many series of attempts.
constexpr int MaxFetchSeries = 6;

int accessDelayMilliseconds(const TRDataCj &rule)
{
    return int(std::clamp<qint64>(qint64(rule.accessdelay) * 1000, 0, INT_MAX));
}

// One series: up to NetAttempts attempts until one succeeds.
PageFetchEnd fetchSeries(TRDataCj &rule, const PageRequest &request, PageReply &reply,
                         const PageSeriesSteps &steps)
{
    const int attempts = std::max(1, runState().NetAttempts);
    for (int number = 1; number <= attempts; ++number) {
        if (steps.stopRequested())
            return PageFetchEnd::Stopped;
        WaitPumping(accessDelayMilliseconds(rule));
        if (steps.attemptStart)
            steps.attemptStart();
        // The cookies as the answers so far left them: the rule's cookie text is one, updated in place.
        PageRequest attempt = request;
        attempt.cookies = rule.lgcookies;
        reply = PageReply();
        const bool fetched = FetchByRule(rule, attempt, reply);
        if (steps.stopRequested())
            return PageFetchEnd::Stopped;
        if (fetched)
            return PageFetchEnd::Fetched;
        if (number < attempts)
            AddWorkLog(WorkView::Info, QStringLiteral("状态：访问网页失败，尝试重新访问"), LogColour::Green);
    }
    return PageFetchEnd::Failed;
}

} // namespace

bool CarriesHijackSignature(const QString &page)
{
    const QString &signature = BaseSettings.Trojancode;
    return !signature.isEmpty() && FindText(signature, page, false) > 0;
}

PageFetchEnd FetchPageSeries(TRDataCj &rule, const PageRequest &request, PageReply &reply,
                             const PageSeriesSteps &steps)
{
    for (int series = 1; series <= MaxFetchSeries; ++series) {
        if (steps.seriesStart)
            steps.seriesStart();
        const PageFetchEnd end = fetchSeries(rule, request, reply, steps);
        if (end != PageFetchEnd::Fetched || !CarriesHijackSignature(reply.text))
            return end;
    }
    return PageFetchEnd::Fetched;
}

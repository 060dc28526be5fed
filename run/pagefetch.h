#pragma once

#include "engine/data/records.h"
#include "engine/net/requests.h"
#include "engine/platform/runstate.h"

#include <QString>

#include <functional>

// How pages are fetched by a collection rule (list pages, collection pages and their paging pages): series of
// attempts with the rule's access delay before each, repeated while the answer carries the carrier's hijack
// signature.

// How a series of attempts ended.
enum class PageFetchEnd
{
    Fetched, // the reply holds the page (after the last series also one that still carries the signature)
    Failed,  // every attempt of a series failed
    Stopped  // a stop was requested (taken by default: the run is then no longer working)
};

// Whether a page carries the hijack signature of the settings (BaseSettings.Trojancode, ignoring case):
// a carrier that swaps its own page in gets it fetched again. The one comparison for list pages, article
// pages and the duplicate check's answers alike.
bool CarriesHijackSignature(const QString &page);

// What a caller adds to the series: the lines it writes, and how a stop request is heard.
struct PageSeriesSteps
{
    std::function<void()> seriesStart = {};  // as each series begins
    std::function<void()> attemptStart = {}; // before each attempt, once the access delay has passed
    // The stop test before and after every attempt. An article's pages take the request, which ends the
    // work; the list round only looks, and ends the round itself.
    bool (*stopRequested)() = TakeStopRequest;
};

// Up to six series of NetAttempts attempts (at least one). Before and after every attempt a stop request
// ends the fetch; before every attempt the rule's access delay passes while events are dispatched; a failed
// attempt with attempts left says so in green. A series whose page carries the hijack signature is
// repeated; the sixth page is used as it came. Every attempt sends the rule's cookies as the answers so far
// left them.
PageFetchEnd FetchPageSeries(TRDataCj &rule, const PageRequest &request, PageReply &reply,
                             const PageSeriesSteps &steps = {});

#pragma once

#include "engine/data/records.h"
#include "engine/net/requests.h"

#include <QString>

#include <functional>

// How the pages of an article (its collection pages and their paging pages) are fetched: series of attempts
// with the rule's access delay before each, repeated while the answer carries the carrier's hijack
// signature.

// How a series of attempts ended.
enum class PageFetchEnd
{
    Fetched, // the reply holds the page (after the last series also one that still carries the signature)
    Failed,  // every attempt of a series failed
    Stopped  // a stop was requested; the run is no longer working
};

// Whether a page carries the hijack signature of the settings (BaseSettings.Trojancode, ignoring case):
// a carrier that swaps its own page in gets it fetched again.
bool CarriesHijackSignature(const QString &page);

// Up to six series of NetAttempts attempts (at least one). Before and after every attempt a stop request
// ends the fetch (TakeStopRequest); before every attempt the rule's access delay passes while events are
// dispatched; a failed attempt with attempts left says so in green. A series whose page carries the hijack
// signature is repeated; the sixth page is used as it came. seriesStart is called as each series begins.
// The rule's cookies follow the answers.
PageFetchEnd FetchPageSeries(TRDataCj &rule, const PageRequest &request, PageReply &reply,
                             const std::function<void()> &seriesStart = {});

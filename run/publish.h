#pragma once

#include "engine/data/articlejob.h"
#include "engine/text/json.h"

// The last stage of an article: the publishing parameters get their values from the final data items, and
// the article is posted to the user's site (and, for forums, followed by its replies). Everything runs on
// the GUI thread; the POSTs pump events while they wait, so Stop and the watchdog stay live.

// What a publishing routine reports. ok is the routine's own verdict (the run records code 9 or 10 when it
// is false); accepted says whether the site took the article itself, which stays true when a later reply
// fails. Whenever accepted is true, job.accepted was called once, right after the main post was judged and
// before the first reply.
struct PublishResult
{
    bool ok = false;
    bool accepted = false;
};

// Final item values and publishing parameter values. Items that hold several addresses get their
// separator code after each "#-0-#" (written back into the document, which the upload reads later); then
// every parameter with a value template takes its value: the template's own random strings, time tags and
// picks are expanded, its leftover tags removed, and the item and list values inserted as stored.
void MergePageItems(Json &document, TRDataFile &job);

// Posts the article to the rule's publishing address and judges the answer.
PublishResult PublishArticle(TRDataFile &job);

// Posts the article and then its reply texts, one POST each to the reply address, as the site's answer
// instructs.
PublishResult PublishWithReply(TRDataFile &job);

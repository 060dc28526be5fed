#pragma once

#include "engine/data/articlejob.h"
#include "engine/data/records.h"
#include "engine/net/requests.h"

#include <QString>

// Page requests made with a collection rule's request options: its cookies (sent only to the rule's own
// site and updated by that site's answers when the rule keeps cookies), the user agent it picked for the
// run, its code page, address encoding, forced TLS, compression and caching. The list round, the
// collection pages and the rule tester fetch through these.

// origin: where url was found, the page's address; empty when it comes from the rule's own configuration.
// The referer is only a header and says nothing about where an address came from.
PageRequest RuleRequest(const TRDataCj &rule, const QString &url, const QString &referer,
                        const QString &origin);
// The same for a page of a job: the job's list address (the round's list page, or the page the article
// was found on) belongs to the rule's cookie site too.
PageRequest JobRequest(const TRDataFile &job, const QString &url, const QString &referer,
                       const QString &origin);
// A GET, or the rule's POST of the address's own query with a GET fall-back when the rule says usegetpost.
// The rule's cookies become those of the answers.
bool FetchByRule(TRDataCj &rule, const PageRequest &request, PageReply &reply);

// An address as the work log shows it: a password in it masked.
QString LoggedAddress(const QString &address);

#pragma once

#include "engine/data/articlejob.h"
#include "engine/rules/regexhelpers.h"
#include "engine/text/json.h"

#include <QString>

// The collection pages of an article: the chain of pages its page document names, the first fetched from the
// article's link and each further one from an address composed on the page before it. The routines take the
// job and the page document (PageDocument), so the article run and the rule tester call the same ones; they
// report in the work record and the source view ("采集源码") and never throw on bad input.
//
// origin, for every address fetched: where the address came from, for the rule that a local address (a file
// of this machine) is read only from the rule itself or from a page that is local too. It is the address of
// the page the address was found on or composed from (the article's list page, job.listlink, for the first
// page; the page before for each further page), or empty for an address the user typed into the rule.

// Fetches the page at the page object's "url" with the rule's request options, its attempts and its hijack
// check, the page's own address as referer. On success html holds the page and "url" the address it was
// finally fetched from (after redirects). False when the page has no address, could not be fetched (counted
// in FailedListFetches while a run is working; outside a run the work stops) or came back empty.
bool FetchCollectPage(TRDataFile &job, Json &page, QString &html, const QString &origin);

// The address of the page after page pageIndex, from that page's html: the page's next-page rule ("rule")
// finds the values, its template ("urlrule") composes them with item references, and the result is made
// absolute against the page's address. Empty when pageIndex is the last page, when the rule finds nothing,
// or when a local address was composed on a page that is not local (the chain then ends with the pages it
// has).
QString FetchLowerPage(TRDataFile &job, const Json &document, int pageIndex, const QString &html);

// The next page's address template with the values its rule found: every "<%" name "%>" (any case) the
// value of that name, a "#" in a value kept inside the address as "%23". Item references and leftover tags
// are the caller's.
QString FillLowerPageTemplate(const QString &urlrule, const QList<Tsubpara> &values);

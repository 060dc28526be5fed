#pragma once

#include "engine/data/articlejob.h"
#include "engine/text/json.h"

#include <QSet>
#include <QString>
#include <QStringList>

// Data paging: one collection page of an article (the page marked isspparent) continues over further paging
// pages, whose values of the paging items (issp, regexsp) are appended to the page's items. The rule finds
// the paging pages either by an area and its links on each page (mode 1), or by numbering them from the
// paging page's own address (mode 2). Paging never fails the article: what could not be collected is left
// out, with a line in the work record.

// The addresses of the paging pages, in the order found or built: entry 0 is the paging page itself. An
// address is held once; beside each the address of the page it was found on or built from (its origin, for
// the rule on local addresses).
class PagingAddressList
{
public:
    // False when the address is already in the list.
    bool append(const QString &address, const QString &origin);
    // Room for that many more addresses.
    void reserveMore(qsizetype count);
    qsizetype size() const { return m_addresses.size(); }
    bool isEmpty() const { return m_addresses.isEmpty(); }
    const QString &at(qsizetype i) const { return m_addresses.at(i); }
    const QString &originAt(qsizetype i) const { return m_origins.at(i); }
    const QStringList &addresses() const { return m_addresses; }

private:
    QStringList m_addresses;
    QStringList m_origins;
    QSet<QString> m_known;
};

// At most this many paging addresses are built or followed besides the paging page itself.
constexpr qsizetype MaxPagingAddresses = 2000;

// Collects the paging items of the paging page from its paging pages, by the rule's mode (subpageflag);
// html is the paging page's own source. Mode 0 does nothing.
void CollectPaging(TRDataFile &job, Json &document, const QString &html);

// Mode 1: adds the paging links found in html (a page whose address is origin) to the list: the rule's
// paging area, its links, each composed by the paging address template with item references and made
// absolute against the paging page (entry 0).
void ParsePagingLinks(TRDataFile &job, const Json &document, int pageIndex, PagingAddressList &list,
                      const QString &html, const QString &origin);

// Fetches one paging page with the rule's request options, attempts and hijack check. Empty when it could
// not be fetched (outside a run that stops the work) or, in mode 1, when it came back empty.
QString FetchPagingPage(TRDataFile &job, const QString &url, const QString &referer, const QString &origin);

// ---- the pieces the rule tester runs too

// A paging rule in which tag ("<%content%>", "<%fileid%>") marks the one value to cut out, as a pattern.
QString PagingRulePattern(const QString &rule, const QString &tag);

// The numbers of mode 2 as they go into the addresses: from start to end (the rule's texts; both must read
// as whole numbers) by step, each at least as wide as the bound it counts from, with zeros in front. The
// numbers stop at the end text, at a step below 1, when the next number leaves the open range between the
// bounds, or after limit numbers (*capped then tells that more would have followed).
struct PagingNumbering
{
    QString startText;
    QString endText;
    qint64 step = 0;
};
QStringList PagingNumberTexts(const PagingNumbering &numbering, qsizetype limit, bool *capped = nullptr);

// Mode 2: adds the numbered paging addresses to the list, from the paging page's address (entry 0, which
// must be there): the part the decomposition rule cuts out of it, the numbers from start to end by the step
// (zero-padded to the width of their bound), each put into the address template.
void BuildPagingUrls(TRDataFile &job, const Json &document, int pageIndex, PagingAddressList &list);

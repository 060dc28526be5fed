#pragma once

#include <QString>

struct TRDataCj;

// Relative links made absolute against the page they were found on. A login in the page's address
// ("user:password@") is not copied into them: they are stored and published (see WithPageLogin).

// links: a text of lines. Each line that is not empty, not absolute, not a local path and holds none of the
// exception lines (ignoring case) is resolved against the page URL; the lines come back joined by "#-0-#",
// with that separator percent-encoded inside each link. A local address on a page that is not itself local
// is dropped, also one the resolution made. False when the page URL or the links are blank, the page URL has
// no root or holds control characters.
bool ResolveUrl(const QString &pageUrl, const QString &exceptions, QString &links);

// Every value of the attributes named by urlattr (a regular-expression alternation such as "src|href") in the
// page text made absolute, except absolute ones, local paths and those holding an exception line; the "#-0-#"
// separator inside a value is percent-encoded. A local address on a page that is not itself local is
// emptied. False when urlattr, the page URL, the page text or the page's root is empty, or the page URL holds
// control characters.
bool ResolveUrlArray(const QString &pageUrl, QString &pageText, const QString &urlattr,
                     const QString &exceptions);
// The same with the collection rule's urlattr and its link exceptions ljxzlw.
bool ResolveUrlArray(const QString &pageUrl, QString &pageText, const TRDataCj &rule);

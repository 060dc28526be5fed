#pragma once

#include "engine/net/hosts.h"
#include "engine/platform/transferfile.h"

#include <QString>

#include <optional>

// What the page and download routines take and what they give back. Callers name only what differs from a
// plain request, in declaration order:
//
//     PageReply page;
//     if (FetchPage({.url = address, .referer = listUrl, .origin = listUrl, .cookies = rule.lgcookies,
//                    .useCookies = rule.syncookies, .codepage = rule.codepage}, page))
//         rule.lgcookies = page.cookies;
//
// A request holds only inputs and a reply only results, so what was in/out before (the final address, the
// cookies, the name written) is a request field going in and a reply field coming out.

// One page request: a GET (HttpGetPage, FetchPage) or a form POST (HttpPostPage, FetchPost, and
// FetchWithParams, which POSTs first and falls back to a GET).
struct PageRequest
{
    QString url{};
    // The Referer header (made absolute against url).
    QString referer{};
    // Where the address came from: empty for the rule's own configuration, otherwise the address of the
    // page it was found on. A local address (see IsLocalAddress) is read only from the rule or a local page.
    QString origin{};
    // The User-Agent header; empty sends the settings' agent (BaseSettings.userAgent).
    QString userAgent{};
    // The cookie text sent with the request ("a=1;b=2"), each cookie only to the host of url and the names
    // under it.
    QString cookies{};
    // The site the cookie text belongs to (a collection rule's own site). When given, the cookies go only to
    // hosts of that site, also along redirects, and only cookies that hosts of the site set come back in the
    // reply: another site neither gets the rule's login nor slips its own cookies into the rule. A site
    // that names no host gets them nowhere. Without one the cookies belong to the host of url.
    std::optional<CookieScope> cookieScope{};
    // Set-Cookie lines of the answers update the cookie text the reply carries back.
    bool useCookies = false;
    // The page's code page (0: as the page declares it or as detected); with urlEncode also the code page
    // in which the address's non-ASCII characters are percent-encoded.
    int codepage = 0;
    bool urlEncode = false;
    // The page text starts with the answer's header lines.
    bool containHeader = false;
    // Every hop goes over TLS, also one the address or a redirect names as http://.
    bool forceTls = false;
    bool allowCompression = true;
    // False asks every cache on the way for a fresh copy (no-cache).
    bool allowCaching = true;
    // POST only: the form body (FetchPost joins its lines with "&"); FetchWithParams sends these parameters
    // after the address's own query.
    QString postData{};
    // POST only: the request goes direct instead of through the settings' proxy (a GET always uses it).
    bool noProxy = false;
};

struct PageReply
{
    // The decoded page; empty after a failure, except that a page that arrived in part counts as fetched.
    QString text{};
    // The final address after redirects of a fetched GET; otherwise the address as requested.
    QString url{};
    // The request's cookie text, updated by the answers when useCookies was set: carry it into the next
    // request (the rule's lgcookies).
    QString cookies{};
    // The HTTP status of the last answer; 0 when none came.
    int status = 0;
};

// One file download: over HTTP or HTTPS (HttpDownloadFile, HttpPostDownloadFile), over FTP
// (FtpDownloadFile reads url, folder, name, nameType and sameMode), or one attachment of an article
// (DownloadAttachment reads url, referer, origin, folder, name, nameType and sameMode; the collection rule
// gives the rest). The defaults are a GET that may replace a file of the same name.
struct DownloadRequest
{
    QString url{};
    // The Referer header.
    QString referer{};
    // Where the address came from, as for a page: empty for the rule's own configuration, otherwise the page
    // it was found on. A local file is copied only from the rule or a local page.
    QString origin{};
    // The folder the file goes into; it must exist (an attachment's folder is created when missing).
    QString folder{};
    // The proposed name; the download makes it one safe name in folder.
    QString name{};
    // 0 the proposed name; 1 the proposed name plus the source's extension; 2 the source's name; 3 the
    // source's name with the proposed name's extension. The source's name comes from the answer's headers
    // or the address.
    int nameType = 0;
    // When a file of the chosen name exists: 0 a free name beside it, 1 keep it and skip, 2 replace it.
    int sameMode = 2;
    // One Cookie line, sent only to the host of cookieSite (of url when empty).
    QString cookies{};
    QString cookieSite{};
    // The User-Agent header; empty sends the settings' agent (BaseSettings.userAgent).
    QString userAgent{};
    int codepage = 0;
    bool urlEncode = false;
    bool forceTls = false;
    bool allowCompression = true;
    bool allowCaching = true;
    // HttpPostDownloadFile's form body.
    QString postData{};
    // Every hop must be https://: a request or redirect to anything else (FTP too) is refused, never made,
    // and DownloadReply::refusedUrl names it.
    bool httpsOnly = false;
    // The file may not pass this many bytes (-1: no limit); the transfer stops as soon as it does and the
    // download fails.
    qint64 maxBytes = -1;
};

struct DownloadReply
{
    // The name written, or the name of the file kept in skip mode; otherwise the proposed name as it came.
    QString name{};
    // The transfer file (its path) a failed download left for the next attempt to resume; empty otherwise.
    QString transferLeft{};
    // After a redirect to FTP (HttpDownloadRedirectedToFtp), the FTP address; otherwise the address as
    // requested.
    QString url{};
    // With httpsOnly: the address (as requested or as a redirect named it) that was refused.
    QString refusedUrl{};
    // The file written (HttpDownloadDone), so that a caller acts on that very file and not on whatever its
    // name may lead to later; invalid otherwise.
    FileIdentity file{};
};

#pragma once

#include "engine/net/requests.h"

#include <QString>

struct TRDataCj;
struct TRDataFile;

// How page addresses are fetched (a local file or folder, a GET, a POST with a GET fall-back) and how one
// attachment of an article is downloaded. None of these routines throws; failures are false results or
// empty texts.
//
// Local addresses (IsLocalAddress: "file:", drive, UNC and absolute paths) are read only when the address
// comes from the rule itself or from a page that was itself local: the request's origin says where an address
// was found (empty: the rule's own configuration). A refused address is logged with LogRefusedLocalAddress.

bool FetchPage(const PageRequest &request, PageReply &reply);
// POSTs request.postData with its line breaks turned into "&".
bool FetchPost(const PageRequest &request, PageReply &reply);
// The rule's POST of the address's own query followed by request.postData, with a GET when the POST fails
// or answers outside 200 to 399; both with request.userAgent.
bool FetchWithParams(const PageRequest &request, PageReply &reply);
// Up to NetAttempts + 1 GETs until one succeeds; the page text, empty after the last failure.
QString FetchWithRetry(const QString &url, int codepage, bool forceTls);

// A local page: a file (gzip allowed) decoded as a page, or a folder listing. ok false when the file cannot
// be read; a mask without matches gives an empty text and true.
QString ReadLocalPage(const QString &path, int codepage, bool *ok = nullptr);

// The red work-log line of a local address that came from a web page:
// "错误：网页中的本地文件地址不允许读取：" followed by the address.
void LogRefusedLocalAddress(const QString &address);
// Whether an address may be read (LocalAddressAllowed); a refused one gets its red line.
bool LocalAddressUsable(const QString &origin, const QString &address);

// The text after the first "?", or an empty text.
QString UrlQuery(const QString &url);

// The site a collection rule's login cookies (lgcookies) belong to: the registrable domains of its list
// addresses as the list round expands them (value templates filled in), of the list address in work
// (listAddress, the round's or the article's list page) and of its login address. Pages and attachments
// send them only to hosts of that site; a rule none of whose addresses names a host sends them nowhere.
CookieScope RuleCookieScope(const TRDataCj &rule, const QString &listAddress = QString());

// Downloads one attachment of the article, with the collection rule's access delay, request options, user
// agent and login cookies (sent only to the rule's own site, RuleCookieScope with the job's list address);
// log lines go to the work log. On true
// writtenName is the name of the file in the folder, and *wroteFile says whether this download wrote it
// (false when a file of that name was kept in skip mode: someone else's file). *transferFile names the
// transfer file a failed download left in the folder for the next attempt to resume (empty: none).
bool DownloadAttachment(const TRDataFile &job, const DownloadRequest &request, QString &writtenName,
                        bool *wroteFile = nullptr, QString *transferFile = nullptr);

#pragma once

#include "engine/net/requests.h"

#include <QString>

// Page requests and file downloads over HTTP and HTTPS. Each creates its own client, publishes it in
// CurrentHttpClient for Stop and the watchdog, reports progress through the status sink and never throws.

// GET a page: reply.url becomes the final address and reply.text the decoded page. A page that arrived
// only in part counts as fetched, with a warning in the log.
bool HttpGetPage(const PageRequest &request, PageReply &reply);
// POST request.postData as a form; reply.status is the HTTP status of the answer.
bool HttpPostPage(const PageRequest &request, PageReply &reply);

// Results of the two downloads.
enum HttpDownloadResult
{
    HttpDownloadDone = 0,
    HttpDownloadFailed = 1,
    HttpDownloadRedirectedToFtp = 2,
    HttpDownloadSameNameKept = 3,
    HttpDownloadNoTransferFile = 4
};

// Downloads request.url into request.folder through the transfer file proposed name + "._tmp"; the result
// code. reply.name is the name written on result 0, reply.url the FTP address on result 2.
int HttpDownloadFile(const DownloadRequest &request, DownloadReply &reply);
int HttpPostDownloadFile(const DownloadRequest &request, DownloadReply &reply);

// The address exactly as a request sends it: tidied (NormalizeUrl), without its fragment, and encoded in the
// code page when urlEncode is set. Read hosts from this (UrlHost) for every decision about the request.
QString RequestAddress(const QString &url, bool urlEncode, int codepage);

// The largest page body kept in memory (default 256 MiB); a larger answer fails the request.
qint64 PageSizeLimit();
void SetPageSizeLimit(qint64 bytes);

#pragma once

#include <QString>

// Page requests and file downloads over HTTP and HTTPS. Each creates its own client, publishes it in
// CurrentHttpClient for Stop and the watchdog, reports progress through the status sink and never throws.

// GET a page: on success url is the final address and text the decoded page (headers first with
// containHeader). A page that arrived only in part counts as fetched, with a warning in the log.
bool HttpGetPage(QString &url, QString &text, QString &cookies, bool containHeader, bool useCookies,
                 bool forceTls, int codepage, bool allowCompression, bool allowCaching, bool urlEncode,
                 const QString &userAgent, const QString &referer);

// POST postData as a form; status is the HTTP status of the answer.
bool HttpPostPage(int &status, QString &text, QString &cookies, bool containHeader, bool noProxy,
                  bool useCookies, bool forceTls, int codepage, bool allowCompression, bool allowCaching,
                  bool urlEncode, const QString &postData, const QString &referer, const QString &url);

// Results of the two downloads.
enum HttpDownloadResult
{
    HttpDownloadDone = 0,
    HttpDownloadFailed = 1,
    HttpDownloadRedirectedToFtp = 2,
    HttpDownloadSameNameKept = 3,
    HttpDownloadNoTransferFile = 4
};

// Downloads url into folder through the transfer file name + "._tmp". name is the proposed name on entry
// and the name written on result 0; on result 2 url is the FTP address. The cookie line goes only to
// cookieSite's host (the host of url when empty).
int HttpDownloadFile(QString &url, const QString &referer, const QString &folder, bool forceTls, int sameMode,
                     int codepage, QString &name, int nameType, bool allowCompression, bool allowCaching,
                     bool urlEncode, const QString &cookies, const QString &cookieSite = QString());
int HttpPostDownloadFile(QString &url, const QString &referer, const QString &folder, bool forceTls,
                         int sameMode, int codepage, QString &name, int nameType, bool allowCompression,
                         bool allowCaching, bool urlEncode, const QString &cookies, const QString &postData,
                         const QString &cookieSite = QString());

// The largest page body kept in memory (default 256 MiB); a larger answer fails the request.
qint64 PageSizeLimit();
void SetPageSizeLimit(qint64 bytes);

// An address with its password replaced by "***", for log lines.
QString MaskUrlPassword(const QString &url);

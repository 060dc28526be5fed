#pragma once

#include <QString>

struct TRDataFile;

// How page addresses are fetched (a local file or folder, a GET, a POST with a GET fall-back) and how one
// attachment of an article is downloaded. None of these routines throws; failures are false results or
// empty texts.
//
// Local addresses ("file://", a drive-letter path, or an absolute path of the rule's configuration) are read
// only when the address comes from the rule itself or from a page that was itself local: the referer says
// where an address was found (empty: the rule's own configuration).

bool FetchPage(QString &url, QString &text, QString &cookies, bool containHeader, bool useCookies,
               bool forceTls, int codepage, bool allowCompression, bool allowCaching, bool urlEncode,
               const QString &userAgent, const QString &referer);
bool FetchPost(int &status, QString &text, QString &cookies, bool containHeader, bool noProxy,
               bool useCookies, bool forceTls, int codepage, bool allowCompression, bool allowCaching,
               bool urlEncode, const QString &postData, const QString &referer, const QString &url);
// The rule's POST of the address's own query plus the extra parameters, with a GET when the POST fails.
bool FetchWithParams(QString &url, QString &text, QString &cookies, bool containHeader, bool noProxy,
                     bool useCookies, bool forceTls, int codepage, bool allowCompression, bool allowCaching,
                     bool urlEncode, const QString &extraParams, const QString &userAgent,
                     const QString &referer);
// Up to NetAttempts + 1 GETs until one succeeds; the page text, empty after the last failure.
QString FetchWithRetry(const QString &url, int codepage, bool forceTls);

// A local page: a file (gzip allowed) decoded as a page, or a folder listing. ok false when the file cannot
// be read; a mask without matches gives an empty text and true.
QString ReadLocalPage(const QString &path, int codepage, bool *ok = nullptr);

// The text after the first "?", or an empty text.
QString UrlQuery(const QString &url);

// Downloads one attachment of the article into folder (created when missing), with the collection rule's
// access delay, naming and same-name handling; log lines go to the work log. On true name is the name
// written.
bool DownloadAttachment(const TRDataFile &job, const QString &url, const QString &referer, int sameMode,
                        QString &name, int nameType, const QString &folder);

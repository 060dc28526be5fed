#pragma once

#include "engine/platform/transferfile.h"
#include "updater/netstate.h"

#include <QByteArray>
#include <QString>

#include <memory>

class CurlTransfer;

// The updater's download client: the update list as text and each file into its folder, over HTTPS only,
// on the program's libcurl layer. A request is one client object registered in HttpClients for its
// lifetime; the window's timer and its closing end a running request through the flags of NetState.
namespace ovrs {

struct HttpOptions
{
    // A referer relative to the address is made absolute; without one the address itself is sent.
    QString referer{};
    QString cookie{};
    bool allowCaching = false;
    // Compressed bodies (gzip, deflate) are asked for and decoded.
    bool contentCoding = true;
    // EncodeUrl on the address and the referer.
    bool encodeUrl = true;
    // A body larger than this (or announced larger) fails the request; -1 for no limit.
    qint64 maxBytes = -1;
    // When given, receives the SHA-256 of a downloaded file's bytes, hashed as they arrive.
    QByteArray *sha256 = nullptr;
    // When given, receives which file a download wrote, so that later steps act on that very file.
    FileIdentity *written = nullptr;
};

// Results of HttpGetFile.
enum HttpFileResult
{
    HttpFileDone = 0,
    HttpFileFailed = 1,
    HttpFileRedirectedToFtp = 2, // the address led to an "ftp://" address, now in url
};

// One request object: registered in HttpClients while it lives, so AbortAllHttp reaches it.
class TIcsHttp
{
public:
    TIcsHttp();
    virtual ~TIcsHttp();
    TIcsHttp(const TIcsHttp &) = delete;
    TIcsHttp &operator=(const TIcsHttp &) = delete;

    CurlTransfer &transfer() { return *m_transfer; }
    void abort();

private:
    std::unique_ptr<CurlTransfer> m_transfer;
};

// A download's request object: besides the transfer, what the header-only probe for the file's name found.
class TDownHttp : public TIcsHttp
{
public:
    QString currentUrl{};
    QString fileName{};
    bool probing = false;
    bool nameReady = false;
};

// The text at url. True when the whole answer arrived with a status below 400 and is not blank; text is
// then the answer with NUL bytes removed and UTF-8 no-break spaces made blanks (rawBytes, when given, the
// answer exactly as received), and url the final address after redirections.
bool HttpGetText(QString &url, const HttpOptions &options, QByteArray &text, QByteArray *rawBytes = nullptr);

// Downloads url into folder (which ends with "/") under fileName: given whole (it holds a "."), it is used
// as it is; empty, the server's name is taken; a bare name gets the server's extension. The file is received
// as fileName + "._tmp", made new (whatever stood at that name is removed first, a link is never followed),
// and only that file is renamed to fileName when whole; no part of a failed download is left.
HttpFileResult HttpGetFile(QString &url, const QString &folder, QString &fileName,
                           const HttpOptions &options);

} // namespace ovrs

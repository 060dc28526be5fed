#include "engine/net/nethttp.h"
#include "engine/net/netglobals.h"
#include "engine/net/netseams.h"
#include "engine/net/url.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/netstatus.h"
#include "engine/platform/transferfile.h"
#include "engine/platform/worklog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <memory>

namespace {

qint64 g_pageSizeLimit = 256ll * 1024 * 1024;
constexpr int PageTotalLimitFactor = 10;

// Publishes a client in CurrentHttpClient for its lifetime.
struct PublishedClient
{
    std::unique_ptr<TXclhttp> client = std::make_unique<TXclhttp>();
    PublishedClient() { CurrentHttpClient = client.get(); }
    ~PublishedClient()
    {
        client.reset();
        CurrentHttpClient = nullptr;
    }
};

// The Referer header as sent: tidied, made absolute against the page address when one is given (a page
// request, GET or POST), and encoded as the address is. It never carries a login: the referring page may
// have been fetched with one, and the header goes to whatever server the link names.
QString preparedReferer(const QString &referer, const QString &pageUrl, bool urlEncode, int codepage)
{
    if (referer.isEmpty())
        return {};
    const QString tidied =
        WithoutUserInfo(NormalizeUrl(pageUrl.isEmpty() ? referer : AbsoluteReferer(pageUrl, referer)));
    return urlEncode ? EncodeUrlForCodePage(tidied, codepage) : tidied;
}

// Steps shared by every request: options, TLS and headers.
template <typename Request>
void prepareClient(TXclhttp &client, const Request &request, const QString &referer)
{
    client.ForceTls = request.forceTls;
    client.TimeoutMs = runState().ReadTimeoutSeconds * 1000;
    client.AllowCompression = request.allowCompression;
    client.AllowCaching = request.allowCaching;
    client.Referer = referer;
    client.AcceptLanguage = BaseSettings.acceptlan;
}

template <typename Request> QString userAgentOf(const Request &request)
{
    return request.userAgent.isEmpty() ? BaseSettings.userAgent : request.userAgent;
}

void logPageTooLarge(const QString &url)
{
    AddWorkLog(WorkView::Info, QStringLiteral("错误：网页内容超过大小上限，已放弃：") + MaskUrlPassword(url),
               LogColour::Red);
}

bool isInflatableCoding(const QString &coding)
{
    for (const char *name : {"gzip", "x-gzip", "deflate"}) {
        if (coding.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

enum class Method
{
    Get,
    Post
};

bool fetchPage(Method method, const PageRequest &request, PageReply &reply)
{
    const bool isPost = method == Method::Post;
    reply = PageReply{.url = request.url, .cookies = request.cookies};
    PublishedClient published;
    TXclhttp &client = *published.client;
    if (TakeStopRequest())
        return false;
    BeginNetOp();
    const QString url = RequestAddress(request.url, request.urlEncode, request.codepage);
    prepareClient(client, request,
                  preparedReferer(request.referer, url, request.urlEncode, request.codepage));
    client.UserAgent = userAgentOf(request);
    // A page that keeps trickling in still ends: it has ten read time-outs in all.
    client.TotalLimitMs = qMax(1, runState().ReadTimeoutSeconds) * 1000 * PageTotalLimitFactor;
    HttpCookieManager manager;
    // Cookies that belong to a site go only to its hosts (nowhere when the site names no host); answers of
    // other hosts leave them as they were.
    const CookieScope site = request.cookieScope.value_or(CookieScope());
    const bool sendCookies = !request.cookieScope || site.contains(UrlHost(url));
    if (sendCookies)
        CookieTextToManager(manager, request.cookies, url, true);
    manager.setSite(site);
    client.CookieManager = &manager;
    client.UseCookies = request.useCookies;
    client.ApplyProxy(!(isPost && request.noProxy));

    QByteArray body;
    bool tooLarge = false;
    auto sink = [&](const char *data, size_t size) {
        if (body.size() + qint64(size) > g_pageSizeLimit) {
            tooLarge = true;
            return false;
        }
        body.append(data, qsizetype(size));
        return true;
    };
    const bool completed = isPost ? client.Post(url, request.postData.toUtf8(), sink) : client.Get(url, sink);
    bool ok = completed && !runState().TimedOut && !runState().StopRequested;
    reply.status = client.StatusCode;
    if (client.TooSlow) {
        // What arrived of an answer that stalled or trickled is no page: it fails like no answer.
        AddWorkLog(WorkView::Info, QStringLiteral("错误：网页接收超时，已放弃：") + MaskUrlPassword(url),
                   LogColour::Red);
        body.clear();
        ok = false;
    } else if (tooLarge) {
        logPageTooLarge(url);
        body.clear();
        ok = false;
    }
    // libcurl decodes what it was offered; a body the server compressed unasked is inflated here. One that
    // does not inflate, or inflates beyond the limit, is no page: it fails rather than decode as garbage.
    // libcurl passes over a cut or damaged compressed body without an error, so an encoded body that
    // arrived but decoded to nothing is undecodable too.
    const QString encoding = HttpHeaderValue(client.HeadersText, QStringLiteral("Content-Encoding"));
    if (!tooLarge && !client.TooSlow && !encoding.isEmpty() &&
        encoding.compare("identity", Qt::CaseInsensitive)) {
        bool inflated = true;
        if (request.allowCompression)
            inflated = !ok || !body.isEmpty() || client.BodyBytesOnWire == 0;
        else if (!body.isEmpty())
            body = InflateBody(body, &inflated);
        if (!inflated && body.isEmpty() && !request.allowCompression) {
            logPageTooLarge(url); // grew past the inflate limit
            ok = false;
        } else if (!inflated) {
            AddWorkLog(WorkView::Info,
                       QStringLiteral("错误：网页内容无法解压，已放弃：") + MaskUrlPassword(url),
                       LogColour::Red);
            body.clear();
            ok = false;
        }
    }
    if (!body.isEmpty()) {
        if (!ok) {
            AddWorkLog(WorkView::Info,
                       QStringLiteral("警告：网页内容未完整接收，使用已接收的部分：") + MaskUrlPassword(url),
                       LogColour::Purple);
        }
        ok = true;
    }
    EndNetOp();
    if (ok) {
        if (!isPost)
            reply.url = client.Url;
        reply.text = DecodePageBytes(body, client.HeadersText, request.codepage);
        if (request.containHeader)
            reply.text = client.HeadersText + QStringLiteral("\r\n") + reply.text;
    }
    if (request.useCookies && sendCookies)
        reply.cookies = CookieManagerToText(manager, site);
    return ok;
}

// Moves the received transfer file to its final name (step 7 of a download); the result code. Only the
// transfer file this download wrote is moved; *placed names the file in place after a rename.
int placeDownloadedFile(TXclhttp &client, const NewFile &transfer, const QString &proposed,
                        const QByteArray &firstBytes, int sameMode, FileIdentity *placed)
{
    const QString &transferPath = transfer.path();
    const QString folder = client.Filepath;
    if (client.Filename.isEmpty())
        client.Filename = proposed;
    if (client.Nametype == 1 || client.Nametype == 2) {
        const QString sniffed = SniffFileExt(firstBytes);
        if (!sniffed.isEmpty()) {
            const QString ext = PathFileExt(client.Filename);
            client.Filename =
                EscapeFileName(client.Filename.left(client.Filename.size() - ext.size()) + sniffed);
        }
    }
    client.Filename = FinalFileName(client.Filename);
    if (QFileInfo::exists(folder + client.Filename)) {
        if (sameMode == 1)
            return HttpDownloadSameNameKept;
        if (sameMode == 0)
            client.Filename = FinalFileName(FreeFileName(folder, proposed, PathFileExt(client.Filename)));
        else if (!QFile::remove(folder + client.Filename))
            return HttpDownloadFailed;
    }
    const QString target = folder + client.Filename;
    int result = HttpDownloadDone;
    if (RenameWrittenFile(transferPath, target, transfer.identity()))
        *placed = transfer.identity();
    else if (!IsWrittenFile(transferPath, transfer.identity()) || !CopyFileStream(transferPath, target))
        result = HttpDownloadFailed;
    QFile::remove(transferPath);
    return result;
}

int downloadFile(Method method, const DownloadRequest &request, DownloadReply &reply)
{
    reply = DownloadReply{.name = request.name, .url = request.url};
    PublishedClient published;
    TXclhttp &client = *published.client;
    if (TakeStopRequest())
        return HttpDownloadFailed;
    BeginNetOp();
    const QString target = RequestAddress(request.url, request.urlEncode, request.codepage);
    prepareClient(client, request,
                  preparedReferer(request.referer, QString(), request.urlEncode, request.codepage));
    // A file is asked for as it is: compression offered to a server would be decoded without a bound.
    client.AllowCompression = false;
    client.UserAgent = userAgentOf(request);
    client.SendCookieLine = true;
    client.CookieLine = request.cookies;
    AddCookieSecrets(request.cookies);
    client.CookieHost =
        UrlHost(request.cookieSite.isEmpty()
                    ? target
                    : RequestAddress(request.cookieSite, request.urlEncode, request.codepage));
    client.ApplyProxy(true);
    client.HttpsOnly = request.httpsOnly;
    client.MaxBodyBytes = request.maxBytes;

    const QString folder = FolderWithSlash(request.folder);
    const QString proposed = SafeFileComponent(request.name, QStringLiteral("download"));
    client.Nametype = quint8(request.nameType);
    client.Filename = proposed;
    client.Filepath = folder;
    client.Samemod = quint8(request.sameMode);

    // The transfer file is made new: never written through a link or an old file standing at its name.
    const QString transferPath = folder + TransferFileName(proposed);
    NewFile transfer(transferPath);
    if (!transfer.create()) {
        EndNetOp();
        return HttpDownloadNoTransferFile;
    }
    QByteArray firstBytes;
    qint64 written = 0;
    bool writeFailed = false;
    bool overLimit = false;
    auto write = [&](const char *data, qsizetype size) {
        // What a server compressed unasked is held to the limit as it is decoded.
        if (request.maxBytes >= 0 && written + size > request.maxBytes) {
            overLimit = true;
            return false;
        }
        if (firstBytes.size() < 4)
            firstBytes.append(data, qMin<qsizetype>(size, 4 - firstBytes.size()));
        written += size;
        writeFailed = !transfer.write(data, qint64(size));
        return !writeFailed;
    };
    // A server may compress the file although it was not offered: gzip and deflate are decoded within the
    // inflater's bounds, other codings are kept as they came.
    std::unique_ptr<StreamInflater> inflater;
    bool codingKnown = false;
    bool inflateRefused = false;
    auto sink = [&](const char *data, size_t size) {
        if (!codingKnown) {
            codingKnown = true;
            if (isInflatableCoding(HttpHeaderValue(client.HeadersText, QStringLiteral("Content-Encoding"))))
                inflater = std::make_unique<StreamInflater>();
        }
        if (!inflater)
            return write(data, qsizetype(size));
        const bool fed = inflater->feed(data, qsizetype(size), write);
        inflateRefused = !fed && !writeFailed && !overLimit;
        return fed;
    };
    const bool completed = method == Method::Post ? client.Post(target, request.postData.toUtf8(), sink)
                                                  : client.Get(target, sink);
    const bool inflated = !inflater || inflater->finished();
    if (inflateRefused || (completed && !inflated))
        AddWorkLog(WorkView::Info,
                   (inflater->tooBig() ? QStringLiteral("错误：下载的文件解压后超过上限，已放弃：")
                                       : QStringLiteral("错误：下载的文件无法解压，已放弃：")) +
                       MaskUrlPassword(target),
                   LogColour::Red);
    // An error status is an error page, not the file.
    int result = completed && inflated && !writeFailed && client.StatusCode < 400 ? HttpDownloadDone
                                                                                  : HttpDownloadFailed;
    if (client.Fileissame) {
        result = HttpDownloadSameNameKept;
    } else if (client.RedirectFtp) {
        reply.url = client.Location;
        result = HttpDownloadRedirectedToFtp;
    }
    reply.refusedUrl = client.RefusedUrl;
    if (!transfer.close() && result == HttpDownloadDone)
        result = HttpDownloadFailed;
    // A body of four bytes or fewer is too short to be what its first bytes look like: it is not sniffed.
    if (written <= 4)
        firstBytes.clear();
    if (result == HttpDownloadDone)
        result = placeDownloadedFile(client, transfer, proposed, firstBytes, request.sameMode, &reply.file);
    // Whatever did not become the file goes: a failed or redirected download leaves nothing behind.
    if (result != HttpDownloadDone)
        QFile::remove(transferPath);
    if (result == HttpDownloadDone || result == HttpDownloadSameNameKept)
        reply.name = client.Filename; // the file written, or the one already there
    EndNetOp();
    return result;
}

} // namespace

QString RequestAddress(const QString &url, bool urlEncode, int codepage)
{
    const QString normal = StripFragment(NormalizeUrl(url));
    return urlEncode ? EncodeUrlForCodePage(normal, codepage) : normal;
}

bool HttpGetPage(const PageRequest &request, PageReply &reply)
{
    return fetchPage(Method::Get, request, reply);
}

bool HttpPostPage(const PageRequest &request, PageReply &reply)
{
    return fetchPage(Method::Post, request, reply);
}

int HttpDownloadFile(const DownloadRequest &request, DownloadReply &reply)
{
    return downloadFile(Method::Get, request, reply);
}

int HttpPostDownloadFile(const DownloadRequest &request, DownloadReply &reply)
{
    return downloadFile(Method::Post, request, reply);
}

qint64 PageSizeLimit()
{
    return g_pageSizeLimit;
}

void SetPageSizeLimit(qint64 bytes)
{
    g_pageSizeLimit = bytes;
}

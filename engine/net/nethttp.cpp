#include "engine/net/nethttp.h"
#include "engine/net/netglobals.h"
#include "engine/net/netseams.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/netstatus.h"
#include "engine/platform/worklog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <memory>

namespace {

qint64 g_pageSizeLimit = 256ll * 1024 * 1024;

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

QString preparedUrl(const QString &url, bool urlEncode, int codepage)
{
    const QString normal = StripFragment(NormalizeUrl(url));
    return urlEncode ? EncodeUrlForCodePage(normal, codepage) : normal;
}

// Steps shared by every request: options, TLS, headers and the proxy.
void prepareClient(TXclhttp &client, bool forceTls, bool allowCompression, bool allowCaching,
                   const QString &userAgent, const QString &referer)
{
    client.ForceTls = forceTls;
    client.TimeoutMs = runState().ReadTimeoutSeconds * 1000;
    client.AllowCompression = allowCompression;
    client.AllowCaching = allowCaching;
    client.UserAgent = userAgent;
    client.Referer = referer;
    client.AcceptLanguage = BaseSettings.acceptlan;
}

struct PageRequest
{
    bool isPost = false;
    QString url;
    QString postData;
    QString referer;
    QString userAgent;
    bool noProxy = false;
    bool containHeader = false;
    bool useCookies = false;
    bool forceTls = false;
    int codepage = 0;
    bool allowCompression = true;
    bool allowCaching = true;
    bool urlEncode = false;
};

void logPageTooLarge(const QString &url)
{
    AddWorkLog(WorkView::Info, QStringLiteral("错误：网页内容超过大小上限，已放弃：") + MaskUrlPassword(url),
               LogColour::Red);
}

bool fetchPage(PageRequest request, QString &text, QString &cookies, int *status, QString *finalUrl)
{
    text.clear();
    PublishedClient published;
    TXclhttp &client = *published.client;
    if (TakeStopRequest())
        return false;
    BeginNetOp();
    QString url = preparedUrl(request.url, request.urlEncode, request.codepage);
    QString referer = request.referer;
    if (!referer.isEmpty()) {
        referer = NormalizeUrl(request.isPost ? referer : AbsoluteReferer(url, referer));
        if (request.urlEncode)
            referer = EncodeUrlForCodePage(referer, request.codepage);
    }
    prepareClient(client, request.forceTls, request.allowCompression, request.allowCaching, request.userAgent,
                  referer);
    HttpCookieManager manager;
    CookieTextToManager(manager, cookies, url, true);
    client.CookieManager = &manager;
    client.UseCookies = request.useCookies;
    client.ApplyProxy(!request.noProxy);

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
    const bool completed =
        request.isPost ? client.Post(url, request.postData.toUtf8(), sink) : client.Get(url, sink);
    bool ok = completed && !runState().TimedOut && !runState().StopRequested;
    if (status)
        *status = client.StatusCode;
    if (tooLarge) {
        logPageTooLarge(url);
        body.clear();
        ok = false;
    }
    // libcurl decodes what it was offered; a body the server compressed unasked is inflated here. One that
    // does not inflate, or inflates beyond the limit, is no page: it fails rather than decode as garbage.
    // libcurl passes over a cut or damaged compressed body without an error, so an encoded body that
    // arrived but decoded to nothing is undecodable too.
    const QString encoding = HttpHeaderValue(client.HeadersText, QStringLiteral("Content-Encoding"));
    if (!tooLarge && !encoding.isEmpty() && encoding.compare("identity", Qt::CaseInsensitive)) {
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
        if (finalUrl)
            *finalUrl = client.Url;
        text = DecodePageBytes(body, client.HeadersText, request.codepage);
        if (request.containHeader)
            text = client.HeadersText + QStringLiteral("\r\n") + text;
    }
    if (request.useCookies)
        cookies = CookieManagerToText(manager);
    return ok;
}

QString ensureFolderSlash(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

struct DownloadRequest
{
    bool isPost = false;
    QString postData;
    QString referer;
    QString folder;
    bool forceTls = false;
    int sameMode = 2;
    int codepage = 0;
    int nameType = 0;
    bool allowCompression = true;
    bool allowCaching = true;
    bool urlEncode = false;
    QString cookies;
    QString cookieSite;
};

// Moves the received transfer file to its final name (step 7 of a download); the result code.
int placeDownloadedFile(TXclhttp &client, const QString &transferPath, const QString &proposed,
                        const QByteArray &firstBytes, int sameMode)
{
    const QString folder = client.Filepath;
    if (client.Filename.isEmpty())
        client.Filename = proposed;
    if (client.Nametype == 1 || client.Nametype == 2) {
        const QString sniffed = SniffFileExt(firstBytes);
        if (!sniffed.isEmpty()) {
            const QString ext = PathFileExt(client.Filename);
            client.Filename = client.Filename.left(client.Filename.size() - ext.size()) + sniffed;
        }
    }
    if (QFileInfo::exists(folder + client.Filename)) {
        if (sameMode == 1)
            return HttpDownloadSameNameKept;
        if (sameMode == 0)
            client.Filename = FreeFileName(folder, proposed, PathFileExt(client.Filename));
        else if (!QFile::remove(folder + client.Filename))
            return HttpDownloadFailed;
    }
    const QString target = folder + client.Filename;
    int result = HttpDownloadDone;
    if (!QFile::rename(transferPath, target) && !CopyFileStream(transferPath, target))
        result = HttpDownloadFailed;
    QFile::remove(transferPath);
    return result;
}

int downloadFile(QString &url, QString &name, const DownloadRequest &request)
{
    PublishedClient published;
    TXclhttp &client = *published.client;
    if (TakeStopRequest())
        return HttpDownloadFailed;
    BeginNetOp();
    const QString target = preparedUrl(url, request.urlEncode, request.codepage);
    QString referer = request.referer.isEmpty() ? QString() : NormalizeUrl(request.referer);
    if (request.urlEncode && !referer.isEmpty())
        referer = EncodeUrlForCodePage(referer, request.codepage);
    prepareClient(client, request.forceTls, request.allowCompression, request.allowCaching,
                  BaseSettings.userAgent, referer);
    client.SendCookieLine = true;
    client.CookieLine = request.cookies;
    AddCookieSecrets(request.cookies);
    client.CookieHost = QUrl(request.cookieSite.isEmpty() ? target : request.cookieSite).host();
    client.ApplyProxy(true);

    const QString folder = ensureFolderSlash(request.folder);
    const QString proposed = SafeFileComponent(name, QStringLiteral("download"));
    client.Nametype = quint8(request.nameType);
    client.Filename = proposed;
    client.Filepath = folder;
    client.Samemod = quint8(request.sameMode);

    const QString transferPath = folder + proposed + QStringLiteral("._tmp");
    QFile transfer(transferPath);
    if (!transfer.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        EndNetOp();
        return HttpDownloadNoTransferFile;
    }
    QByteArray firstBytes;
    bool writeFailed = false;
    auto sink = [&](const char *data, size_t size) {
        if (firstBytes.size() < 4)
            firstBytes.append(data, qMin<qsizetype>(qsizetype(size), 4 - firstBytes.size()));
        writeFailed = transfer.write(data, qint64(size)) != qint64(size);
        return !writeFailed;
    };
    const bool completed =
        request.isPost ? client.Post(target, request.postData.toUtf8(), sink) : client.Get(target, sink);
    // An error status is an error page, not the file.
    int result = completed && !writeFailed && client.StatusCode < 400 ? HttpDownloadDone : HttpDownloadFailed;
    if (client.Fileissame) {
        name = client.Filename;
        result = HttpDownloadSameNameKept;
    } else if (client.RedirectFtp) {
        url = client.Location;
        result = HttpDownloadRedirectedToFtp;
    }
    transfer.close();
    if (result == HttpDownloadSameNameKept)
        QFile::remove(transferPath);
    if (result == HttpDownloadDone) {
        result = placeDownloadedFile(client, transferPath, proposed, firstBytes, request.sameMode);
        if (result == HttpDownloadSameNameKept)
            QFile::remove(transferPath);
    }
    if (result == HttpDownloadDone)
        name = client.Filename;
    EndNetOp();
    return result;
}

} // namespace

bool HttpGetPage(QString &url, QString &text, QString &cookies, bool containHeader, bool useCookies,
                 bool forceTls, int codepage, bool allowCompression, bool allowCaching, bool urlEncode,
                 const QString &userAgent, const QString &referer)
{
    PageRequest request;
    request.url = url;
    request.referer = referer;
    request.userAgent = userAgent;
    request.containHeader = containHeader;
    request.useCookies = useCookies;
    request.forceTls = forceTls;
    request.codepage = codepage;
    request.allowCompression = allowCompression;
    request.allowCaching = allowCaching;
    request.urlEncode = urlEncode;
    return fetchPage(request, text, cookies, nullptr, &url);
}

bool HttpPostPage(int &status, QString &text, QString &cookies, bool containHeader, bool noProxy,
                  bool useCookies, bool forceTls, int codepage, bool allowCompression, bool allowCaching,
                  bool urlEncode, const QString &postData, const QString &referer, const QString &url)
{
    PageRequest request;
    request.isPost = true;
    request.url = url;
    request.postData = postData;
    request.referer = referer;
    request.userAgent = BaseSettings.userAgent;
    request.noProxy = noProxy;
    request.containHeader = containHeader;
    request.useCookies = useCookies;
    request.forceTls = forceTls;
    request.codepage = codepage;
    request.allowCompression = allowCompression;
    request.allowCaching = allowCaching;
    request.urlEncode = urlEncode;
    status = 0;
    return fetchPage(request, text, cookies, &status, nullptr);
}

int HttpDownloadFile(QString &url, const QString &referer, const QString &folder, bool forceTls, int sameMode,
                     int codepage, QString &name, int nameType, bool allowCompression, bool allowCaching,
                     bool urlEncode, const QString &cookies, const QString &cookieSite)
{
    DownloadRequest request{false,     {},       referer,   folder,           forceTls,
                            sameMode,  codepage, nameType,  allowCompression, allowCaching,
                            urlEncode, cookies,  cookieSite};
    return downloadFile(url, name, request);
}

int HttpPostDownloadFile(QString &url, const QString &referer, const QString &folder, bool forceTls,
                         int sameMode, int codepage, QString &name, int nameType, bool allowCompression,
                         bool allowCaching, bool urlEncode, const QString &cookies, const QString &postData,
                         const QString &cookieSite)
{
    DownloadRequest request{true,      postData, referer,   folder,           forceTls,
                            sameMode,  codepage, nameType,  allowCompression, allowCaching,
                            urlEncode, cookies,  cookieSite};
    return downloadFile(url, name, request);
}

qint64 PageSizeLimit()
{
    return g_pageSizeLimit;
}

void SetPageSizeLimit(qint64 bytes)
{
    g_pageSizeLimit = bytes;
}

QString MaskUrlPassword(const QString &url)
{
    QUrl parsed(url);
    if (!parsed.isValid() || parsed.password().isEmpty())
        return url;
    parsed.setPassword(QStringLiteral("***"));
    return parsed.toString();
}

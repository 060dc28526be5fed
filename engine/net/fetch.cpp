/*
 * Fetches pages and downloads attachments by choosing a way for each address: the local file
 * system, HTTP or, for downloads, FTP. A local address is first checked against the origin it was
 * found under, then read as a file or listed as a folder. DownloadAttachment prepares the request
 * step by step (delay, folder, link decoding, login, cookies) before it picks the way. The ways
 * share one way of reporting: success as a bool, the file's name, and a separate flag for whether
 * it was written, so a kept same-name file counts as success without counting as new.
 */
#include "engine/net/fetch.h"
#include "engine/data/articlejob.h"
#include "engine/net/netglobals.h"
#include "engine/net/nethttp.h"
#include "engine/net/netseams.h"
#include "engine/net/url.h"
#include "engine/net/xclftp.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/worklog.h"
#include "engine/rules/valuetemplate.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The file-system path of a local address ("file:" URL, drive-letter or absolute path).
QString localPathOf(const QString &address)
{
    // toLocalFile also resolves the percent escapes of a "file:" URL; other addresses are taken as
    // they are. Turning backslashes into slashes gives "C:/data/a.txt" for "C:\data\a.txt", so the
    // callers can split a path at "/" alone.
    QString path = NormalizeUrl(address).trimmed();
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString listFolder(const QString &path)
{
    const QString mask = path.endsWith(QLatin1Char('/')) ? path + QLatin1Char('*') : path;
    const int slash = mask.lastIndexOf(QLatin1Char('/'));
    const QString folder = mask.left(slash + 1);
    const QString pattern = mask.mid(slash + 1);
    QDir dir(folder);
    if (!dir.exists())
        return {};
    QString text;
    int n = 0;
    // Hidden and system entries are listed too, in the order the file system gives them. No name
    // filter is set here because matchesFileMask decides what matches.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (!matchesFileMask(entry.fileName(), pattern))
            continue;
        // The number is raised only for entries that passed the mask, so the listing counts 1, 2,
        // 3 without gaps.
        text += QString::number(++n) + QLatin1Char('.') + CrLf;
        text += (entry.isDir() ? QStringLiteral("[Dir]") : QStringLiteral("[File]")) + CrLf;
        text += QStringLiteral("Name:  ") + entry.fileName() + CrLf;
        text += QStringLiteral("Path:  ") + folder + entry.fileName() + CrLf;
        if (!entry.isDir())
            text += QStringLiteral("Size:  ") + QString::number(entry.size()) + CrLf;
        text += QStringLiteral("Time:  ") + QLocale().toString(entry.lastModified(), QLocale::ShortFormat) +
                CrLf + CrLf;
    }
    return text;
}

void logSameNameKept()
{
    AddWorkLog(WorkView::Info, QStringLiteral("状态：下载目录已有同名文件，跳过下载"), LogColour::Black);
}

// Maps the three-way FTP result to a bool and a flag: done is true with wrote set, a file already
// present is true with wrote false, a failure is false.
bool downloadOverFtp(const DownloadRequest &request, QString &writtenName, bool &wrote, QString &transferLeft)
{
    DownloadReply reply;
    const int result = FtpDownloadFile(request, reply);
    // Copied before the failure check, since a failed download is the very case in which the
    // caller needs the name of the partial file.
    transferLeft = reply.transferLeft;
    if (result == FtpDownloadFailed)
        return false;
    if (result == FtpDownloadSameFilePresent)
        logSameNameKept();
    writtenName = reply.name;
    wrote = result == FtpDownloadDone;
    return true;
}

// The password of an FTP address is a log secret before the address is logged.
void registerAddressPassword(const QString &url)
{
    if (IsFtpAddress(url))
        AddLogSecret(ParseFtpUrl(url).password);
}

} // namespace

void LogRefusedLocalAddress(const QString &address)
{
    AddWorkLog(WorkView::Info,
               QStringLiteral("错误：网页中的本地文件地址不允许读取：") + MaskUrlPassword(address),
               LogColour::Red);
}

bool LocalAddressUsable(const QString &origin, const QString &address)
{
    if (LocalAddressAllowed(origin, address))
        return true;
    LogRefusedLocalAddress(address);
    return false;
}

CookieScope RuleCookieScope(const TRDataCj &rule, const QString &listAddress)
{
    QStringList lines;
    // Each list line as the round expands it: a value template in the host names a host only once filled
    // in. The copy's advanced counters are dropped; only the round moves the rule's own.
    for (const QString &line : SplitLines(rule.Urllist, Qt::SkipEmptyParts)) {
        // Expansion works on this copy, so the rule, which is const here, keeps its list line
        // unchanged.
        QString lineTemplate = TrimAll(line);
        QString address;
        ExpandValueMarkers(lineTemplate, address);
        lines << address;
    }
    lines << listAddress << rule.URLlogin;
    QStringList addresses;
    for (const QString &line : std::as_const(lines)) {
        // Addresses take the same RequestAddress conversion, with the rule's encoding and code
        // page, that DownloadAttachment applies before it asks the scope for a host. Both sides
        // must stay alike or the hosts may no longer match.
        if (!TrimAll(line).isEmpty())
            addresses << RequestAddress(line, rule.isurlencode, rule.codepage);
    }
    return CookieScopeOf(addresses);
}

QString UrlQuery(const QString &url)
{
    const int at = url.indexOf(QLatin1Char('?'));
    return at < 0 ? QString() : url.mid(at + 1);
}

QString ReadLocalPage(const QString &path, int codepage, bool *ok)
{
    if (ok)
        *ok = true;
    QString local = localPathOf(path);
    const QString name = local.mid(local.lastIndexOf(QLatin1Char('/')) + 1);
    // A last part with "?" or "*" is a mask and an empty one means a trailing slash; both go
    // straight to the listing.
    if (!name.isEmpty() && !name.contains(QLatin1Char('?')) && !name.contains(QLatin1Char('*'))) {
        QFileInfo info(local);
        if (info.exists() && !info.isDir()) {
            QFile file(local);
            if (!file.open(QIODevice::ReadOnly)) {
                if (ok)
                    *ok = false;
                return {};
            }
            QByteArray bytes = file.readAll();
            // These two bytes start a gzip stream. When inflating fails, whatever came out is
            // still decoded as the page, or the raw bytes if nothing did, but ok turns false so
            // the caller knows the text is not complete.
            if (bytes.size() >= 3 && bytes.startsWith("\x1f\x8b")) {
                bool inflated = true;
                const QByteArray plain = InflateBody(bytes, &inflated);
                if (!plain.isEmpty())
                    bytes = plain;
                if (ok && !inflated)
                    *ok = false;
            }
            return DecodePageBytes(bytes, QString(), codepage);
        }
        // Not an existing file, so the name is taken as a folder: "C:/data" becomes "C:/data/" and
        // lists everything in it. A name that does not exist at all ends as an empty text with ok
        // still true.
        local += QLatin1Char('/');
    }
    return listFolder(local);
}

bool FetchPage(const PageRequest &request, PageReply &reply)
{
    if (IsLocalAddress(request.url)) {
        // The reply is replaced before the origin check, so a refused address leaves no text of an
        // earlier fetch behind, and the request's cookies carry over because a local read sets
        // none.
        reply = PageReply{.url = request.url, .cookies = request.cookies};
        if (!LocalAddressUsable(request.origin, request.url))
            return false;
        bool ok = true;
        reply.text = ReadLocalPage(request.url, request.codepage, &ok);
        return ok;
    }
    return HttpGetPage(request, reply);
}

bool FetchPost(const PageRequest &request, PageReply &reply)
{
    PageRequest post = request;
    post.postData.replace(CrLf, QStringLiteral("&"));
    return HttpPostPage(post, reply);
}

bool FetchWithParams(const PageRequest &request, PageReply &reply)
{
    if (IsLocalAddress(request.url))
        return FetchPage(request, reply);
    PageRequest post = request;
    post.postData =
        EncodeQueryForCodePage(UrlQuery(request.url), request.codepage) + QLatin1Char('&') + request.postData;
    if (FetchPost(post, reply) && reply.status >= 200 && reply.status <= 399)
        return true;
    // Built from the original request, not from post, so the combined body stays out of it. The
    // cookies come from the POST's reply so that the GET continues with them.
    PageRequest get = request;
    get.cookies = reply.cookies;
    return FetchPage(get, reply);
}

QString FetchWithRetry(const QString &url, int codepage, bool forceTls)
{
    runState().StopRequested = false;
    const PageRequest request{
        .url = url, .codepage = codepage, .urlEncode = true, .forceTls = forceTls, .allowCaching = false};
    PageReply page;
    // The first try is not counted as a retry: NetAttempts 2 allows three fetches, 0 allows one.
    // Attempts follow each other without a pause here.
    for (int attempt = 0; attempt <= runState().NetAttempts; ++attempt) {
        if (FetchPage(request, page))
            return page.text;
    }
    return QString();
}

namespace {

int downloadOverHttp(const TRDataCj &rule, DownloadRequest &request, DownloadReply &reply)
{
    const QString postData = EncodeQueryForCodePage(UrlQuery(request.url), rule.codepage);
    // Without a query there is nothing to post, so the rule's POST option then has no effect and a
    // plain GET is made.
    const bool post = rule.usegetpost && !postData.trimmed().isEmpty();
    if (post) {
        request.postData = postData;
        const int result = HttpPostDownloadFile(request, reply);
        // Only this result leads on to the GET; every other outcome of the POST, a failure
        // included, is final.
        if (result != HttpDownloadNoTransferFile)
            return result;
    }
    return HttpDownloadFile(request, reply);
}

// The local file copied into the folder, named and same-name handled as a download would be.
bool copyLocalFile(const QString &address, const DownloadRequest &request, const QString &folder,
                   QString &writtenName, bool &wrote)
{
    const QString source = localPathOf(address);
    // The proposed name is made safe before NameForMode combines it with the source's own name,
    // and the outcome is made safe again, with the proposed name as the fallback.
    const QString proposed = SafeFileComponent(request.name.toLower(), QStringLiteral("download"));
    QString local = FinalFileName(
        SafeFileComponent(NameForMode(proposed, PathFileName(source), request.nameType), proposed));
    // The same-name modes hold for copies as for downloads: rename never overwrites, skip keeps.
    if (QFileInfo::exists(folder + local) && request.sameMode != 2) {
        // Mode 1 keeps the existing file and leaves wrote false. Mode 2 never gets here and copies
        // under the existing name; other modes look for a free name.
        if (request.sameMode == 1) {
            logSameNameKept();
            writtenName = local;
            return true;
        }
        local = FinalFileName(FreeFileName(folder, StripFileExt(local), PathFileExt(local)));
    }
    if (!CopyFileStream(source, folder + local))
        return false;
    writtenName = local;
    wrote = true;
    return true;
}

} // namespace

bool DownloadAttachment(const TRDataFile &job, const DownloadRequest &request, QString &writtenName,
                        bool *wroteFile, QString *transferFile)
{
    bool ignored = false;
    bool &wrote = wroteFile ? *wroteFile : ignored;
    wrote = false;
    QString noTransfer;
    QString &transferLeft = transferFile ? *transferFile : noTransfer;
    transferLeft.clear();
    const TRDataCj &rule = job.datacj;
    if (rule.accessdelay > 0)
        WaitPumping(rule.accessdelay * 1000);
    const QString folder = FolderWithSlash(request.folder);
    registerAddressPassword(request.url);
    AddWorkLog(WorkView::Info, QStringLiteral("执行：开始下载文件："), LogColour::Black);
    AddWorkLog(WorkView::Info, QStringLiteral("      ") + MaskUrlPassword(request.url), LogColour::Black);
    if (!EnsureDir(folder)) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：无法创建下载目录\"%1\"").arg(folder),
                   LogColour::Red);
        return false;
    }
    // From here on decisions use the decoded link, since an encoded one can hide a local or FTP
    // address.
    const QString decoded = DecodeDownloadLink(request.url);
    if (decoded.isEmpty()) {
        AddWorkLog(WorkView::Info, QStringLiteral("状态：文件网址解码失败"), LogColour::Green);
        return false;
    }
    if (decoded != request.url) {
        registerAddressPassword(decoded);
        AddWorkLog(WorkView::Info,
                   QStringLiteral("执行：文件网址解析：\r\n      ") + MaskUrlPassword(decoded),
                   LogColour::Green);
    }
    if (IsLocalAddress(decoded)) {
        if (!LocalAddressUsable(request.origin, decoded))
            return false;
        return copyLocalFile(decoded, request, folder, writtenName, wrote);
    }

    // A link found on a page behind a login was stored without it; the page's own server gets it back.
    const QString address = WithPageLogin(decoded, request.origin);
    // WithPageLogin may have added a password that the earlier two registrations could not know.
    registerAddressPassword(address);
    // Each way of fetching makes the proposed name one safe name, once.
    DownloadRequest download{
        .url = address,
        .referer = request.referer,
        .origin = request.origin,
        .folder = folder,
        .name = request.name.toLower(),
        .nameType = request.nameType,
        .sameMode = request.sameMode,
        .cookies = RuleCookieScope(rule, job.listlink)
                           .contains(UrlHost(RequestAddress(decoded, rule.isurlencode, rule.codepage)))
                       ? rule.lgcookies
                       : QString(),
        .userAgent = rule.pickedUserAgent,
        .codepage = rule.codepage,
        .urlEncode = rule.isurlencode,
        .allowCompression = rule.Compresspage,
        .allowCaching = rule.cachecontrol};
    if (IsFtpAddress(address))
        return downloadOverFtp(download, writtenName, wrote, transferLeft);
    DownloadReply reply;
    switch (downloadOverHttp(rule, download, reply)) {
    case HttpDownloadDone:
        writtenName = reply.name;
        wrote = true;
        return true;
    case HttpDownloadRedirectedToFtp:
        // The HTTP side does not follow a redirect to FTP itself; the same request goes on with
        // the new address, keeping its folder, name and same-name mode.
        download.url = reply.url;
        return downloadOverFtp(download, writtenName, wrote, transferLeft);
    case HttpDownloadSameNameKept:
        logSameNameKept();
        writtenName = reply.name;
        return true;
    case HttpDownloadNoTransferFile:
        AddWorkLog(WorkView::Info, QStringLiteral("状态：无效的下载目录：") + folder, LogColour::Black);
        return false;
    default:
        return false;
    }
}

#include "engine/net/fetch.h"
#include "engine/data/articlejob.h"
#include "engine/net/netglobals.h"
#include "engine/net/nethttp.h"
#include "engine/net/netseams.h"
#include "engine/net/xclftp.h"
#include "engine/net/xclhttp.h"
#include "engine/platform/worklog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The file-system path of a local address ("file://" URL, drive-letter or absolute path).
QString localPathOf(const QString &address)
{
    QString path = NormalizeUrl(address).trimmed();
    if (path.startsWith(QLatin1String("file://"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

bool startsWithNoCase(const QString &text, const char *prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

void logRefusedLocal(const QString &address)
{
    AddWorkLog(WorkView::Info, QStringLiteral("错误：网页中的本地文件地址不允许读取：") + address,
               LogColour::Red);
}

// A local address is used when it comes from the rule itself (no referer) or from a local page; otherwise
// the refusal is logged.
bool localAddressUsable(const QString &referer, const QString &address)
{
    if (referer.isEmpty() || LocalAddressAllowed(referer, address))
        return true;
    logRefusedLocal(address);
    return false;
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
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        if (!matchesFileMask(entry.fileName(), pattern))
            continue;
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

bool handleFtpResult(int result)
{
    if (result == FtpDownloadSameFilePresent)
        AddWorkLog(WorkView::Info, QStringLiteral("状态：下载目录已有同名文件，跳过下载"), LogColour::Black);
    return result != FtpDownloadFailed;
}

// Whether the rule's login cookies may go to this address: only to the rule's own site (the hosts of its
// list and login addresses).
bool isRuleSite(const TRDataCj &rule, const QString &url)
{
    const QString host = QUrl(url).host().toLower();
    if (host.isEmpty())
        return false;
    QStringList addresses = SplitLines(rule.Urllist, Qt::SkipEmptyParts);
    addresses << rule.URLlogin;
    for (const QString &address : addresses) {
        if (QUrl(address.trimmed()).host().toLower() == host)
            return true;
    }
    return false;
}

} // namespace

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
        local += QLatin1Char('/');
    }
    return listFolder(local);
}

bool FetchPage(QString &url, QString &text, QString &cookies, bool containHeader, bool useCookies,
               bool forceTls, int codepage, bool allowCompression, bool allowCaching, bool urlEncode,
               const QString &userAgent, const QString &referer)
{
    text.clear();
    if (IsLocalPage(url)) {
        if (!localAddressUsable(referer, url))
            return false;
        bool ok = true;
        text = ReadLocalPage(url, codepage, &ok);
        return ok;
    }
    return HttpGetPage(url, text, cookies, containHeader, useCookies, forceTls, codepage, allowCompression,
                       allowCaching, urlEncode, userAgent, referer);
}

bool FetchPost(int &status, QString &text, QString &cookies, bool containHeader, bool noProxy,
               bool useCookies, bool forceTls, int codepage, bool allowCompression, bool allowCaching,
               bool urlEncode, const QString &postData, const QString &referer, const QString &url)
{
    QString body = postData;
    body.replace(CrLf, QStringLiteral("&"));
    return HttpPostPage(status, text, cookies, containHeader, noProxy, useCookies, forceTls, codepage,
                        allowCompression, allowCaching, urlEncode, body, referer, url);
}

bool FetchWithParams(QString &url, QString &text, QString &cookies, bool containHeader, bool noProxy,
                     bool useCookies, bool forceTls, int codepage, bool allowCompression, bool allowCaching,
                     bool urlEncode, const QString &extraParams, const QString &userAgent,
                     const QString &referer)
{
    if (IsLocalPage(url))
        return FetchPage(url, text, cookies, containHeader, useCookies, forceTls, codepage, allowCompression,
                         allowCaching, urlEncode, userAgent, referer);
    const QString body = EncodeQueryForCodePage(UrlQuery(url), codepage) + QLatin1Char('&') + extraParams;
    int status = 0;
    if (FetchPost(status, text, cookies, containHeader, noProxy, useCookies, forceTls, codepage,
                  allowCompression, allowCaching, urlEncode, body, referer, url) &&
        status >= 200 && status <= 399)
        return true;
    return FetchPage(url, text, cookies, containHeader, useCookies, forceTls, codepage, allowCompression,
                     allowCaching, urlEncode, userAgent, referer);
}

QString FetchWithRetry(const QString &url, int codepage, bool forceTls)
{
    runState().StopRequested = false;
    QString text;
    for (int attempt = 0; attempt <= runState().NetAttempts; ++attempt) {
        QString address = url;
        QString cookies;
        if (FetchPage(address, text, cookies, false, false, forceTls, codepage, true, false, true,
                      BaseSettings.userAgent, QString()))
            break;
        text.clear();
    }
    return text;
}

bool DownloadAttachment(const TRDataFile &job, const QString &url, const QString &referer, int sameMode,
                        QString &name, int nameType, const QString &folder)
{
    const TRDataCj &rule = job.datacj;
    if (rule.accessdelay > 0)
        WaitPumping(rule.accessdelay * 1000);
    const QString target = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    AddWorkLog(WorkView::Info, QStringLiteral("执行：开始下载文件："), LogColour::Black);
    AddWorkLog(WorkView::Info, QStringLiteral("      ") + MaskUrlPassword(url), LogColour::Black);
    if (!EnsureDir(target)) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：无法创建下载目录\"%1\"").arg(target),
                   LogColour::Red);
        return false;
    }
    const QString decoded = DecodeDownloadLink(url);
    if (decoded.isEmpty()) {
        AddWorkLog(WorkView::Info, QStringLiteral("状态：文件网址解码失败"), LogColour::Green);
        return false;
    }
    if (decoded != url) {
        AddWorkLog(WorkView::Info,
                   QStringLiteral("执行：文件网址解析：\r\n      ") + MaskUrlPassword(decoded),
                   LogColour::Green);
    }
    // Each way of fetching the file makes this proposed name one safe name, once.
    name = name.toLower();

    if (IsLocalAddress(decoded)) {
        if (!localAddressUsable(referer, decoded))
            return false;
        const QString source = localPathOf(decoded);
        const QString proposed = SafeFileComponent(name, QStringLiteral("download"));
        QString local = SafeFileComponent(NameForMode(proposed, PathFileName(source), nameType), proposed);
        // The same-name modes hold for copies as for downloads: rename never overwrites, skip keeps.
        if (QFileInfo::exists(target + local) && sameMode != 2) {
            if (sameMode == 1) {
                AddWorkLog(WorkView::Info, QStringLiteral("状态：下载目录已有同名文件，跳过下载"),
                           LogColour::Black);
                name = local;
                return true;
            }
            local = FreeFileName(target, StripFileExt(local), PathFileExt(local));
        }
        if (!CopyFileStream(source, target + local))
            return false;
        name = local;
        return true;
    }
    if (startsWithNoCase(decoded, "ftp://") || startsWithNoCase(decoded, "ftps://"))
        return handleFtpResult(FtpDownloadFile(name, decoded, target, sameMode, nameType));

    QString address = decoded;
    const QString cookies = isRuleSite(rule, decoded) ? rule.lgcookies : QString();
    const QString postData = EncodeQueryForCodePage(UrlQuery(decoded), rule.codepage);
    int result = HttpDownloadFailed;
    if (rule.usegetpost && !postData.trimmed().isEmpty()) {
        result =
            HttpPostDownloadFile(address, referer, target, false, sameMode, rule.codepage, name, nameType,
                                 rule.Compresspage, rule.cachecontrol, rule.isurlencode, cookies, postData);
    }
    if (!rule.usegetpost || postData.trimmed().isEmpty() || result == HttpDownloadNoTransferFile) {
        result = HttpDownloadFile(address, referer, target, false, sameMode, rule.codepage, name, nameType,
                                  rule.Compresspage, rule.cachecontrol, rule.isurlencode, cookies);
    }
    switch (result) {
    case HttpDownloadDone:
        return true;
    case HttpDownloadRedirectedToFtp:
        return handleFtpResult(FtpDownloadFile(name, address, target, sameMode, nameType));
    case HttpDownloadSameNameKept:
        AddWorkLog(WorkView::Info, QStringLiteral("状态：下载目录已有同名文件，跳过下载"), LogColour::Black);
        return true;
    case HttpDownloadNoTransferFile:
        AddWorkLog(WorkView::Info, QStringLiteral("状态：无效的下载目录：") + target, LogColour::Black);
        return false;
    default:
        return false;
    }
}

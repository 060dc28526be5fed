#include "run/attachments.h"

#include "engine/net/fetch.h"
#include "engine/net/url.h"
#include "engine/net/xclftp.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/pageconfig.h"
#include "engine/rules/regexhelpers.h"
#include "engine/text/text.h"
#include "run/attachmentnames.h"
#include "run/itemtrim.h"
#include "run/watermark.h"

#include <QDateTime>

#include <exception>

namespace {

void info(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

// Addresses a download may take: absolute URLs and drive paths of rules written on Windows; relative links
// were made absolute by the item chain or are not files of the article.
bool isDownloadable(const QString &address)
{
    return RegexIsMatch(QStringLiteral("^([a-zA-Z0-9]+):\\/\\/"), address, false) ||
           RegexIsMatch(QStringLiteral("^[a-zA-Z]:[/|\\\\][^/\\\\]?"), address, false);
}

bool isNew(const AttachmentLists &lists, const QString &address)
{
    return !lists.found.contains(address) && !lists.failed.contains(address);
}

// The name a new file of the article gets unless it keeps its own: the plan's prefix, the article's id, the
// stamp and the running number of the file.
QString baseFileName(const TRDataFile &job, const TRDataPlan &plan, const AttachmentLists &lists,
                     const QString &stamp)
{
    return plan.prename + QString::number(job.id) + stamp + QString::number(lists.files.size() + 1);
}

// The attribute pattern of both attribute routines: one of the rule's attribute names, "=", an optional
// quote, the address as group 1, and what ends an attribute value.
QString attributePattern(const TRDataCj &rule, const QString &addressPattern)
{
    return QStringLiteral("(?:") + rule.filedownsign + QStringLiteral(")\\s*=\\s*[\"']?(") + addressPattern +
           QStringLiteral(")(?:\"|'| |/>|>)");
}

// Records a file the article now references: its public address (once) and code line, and its local name
// with whether this article wrote it.
void recordFile(TRDataFile &job, AttachmentLists &lists, const QString &address, const QString &name,
                bool wrote)
{
    const QString publicAddress = PublicFileAddress(UploadBase(job), name);
    if (!lists.files.contains(publicAddress))
        lists.files.append(publicAddress);
    lists.codes.append(CodeLine(address, publicAddress));
    for (TRArticleFile &file : job.downfiles) {
        if (file.name == name) {
            file.written = file.written || wrote;
            return;
        }
    }
    job.downfiles.append({.name = name, .written = wrote});
}

enum class Outcome
{
    Done,
    Failed,  // without forcepost: the routine returns false
    Skipped, // failed under forcepost: listed, the article goes on
    Stopped
};

// Up to NetAttempts attempts of one download, then the bookkeeping of its result.
Outcome downloadWithAttempts(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                             AttachmentLists &lists, const QString &address, const QString &name,
                             int nameType)
{
    // A file of this machine named on a web page is refused once, not tried again.
    const bool refused = !LocalAddressUsable(source.pageUrl, address);
    const int attempts = refused ? 0 : qMax(1, runState().NetAttempts);
    QString written;
    bool wrote = false;
    bool done = false;
    for (int attempt = 1; attempt <= attempts && !done; ++attempt) {
        WaitPumping(0);
        if (runState().StopRequested)
            return Outcome::Stopped;
        QString transferLeft;
        done = DownloadAttachment(job,
                                  {.url = address,
                                   .referer = source.noReferer ? QString() : source.pageUrl,
                                   .origin = source.pageUrl,
                                   .folder = job.savepath,
                                   .name = name,
                                   .nameType = nameType,
                                   .sameMode = plan.samefile},
                                  written, &wrote, &transferLeft);
        if (!transferLeft.isEmpty() && !job.transferFiles.contains(transferLeft))
            job.transferFiles.append(transferLeft);
        if (!done && attempt < attempts && !runState().StopRequested)
            info(QStringLiteral("状态：下载失败，尝试重新下载"), LogColour::Green);
    }
    if (runState().StopRequested)
        return Outcome::Stopped;
    if (!done) {
        info(QStringLiteral("状态：文件下载失败"), LogColour::Black);
        if (!plan.forcepost)
            return Outcome::Failed;
        lists.failed.append(address);
        info(QStringLiteral("提示：已启用强制发布，继续处理本文"), LogColour::Green);
        return Outcome::Skipped;
    }
    info(QStringLiteral("状态：文件保存为:"), LogColour::Black);
    info(QStringLiteral("      ") + job.savepath + written, LogColour::Black);
    recordFile(job, lists, address, written, wrote);
    // A file kept in skip mode is an earlier article's, marked already; it is never changed for this one.
    if (wrote)
        LogWatermarkResult(AddWatermark(job, job.savepath + written));
    return Outcome::Done;
}

// The addresses of the attribute pattern in the value that are downloadable and new, each appended to found.
QStringList newAttributeAddresses(const QString &pattern, const QString &value, AttachmentLists &lists)
{
    QStringList addresses;
    for (const QStringList &match : RegexMatchArray(pattern, value, true)) {
        if (match.size() < 2)
            continue;
        const QString address = match.at(1).trimmed();
        if (address.isEmpty() || !isDownloadable(address) || !isNew(lists, address))
            continue;
        lists.found.append(address);
        addresses.append(address);
    }
    return addresses;
}

// Downloads the addresses one after the other; a failure under forcepost blanks the address in found.
bool downloadAttributeAddresses(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                                AttachmentLists &lists, const QStringList &addresses, const QString &stamp,
                                bool withExtension)
{
    for (const QString &address : addresses) {
        QString name = baseFileName(job, plan, lists, stamp);
        int nameType = 2;
        if (!plan.keepfilename) {
            if (withExtension)
                name += UrlFileExt(address);
            nameType = withExtension ? 0 : 1;
        }
        switch (downloadWithAttempts(job, plan, source, lists, address, name, nameType)) {
        case Outcome::Failed:
            return false;
        case Outcome::Stopped:
            return true;
        case Outcome::Skipped:
            if (const qsizetype at = lists.found.indexOf(address); at >= 0)
                lists.found[at].clear();
            break;
        case Outcome::Done:
            break;
        }
    }
    return true;
}

} // namespace

bool DownloadByExtensions(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                          AttachmentLists &lists, QString &value, const QString &stamp)
{
    const TRDataCj &rule = job.datacj;
    if (rule.filetype.isEmpty() || rule.filedownsign.isEmpty())
        return true;
    const QString extensions = SplitLines(rule.filetype.toLower(), Qt::SkipEmptyParts).join(QLatin1Char('|'));
    const QString pattern =
        attributePattern(rule, QStringLiteral("[^\"'>]+\\.(?:") + extensions + QLatin1Char(')'));
    return downloadAttributeAddresses(job, plan, source, lists, newAttributeAddresses(pattern, value, lists),
                                      stamp, true);
}

bool DownloadByAttribute(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                         AttachmentLists &lists, QString &value, const QString &stamp)
{
    const TRDataCj &rule = job.datacj;
    if (rule.filedownurl.isEmpty() || rule.filedownsign.isEmpty())
        return true;
    for (const QString &line : SplitLines(rule.filedownurl)) {
        if (TrimAll(line).isEmpty())
            continue;
        const QString pattern = attributePattern(rule, QStringLiteral("[^\"'>]*") + LiteralToPattern(line) +
                                                           QStringLiteral("[^\"'>]*"));
        if (!downloadAttributeAddresses(job, plan, source, lists,
                                        newAttributeAddresses(pattern, value, lists), stamp, false))
            return false;
        if (runState().StopRequested)
            return true;
    }
    return true;
}

namespace {

// Whether an address without an extension is one of the rule's dynamic downloads.
bool isDynamicDownload(const TRDataCj &rule, const QString &address)
{
    for (const QString &line : SplitLines(rule.filedownurl)) {
        const QString trimmed = TrimAll(line);
        if (!trimmed.isEmpty() && RegexIsMatch(LiteralToPattern(trimmed), address, true))
            return true;
    }
    return false;
}

} // namespace

bool DownloadUrlList(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                     AttachmentLists &lists, QString &value, const QString &extension, const QString &stamp)
{
    const QString listed = QString(value).replace(QStringLiteral("#-0-#"), QStringLiteral("\r\n"));
    for (const QString &line : SplitLines(listed)) {
        const QString address = line.trimmed();
        if (address.isEmpty() || !isNew(lists, address) || !isDownloadable(address))
            continue;
        QString name = baseFileName(job, plan, lists, stamp);
        int nameType = 0;
        const QString ownExtension = UrlFileExt(address);
        if (!ownExtension.isEmpty()) {
            name += extension.isEmpty() ? ownExtension : QLatin1Char('.') + extension;
            nameType = plan.keepfilename ? (extension.isEmpty() ? 2 : 3) : 0;
        } else if (isDynamicDownload(job.datacj, address)) {
            if (!extension.isEmpty())
                name += QLatin1Char('.') + extension;
            nameType = plan.keepfilename ? (extension.isEmpty() ? 2 : 3) : (extension.isEmpty() ? 1 : 0);
        } else {
            continue;
        }
        switch (downloadWithAttempts(job, plan, source, lists, address, name, nameType)) {
        case Outcome::Failed:
            return false;
        case Outcome::Stopped:
            return true;
        case Outcome::Done:
            lists.found.append(address);
            break;
        case Outcome::Skipped:
            break;
        }
    }
    return true;
}

namespace {

// With delerrfile, the references of the failed files leave the value: the whole tag for an attribute item,
// the address itself for a list item.
void removeFailedReferences(const TRDataCj &rule, const QStringList &failed, bool attributes, QString &value)
{
    for (const QString &address : failed) {
        if (address.isEmpty())
            continue;
        if (attributes) {
            const QString tag = QStringLiteral("<(img|embed)[^<]*?(?:") + rule.filedownsign +
                                QStringLiteral(") *=[^<]*?") + LiteralToPattern(address) +
                                QStringLiteral("[\\s\\S]*?>");
            value = RegexReplaceText(value, tag, QString(), true, true, false);
        } else {
            value = ReplaceAllNoCase(value, address, QString());
        }
    }
}

// The item's downloads; false when one failed. An exception inside them is a failed download.
bool downloadItem(TRDataFile &job, const TRDataPlan &plan, const AttachmentSource &source,
                  AttachmentLists &lists, const TPageItem &item, QString &value, const QString &stamp)
{
    try {
        if (item.isdown)
            return DownloadByExtensions(job, plan, source, lists, value, stamp) &&
                   DownloadByAttribute(job, plan, source, lists, value, stamp);
        return DownloadUrlList(job, plan, source, lists, value, item.extname.trimmed(), stamp);
    } catch (const std::exception &error) {
        info(QStringLiteral("错误：") + QString::fromUtf8(error.what()), LogColour::Red);
        return false;
    }
}

bool prepareFolders(const Json &document, TRDataFile &job, const TRDataPlan &plan)
{
    QString folder = plan.filepath.isEmpty() ? ProgramFolder() + QStringLiteral("upload") : plan.filepath;
    folder = EnsureSuffix(folder, QStringLiteral("/"));
    bool subFolderOk = true;
    const QString subFolder =
        DownloadSubFolder(ExpandSubFolder(plan.filesubpath, job, document), &subFolderOk);
    if (!subFolderOk) {
        info(QStringLiteral("错误：文件子目录名称[ ") + subFolder + QStringLiteral(" ]无效"), LogColour::Red);
        return false;
    }
    job.savepath = folder + subFolder;
    if (!EnsureDir(job.savepath)) {
        info(QStringLiteral("错误：创建下载文件夹[ ") + job.savepath + QStringLiteral(" ]失败"),
             LogColour::Red);
        return false;
    }
    job.subuppath = RemoteSubFolder(ExpandSubFolder(job.datapost.filesubpath, job, document));
    return true;
}

} // namespace

bool DownloadArticleFiles(Json &document, TRDataFile &job, const TRDataPlan &plan)
{
    if (!job.datacj.down)
        return true;
    FtpPassiveMode = true;
    const QString stamp = NameStamp(job.posttime);
    job.posttime = QDateTime::currentDateTime();
    job.downfiles.clear();
    if (!prepareFolders(document, job, plan))
        return false;

    AttachmentLists lists;
    bool result = true;
    if (document.is_object()) {
        for (auto &[pageKey, page] : document.items()) {
            Json *items = page.is_object() && page.contains("items") ? &page["items"] : nullptr;
            if (!items || !items->is_object())
                continue;
            const AttachmentSource pageSource{.pageUrl = JsonText::readText(page, "url")};
            for (auto &[itemKey, itemJson] : items->items()) {
                if (runState().StopRequested)
                    break;
                const TPageItem item = PageConfig::ItemFromJson(JsonText::fromKey(itemKey), itemJson);
                if (!item.isdown && !item.isurl)
                    continue;
                QString value = item.value;
                AttachmentSource source = pageSource;
                source.noReferer = item.noreferer;
                const bool ok = downloadItem(job, plan, source, lists, item, value, stamp);
                if (plan.delerrfile)
                    removeFailedReferences(job.datacj, lists.failed, item.isdown, value);
                value = RewriteAddresses(value, lists.codes);
                if (plan.delerrfile && item.istotrim && !lists.failed.isEmpty())
                    value = TrimItemValue(value);
                itemJson["value"] = value.toStdString();
                if (!ok) {
                    result = false;
                    break; // the rest of this page's items; later pages are still handled
                }
            }
        }
    }
    QStringList files;
    for (const QString &file : lists.files) {
        if (!file.trimmed().isEmpty())
            files.append(file);
    }
    job.upfiles = files.join(QLatin1Char(','));
    // A download that failed under forcepost still fails the stage: the article goes on with its code.
    return result && lists.failed.isEmpty();
}

QStringList ArticleFilesWritten(const TRDataFile &job)
{
    QStringList paths;
    for (const TRArticleFile &file : job.downfiles) {
        if (file.written)
            paths.append(job.savepath + file.name);
    }
    return paths;
}

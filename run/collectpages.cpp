// The collection pages of an article: fetching one, and composing the address of the next.
#include "run/collectpages.h"

#include "engine/data/settings.h"
#include "engine/net/fetch.h"
#include "engine/net/url.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/fieldrefs.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/text.h"
#include "run/pagedocument.h"
#include "run/pagefetch.h"
#include "run/rulefetch.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Separator = QStringLiteral("=================================");
// Colour of the names of the values a next-page rule found.
constexpr quint32 Teal = 8421376;

void info(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

void analysis(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::codeview_fx, text, colour);
}

// The template of the next page's address with the values the rule found ("#" kept inside the address as
// "%23"), the item values of this and earlier pages, and no tag left over.
QString composeAddress(const TRDataFile &job, const Json &document, int pageIndex, const QString &urlrule,
                       const QList<Tsubpara> &values)
{
    // The found values go in before the item references are expanded, so a reference that arrives
    // inside a found value is handed to the expansion as well.
    const QString address = ExpandJsonFieldRefs(job, document, pageIndex, QStringLiteral("quote"),
                                                FillLowerPageTemplate(urlrule, values));
    // Comes last because both earlier steps look for their tags in the text; whatever neither
    // could fill is dropped here.
    return RemoveLeftoverTags(address);
}

} // namespace

// Works pair by pair on the growing address, in list order, with the name in pair[0] and the value
// in pair[1]. With the template "list?p=<%page%>" and the pair page, "2#top", the result is
// "list?p=2%23top". A value that itself holds the tag of a later pair is filled in again when that
// pair's turn comes.
QString FillLowerPageTemplate(const QString &urlrule, const QList<Tsubpara> &values)
{
    QString address = urlrule;
    for (const Tsubpara &pair : values) {
        if (pair[0].isEmpty())
            continue;
        // A copy, so the caller's list keeps the raw value. An unescaped "#" would start the
        // fragment, which is not sent to the server.
        QString value = pair[1];
        value.replace(QLatin1Char('#'), QLatin1String("%23"));
        address = ReplaceAllNoCase(address, QStringLiteral("<%") + pair[0] + QStringLiteral("%>"), value);
    }
    return address;
}

// html is cleared first and the page's "url" is written only after both failure checks, so a false
// return leaves html empty and the address as it was.
bool FetchCollectPage(TRDataFile &job, Json &page, QString &html, const QString &origin)
{
    html.clear();
    const QString url = JsonText::readText(page, "url");
    if (url.isEmpty()) {
        info(QStringLiteral("状态：无有效采集页网址"), LogColour::Green);
        return false;
    }
    info(QStringLiteral("执行：开始采集页面:  ") + LoggedAddress(url), LogColour::Black);
    PageReply reply;
    if (FetchPageSeries(job.datacj, JobRequest(job, url, url, origin), reply) != PageFetchEnd::Fetched) {
        if (runState().Working) {
            ++runState().FailedListFetches;
            info(QStringLiteral("错误：访问采集页网址失败！"), LogColour::Red);
            info(QStringLiteral(
                     "提示：请使用采集规则-列表设置中的测试工具检查列表分析规则以及文章网址合成栏！"),
                 LogColour::Green);
        } else {
            WorkStateStop();
        }
        return false;
    }
    // An empty reply fails the page too, but unlike a failed fetch it does not raise
    // FailedListFetches.
    if (reply.text.isEmpty()) {
        info(QStringLiteral("错误：采集结果为空！"), LogColour::Red);
        info(QStringLiteral("提示：请检查采集的目标网址是否能正常访问"), LogColour::Green);
        return false;
    }
    html = reply.text;
    // A reply that names no address keeps the requested one. Writing the result back matters to
    // FetchLowerPage, which reads "url" as the base for the next page's address; after a redirect,
    // a relative address must start from where the page was really found.
    const QString finalUrl = reply.url.isEmpty() ? url : reply.url;
    PageDocument::setText(page, "url", finalUrl);
    AddWorkLog(WorkView::codeview,
               QStringLiteral(">>") + LoggedAddress(finalUrl) + QStringLiteral("页面源文件:"),
               LogColour::Blue);
    AddWorkLog(WorkView::codeview, html, LogColour::Black);
    AddWorkLog(WorkView::codeview, Separator + CrLf, LogColour::Green);
    info(QStringLiteral("状态：采集页面完成"), LogColour::Black);
    return true;
}

// An empty result has several causes, which only the work record can tell apart, and not in every
// case: the last page and a refused local address end without a message here.
QString FetchLowerPage(TRDataFile &job, const Json &document, int pageIndex, const QString &html)
{
    const qsizetype pages = PageDocument::pageCount(document);
    // Tested before the last-page case, so a document without pages gives the warning: with pages
    // 0, index 0 is already out of range.
    if (pageIndex < 0 || pageIndex >= pages) {
        info(QStringLiteral("警告：无法获取下级采集页网址！"), LogColour::Purple);
        return {};
    }
    // The document's page count bounds the chain: with three pages, indexes 0 and 1 go on and
    // index 2 ends it.
    if (pageIndex == pages - 1)
        return {};
    const Json *page = PageDocument::pageAt(document, pageIndex);
    const QString base = page ? JsonText::readText(*page, "url") : QString();
    QString rule = page ? JsonText::readText(*page, "rule") : QString();
    if (BaseSettings.istrimrule)
        rule = TrimAll(rule);
    const QString urlrule = page ? TrimAll(JsonText::readText(*page, "urlrule")) : QString();

    QList<Tsubpara> found;
    if (!rule.isEmpty()) {
        const Tregpara matches = MatchMarkerRule(rule, html, false);
        if (matches.isEmpty()) {
            info(QStringLiteral("警告：获取下级采集页网址失败，部分数据项将无法取值！"), LogColour::Purple);
            return {};
        }
        // Only the first match supplies values; further matches of the rule in the page are
        // ignored.
        found = matches.first();
        analysis(Separator, LogColour::Green);
        analysis(QStringLiteral(">>下级采集页分析"), LogColour::Blue);
        for (const Tsubpara &pair : found) {
            if (pair[0].isEmpty())
                continue;
            analysis(pair[0] + QStringLiteral("："), Teal);
            analysis(pair[1] + CrLf, LogColour::Black);
        }
    }

    QString next;
    // A template without a rule is enough: found stays empty and only item references are filled
    // in. With neither, next stays empty and is still shown below.
    if (!rule.isEmpty() || !urlrule.isEmpty()) {
        const QString address =
            urlrule.isEmpty() ? QString() : composeAddress(job, document, pageIndex, urlrule, found);
        next = AbsolutePageAddress(base, NormalizeUrl(address));
        // A file of this machine is read only when the page that named it is itself local.
        if (!LocalAddressUsable(base, next))
            return {};
    }
    // Reached only after the local-address test, so a refused address is not shown as a composed
    // one.
    analysis(QStringLiteral(">>下级采集页网址合成:"), LogColour::Blue);
    analysis(LoggedAddress(next), LogColour::Black);
    analysis(Separator + CrLf, LogColour::Green);
    return next;
}

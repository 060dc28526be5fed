// Data paging: the paging pages of an article's paging page, found by area and links or by numbers.
#include "run/paging.h"

#include "engine/net/fetch.h"
#include "engine/net/url.h"
#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/fieldrefs.h"
#include "engine/rules/pageconfig.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/text.h"
#include "run/dataitems.h"
#include "run/pagedocument.h"
#include "run/pagefetch.h"
#include "run/rulefetch.h"

#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");
const QString Separator = QStringLiteral("=================================");
const QString ContentTag = QStringLiteral("<%content%>");
const QString FileidTag = QStringLiteral("<%fileid%>");
const QString StepTag = QStringLiteral("<%step%>");
const QString LazyGroup = QStringLiteral("([\\s\\S]*?)");
// Both marks end up in the stored item values through collectPagingItems, so changing one changes
// the stored form.
const QString MatchSeparator = QStringLiteral("#-0-#");
const QString PageSeparator = QStringLiteral("#-^-#");

void info(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::Info, text, colour);
}

// Shows what the rule cut out or built in a view of its own, apart from the status lines of
// info().
void analysis(const QString &text, quint32 colour)
{
    AddWorkLog(WorkView::codeview_fx, text, colour);
}

// A setting that is wrong: the red line and the green hint where to mend it.
void settingError(const QString &error, const QString &hint)
{
    info(error, LogColour::Red);
    info(hint, LogColour::Green);
}

// The page's text holds the code; an empty code is never held.
bool pageHolds(const QString &text, const QString &code)
{
    return !code.isEmpty() && FindText(code, text, false) > 0;
}

// spendcodevalid picks the sense of the test: non-zero makes a page that holds the code the last
// one, zero a page that lacks it. With no code set no page counts as last, and the numbered pages
// run on until something else ends them.
bool isLastPage(const TRDataCj &rule, const QString &text)
{
    return !rule.subpageendcode.isEmpty() &&
           pageHolds(text, rule.subpageendcode) == (rule.spendcodevalid != 0);
}

// An address for the list, unless it is a file of this machine named by a page that is not.
void appendAddress(PagingAddressList &list, const QString &address, const QString &origin)
{
    if (LocalAddressUsable(origin, address))
        list.append(address, origin);
}

// The values one paging page gives the paging items, appended to what they hold ("#-^-#" marks where each
// page's part begins).
void collectPagingItems(Json &page, const QString &text)
{
    Json *items = PageDocument::itemsOf(page);
    if (!items)
        return;
    for (auto &[key, itemJson] : items->items()) {
        runIdle();
        // Parsed anew for every paging page, so item.value already holds what the pages before
        // this one added.
        const TPageItem item = PageConfig::ItemFromJson(JsonText::fromKey(key), itemJson);
        QString part;
        if (item.mod == 0 && item.issp && item.rule.contains(ContentTag, Qt::CaseInsensitive))
            part = ContentRuleItemValue(item, text);
        else if (item.mod == 2 && item.regexsp)
            part = RegexItemValue(item, text);
        // An item that takes no part in paging, or finds nothing on this page, gets no mark for
        // the page either.
        if (part.isEmpty())
            continue;
        // The first part of an empty item gets the page mark alone, later parts get both marks: A
        // and then B make "#-^-#A" and "#-^-#A#-^-##-0-#B". An item that already holds X becomes
        // "X#-^-##-0-#A".
        const QString joined = item.value.isEmpty()
                                   ? QString(PageSeparator + part)
                                   : QString(item.value + PageSeparator + MatchSeparator + part);
        PageDocument::setText(itemJson, "value", joined);
    }
}

// A blank rule is allowed, since ParsePagingLinks then skips that step. A filled one needs its
// tag, because PagingRulePattern puts the group for the wanted value in the tag's place.
bool pagingLinkRulesValid(const TRDataCj &rule)
{
    if (!TrimAll(rule.RLpage).isEmpty() && !rule.RLpage.contains(ContentTag, Qt::CaseInsensitive)) {
        settingError(QStringLiteral("错误：数据分页-采集方式中分页区域规则无效"),
                     QStringLiteral("提示：请检查采集规则-数据分页-采集方式中的分页区域规则"));
        return false;
    }
    if (!TrimAll(rule.subpageRL).isEmpty() && !rule.subpageRL.contains(FileidTag, Qt::CaseInsensitive)) {
        settingError(QStringLiteral("错误：数据分页-采集方式中分页链接规则无效"),
                     QStringLiteral("提示：请检查采集规则-数据分页-采集方式中的分页链接规则"));
        return false;
    }
    return true;
}

// Mode 1: links of each paging page lead to the next ones.
void collectLinkedPages(TRDataFile &job, Json &document, int pagingIndex, PagingAddressList &list,
                        const QString &html)
{
    if (!pagingLinkRulesValid(job.datacj))
        return;
    // The dereference relies on CollectPaging, which has already read a non-empty address from the
    // page at this index.
    Json &page = *PageDocument::pageAt(document, pagingIndex);
    QString text = html;
    // A copy, not a reference into the list: ParsePagingLinks appends to the list while it still
    // uses this address as the origin.
    QString textAddress = list.at(0);
    // The paging page counts as the first: with subpagemax 3, i takes 1 and 2, so at most two
    // further pages are fetched.
    for (qsizetype i = 1; i < job.datacj.subpagemax; ++i) {
        runIdle();
        if (TakeStopRequest())
            return;
        // The links come from the page fetched last, just before the next one is needed, so the
        // last page allowed by subpagemax is not searched for links.
        ParsePagingLinks(job, document, pagingIndex, list, text, textAddress);
        // The list serves as a queue: entry i is there if any page so far gave enough new
        // addresses. Known addresses are not added again, so pages that link to each other in a
        // circle end here.
        if (list.size() <= i)
            return;
        // The referer is the entry before this one in the list, while the origin is the page the
        // link was found on. With several links on one page the two differ.
        text = FetchPagingPage(job, list.at(i), list.at(i - 1), list.originAt(i));
        if (text.isEmpty())
            return;
        collectPagingItems(page, text);
        // Must change together with text, as it becomes the origin of the links found in that
        // text.
        textAddress = list.at(i);
    }
}

// Reports only the first setting that fails. The bounds are merely checked for being filled in;
// whether they are numbers is found out by boundOf. A missing step tag is no error, as
// BuildPagingUrls then makes a single address.
bool numberedPagingValid(const TRDataCj &rule)
{
    const auto fails = [](const QString &what, const QString &field) {
        settingError(QStringLiteral("错误：数据分页-逻辑方式中") + what,
                     QStringLiteral("提示：请检查采集规则-数据分页-逻辑方式中的") + field);
        return false;
    };
    const QString decomposition = TrimAll(rule.subpageRL2);
    if (decomposition.isEmpty() || !decomposition.contains(FileidTag, Qt::CaseInsensitive))
        return fails(QStringLiteral("当前网址分解规则未填或无效"), QStringLiteral("当前网址分解栏"));
    if (TrimAll(rule.subpagestart).isEmpty())
        return fails(QStringLiteral("分页增量起始编号未填"), QStringLiteral("分页增量起始编号栏"));
    if (TrimAll(rule.subpageend).isEmpty())
        return fails(QStringLiteral("分页增量结束编号未填"), QStringLiteral("分页增量结束编号栏"));
    const QString composition = TrimAll(rule.subpageurl2);
    if (composition.isEmpty() || !composition.contains(FileidTag, Qt::CaseInsensitive))
        return fails(QStringLiteral("分页网址合成规则未填或无效"), QStringLiteral("分页网址合成栏"));
    return true;
}

// Mode 2: numbered pages, valid while they hold (or lack) the valid-page code, up to the last page.
void collectNumberedPages(TRDataFile &job, Json &document, int pagingIndex, PagingAddressList &list)
{
    const TRDataCj &rule = job.datacj;
    if (!numberedPagingValid(rule))
        return;
    // The whole list is built before the first fetch. When building fails the list keeps only
    // entry 0, and the loop below, which starts at 1, has nothing to do.
    BuildPagingUrls(job, document, pagingIndex, list);
    Json &page = *PageDocument::pageAt(document, pagingIndex);
    for (qsizetype i = 1; i < list.size(); ++i) {
        runIdle();
        if (TakeStopRequest())
            return;
        const QString text = FetchPagingPage(job, list.at(i), list.at(i - 1), list.originAt(i));
        if (text.isEmpty())
            return;
        // Tested before the items are collected, so a page that is not valid adds nothing. With no
        // code set pageHolds is false, and a page then passes only when spcodevalid is zero.
        if (pageHolds(text, rule.subpagecode) != (rule.spcodevalid != 0)) {
            info(QStringLiteral("提示：非有效分页"), LogColour::Black);
            return;
        }
        collectPagingItems(page, text);
        // Tested after the items are collected, because the last page still belongs to the
        // article.
        if (isLastPage(rule, text)) {
            info(QStringLiteral("提示：已到达尾页"), LogColour::Black);
            return;
        }
    }
}

} // namespace

// The group goes in last; put in earlier, it would pass through LiteralToPattern and VarToLazyAny
// as if it were rule text. It matches as little as possible, across line breaks too, so the value
// ends at the first place where the rest of the rule fits.
QString PagingRulePattern(const QString &rule, const QString &tag)
{
    return ReplaceAllNoCase(VarToLazyAny(LiteralToPattern(rule)), tag, LazyGroup);
}

void PagingAddressList::reserveMore(qsizetype count)
{
    m_addresses.reserve(m_addresses.size() + count);
    m_origins.reserve(m_origins.size() + count);
    m_known.reserve(m_known.size() + count);
}

// Addresses and origins grow together, so an index means the same entry in both; the set only
// answers whether an address is known. The comparison is exact, so a difference in case makes a
// second entry. For a known address the first origin stays.
bool PagingAddressList::append(const QString &address, const QString &origin)
{
    if (m_known.contains(address))
        return false;
    m_known.insert(address);
    m_addresses.append(address);
    m_origins.append(origin);
    return true;
}

void CollectPaging(TRDataFile &job, Json &document, const QString &html)
{
    const int mode = job.datacj.subpageflag;
    if (mode != 1 && mode != 2)
        return;
    // Paging by links counts the paging page itself: below 2 pages no paging page is ever fetched, which
    // the record tells rather than leave the article silently at its first page.
    if (mode == 1 && job.datacj.subpagemax < 2) {
        info(QStringLiteral(
                 "提示：数据分页-采集方式中最大分页数小于2，不采集分页，请检查采集规则-数据分页-采集方式"
                 "中的最大分页数"),
             LogColour::Green);
        return;
    }
    // A first page that is already the last has no paging pages.
    if (mode == 2 && isLastPage(job.datacj, html))
        return;
    const qsizetype pagingIndex = PageDocument::pagingPageIndex(document);
    const Json *page = PageDocument::pageAt(document, pagingIndex);
    // No marked page (index -1) and a page without an address both give an empty text here and end
    // in the same warning.
    const QString address = page ? JsonText::readText(*page, "url") : QString();
    if (address.isEmpty()) {
        info(QStringLiteral("警告：分页所属采集页网址无效，不能采集分页"), LogColour::Purple);
        return;
    }
    PagingAddressList list;
    // Has to be entry 0 before either mode runs: both resolve relative addresses against it, and a
    // link back to the paging page is then a known address and is not fetched again.
    list.append(address, QString());
    if (mode == 1)
        collectLinkedPages(job, document, int(pagingIndex), list, html);
    else
        collectNumberedPages(job, document, int(pagingIndex), list);
}

// Narrows the source in two optional steps, first to the paging area and then to the links in it,
// and takes each remaining line as one link. A step without a match leaves the list as it was,
// which collectLinkedPages sees from its size.
void ParsePagingLinks(TRDataFile &job, const Json &document, int pageIndex, PagingAddressList &list,
                      const QString &html, const QString &origin)
{
    const TRDataCj &rule = job.datacj;
    QString text = html;
    if (!TrimAll(rule.RLpage).isEmpty()) {
        text = RegexFirst(PagingRulePattern(rule.RLpage, ContentTag), text, true);
        if (TrimAll(text).isEmpty()) {
            info(QStringLiteral("提示：数据分页-分析分页区域无匹配"), LogColour::Black);
            return;
        }
        analysis(QStringLiteral(">>分页区域分析结果："), LogColour::Blue);
        analysis(text, LogColour::Black);
        analysis(Separator + CrLf, LogColour::Green);
    }
    if (!TrimAll(rule.subpageRL).isEmpty()) {
        // The matches are joined by line ends because SplitLines takes them apart again below.
        text = RegexCollectGroups(PagingRulePattern(rule.subpageRL, FileidTag), text, CrLf, true);
        if (TrimAll(text).isEmpty()) {
            info(QStringLiteral("提示：数据分页-分析分页链接无匹配"), LogColour::Black);
            return;
        }
        analysis(QStringLiteral(">>分页链接分析结果："), LogColour::Blue);
        analysis(text, LogColour::Black);
        analysis(Separator + CrLf, LogColour::Green);
    }
    // Relative links of later paging pages are also resolved against entry 0, not against the page
    // they stand on; that page is passed on only as origin.
    const QString base = list.isEmpty() ? QString() : list.at(0);
    const QString composition = TrimAll(rule.subpageurl);
    // The pages are read once, and only when an address quotes an item.
    std::optional<QList<TPageDef>> pages;
    const QStringList links = SplitLines(text);
    list.reserveMore(links.size());
    for (const QString &link : links) {
        // A blank line is no link: it would name the paging page's folder.
        if (TrimAll(link).isEmpty())
            continue;
        // With the template "/news/<%fileid%>.html" the link "123_2" becomes "/news/123_2.html";
        // without a template the link is the address.
        QString address = composition.isEmpty() ? link : ReplaceAllNoCase(composition, FileidTag, link);
        if (address.contains(u"<[")) {
            if (!pages) {
                pages.emplace();
                PageConfig::PagesFromJson(document, &*pages);
            }
            address = ExpandJsonFieldRefs(job, *pages, pageIndex, QStringLiteral("quote"), address);
        }
        address = TrimAll(NormalizeUrl(RemoveLeftoverTags(address)));
        appendAddress(list, AbsolutePageAddress(base, address), origin);
    }
}

QString FetchPagingPage(TRDataFile &job, const QString &url, const QString &referer, const QString &origin)
{
    const QString shown = LoggedAddress(url);
    PageReply reply;
    const PageFetchEnd end =
        FetchPageSeries(job.datacj, JobRequest(job, url, referer, origin), reply, {.seriesStart = [&shown] {
                            // Runs at the start of each series, so the line appears again when a
                            // page with the hijack signature is fetched anew.
                            info(QStringLiteral("执行：开始采集分页: ") + shown, LogColour::Black);
                        }});
    if (end != PageFetchEnd::Fetched) {
        // The series takes the stop request when it hears it, so for a run no longer working the
        // request is raised again for the next stop test to find. A run still working gets the
        // hint, and the empty result ends the paging.
        if (runState().Working)
            info(QStringLiteral("提示：未访问到分页网址，请检查分页网址是否正确"), LogColour::Black);
        else
            runState().StopRequested = true;
        return {};
    }
    // Only mode 1 reports an empty source. In mode 2 it is logged like any page, and
    // collectNumberedPages ends on the empty text.
    if (job.datacj.subpageflag == 1 && reply.text.isEmpty()) {
        info(QStringLiteral("提示：未取得分页网页源码"), LogColour::Black);
        return {};
    }
    AddWorkLog(WorkView::codeview, QStringLiteral(">>分页") + shown + QStringLiteral("源文件:"),
               LogColour::Blue);
    AddWorkLog(WorkView::codeview, reply.text, LogColour::Black);
    AddWorkLog(WorkView::codeview, Separator + CrLf, LogColour::Green);
    info(QStringLiteral("状态：分页采集完成"), LogColour::Black);
    return reply.text;
}

namespace {

// A bound of the numbers ("起始" or "结束") as the rule writes it; one that is no whole number is named in
// a red line.
std::optional<qint64> boundOf(const QString &text, const QString &bound)
{
    // Read in base 10, so "01" is 1. A text such as "1.5" or a number beyond 64 bits fails like a
    // word does.
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok)
        return number;
    info(QStringLiteral("错误：数据分页-逻辑方式中分页增量") + bound + QStringLiteral("编号必须为数字"),
         LogColour::Red);
    return std::nullopt;
}

void showPagingList(const PagingAddressList &list)
{
    QStringList shown;
    for (const QString &address : list.addresses())
        shown.append(LoggedAddress(address));
    analysis(QStringLiteral(">>分页网址合成结果:"), LogColour::Blue);
    analysis(shown.join(CrLf), LogColour::Black);
    analysis(Separator + CrLf, LogColour::Green);
}

} // namespace

// Walks from the start towards the end text, upwards or downwards as the two bounds lie. From "01"
// to "05" by 2 it gives "01" and "03": the next value, 5, is no longer below the end, so the end
// number itself is not listed. Equal bounds give the start text alone.
QStringList PagingNumberTexts(const PagingNumbering &numbering, qsizetype limit, bool *capped)
{
    if (capped)
        *capped = false;
    bool startOk = false;
    bool endOk = false;
    const qint64 start = numbering.startText.toLongLong(&startOk);
    const qint64 end = numbering.endText.toLongLong(&endOk);
    if (!startOk || !endOk || limit < 1)
        return {};
    const qint64 lo = std::min(start, end);
    const qint64 hi = std::max(start, end);
    // The number as it goes into an address: at least as wide as the bound it counts from, zeros in front.
    const auto numberText = [](qint64 value, qsizetype width) {
        return QString::number(value).rightJustified(width, QLatin1Char('0'));
    };
    QStringList numbers;
    // The start goes in as the rule writes it; only the numbers after it are formed by numberText.
    QString number = numbering.startText;
    qint64 value = start;
    for (;;) {
        numbers.append(number);
        // A step below 1 would never leave the range; an overflow ends the numbers as the range would.
        if (number == numbering.endText || numbering.step < 1)
            break;
        if (start < end) {
            if (qAddOverflow(value, numbering.step, &value))
                break;
            number = numberText(value, numbering.startText.size());
        } else if (start > end) {
            if (qSubOverflow(value, numbering.step, &value))
                break;
            // Counting down takes the width of the end text: "10" to "08" by 1 gives "10" and
            // "09", but "10" to "8" gives "10" and "9".
            number = numberText(value, numbering.endText.size());
        }
        if (numbers.size() >= limit) {
            if (capped)
                *capped = true;
            break;
        }
        if (!(lo < value && value < hi))
            break;
    }
    return numbers;
}

// Each check that can fail comes before the first append, so after an error the list still holds
// just what it held. For "/a/123.html" the rule "/a/<%fileid%>.html" cuts out "123", the template
// "/a/<%fileid%>_<%step%>.html" becomes "/a/123_<%step%>.html", and the number "2" makes
// "/a/123_2.html".
void BuildPagingUrls(TRDataFile &job, const Json &document, int pageIndex, PagingAddressList &list)
{
    if (list.isEmpty()) {
        info(QStringLiteral("警告：未获得当前采集页网址，无法采集分页！"), LogColour::Purple);
        return;
    }
    const TRDataCj &rule = job.datacj;
    // Copied because the list grows while this address still serves as base and origin.
    const QString pagingAddress = list.at(0);
    const QString part =
        RegexFirst(PagingRulePattern(TrimAll(rule.subpageRL2), FileidTag), pagingAddress, true);
    if (TrimAll(part).isEmpty()) {
        info(QStringLiteral("警告：分页网址分解结果为空！"), LogColour::Purple);
        return;
    }
    analysis(Separator, LogColour::Green);
    analysis(QStringLiteral(">>分页网址分解结果："), LogColour::Blue);
    analysis(part, LogColour::Black);

    const QString startText = TrimAll(rule.subpagestart);
    const QString endText = TrimAll(rule.subpageend);
    const std::optional<qint64> start = boundOf(startText, QStringLiteral("起始"));
    if (!start)
        return;
    const std::optional<qint64> end = boundOf(endText, QStringLiteral("结束"));
    if (!end)
        return;
    QString pattern = ReplaceAllNoCase(TrimAll(rule.subpageurl2), FileidTag, part);
    pattern = ExpandJsonFieldRefs(job, document, pageIndex, QStringLiteral("quote"), pattern);
    // Item references left over go; the step tag stays for the numbers.
    pattern = RegexReplaceText(pattern, QStringLiteral("<\\[[\\s\\S]*?\\]>"), QString(), true, false, false);
    // Done once for all numbers. The step tag has to come through unchanged, as the test below and
    // addressFor look for it.
    pattern = AbsolutePageAddress(pagingAddress, pattern);
    const auto addressFor = [&pattern](const QString &number) {
        return TrimAll(NormalizeUrl(ReplaceAllNoCase(pattern, StepTag, number)));
    };

    if (!pattern.contains(StepTag, Qt::CaseInsensitive)) {
        // Every number gives the same address: the walk would only repeat it.
        appendAddress(list, addressFor(QString()), pagingAddress);
        showPagingList(list);
        return;
    }
    bool capped = false;
    const QStringList numbers = PagingNumberTexts(
        {.startText = startText, .endText = endText, .step = rule.subpagestep}, MaxPagingAddresses, &capped);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        if (i > 0) {
            runIdle();
            if (TakeStopRequest()) {
                // A build cut short by a stop must not also report the upper limit. The addresses
                // made so far stay in the list and are shown.
                capped = false;
                break;
            }
        }
        appendAddress(list, addressFor(numbers[i]), pagingAddress);
    }
    if (capped)
        info(QStringLiteral("提示：分页数量已超过上限，更多将忽略"), LogColour::Green);
    showPagingList(list);
}

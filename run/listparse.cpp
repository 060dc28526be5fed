// The list round: list areas, list items and the multi-level walk.
#include "engine/net/fetch.h"
#include "engine/net/url.h"
#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/rulepattern.h"
#include "engine/text/random.h"
#include "engine/text/text.h"
#include "run/keywords.h"
#include "run/listround.h"
#include "run/rulefetch.h"

namespace {

// A list analysis rule without this tag is turned down before matching, and a blank link template
// falls back to it.
const QString FileidTag = QStringLiteral("<%fileid%>");

// The flag is read and left set, so the loops of all levels of the walk see the same request and
// end one after the other.
bool stopRequested()
{
    return runState().StopRequested;
}

// A fileid or thumbnail as the page gave it, without the line breaks and tabs of the page's layout.
QString withoutLayoutBreaks(const QString &value)
{
    QString cleaned = value;
    // Goes through the whole value, not just its ends, because a page may break an address in the
    // middle. Blanks stay.
    cleaned.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == u'\f' || u == u'\n' || u == u'\r' || u == u'\t' || u == u'\v';
    });
    return cleaned;
}

// Number 2 and value x give x between an opening and a closing tag that both name 附加信息2. An empty
// value still gives the pair of tags.
QString extraBlock(int number, const QString &value)
{
    const QString name = QStringLiteral("附加信息") + QString::number(number);
    return QStringLiteral("<@") + name + QStringLiteral("@>") + value + QStringLiteral("<@/") + name +
           QStringLiteral("@>");
}

// 1 to 3 for the pair names "itemdata1" to "itemdata3", 0 for any other.
int extraNumber(const QString &name)
{
    // The exact length keeps out names such as itemdata10 and makes sure that position 8 exists.
    if (name.size() != 9 || !name.startsWith(u"itemdata"))
        return 0;
    // digitValue gives -1 for a character that is no digit, so itemdatax falls out by the same
    // range test as itemdata4.
    const int number = name.at(8).digitValue();
    return number >= 1 && number <= 3 ? number : 0;
}

// The title filters of the intermediate rule and the rule's title lengths.
class TitleFilter
{
public:
    // Splits the keyword columns once, so that testing many titles does not cut them up again.
    explicit TitleFilter(const TRDataFile &job)
        : m_minLength(job.datacj.len_t), m_maxLength(job.datacj.lentl),
          m_keywords(MemoLines(job.datakey.key_title)), m_refused(MemoLines(job.datakey.mg_title))
    {
    }

    // Both bounds are inclusive and count UTF-16 units, so a character outside the basic plane
    // counts as two.
    bool lengthFits(const QString &title) const
    {
        return title.size() >= m_minLength && title.size() <= m_maxLength;
    }
    // A refused word outweighs a required one: a title holding both is not accepted.
    bool keywordsAccept(const QString &title) const
    {
        QString found;
        return TextHasKeyword(m_keywords, title) && !FindKeyword(m_refused, title, found);
    }

private:
    int m_minLength;
    int m_maxLength;
    QStringList m_keywords;
    QStringList m_refused;
};

// "执行：分析列表项", the list analysis rule's fileid tag checked, its matches over the area. False, with the
// error written, when the tag is missing or nothing matches.
bool matchListRule(const QString &rule, const QString &area, Tregpara &matches)
{
    AddWorkLog(WorkView::Info, QStringLiteral("执行：分析列表项"), LogColour::Black);
    // FindText gives 0 when the tag is not there. The test comes first because a rule without the
    // tag could match and still yield no address.
    if (FindText(FileidTag, rule, false) == 0) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：列表分析规则中缺少文章地址标记（<%fileid%>）！"),
                   LogColour::Red);
        return false;
    }
    matches = MatchMarkerRule(rule, area, true);
    if (matches.isEmpty()) {
        AddWorkLog(WorkView::Info,
                   QStringLiteral("错误：列表分析无结果，请检查采集规则-列表设置中的列表分析规则！"),
                   LogColour::Red);
        return false;
    }
    return true;
}

// A link made absolute on a list page behind a login carries that login; the row keeps the link without it
// (it is shown, published as the article's address and logged), and the article run gives it back.
void appendItem(ListItems &items, const QString &listPage, const QString &link, const QString &title,
                const QString &thumbnail, const QString &extras)
{
    // The four lists run in parallel: the same index in each describes one item, so they must grow
    // together.
    items.links.append(WithoutPageLogin(link, listPage));
    items.titles.append(title);
    items.thumbnails.append(thumbnail);
    items.extras.append(extras);
}

// The items of one parent's page at one level of the walk. At the last level the title filters apply, and an
// item they refuse is not counted as taken.
QList<ListLevelItem> levelItems(const TListPage &level, const Tregpara &matches, const ListLevelItem &parent,
                                const TitleFilter *lastLevelFilter)
{
    QList<ListLevelItem> taken;
    // The limit counts items kept, not matches read. With ten matches in page order, a num of 3
    // and the first two refused, the third to fifth are taken.
    const qsizetype limit = ListTakingLimit(matches.size(), level.num);
    for (const int index : ListTakingOrder(matches.size(), level.sort)) {
        if (taken.size() >= limit || stopRequested())
            break;
        runIdle();
        const LevelMatch match = ReadLevelMatch(level, matches[index], parent);
        const QString &title = match.item.title;
        // The title tested here already begins with the titles of the levels above, so the length
        // bounds and the keywords apply to the joined text.
        if (match.fileid.isEmpty() ||
            (lastLevelFilter &&
             (!lastLevelFilter->lengthFits(title) || !lastLevelFilter->keywordsAccept(title))) ||
            !LocalAddressUsable(parent.link, match.item.link))
            continue;
        taken.append(match.item);
    }
    return taken;
}

} // namespace

// Callers take an empty result to mean that the rule matched nothing.
QString CutByContentRule(const QString &rule, const QString &page)
{
    return RegexCollectGroups(ContentRuleToPattern(rule), page, QString(), true);
}

// With a blank template the fileid itself is the address.
QString ListLinkTemplate(const QString &urlTemplate)
{
    const QString trimmed = TrimAll(urlTemplate);
    return trimmed.isEmpty() ? FileidTag : trimmed;
}

// Only the raw link is normalised; the page address it is resolved against is passed on as it is.
QString ResolveListLink(const QString &rawLink, const QString &pageUrl)
{
    return AbsolutePageAddress(pageUrl, NormalizeUrl(rawLink));
}

// The result holds indexes into the matches, which stay where they are. For three matches sort 1
// gives 2, 1, 0; any value but 1 and 2 gives 0, 1, 2.
QList<int> ListTakingOrder(qsizetype n, int sort)
{
    QList<int> order;
    order.reserve(n);
    for (int i = 0; i < n; ++i)
        order.append(i);
    // Shuffled: for each k an index chosen among the first n - k entries moves to the end.
    if (sort == 2) {
        // A moved entry lies behind the shrinking range and cannot be drawn again. From 0, 1, 2
        // the draws 1, 0, 0 give first 0, 2, 1, then 2, 1, 0 and at last 1, 0, 2.
        for (qsizetype k = 0; k < n; ++k)
            order.append(order.takeAt(RandomBelow(int(n - k))));
    } else if (sort == 1) {
        std::reverse(order.begin(), order.end());
    }
    return order;
}

// Zero or a negative number means no limit. For five matches, 3 gives 3, while 0 and 9 both give
// 5.
qsizetype ListTakingLimit(qsizetype n, int number)
{
    return number > 0 && number < n ? number : n;
}

ListMatch ReadListMatch(const QList<Tsubpara> &pairs, const QString &linkTemplate)
{
    ListMatch values;
    values.link = linkTemplate;
    for (const Tsubpara &pair : pairs) {
        const QString &name = pair[0];
        const QString &value = pair[1];
        // A pair without a name has no tag in the template and no field to go to.
        if (name.isEmpty())
            continue;
        if (name == u"fileid") {
            values.fileid = withoutLayoutBreaks(value);
        } else if (name == u"title") {
            values.title = TrimAll(value);
            // Set even when the title is empty, so that ExtractListItems can tell an empty title
            // from a rule that captures none.
            values.hasTitle = true;
        } else if (name == u"litpic") {
            values.litpic = withoutLayoutBreaks(value);
        } else if (const int number = extraNumber(name)) {
            // itemdata1 goes to index 0. A block is added only for pairs that the match really
            // has, in their order.
            values.paras[number - 1] = value;
            values.extraBlocks += extraBlock(number, value);
        }
        // Every named pair can fill its tag, not only the names known above. The value goes in as
        // matched, without the cleaning done for the fields. When a name comes twice, the fields
        // keep the later value but the link the earlier one, as its tag is already replaced.
        values.link =
            ReplaceAllNoCase(values.link, QStringLiteral("<%") + name + QStringLiteral("%>"), value);
    }
    return values;
}

LevelMatch ReadLevelMatch(const TListPage &level, const QList<Tsubpara> &pairs, const ListLevelItem &parent)
{
    // A value the level's rule does not name is the parent's.
    const auto names = [&level](const QString &tag) { return FindText(tag, level.fx, false) > 0; };
    const QString parentParas[3] = {parent.para1, parent.para2, parent.para3};
    // The template is left empty because the link is built below, from the cleaned fileid and from
    // extras that may be the parent's.
    const ListMatch values = ReadListMatch(pairs, QString());
    QString paras[3];
    QString link = ReplaceAllNoCase(ListLinkTemplate(level.url), FileidTag, values.fileid);
    for (int i = 0; i < 3; ++i) {
        const QString tag = QStringLiteral("<%itemdata%1%>").arg(i + 1);
        // The rule decides, not the match: if it names only itemdata2, the second value is the
        // match's own, even when empty, and the first and third are inherited.
        paras[i] = names(tag) ? values.paras[i] : parentParas[i];
        link = ReplaceAllNoCase(link, tag, paras[i]);
    }
    // Titles grow on the way down: parent News and own title Today give News Today, while ownTitle
    // keeps Today. The link is resolved against the parent's, since that is the page it was found
    // on.
    return {.fileid = values.fileid,
            .ownTitle = values.title,
            .item = {.link = ResolveListLink(link, parent.link),
                     .title = parent.title + u' ' + values.title,
                     .litpic = names(QStringLiteral("<%litpic%>")) ? values.litpic : parent.litpic,
                     .para1 = paras[0],
                     .para2 = paras[1],
                     .para3 = paras[2]}};
}

QString CutListArea(const TRDataFile &job, const QString &page)
{
    if (page.isEmpty())
        return {};
    AddWorkLog(WorkView::Info, QStringLiteral("执行：分析列表区域"), LogColour::Black);
    const QString &rule = job.datacj.RLlist;
    // Without an area rule the whole page is the area.
    if (rule.isEmpty())
        return page;
    const QString area = CutByContentRule(rule, page);
    if (area.isEmpty())
        AddWorkLog(WorkView::Info, QStringLiteral("错误：列表区域分析无结果，请检查列表区域规则！"),
                   LogColour::Red);
    return area;
}

bool ParseListItems(const TRDataFile &job, const QString &area, ListItems &items)
{
    if (area.isEmpty())
        return false;
    Tregpara matches;
    if (!matchListRule(job.datacj.RLlisttitle, area, matches))
        return false;
    // True from here on means that the rule matched; the filters may still have refused every
    // item.
    ExtractListItems(job, matches, items);
    return true;
}

void ExtractListItems(const TRDataFile &job, const Tregpara &matches, ListItems &items)
{
    const TRDataCj &rule = job.datacj;
    const QString linkTemplate = ListLinkTemplate(rule.Urlfile);
    const TitleFilter filter(job);
    // A limit of 0 stands for getall. The loop compares it with items.size(), so items already in
    // the list when the call begins count towards it.
    const qsizetype limit = ListTakingLimit(matches.size(), rule.getall ? 0 : rule.getnum);
    for (const int index : ListTakingOrder(matches.size(), rule.sort)) {
        if (items.size() >= limit || stopRequested())
            break;
        runIdle();
        ListMatch values = ReadListMatch(matches[index], linkTemplate);
        const QString link = ResolveListLink(values.link, job.listlink);
        // The length is tested before the fileid stands in for a missing title: an item without a
        // title is not measured, but its fileid must still pass the keyword lists.
        if (values.hasTitle && !filter.lengthFits(values.title))
            continue;
        if (!values.hasTitle)
            values.title = values.fileid;
        // A file of this machine named on a web page is never stored: the article run would read it and
        // publish it.
        if (!filter.keywordsAccept(values.title) || values.fileid.isEmpty() ||
            !LocalAddressUsable(job.listlink, link))
            continue;
        appendItem(items, job.listlink, link, values.title, values.litpic, values.extraBlocks);
    }
}

bool ParseMultiList(TRDataFile &job, const QString &area, ListItems &items)
{
    const TRDataCj &rule = job.datacj;
    Tregpara matches;
    if (!matchListRule(rule.RLlisttitle, area, matches))
        return false;
    const QString linkTemplate = ListLinkTemplate(rule.Urlfile);
    QList<ListLevelItem> firstLevel;
    // Here the number set in the rule limits the first-level pages to walk, not the articles found
    // below them. The title filters wait for the last level.
    const qsizetype limit = ListTakingLimit(matches.size(), rule.getall ? 0 : rule.getnum);
    for (const int index : ListTakingOrder(matches.size(), rule.sort)) {
        if (firstLevel.size() >= limit || stopRequested())
            break;
        runIdle();
        const ListMatch values = ReadListMatch(matches[index], linkTemplate);
        const QString link = ResolveListLink(values.link, job.listlink);
        if (values.fileid.isEmpty() || !LocalAddressUsable(job.listlink, link))
            continue;
        firstLevel.append({.link = link,
                           .title = values.title,
                           .litpic = values.litpic,
                           .para1 = values.paras[0],
                           .para2 = values.paras[1],
                           .para3 = values.paras[2]});
    }
    QList<TListPage> levels;
    if (!PageConfig::ParseListPages(rule.mlistpages, &levels)) {
        AddWorkLog(WorkView::Info, QStringLiteral("错误：没有正确配置多列表页。"), LogColour::Red);
        return false;
    }
    // The list page is the parent address of the first level. With no first-level item, or no
    // level configured, the result is false.
    return ParseListLevel(job, levels, firstLevel, items, job.listlink, 0);
}

bool ParseListLevel(TRDataFile &job, const QList<TListPage> &levels, const QList<ListLevelItem> &parents,
                    ListItems &items, const QString &parentAddress, int levelIndex)
{
    // Also catches an empty list of levels, before the lookup below.
    if (levelIndex < 0 || levelIndex >= levels.size())
        return false;
    const TListPage &level = levels[levelIndex];
    const QString levelName = QStringLiteral("[") + level.name + u']';
    const bool lastLevel = levelIndex + 1 == levels.size();
    const TitleFilter filter(job);
    bool result = false;
    for (const ListLevelItem &parent : parents) {
        if (stopRequested())
            break;
        runIdle();
        // The rule is checked once a parent is at hand, so a level without parents logs no error.
        const QString fx = TrimAll(level.fx);
        if (fx.isEmpty()) {
            AddWorkLog(WorkView::Info,
                       QStringLiteral("错误：多列表页面") + levelName + QStringLiteral("缺少列表分析规则。"),
                       LogColour::Red);
            break;
        }
        if (FindText(FileidTag, fx, false) == 0) {
            AddWorkLog(WorkView::Info,
                       QStringLiteral("错误：多列表页面") + levelName +
                           QStringLiteral("列表分析规则中缺少页面地址标记（") + FileidTag +
                           QStringLiteral("）！"),
                       LogColour::Red);
            break;
        }
        // parent.link is the page to fetch and parentAddress the page that named it; the recursion
        // below hands parent.link down as the next parentAddress.
        const QString page = FetchSubListPage(job, parentAddress, parent.link);
        if (page.isEmpty()) {
            ++runState().FailedListFetches;
            AddWorkLog(WorkView::Info, QStringLiteral("状态：未获得多列表页面内容"), LogColour::Black);
            // Ends the loop for the remaining parents of this call too. Items already appended
            // stay, and result keeps what the earlier parents gave.
            break;
        }
        AddWorkLog(WorkView::Info, QStringLiteral("执行：分析列表区域"), LogColour::Black);
        QString area = page;
        if (!TrimAll(level.range).isEmpty()) {
            area = CutByContentRule(level.range, page);
            if (area.isEmpty()) {
                AddWorkLog(WorkView::Info,
                           QStringLiteral("提示：列表区域分析无结果，请检查多列表页面") + levelName +
                               QStringLiteral("的列表区域规则！"),
                           LogColour::Green);
                // The page was there and only its content gave nothing, so this is logged as a
                // hint and reported as true.
                result = true;
                break;
            }
        }
        AddWorkLog(WorkView::Info, QStringLiteral("执行：分析列表项"), LogColour::Black);
        const Tregpara matches = MatchMarkerRule(level.fx, area, true);
        if (matches.isEmpty()) {
            AddWorkLog(WorkView::Info,
                       QStringLiteral("提示：列表分析无结果，请检查多列表页面") + levelName +
                           QStringLiteral("的列表分析规则！"),
                       LogColour::Green);
            result = true;
            break;
        }
        // Titles on the way down name list pages, not articles, so only the last level gets the
        // filter.
        const QList<ListLevelItem> found = levelItems(level, matches, parent, lastLevel ? &filter : nullptr);
        if (!lastLevel) {
            // The walk goes depth first: all articles below the first parent are appended before
            // the second parent's page is fetched.
            result = ParseListLevel(job, levels, found, items, parent.link, levelIndex + 1);
            continue;
        }
        for (const ListLevelItem &item : found) {
            if (item.link.isEmpty())
                continue;
            // All three blocks are written, empty ones included, unlike in ExtractListItems, where
            // a block appears only for a pair that was matched.
            appendItem(items, job.listlink, item.link, item.title, item.litpic,
                       extraBlock(1, item.para1) + extraBlock(2, item.para2) + extraBlock(3, item.para3));
        }
        result = true;
    }
    return result;
}

// The processing chain of a data item and the passes over a page's items.
#include "engine/data/settings.h"
#include "engine/net/urlresolve.h"
#include "engine/platform/idle.h"
#include "engine/platform/runstate.h"
#include "engine/platform/worklog.h"
#include "engine/rules/pageconfig.h"
#include "engine/rules/regexhelpers.h"
#include "engine/text/encoding.h"
#include "engine/text/random.h"
#include "engine/text/text.h"
#include "run/dataitems.h"
#include "run/hooks.h"
#include "run/itemtrim.h"
#include "run/keywords.h"
#include "run/pagedocument.h"
#include "run/publishsteps.h"

#include <QLocale>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <optional>

namespace {

const QString CrLf = QStringLiteral("\r\n");
// Stands between the matches of one item; reviseLinks turns it into line breaks before it resolves
// a list of addresses.
const QString MatchSeparator = QStringLiteral("#-0-#");
// Removed by run before the first step, so that no rule, translation or cut meets it inside the
// text.
const QString PageSeparator = QStringLiteral("#-^-#");
// The keyword tests of processFilled apply to the item of this name alone.
const QString BodyItemName = QStringLiteral("正文");

// Segmentation looks at no more of a value than this (in characters).
constexpr qsizetype SegmentationInputLimit = 2000;

// Wider than isEmpty: a value of blanks is blank here, while the refusal at the end of run asks
// for a value with no characters at all.
bool isBlank(const QString &value)
{
    return TrimAll(value).isEmpty();
}

// The lines of a keyword list that count: a list of blank lines is no list and refuses nothing.
QStringList keywordLines(const QString &column)
{
    QStringList lines;
    for (const QString &line : MemoLines(column)) {
        // TextHasKeyword accepts any text for an empty list only. Three blank lines kept here
        // would make a list that nothing matches, and each body would be refused.
        if (!isBlank(line))
            lines.append(line);
    }
    return lines;
}

// One item through the chain. Each step that runs shows its result; a step that is switched on but cannot
// do its work refuses the item rather than pass the value on as if it had been done.
class ItemChain
{
public:
    // The chain keeps references, not copies, so all four arguments must outlive it; both callers
    // build it as a temporary and run it in the same expression.
    ItemChain(TRDataFile &job, const QString &name, const TPageItem &item, const QString &pageUrl)
        : m_job(job), m_name(name), m_item(item), m_pageUrl(pageUrl)
    {
    }

    // The value the item ends with in value; ItemsAccepted, or why the item was refused. With refuseEmpty an
    // empty value of an item that may not be empty is refused.
    int run(bool refuseEmpty, QString &value);

private:
    void show(const QString &label, const QString &value) const;
    int refuseStep(const QString &step) const;
    int processFilled(QString &value);
    int processWords(QString &value);
    void reviseLinks(QString &value) const;
    bool keywordTestsPass(const QString &value) const;

    TRDataFile &m_job;
    const QString &m_name;
    const TPageItem &m_item;
    const QString &m_pageUrl;
};

void ItemChain::show(const QString &label, const QString &value) const
{
    AddWorkLog(WorkView::codeview_fx, QStringLiteral(">>") + m_name + label, LogColour::Blue);
    AddWorkLog(WorkView::codeview_fx, value + CrLf, LogColour::Black);
}

// Logs and gives the result in one go, so a failing step can leave with a single return. The value
// stays as the earlier steps left it.
int ItemChain::refuseStep(const QString &step) const
{
    AddWorkLog(WorkView::Info,
               QStringLiteral("错误：数据项 [") + m_name + QStringLiteral("] ") + step +
                   QStringLiteral("失败"),
               LogColour::Red);
    return ItemRefused;
}

// An item marked isurl is resolved as a list of addresses; the value of any other item goes whole
// to ResolveUrlArray.
void ItemChain::reviseLinks(QString &value) const
{
    if (m_item.isurl) {
        // A list of addresses, one a line; when it cannot be resolved it keeps its separators.
        QString links = value;
        links.replace(MatchSeparator, CrLf, Qt::CaseInsensitive);
        // The work is done on a copy, so a failure leaves the value with its separators and
        // TrimItemValue can still tell the matches apart. After a success the matches are lines,
        // and the trim step sees one text.
        if (ResolveUrl(m_pageUrl, m_job.datacj.ljxzlw, links))
            value = links;
        return;
    }
    ResolveUrlArray(m_pageUrl, value, m_job.datacj);
}

// Required words are looked for before refused ones, so a body failing both tests is logged as
// having no keyword. Empty lists pass both tests.
bool ItemChain::keywordTestsPass(const QString &value) const
{
    const TRDataKey &key = m_job.datakey;
    if (!TextHasKeyword(keywordLines(key.key_content), value)) {
        AddWorkLog(WorkView::Info, QStringLiteral("状态：正文数据项无关键词"), LogColour::Green);
        return false;
    }
    QString found;
    if (FindKeyword(keywordLines(key.mg_content), value, found)) {
        AddWorkLog(WorkView::Info, QStringLiteral("状态：正文数据项有敏感词 “") + found + QStringLiteral("”"),
                   LogColour::Green);
        return false;
    }
    return true;
}

// Steps that need a value with something in it.
int ItemChain::processFilled(QString &value)
{
    const TRDataKey &key = m_job.datakey;
    if (m_item.isdecode && !isBlank(value)) {
        value = DecodePercentU(value);
        show(QStringLiteral("数据项解码结果："), value);
    }
    if (m_item.isreviseurl) {
        reviseLinks(value);
        show(QStringLiteral("数据项修正结果："), value);
    }
    // With no synonym lines and no shuffling there is nothing to rewrite, so the flag alone
    // neither needs the hook nor refuses the item.
    if (m_item.isfake && (!key.synword.isEmpty() || key.psortlevel > 0) && !isBlank(value)) {
        const RewriteHook &rewrite = rewriteHook();
        // For an empty hook the default HookResult has ok false, so it ends in the same refusal as
        // a rewrite that failed.
        const HookResult result =
            rewrite ? rewrite(value, key.synword, key.wordsplit, key.psortlevel) : HookResult{};
        if (!result.ok)
            return refuseStep(QStringLiteral("伪原创"));
        value = result.value;
        show(QStringLiteral("数据项伪原创结果："), value);
    }
    if (m_name == BodyItemName && !isBlank(value) && !keywordTestsPass(value))
        return BodyRefused;
    if (m_item.istotrim) {
        value = TrimItemValue(value);
        show(QStringLiteral("数据项去首尾空白结果："), value);
    }
    // A value that became blank is accepted here, not refused: run still has the last cleaning
    // group, which may fill it, and tests for emptiness after that.
    if (isBlank(value))
        return ItemsAccepted;
    return processWords(value);
}

// Translation, pinyin, cutting and letter case.
int ItemChain::processWords(QString &value)
{
    // Without a source language the step is skipped and the value goes on untranslated; only a
    // translation that was tried and failed refuses the item.
    if (m_item.istrans && !m_job.datapost.TransLang_s.isEmpty()) {
        const std::optional<QString> translated = Publish::TranslateValue(m_job, value);
        if (!translated)
            return refuseStep(QStringLiteral("翻译"));
        value = *translated;
        show(QStringLiteral("数据项翻译结果："), value);
    }
    if (m_item.istopy) {
        const std::optional<QString> pinyin = PinyinItemValue(value);
        if (!pinyin)
            return refuseStep(QStringLiteral("汉字转拼音"));
        value = *pinyin;
        show(QStringLiteral("数据项汉字转拼音："), value);
    }
    // Zero or a negative cutlen means no cut.
    if (m_item.cutlen > 0) {
        value = LeftWholeCharacters(value, m_item.cutlen);
        show(QStringLiteral("数据项截取结果："), value);
    }
    value = ItemLetterCase(value, m_item.charcase);
    return ItemsAccepted;
}

// The steps work on a copy of the item's value. After any result but ItemsAccepted, value holds a
// half-processed text that the caller must not store.
int ItemChain::run(bool refuseEmpty, QString &value)
{
    const QString &cleaning = m_job.datacj.zhengliitem;
    value = m_item.value;
    value.remove(PageSeparator);
    show(QStringLiteral("数据项分析结果："), value);
    if (!m_item.zlgroup.isEmpty()) {
        value = ApplyCleaningRules(cleaning, value, m_item.zlgroup, m_job);
        show(QStringLiteral("数据项前置整理结果："), value);
    }
    if (!isBlank(value)) {
        // A refusal leaves at once, so neither the last cleaning group nor segmentation runs on a
        // refused item.
        if (const int result = processFilled(value); result != ItemsAccepted)
            return result;
    }
    // The last cleaning group may give an empty value something (a "<%null%>" rule).
    if (!m_item.hzlgroup.isEmpty()) {
        value = ApplyCleaningRules(cleaning, value, m_item.hzlgroup, m_job);
        show(QStringLiteral("数据项后置整理结果："), value);
    }
    // The keywords replace the value, so this must follow the last cleaning group, whose rules
    // expect the text. When the settings switch segmentation off, the item keeps its text and is
    // not refused.
    if (m_item.isws && BaseSettings.wsisvalid) {
        const std::optional<QString> words = SegmentItemValue(m_item, value);
        if (!words)
            return refuseStep(QStringLiteral("分词"));
        value = *words;
        show(QStringLiteral("数据项分词结果："), value);
    }
    // Which flag forbids an empty value depends on mod: isnonull for 0, regexnull for 2. Items of
    // any other mod may end empty.
    const bool mayNotBeEmpty = (m_item.mod == 0 && m_item.isnonull) || (m_item.mod == 2 && m_item.regexnull);
    if (refuseEmpty && value.isEmpty() && mayNotBeEmpty) {
        AddWorkLog(WorkView::Info,
                   QStringLiteral("错误：有不允许空值的数据项 [") + m_name + QStringLiteral("] 整理结果为空"),
                   LogColour::Red);
        return ItemRefused;
    }
    return ItemsAccepted;
}

bool isQuotingItem(const TPageItem &item)
{
    return item.mod == 1 && item.rulefix.contains(u"<[");
}

// An item of mod 0, 1 or 2 belongs to exactly one kind of pass; with only main set, a mod 0 item
// with issp waits for the paging pass. An item of another mod is taken on each call, whatever the
// flags.
bool selected(const TPageItem &item, const ItemPasses &passes)
{
    switch (item.mod) {
    case 0:
        return item.issp ? passes.paging : passes.main;
    case 1:
        return isQuotingItem(item) ? passes.quoting : passes.main;
    case 2:
        return item.regexsp ? passes.paging : passes.main;
    default:
        return true;
    }
}

} // namespace

// An empty hook and a failed conversion both give nullopt, which processWords turns into a
// refusal.
std::optional<QString> PinyinItemValue(const QString &value)
{
    const PinyinHook &pinyin = pinyinHook();
    // Whole syllables with single-byte characters kept, in lower case.
    const HookResult result = pinyin ? pinyin(value, 5, false) : HookResult{};
    if (!result.ok)
        return std::nullopt;
    return result.value;
}

// Case follows the language of the system, so the same value may come out differently on another
// machine. Any charcase but 1 and 2 leaves it alone.
QString ItemLetterCase(const QString &value, int charcase)
{
    if (charcase == 1)
        return QLocale::system().toLower(value);
    if (charcase == 2)
        return QLocale::system().toUpper(value);
    return value;
}

std::optional<QString> SegmentItemValue(const TPageItem &item, const QString &value)
{
    const SegmentWordsHook &segment = segmentWordsHook();
    if (!segment)
        return std::nullopt;
    // The two length bounds may be given in either order.
    const int shortest = std::min(item.wsslen, item.wselen);
    const int longest = std::max(item.wsslen, item.wselen);
    // Computed in 64 bits because the difference of two int values can overflow int. With 2 and 5
    // the spread is 3, and the count becomes 2 plus a random number below 3.
    const qint64 spread = std::abs(qint64(item.wsenum) - qint64(item.wssnum));
    const int count = std::min(item.wssnum, item.wsenum) +
                      RandomBelow(int(std::min<qint64>(spread, std::numeric_limits<int>::max())));
    // Segmentation sees the words only: no tags, and Latin letters and digits as the settings ask.
    QString text = RegexReplaceText(value, QStringLiteral("<[\\s\\S]*?>"), QString(), true, false, false);
    if (!BaseSettings.wsuselatin)
        text = RegexReplaceText(text, QStringLiteral("[a-zA-Z]"), QString(), true, false, false);
    if (!BaseSettings.wsusenumer)
        text = RegexReplaceText(text, QStringLiteral("[0-9]"), QString(), true, false, false);
    // The cut comes after tags and unwanted characters are gone, so the limit is spent on words
    // and not on markup.
    const HookResult result = segment({.text = LeftWholeCharacters(text, SegmentationInputLimit),
                                       .excludedTags = BaseSettings.wstopattr,
                                       .separator = item.wschar,
                                       .keywordCount = count,
                                       .minimumLength = shortest,
                                       .maximumLength = longest,
                                       .useUserDictionary = BaseSettings.wsuseuser});
    if (!result.ok)
        return std::nullopt;
    return result.value;
}

// Each result is stored in the page as soon as its item is done. The first refusal ends the walk,
// and the items finished before it keep their new values.
int ProcessDataItems(TRDataFile &job, Json &page, const ItemPasses &passes)
{
    Json *items = PageDocument::itemsOf(page);
    if (!items)
        return ItemsAccepted;
    const QString pageUrl = JsonText::readText(page, "url");
    for (auto &[key, itemJson] : items->items()) {
        const QString name = JsonText::fromKey(key);
        const TPageItem item = PageConfig::ItemFromJson(name, itemJson);
        if (!selected(item, passes))
            continue;
        // One dispatch per item keeps Stop and the timer live without slowing a long page down.
        runIdle();
        // Asked after runIdle, since that dispatch is what lets a click on Stop arrive. A stop is
        // reported as ItemRefused.
        if (TakeStopRequest())
            return ItemRefused;
        QString value;
        if (const int result = ItemChain(job, name, item, pageUrl).run(true, value); result != ItemsAccepted)
            return result;
        PageDocument::setText(itemJson, "value", value);
    }
    return ItemsAccepted;
}

// Handles one item whatever its pass: no selection, no look at a stop request, and an empty result
// is accepted. A refused item keeps its old value.
int ProcessDataItem(TRDataFile &job, const QString &itemName, Json &item, const QString &pageUrl)
{
    const TPageItem parsed = PageConfig::ItemFromJson(itemName, item);
    QString value;
    const int result = ItemChain(job, itemName, parsed, pageUrl).run(false, value);
    if (result == ItemsAccepted)
        PageDocument::setText(item, "value", value);
    return result;
}

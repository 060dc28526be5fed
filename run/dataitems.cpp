// Raw values of the data items, the quoting pass, and the cleaning groups of a collection rule.
#include "run/dataitems.h"

#include "engine/platform/clock.h"
#include "engine/platform/runstate.h"
#include "engine/rules/cleaning.h"
#include "engine/rules/fieldrefs.h"
#include "engine/rules/pageconfig.h"
#include "engine/rules/regexhelpers.h"
#include "engine/rules/rulepattern.h"
#include "engine/rules/valuetemplate.h"
#include "engine/text/text.h"
#include "run/pagedocument.h"

namespace {

const QString MatchSeparator = QStringLiteral("#-0-#");
const QString ContentTag = QStringLiteral("<%content%>");

// Mode 1: the template with the list row's values. One that still quotes an item waits for the quoting
// pass; the others get their random strings, times and picks now.
void fixedValue(const TRDataFile &job, const TPageItem &item, Json &itemJson)
{
    // An empty template still writes an empty value, so nothing from before stays in the item.
    if (item.rulefix.isEmpty()) {
        PageDocument::setText(itemJson, "value", QString());
        return;
    }
    const QString rulefix = ExpandArticleFieldRefs(job, item.rulefix);
    // Written back because QuotePageItems reads the template from the item again and does not fill
    // in the list row's values itself.
    PageDocument::setText(itemJson, "rulefix", rulefix);
    if (rulefix.contains(u"<["))
        return;
    // Works from the inside out: random strings, then times, then picks. Tags are removed last,
    // since removing them earlier could take markers the expansions still need.
    const QString value = ExpandRandomPick(ExpandTimeMarker(ExpandRandomString(rulefix), currentDateTime()));
    PageDocument::setText(itemJson, "value", RemoveLeftoverTags(value));
}

} // namespace

QString MarkerRuleItemValue(const TPageItem &item, const QString &html)
{
    if (item.rule.isEmpty())
        return {};
    // Without the tag, in any letter case, html plays no part and the item gets the same text on
    // every page.
    if (!item.rule.contains(ContentTag, Qt::CaseInsensitive))
        return RemovePercentTags(item.rule);
    return ContentRuleItemValue(item, html);
}

// Does not test for the content tag itself; MarkerRuleItemValue does that before calling. For a
// page where the rule cuts out "a" and then "b", the result is "a#-0-#b" with isglobal and "a"
// without.
QString ContentRuleItemValue(const TPageItem &item, const QString &html)
{
    const QString pattern = ContentRuleToPattern(item.rule);
    return item.isglobal ? RegexCollectGroups(pattern, html, MatchSeparator, true)
                         : RegexFirst(pattern, html, true);
}

QString RegexItemValue(const TPageItem &item, const QString &html)
{
    if (item.ruleregex.isEmpty())
        return {};
    // Starts without options; the two flags below are independent and may both be set.
    RegexPattern::Options options = RegexPattern::NoOption;
    if (item.regexcase)
        options |= RegexPattern::IgnoreCase;
    if (item.regexmline)
        options |= RegexPattern::MultiLine;
    return RegexJoinMatches(item.ruleregex, html, options, MatchSeparator, item.regexglobal, item.regexgroup);
}

// Writes straight into the document through references to its items. After a stop, the items
// already passed have their new values and the rest keep what they held.
void AnalysePageItems(TRDataFile &job, Json &document, const QString &html, int pageIndex)
{
    Json *page = PageDocument::pageAt(document, pageIndex);
    Json *items = page ? PageDocument::itemsOf(*page) : nullptr;
    if (!items)
        return;
    for (auto &[key, itemJson] : items->items()) {
        if (TakeStopRequest())
            return;
        // A copy of the item's settings as they are now; results have to go into itemJson to reach
        // the document.
        const TPageItem item = PageConfig::ItemFromJson(JsonText::fromKey(key), itemJson);
        switch (item.mod) {
        case 0:
            PageDocument::setText(itemJson, "value", MarkerRuleItemValue(item, html));
            break;
        case 1:
            fixedValue(job, item, itemJson);
            break;
        case 2:
            PageDocument::setText(itemJson, "value", RegexItemValue(item, html));
            break;
        default:
            break; // a mode this program does not know keeps its value
        }
    }
}

// Relies on AnalysePageItems having run on this page, because that put the list row's values into
// the templates. Items are handled in document order, and an accepted value is in the document
// before the next template is expanded.
int QuotePageItems(TRDataFile &job, Json &document, int pageIndex, const QString &pageUrl)
{
    Json *page = PageDocument::pageAt(document, pageIndex);
    Json *items = page ? PageDocument::itemsOf(*page) : nullptr;
    if (!items)
        return ItemsAccepted;
    for (auto &[key, itemJson] : items->items()) {
        const QString name = JsonText::fromKey(key);
        const TPageItem item = PageConfig::ItemFromJson(name, itemJson);
        // The counterpart of the test in fixedValue: a template without "<[" got its value there
        // and must not be expanded a second time, which could draw other random picks.
        if (item.mod != 1 || !item.rulefix.contains(u"<["))
            continue;
        // A stop is reported as ItemsAccepted, so the caller cannot tell it from a finished pass
        // by the result.
        if (TakeStopRequest())
            return ItemsAccepted;
        // Random strings are no part of a quoting template: what is left of them goes with the other tags.
        QString value = ExpandJsonFieldRefs(job, document, pageIndex, QStringLiteral("quote"), item.rulefix);
        // Runs on the text after the quoted values went in, so the tag removal covers those values
        // too.
        value = RemoveLeftoverTags(ExpandRandomPick(ExpandTimeMarker(value, currentDateTime())));
        // Has to be set before the chain runs: ProcessDataItem is given the item, not the value.
        PageDocument::setText(itemJson, "value", value);
        // A refused item ends the pass: a later item that passes must not hide a refused body.
        if (const int result = ProcessDataItem(job, name, itemJson, pageUrl); result != ItemsAccepted)
            return result;
    }
    return ItemsAccepted;
}

namespace {

// Shared by both public routines, which differ only in the context they pass.
QString applyGroup(const QString &cleaningText, const QString &value, const QString &groupName,
                   const CleaningContext &context)
{
    const QString name = TrimAll(groupName);
    if (name.isEmpty())
        return value;
    const QString body = CleaningGroupBody(cleaningText, name);
    // An unknown group and one with an empty body look the same here, and both leave the value
    // unchanged.
    if (body.isEmpty())
        return value;
    return ApplyCleaningBody(value, body, context);
}

} // namespace

QString ApplyCleaningRules(const QString &cleaningText, const QString &value, const QString &groupName,
                           const TRDataFile &job)
{
    CleaningContext context;
    // Holds job by reference, which is fine because the context ends with this call.
    context.expandFieldRefs = [&job](const QString &text) { return ExpandArticleFieldRefs(job, text); };
    // Taken once, so the whole group works with a single time.
    context.now = currentDateTime();
    return applyGroup(cleaningText, value, groupName, context);
}

QString ApplyCleaningRulesText(const QString &cleaningText, const QString &value, const QString &groupName)
{
    // expandFieldRefs stays unset, which is what keeps references as literal text.
    CleaningContext context;
    context.now = currentDateTime();
    return applyGroup(cleaningText, value, groupName, context);
}

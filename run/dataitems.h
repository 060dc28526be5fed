#pragma once

#include "engine/data/articlejob.h"
#include "engine/rules/pageconfig.h"
#include "engine/text/json.h"

#include <QString>

#include <optional>

// The data items of an article's collection pages: their raw values cut out of a page, and the one
// processing chain every value goes through (cleaning groups, decoding, link correction, rewriting, the
// body's keyword tests, trimming, translation, pinyin, cutting, letter case, the last cleaning group, word
// segmentation). Each step that runs shows the item's value in the analysis view ("分析数据"). Everything
// runs on the GUI thread and takes the job and the page document (PageDocument), so the article run and the
// rule tester call the same routines.

// What the chain says about a page's items.
enum ItemChainResult : int
{
    ItemsAccepted = 0,
    // An item was refused: a value that may not be empty is empty, a switched-on step (translation,
    // rewriting, pinyin, segmentation) could not do its work, or the run was stopped inside the chain.
    ItemRefused = 1,
    // The article body ("正文") holds none of the rule's keywords, or one of its sensitive words.
    BodyRefused = 2
};

// Which items one run of ProcessDataItems takes (the article run makes three passes per page):
//   main:    items cut from the page itself, fixed values that need no other item, and any other mode;
//   paging:  items that also collect from the paging pages (issp, regexsp), and any other mode;
//   quoting: fixed values that quote other items ("<[" left in their template), and any other mode.
struct ItemPasses
{
    bool main = false;
    bool paging = false;
    bool quoting = false;
};

// The raw value of every item of the page at pageIndex from the page's HTML, in order; a stop ends the loop.
// Mode 0 cuts by the marker rule, mode 2 by the regular expression; a mode 1 template gets the list row's
// values and is written back, and is expanded now unless it still quotes an item.
void AnalysePageItems(TRDataFile &job, Json &document, const QString &html, int pageIndex);

// The chain over the page's items that the passes select, in page order; one event dispatch and a stop test
// before each item. The first refused item ends it (ItemRefused, BodyRefused); a refused item keeps the
// value it had, items after it keep their raw values.
int ProcessDataItems(TRDataFile &job, Json &page, const ItemPasses &passes);

// The quoting items of the page (mode 1 whose template still holds "<["): each template gets the values of
// the items of this and earlier pages, times and picks, and goes through ProcessDataItem. The first refused
// item ends the pass with its result; otherwise ItemsAccepted.
int QuotePageItems(TRDataFile &job, Json &document, int pageIndex, const QString &pageUrl);

// The chain for one item without stop test or dispatch, as the quoting pass runs it: an empty value is
// accepted. ItemsAccepted, BodyRefused from the keyword tests, or ItemRefused when a switched-on step could
// not do its work. On acceptance the item's value is written.
int ProcessDataItem(TRDataFile &job, const QString &itemName, Json &item, const QString &pageUrl);

// What a page's html gives a mode 0 item: the content its marker rule cuts out, or, for a rule without
// "<%content%>", the rule's own text without its tags (a fixed value).
QString MarkerRuleItemValue(const TPageItem &item, const QString &html);

// What a page's html gives an item that cuts its value out of a page: a mode 0 item whose rule holds
// "<%content%>" (every match joined by "#-0-#" with isglobal, else the first), and a mode 2 item by its
// regular expression with its options. Both are empty when the rule finds nothing or does not compile.
QString ContentRuleItemValue(const TPageItem &item, const QString &html);
QString RegexItemValue(const TPageItem &item, const QString &html);

// Steps of the chain the rule tester runs on their own, as the chain runs them:
// - pinyin: whole syllables with single-byte characters kept, in lower case; nullopt when the pinyin
//   routine is not there or failed;
// - letter case: 1 lower, 2 upper, by the user's locale; any other value keeps the value;
// - segmentation: the item's keyword count and lengths, the value without tags (and without Latin letters
//   and digits unless the settings keep them), at most 2000 characters; nullopt when segmentation could
//   not be done.
std::optional<QString> PinyinItemValue(const QString &value);
QString ItemLetterCase(const QString &value, int charcase);
std::optional<QString> SegmentItemValue(const TPageItem &item, const QString &value);

// One named cleaning group of cleaningText (the rule's zhengliitem) applied to the value, its rules in
// stored order, with the article's list-row references ("<[列表标题]>", ...) in find and replacement. An
// empty or unknown group name leaves the value as it is.
QString ApplyCleaningRules(const QString &cleaningText, const QString &value, const QString &groupName,
                           const TRDataFile &job);
// The same without an article (the rule tester): references stay literal text of the rule.
QString ApplyCleaningRulesText(const QString &cleaningText, const QString &value, const QString &groupName);

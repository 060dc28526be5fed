#pragma once

#include "engine/text/json.h"

#include <QList>
#include <QString>
#include <QStringList>

// The two documents a collection rule keeps in its configs column: the page configuration (the ordered
// collection pages, each with its ordered data items) and the multi-level list pages. Both are stored as
// compact JSON text. This file is the one place that knows their members, defaults and name rules.

// One data item of a collection page. The defaults are those of an item stored as null or missing a member.
struct TPageItem
{
    QString name;
    int mod = 0; // 0 marker rule, 1 fixed template, 2 regular expression
    QString rule;
    QString rulefix;
    QString ruleregex;
    QString value; // run-time result, stored empty
    QString zlgroup;
    QString hzlgroup;
    bool isglobal = false;
    bool isreviseurl = false;
    bool isfake = false;
    bool istrans = false;
    bool issp = false;
    bool istotrim = false;
    bool isnonull = false;
    bool isdecode = false;
    int charcase = 0; // 0 keep, 1 lower, 2 upper
    bool istopy = false;
    bool isdown = false;
    bool isurl = false;
    QString extname;
    QString splitcode;
    bool noreferer = false;
    int cutlen = 0;
    bool isws = false;
    int wsslen = 2;
    int wselen = 5;
    int wssnum = 3;
    int wsenum = 3;
    QString wschar;
    bool regexcase = false;
    bool regexglobal = false;
    bool regexmline = false;
    bool regexnull = false;
    bool regexsp = false;
    bool regexgroup = false;
};

// One collection page.
struct TPageDef
{
    QString name;
    QString url; // run-time: the address the page was fetched from
    QString rule;
    QString urlrule;
    bool isspparent = false;
    QList<TPageItem> items;
};

// One level of the multi-level list pages.
struct TListPage
{
    QString name;
    int sort = 0; // 0 bottom-up, 1 top-down, 2 random
    int num = 0;  // 0 all
    QString range;
    QString fx;
    QString url;
};

// Who reads an item: the pipeline takes a missing wsenum as 5, the editor shows a missing wschar as one
// blank; everything else reads the same.
enum class PageItemReader
{
    Pipeline,
    Editor
};

namespace PageConfig {

inline const QString DefaultPageName = QStringLiteral("内容页");
inline const QString NewListPageName = QStringLiteral("新列表页");

// The names of the values the list round stores with each article; no data item may take one.
const QStringList &ReservedItemNames();
bool IsReservedItemName(const QString &name);

// Page and list-page names: 1 to 20 characters after trimming, none of < > = [ ] / @ % ' (list pages
// also no double quote). Item names: not empty after trimming, none of those characters, not reserved.
// Uniqueness is the caller's, who knows the other names.
bool IsValidPageName(const QString &name);
bool IsValidListPageName(const QString &name);
bool IsValidItemName(const QString &name);

// The page configuration used when a stored text does not parse: the page "内容页" with the declared
// items "标题", "正文" and "缩略图", each null.
Json DefaultDocument();
QString DefaultText();

// The page configuration as pages; false when the text is not a JSON object (pages then empty). Members
// of the wrong type read as their defaults, unknown members are ignored.
bool ParsePages(const QString &text, QList<TPageDef> *pages,
                PageItemReader reader = PageItemReader::Pipeline);
// The same from a parsed document; false when it is not an object.
bool PagesFromJson(const Json &document, QList<TPageDef> *pages,
                   PageItemReader reader = PageItemReader::Pipeline);
// The pages of the text, or of the default document when it does not parse or names no page.
QList<TPageDef> PagesOrDefault(const QString &text, PageItemReader reader = PageItemReader::Pipeline);
TPageItem ItemFromJson(const QString &name, const Json &value,
                       PageItemReader reader = PageItemReader::Pipeline);

// The item object with every member, in the order the editor writes them.
Json ItemToJson(const TPageItem &item);
Json PageToJson(const TPageDef &page);
QString WritePages(const QList<TPageDef> &pages);

// The multi-level list pages. A text that is not a JSON array gives false and no pages.
bool ParseListPages(const QString &text, QList<TListPage> *pages);
Json ListPageToJson(const TListPage &page);
QString WriteListPages(const QList<TListPage> &pages);
// True when at least one list page was saved: the text holds the member "name" in its quotes, any case.
bool IsMlist(const QString &mlistpages);

// What the collection-rule editor saves. The configs column: the five members in their fixed order,
// the user-agent lines trimmed at both ends, the two documents as compact text (a pageconfig text that is
// not JSON is kept as it is).
QString WriteRuleConfigs(bool syncookies, bool containheader, const QString &mlistpages,
                         const QString &useragents, const QString &pageconfig);
// isspparent true on the page named by the rule's paging-page field, false on every other page.
void MarkPagingPage(Json &document, const QString &spfrompage);
// The list-page text with the element at index replaced by page, or page appended when the index is not
// inside the array; a text that does not parse starts a new array.
QString SaveListPage(const QString &mlistpages, int index, const TListPage &page);

// The older rules' columns from which a page configuration is built.
struct LegacyColumns
{
    QString pagesname;
    QString pagesitem;
    QString pagesrule;
    QString pagesurl;
    QString userparaname;
    QString userpararule;
    QString userparaflag;
    QString spfrompage;
};
// The page configuration of an older rule, compact; the default text when the columns name no page.
// istrimrule trims each item's marker rule, as the global setting of that name asks.
QString ConvertLegacy(const LegacyColumns &columns, bool istrimrule);
// Older item references named the list values without the "列表" prefix: "<[标题]>" becomes
// "<[列表标题]>", and so on for 文章网址, 缩略图 and 附加信息1 to 3 (any case).
QString RewriteListReferences(const QString &text);

} // namespace PageConfig

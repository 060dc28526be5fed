#pragma once

#include "engine/data/articlejob.h"
#include "engine/data/records.h"
#include "engine/rules/pageconfig.h"
#include "engine/rules/regexhelpers.h"

#include <QList>
#include <QString>
#include <QStringList>

// The list round: the next list page of the current plan's collection rule is fetched, its list area cut
// out, the article links found by the rule's list analysis rule (optionally through further levels of list
// pages), filtered, and the new ones stored as pending rows of table list. The routines below take the job
// (a TRDataFile whose datacj and datakey are loaded, and whose listlink is the list page in work), so the
// rule tester runs them on its own record. Everything runs on the GUI thread and pumps events; each routine
// reports through the work log and never throws on bad input.

// The items a list page gave, entry i of each list belonging to one item. An extra-values entry is a run of
// blocks "<@附加信息1@>" value "<@/附加信息1@>" (and 2, 3): the paras column of a row.
struct ListItems
{
    QStringList links;
    QStringList extras;
    QStringList thumbnails;
    QStringList titles;

    qsizetype size() const { return links.size(); }
};

// One item of the multi-level walk: what a level found, handed to the level below.
struct ListLevelItem
{
    QString link;
    QString title;
    QString litpic;
    QString para1;
    QString para2;
    QString para3;
};

// ---- addresses and pages (listfetch.cpp)

// Empties job.listlink and fills it with the next address of the rule's Urllist: the first line, expanded as
// a value template. The list rotates: that line, with its counters advanced, moves to the end of the rule's
// Urllist in memory. The round stores it (StoreUrllist) when it ends, so that each round takes the next
// address and a round cut short by a crash takes its own again.
void GetListUrl(TRDataFile &job);
// Writes the rule's Urllist into table rule_c (errors ignored: the next round then takes the same address).
void StoreUrllist(const TRDataCj &rule);
// The list page at job.listlink, fetched with the rule's request options, its attempts and its hijack
// check; empty when it could not be fetched or a stop was requested. The rule's cookies
// (job.datacj.lgcookies) are updated by the answers.
QString FetchListPage(TRDataFile &job);
// A lower-level list page at address, found on the page at parentAddress.
QString FetchSubListPage(TRDataFile &job, const QString &parentAddress, const QString &address);

// ---- areas and items (listparse.cpp)

// The list area of the page by the rule's RLlist (the whole page without one); empty when the rule finds
// nothing.
QString CutListArea(const TRDataFile &job, const QString &page);
// The items of the list area by the rule's RLlisttitle (which must hold "<%fileid%>"); false when there are
// none.
bool ParseListItems(const TRDataFile &job, const QString &area, ListItems &items);
// One pass over the matches of the list analysis rule: links made absolute against job.listlink, in the
// rule's order and up to its number, filtered by title length and the intermediate rule's title keywords.
void ExtractListItems(const TRDataFile &job, const Tregpara &matches, ListItems &items);
// The multi-level walk (the rule's ismlist): the items of the list area become the parents of the first
// level of mlistpages; the last level fills items.
bool ParseMultiList(TRDataFile &job, const QString &area, ListItems &items);
// Level levelIndex of the walk: each parent's page is fetched (found on parentAddress) and analysed by the
// level's rules; the next level gets the items found, the last level fills items.
bool ParseListLevel(TRDataFile &job, const QList<TListPage> &levels, const QList<ListLevelItem> &parents,
                    ListItems &items, const QString &parentAddress, int levelIndex);

// ---- the pieces of the analysis, which the rule tester runs on its own record too (listparse.cpp)

// The area a content rule cuts out of a page: the content ("<%content%>") of every match, joined.
QString CutByContentRule(const QString &rule, const QString &page);

// The link template of a list or level: the rule's own, trimmed, or "<%fileid%>" when it has none.
QString ListLinkTemplate(const QString &urlTemplate);
// A link found on a list page made absolute against the page's address, after the tidying links copied
// from HTML need.
QString ResolveListLink(const QString &rawLink, const QString &pageUrl);
// The order in which n matches are taken: as found (0), from the last to the first (1), or shuffled (2).
QList<int> ListTakingOrder(qsizetype n, int sort);
// How many of n matches are taken: all, or number when it is above 0 and fewer.
qsizetype ListTakingLimit(qsizetype n, int number);

// The values of one match of the main list analysis rule. link is the template with every pair's tag
// replaced by the pair's raw value, not yet resolved.
struct ListMatch
{
    QString fileid; // without the line breaks and tabs of the page's layout
    QString title;  // trimmed
    bool hasTitle = false;
    QString litpic;
    QString paras[3];    // itemdata1 to itemdata3 as matched
    QString extraBlocks; // the paras as the extra-values entry of the list
    QString link;
};
ListMatch ReadListMatch(const QList<Tsubpara> &pairs, const QString &linkTemplate);

// One match of a level of the walk: the item it gives the level below (link resolved against the parent's,
// title after the parent's, thumbnail and extras its own where the level's rule names them, else the
// parent's), the fileid it was found by and its own title.
struct LevelMatch
{
    QString fileid;
    QString ownTitle;
    ListLevelItem item;
};
LevelMatch ReadLevelMatch(const TListPage &level, const QList<Tsubpara> &pairs, const ListLevelItem &parent);

// ---- storing (liststore.cpp)

// Inserts the new items as pending rows of plan.id in one transaction, after the duplicate test of the
// plan's chkmode (restricted to the plan's own rows with selfchk). False when nothing could be stored: no
// items, no usable connection, a database failure (all rows of the round rolled back) or a failed commit.
bool StoreListItems(const TRDataFile &job, const TRDataPlan &plan, const ListItems &items);

// ---- the round (listround.cpp)

// One list round of the current plan (the Part's workcjlist). isAuto: started by the automatic start or the
// scheduler.
void workcjlist(bool isAuto);
// The occasional automatic update check; with force it runs even when the settings switch it off.
void updatesoft(bool force);

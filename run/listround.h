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
// a value template. The list rotates: that line, with its counters advanced, moves to the end, and the new
// list is the rule's Urllist in memory and in table rule_c, so that each round takes the next address.
void GetListUrl(TRDataFile &job);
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

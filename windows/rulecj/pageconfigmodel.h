#pragma once

#include "engine/rules/pageconfig.h"
#include "engine/text/json.h"

#include <QString>
#include <QStringList>

#include <optional>

// The field of the pages "采集页" and "数据项" that a refused operation points at.
enum class CjField
{
    PageName,    // "页面名称"
    PageRule,    // "下级页面网址规则"
    PageUrlRule, // "下级页面网址合成"
    ItemName,    // "数据项名称:"
    ItemRule,    // "采集规则:"
    ItemFix,     // "指定格式:"
};

// The messages of the name fields' typing filters.
inline const QString PageNameCharactersMessage = QStringLiteral("名称不能含有“< > [ ] = / @ % ' ”等符号");
inline const QString ItemNameCharactersMessage = QStringLiteral("名称不能含有 < > [ ] = / @ % '等符号");
// The characters no page or item name may hold.
inline const QString PageItemNameCharacters = QStringLiteral("<>=[]/@%'");

// What an operation refused: the message the window shows, the field it focuses and the span it selects
// there (counted in the text as the field shows it, line breaks as one unit; length -1 selects all of it).
struct CjFault
{
    QString message;
    CjField field = CjField::PageName;
    int start = 0;
    int length = 0;
};

// The working page configuration of the collection-rule editor (CjPageConfig) without widgets: the
// collection pages in processing order, each with its data items in order, and what the buttons of the
// pages "采集页" and "数据项" do to it. It works on the document it is given, keeping the member order the
// JSON layer writes (pages and items are processed in that order); renames keep a member's place.
//
// Pages and items are addressed by their position; a page value or an "items" member of the wrong JSON type
// reads as empty and is rebuilt by the first change, an item value of the wrong type reads as an item with
// every default.
//
// The names an item (or a URL template) may reference, for the insert buttons and the tag menus:
//
//     CjPageConfigModel pages(window.CjPageConfig);
//     // "指定格式:" of the item at position 2 of page 0: the list values and the items before it
//     pages.quotableNames(0, 2, false, listRule);
//     // "下级页面网址合成" of page 1: every item of the pages up to and with page 1
//     pages.quotableNames(1, pages.itemCount(1), false, listRule);
//     // a paging template of page 1: the same, less its paged items and its fixed items with a reference
//     pages.quotableNames(1, pages.itemCount(1), true, listRule);
class CjPageConfigModel
{
public:
    explicit CjPageConfigModel(Json &document);

    // Pages.
    QStringList pageNames() const;
    int pageCount() const;
    int pageIndex(const QString &name) const; // -1 when none has that name
    // The page at index with its items (as the editor reads them); a default page outside the list.
    TPageDef page(int index) const;
    // A document without any page gets the page "内容页"; true when it was added.
    bool ensurePage();

    // Items.
    QStringList itemNames(int page) const;
    int itemCount(int page) const;
    // The item of that name on the page with the editor's defaults (wsenum 3, wschar one blank); an item
    // nobody has reads as a new one (mode 0, empty texts).
    TPageItem item(int page, const QString &name) const;
    // The page of an item of that name (the first), or -1.
    int pageOfItem(const QString &name) const;

    // "新页面" and "数据项" followed by the smallest number from 1 that no page, or no item of any page, has.
    QString nextPageName() const;
    QString nextItemName() const;

    // "增加采集页": appends a page with that name (empty rules, no items); returns its index.
    int addPage(const QString &name);
    // Why "删除采集页" refuses the page at index (-1: none selected), or nothing when it may go.
    std::optional<QString> pageDeleteFault(int index) const;
    void deletePage(int index);
    // Swaps the page at index with its neighbour (delta -1 or 1); false when there is none.
    bool movePage(int index, int delta);
    // "保存" of a page (pages_save): the name is trimmed, 1 to 20 characters, no other page's; the page takes
    // the name in its place, the rule as stored (CR LF, no line break at its end) and urlrule the template
    // trimmed.
    std::optional<CjFault> savePage(int index, const QString &name, const QString &rule,
                                    const QString &urlrule);

    // "增加数据项": appends a declared item (null) to the page; returns its position.
    int addItem(int page, const QString &name);
    // paras_itemdel: the item leaves the page.
    void deleteItem(int page, const QString &name);
    // Swaps the item at index with its neighbour (delta -1 or 1) unless the new order breaks a reference:
    // then the message of paras_chkquote followed by "，不能移动" is returned and nothing changes.
    std::optional<QString> moveItem(int page, int index, int delta);
    // "保存" of an item (paras_itemsave): checks the fields (the name trimmed: not empty, not reserved, not
    // another item's of any page; the tags of the mode's rule; the references of a fixed template) and
    // stores the item object with every member in the place of the item at index, under the new name.
    // The texts are as stored (CR LF).
    std::optional<CjFault> saveItem(int page, int index, const TPageItem &item);

    // The references of the page's fixed items checked in the given order of its item names: the message of
    // the last fault found, or empty.
    QString paras_chkquote(int page, const QStringList &order) const;
    QString paras_chkquote(int page) const { return paras_chkquote(page, itemNames(page)); }

    // The names an item at position itemidx of page pageidx may reference ("<[" name "]>"): the list values
    // (the thumbnail and the extra values only when the list analysis rule collects them), every item of
    // the pages before it and the items before position itemidx of its own page. pageidx -1 gives the
    // list values only. With issubp its page's paged items (issp) and fixed items whose template holds a
    // reference are left out (a paging template runs before they have values).
    QStringList quotableNames(int pageidx, int itemidx, bool issubp, const QString &listAnalysisRule) const;
    // The same as text, one name a line (CR LF between them).
    QString itemcanquoted(int pageidx, int itemidx, bool issubp, const QString &listAnalysisRule) const;

private:
    Json *pageValue(int index);
    const Json *pageValue(int index) const;
    const Json *itemsOf(int page) const;
    // The page at index as an object with an object "items", made so when it is of another type.
    Json &editablePage(int index);
    Json &editableItems(int page);
    QStringList allItemNames() const;

    Json &m_document;
};

// The item names an item template references: the text between every "<[" and the next "]>", in order.
QStringList ReferencedNames(const QString &rulefix);

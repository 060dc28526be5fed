#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The tag insertion of the collection-rule editor as data: the entries of the one shared tag menu in menu
// order, which of them the tool button beside each rule field shows (its first entry is also what a click
// on the button inserts), and the preset expressions of "常用正则".

// Where a "数据项" entry takes its names from.
enum class CjItemPick
{
    None,
    PageItems, // "下级页面网址合成": every item of the selected collection page and the pages before it
    PagingItems, // the paging templates: those of the paging's own page, less its paged items and its fixed
                 // items that reference others
};

struct CjTagAction
{
    QString name; // object name of the menu entry
    QString caption;
    QString tag;       // inserted as it is; empty for a "数据项" entry
    bool once = false; // inserted only while the field does not hold the tag yet (any case)
    CjItemPick pick = CjItemPick::None;
};

struct CjTagButton
{
    QString button;      // object name of the tool button
    QString field;       // object name of the memo it inserts into
    QStringList entries; // object names of its menu entries, in menu order; the first is the click's
};

const QList<CjTagAction> &CjTagActions();
const CjTagAction *CjTagActionNamed(const QString &name);
const QList<CjTagButton> &CjTagButtons();

// Whether the field already holds the tag, ignoring case: a tag of a rule that may occur once is then
// refused with "此标记已存在，不能重复插入".
bool TagAlreadyPresent(const QString &text, const QString &tag);
extern const QString TagAlreadyPresentMessage;

// "常用正则": each preset replaces the whole expression; it is written for "分组捕获" off, "忽略大小写" and
// "全局匹配" on, which the preset sets as well.
struct RegexPreset
{
    QString name; // object name of the menu entry
    QString caption;
    QString hint;
    QString pattern;
};
const QList<RegexPreset> &RegexPresets();

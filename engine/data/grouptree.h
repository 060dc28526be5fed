#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// The data of one node of a group tree: its group's g_id and its row's id ("0" for a group node).
struct TNData
{
    QString Gid;
    QString id;
};

// One node of a two-level group tree: groups at the top, the rows of the kind's table below them.
struct GroupTreeNode
{
    QString caption;
    TNData data;
    QList<GroupTreeNode> children;

    bool isGroup() const { return data.id == QStringLiteral("0"); }
};

struct GroupTree
{
    QList<GroupTreeNode> groups;
    QString selectedId; // the item to select, empty when the tree holds no item
};

// Rows as the tree queries read them.
struct GroupRow
{
    QString gid;
    QString name;
};
struct ItemRow
{
    QString gid;
    QString id;
    QString name;
};

// The order of captions in the trees (groups, and items within a group): the order of names (nameLess).
bool captionLess(const QString &a, const QString &b);

// Kinds are "plan", "cj", "key" and "post" (compared in lower case); the table of each, or empty.
QString groupKindTable(const QString &kind);
// Where BaseSettings keeps the item of the kind that was selected last (recplan, reccj, recmg, recpost);
// nullptr for an unknown kind.
int *rememberedItemSetting(const QString &kind);
// The item of the kind that was selected last; empty for none.
QString rememberedItemId(const QString &kind);
// The configs text a new row of the kind starts with.
QString defaultConfigs(const QString &kind);

// Builds the tree from rows: groups in the given order, each with the items whose gid is the group's;
// sorted by caption at both levels. keepEmptyGroups false drops groups without items (the plan check tree).
// The selected item is the one with rememberedId, else the last item in row order.
GroupTree treeFromRows(const QList<GroupRow> &groups, const QList<ItemRow> &items, bool keepEmptyGroups,
                       const QString &rememberedId = QString());

// The kind's tree from the database: every group of the kind with its rows; rows whose group is gone are
// first moved into the kind's newest group. Empty on a database error or an unknown kind.
std::optional<GroupTree> buildRuleTree(QSqlDatabase db, const QString &kind, const QString &rememberedId);
// The work console's check tree: only groups that hold at least one row.
std::optional<GroupTree> buildPlanCheckTree(QSqlDatabase db, const QString &kind);

struct NewTreeItem
{
    QString id;
    QString name;
};

// The values a new row of the kind starts with besides its name, group and configs: ones that let a new
// rule work as it is made, each inside the range its editor's field allows. A list or publishing title may
// be 0 to 200 characters long, a published body (HTML) up to 1,000,000; a collection rule makes the links of
// "href" and "src" absolute, takes every entry of a list ("全部", with 10 ready in "指定数量" should the box
// be cleared) and follows up to 100 paging pages of an article; a publishing rule posts in UTF-8 with every
// switch off; an intermediate rule's watermark, once switched on, is opaque, centred, and put only on
// pictures at least as large as the mark.
struct NewRowValue
{
    QString column;
    QVariant value;
};
inline constexpr int NewRowTitleLimit = 200;
inline constexpr int NewRowBodyLimit = 1000000;
inline constexpr int NewRowListCount = 10;
inline constexpr int NewRowPagingPages = 100;
QList<NewRowValue> newRowValues(const QString &kind);

// A new row named "新建项" (or the next free "新建项(n)") in the group, with the kind's default configs and
// its new-row values.
std::optional<NewTreeItem> AddRuleItem(QSqlDatabase db, const QString &kind, const QString &groupGid);
// A new group "新建分组" (or the next free name) of the kind; the item's id is the new g_id.
std::optional<NewTreeItem> AddRuleGroup(QSqlDatabase db, const QString &kind);
// A copy of the row with every column but id, named after sourceCaption with the next free "(n)".
std::optional<NewTreeItem> CopyRuleItem(QSqlDatabase db, const QString &kind, const QString &sourceId,
                                        const QString &sourceCaption);

enum class DeleteNodeResult
{
    Deleted,
    GroupNotEmpty,
    Failed
};
// Deletes the node's own row, or its group when the group holds no row of the kind.
DeleteNodeResult DeleteRuleNode(QSqlDatabase db, const QString &kind, const GroupTreeNode &node);

// The first node in tree order whose id is the given text (group nodes have id "0").
const GroupTreeNode *FindTreeNodeById(const QString &id, const GroupTree &tree);

// A value of the column not yet used in the table: base, then base(1) ... base(1000).
QString UniqueItemName(QSqlDatabase db, const QString &table, const QString &base, const QString &column);
// Whether a row of the rule table (rule_c, rule_key or rule_post) has exactly this name. False when none
// does, when the query fails, and for any other table, whose name is then never put into a statement.
bool RuleNameExists(QSqlDatabase db, const QString &table, const QString &name);
// A group name not yet used within the kind, by the same rule.
QString UniqueGroupName(QSqlDatabase db, const QString &kind, const QString &base);

class QSqlQuery;
// Reopens the query on every row of the kind's table ordered by group and name, on its first row.
bool OpenRuleList(QSqlQuery &query, const QString &kind);

/*
 * Turns the groups in glist and the items of plan, rule_c, rule_key and rule_post into two-level
 * trees, and adds, copies and deletes the rows behind them. A kind string (plan, cj, key, post)
 * steers it: groupKindTable maps it to the item table, and tree building and row changes stop
 * before any SQL when the kind is unknown. For a tree, readItems and readGroups fetch flat rows
 * and treeFromRows nests and sorts them without touching the database. New and copied rows get
 * their names through firstFreeName. A tree is a snapshot, so it must be built again to show later
 * changes.
 */
#include "engine/data/grouptree.h"

#include "engine/data/settings.h"
#include "engine/data/sqlname.h"
#include "engine/platform/idle.h"
#include "engine/text/collation.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

// Stands in the id field of group nodes, where an item node holds its row id; all groups share it,
// so a group is told apart by its Gid.
const QString kGroupNodeId = QStringLiteral("0");
const int kMaxNameTries = 1000;

bool nodeLess(const GroupTreeNode &a, const GroupTreeNode &b)
{
    return captionLess(a.caption, b.caption);
}

// Table and column names come from the program, never from the user; still, only names the schema
// really has are put into a statement, quoted as identifiers.
bool isKnownTable(const QString &table)
{
    static const QStringList tables = {QStringLiteral("plan"), QStringLiteral("rule_c"),
                                       QStringLiteral("rule_key"), QStringLiteral("rule_post")};
    return tables.contains(table);
}

// Items whose g_id is null or names no group of this kind move to the group of the kind with the
// highest g_id. Without this they would be missing from the tree, because readItems joins on
// glist. When the kind has no group at all nothing is changed.
void reattachOrphans(QSqlDatabase db, const QString &kind, const QString &table)
{
    QSqlQuery last(db);
    last.prepare(QStringLiteral("select g_id from glist where g_type=:kind order by g_id desc limit 1"));
    last.bindValue(QStringLiteral(":kind"), kind);
    if (!last.exec() || !last.next())
        return;
    QSqlQuery update(db);
    // The null test is needed beside "not in": in SQL, null not in (...) is null rather than true,
    // so rows without a g_id would be passed over.
    update.prepare(QStringLiteral("update ") + QuotedSqlIdentifier(table) +
                   QStringLiteral(" set g_id=:gid where g_id is null or g_id not in"
                                  "(select g_id from glist where g_type=:kind)"));
    update.bindValue(QStringLiteral(":gid"), last.value(0));
    update.bindValue(QStringLiteral(":kind"), kind);
    update.exec(); // a failed reattachment only leaves the orphans hidden
}

// A failed query gives nullopt, while a kind without groups gives an empty list; readTree depends
// on the difference.
std::optional<QList<GroupRow>> readGroups(QSqlDatabase db, const QString &kind)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select g_id,g_name from glist where g_type=:kind order by g_id"));
    query.bindValue(QStringLiteral(":kind"), kind);
    if (!query.exec())
        return std::nullopt;
    QList<GroupRow> groups;
    while (query.next()) {
        groups.append({query.value(0).toString(), query.value(1).toString()});
        runIdle();
    }
    return groups;
}

std::optional<QList<ItemRow>> readItems(QSqlDatabase db, const QString &kind, const QString &table)
{
    QSqlQuery query(db);
    // The inner join and the g_type filter leave out items without a group of this kind. Ordering
    // by group and then name also decides which item treeFromRows sees last, and so its fallback
    // selection.
    query.prepare(
        QStringLiteral("select glist.g_id,t.id,t.name from glist inner join ") + QuotedSqlIdentifier(table) +
        QStringLiteral(" t on glist.g_id=t.g_id where glist.g_type=:kind order by glist.g_id,t.name"));
    query.bindValue(QStringLiteral(":kind"), kind);
    if (!query.exec())
        return std::nullopt;
    QList<ItemRow> items;
    while (query.next()) {
        items.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
        runIdle();
    }
    return items;
}

// Whether a query on a single bound value finds a row; errors count as "not taken" so the caller stops.
bool valueTaken(QSqlQuery &query, bool &failed)
{
    failed = !query.exec();
    return !failed && query.next();
}

// Tests base, then base(1), base(2) and so on: with "A" and "A(1)" taken the result is "A(2)". The
// last candidate tested is base(999); after that base(1000) is returned untested, which bounds the
// number of queries. isTaken reports a query error through its second argument, and the candidate
// at hand is then returned at once.
template <typename IsTaken> QString firstFreeName(const QString &base, IsTaken isTaken)
{
    QString candidate = base;
    for (int i = 1; i <= kMaxNameTries; ++i) {
        bool failed = false;
        if (!isTaken(candidate, failed) || failed)
            return candidate;
        candidate = base + u'(' + QString::number(i) + u')';
    }
    return candidate;
}

} // namespace

// The returned name is one of four constants, so callers can build SQL from it whatever text came
// in as kind. Case is ignored, and an empty result means an unknown kind, which callers must check
// before using it.
QString groupKindTable(const QString &kind)
{
    const QString k = kind.toLower();
    if (k == QStringLiteral("plan"))
        return QStringLiteral("plan");
    if (k == QStringLiteral("cj"))
        return QStringLiteral("rule_c");
    if (k == QStringLiteral("key"))
        return QStringLiteral("rule_key");
    if (k == QStringLiteral("post"))
        return QStringLiteral("rule_post");
    return QString();
}

// Points straight into BaseSettings, so writing through the pointer changes the remembered id of
// that kind. Null for an unknown kind.
int *rememberedItemSetting(const QString &kind)
{
    const QString k = kind.toLower();
    return k == QStringLiteral("plan")   ? &BaseSettings.recplan
           : k == QStringLiteral("cj")   ? &BaseSettings.reccj
           : k == QStringLiteral("key")  ? &BaseSettings.recmg
           : k == QStringLiteral("post") ? &BaseSettings.recpost
                                         : nullptr;
}

// Zero and negative settings mean that nothing is remembered and give an empty string; 12 gives
// "12", the text form in which tree nodes hold ids.
QString rememberedItemId(const QString &kind)
{
    const int *setting = rememberedItemSetting(kind);
    return setting && *setting > 0 ? QString::number(*setting) : QString();
}

// JSON text that AddRuleItem writes into the configs column of a new row. An unknown kind gives an
// empty string, but AddRuleItem has returned by then.
QString defaultConfigs(const QString &kind)
{
    const QString k = kind.toLower();
    if (k == QStringLiteral("plan"))
        return QStringLiteral(
            R"({"filesubpath":"","nosaveclist":"","plandelaymax":"0","nextplandelay":"0","autorepost":""})");
    if (k == QStringLiteral("cj"))
        return QStringLiteral(
            R"({"syncookies":"","containheader":"","mlistpages":"","useragents":"","pageconfig":""})");
    if (k == QStringLiteral("post"))
        return QStringLiteral(R"({"filesubpath":"","syncookies":"","useftps":"","usesftp":""})");
    if (k == QStringLiteral("key"))
        return QStringLiteral(R"({"imgwzrandom":""})");
    return QString();
}

bool captionLess(const QString &a, const QString &b)
{
    return nameLess(a, b);
}

// Works only on the rows passed in. The selection is the remembered item if it is among them,
// otherwise the last item in row order, and it stays empty when there are no items. Items whose
// gid matches no group row are dropped.
GroupTree treeFromRows(const QList<GroupRow> &groups, const QList<ItemRow> &items, bool keepEmptyGroups,
                       const QString &rememberedId)
{
    // The map holds pointers into items, which is neither copied nor changed here, so they stay
    // valid until the function returns.
    QHash<QString, QList<const ItemRow *>> itemsOfGroup;
    for (const ItemRow &item : items)
        itemsOfGroup[item.gid].append(&item);
    GroupTree tree;
    QString lastItemId;
    for (const GroupRow &group : groups) {
        GroupTreeNode node{group.name, {group.gid, kGroupNodeId}, {}};
        for (const ItemRow *item : itemsOfGroup.value(group.gid)) {
            node.children.append({item->name, {item->gid, item->id}, {}});
            // Follows row order, not the sorted order on screen: with group 1 holding items 5 and
            // 7 and group 2 holding item 3, the fallback is 3 even if group 2 is later sorted
            // first.
            lastItemId = item->id;
            if (!rememberedId.isEmpty() && item->id == rememberedId && tree.selectedId.isEmpty())
                tree.selectedId = item->id;
        }
        if (!keepEmptyGroups && node.children.isEmpty())
            continue;
        // Sorted again by caption, as the database's order by name need not agree with
        // captionLess. The stable sort keeps equal captions in row order.
        std::stable_sort(node.children.begin(), node.children.end(), nodeLess);
        tree.groups.append(node);
    }
    std::stable_sort(tree.groups.begin(), tree.groups.end(), nodeLess);
    if (tree.selectedId.isEmpty())
        tree.selectedId = lastItemId;
    return tree;
}

namespace {
// The stored groups and items of a kind as a tree; nothing when either table cannot be read.
std::optional<GroupTree> readTree(QSqlDatabase db, const QString &kind, const QString &table,
                                  bool keepEmptyGroups, const QString &rememberedId)
{
    // Groups are read only when the items could be read, so a failure of either query gives no
    // tree instead of a partial one.
    const auto items = readItems(db, kind, table);
    const auto groups = items ? readGroups(db, kind) : std::nullopt;
    if (!groups)
        return std::nullopt;
    return treeFromRows(*groups, *items, keepEmptyGroups, rememberedId);
}
} // namespace

// Not a pure read: orphaned items are given a group in the database first, so that the read after
// it finds them. Empty groups are kept, so a group just added shows up.
std::optional<GroupTree> buildRuleTree(QSqlDatabase db, const QString &kind, const QString &rememberedId)
{
    const QString k = kind.toLower();
    const QString table = groupKindTable(k);
    if (table.isEmpty())
        return std::nullopt;
    reattachOrphans(db, k, table);
    return readTree(db, k, table, true, rememberedId);
}

// Unlike buildRuleTree this writes nothing, so orphaned items stay out of the tree, and groups
// without items are left out.
std::optional<GroupTree> buildPlanCheckTree(QSqlDatabase db, const QString &kind)
{
    const QString k = kind.toLower();
    const QString table = groupKindTable(k);
    if (table.isEmpty())
        return std::nullopt;
    auto tree = readTree(db, k, table, false, QString());
    if (tree)
        tree->selectedId.clear(); // the check tree selects nothing by itself
    return tree;
}

// An unknown table, or a column the table lacks, gives base back unchecked. Both names are tested
// before they become part of the statement, since identifiers cannot be bound as values.
QString UniqueItemName(QSqlDatabase db, const QString &table, const QString &base, const QString &column)
{
    if (!isKnownTable(table) || !db.record(table).contains(column))
        return base;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select 1 from ") + QuotedSqlIdentifier(table) + QStringLiteral(" where ") +
                  QuotedSqlIdentifier(column) + QStringLiteral("=:value limit 1"));
    // The statement is prepared once and only the bound value changes from one candidate to the
    // next.
    return firstFreeName(base, [&](const QString &candidate, bool &failed) {
        query.bindValue(QStringLiteral(":value"), candidate);
        return valueTaken(query, failed);
    });
}

// False can also mean that the table is not a rule table (plan is not accepted) or that the query
// failed.
bool RuleNameExists(QSqlDatabase db, const QString &table, const QString &name)
{
    static const QStringList ruleTables = {QStringLiteral("rule_c"), QStringLiteral("rule_key"),
                                           QStringLiteral("rule_post")};
    if (!ruleTables.contains(table))
        return false;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select 1 from ") + QuotedSqlIdentifier(table) +
                  QStringLiteral(" where name=:name limit 1"));
    query.bindValue(QStringLiteral(":name"), name);
    bool failed = false;
    return valueTaken(query, failed);
}

// Names are compared within one kind only, so a cj group and a post group may share a name.
QString UniqueGroupName(QSqlDatabase db, const QString &kind, const QString &base)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("select 1 from glist where g_type=:kind and g_name=:name limit 1"));
    return firstFreeName(base, [&](const QString &candidate, bool &failed) {
        query.bindValue(QStringLiteral(":kind"), kind.toLower());
        query.bindValue(QStringLiteral(":name"), candidate);
        return valueTaken(query, failed);
    });
}

// Column and value pairs that AddRuleItem writes besides name, configs and g_id. Each column must
// exist in the kind's table, or the whole insert fails. The plan kind has no extra values and gets
// an empty list.
QList<NewRowValue> newRowValues(const QString &kind)
{
    const QString k = kind.toLower();
    if (k == QStringLiteral("cj"))
        return {{QStringLiteral("len_t"), 0},
                {QStringLiteral("lentl"), NewRowTitleLimit},
                {QStringLiteral("urlattr"), QStringLiteral("href\r\nsrc")},
                {QStringLiteral("getall"), 1},
                {QStringLiteral("getnum"), NewRowListCount},
                {QStringLiteral("subpagemax"), NewRowPagingPages}};
    if (k == QStringLiteral("key"))
        return {{QStringLiteral("imgwz"), 5},
                {QStringLiteral("imgalpha"), 255},
                {QStringLiteral("logow"), 1.0},
                {QStringLiteral("logoh"), 1.0}};
    if (k == QStringLiteral("post")) {
        // Every switch of the account and the upload starts off.
        QList<NewRowValue> values;
        for (const char *flag : {"isreply", "iscut", "FTP", "isloginpost", "isubb", "iscrlf", "accountmod"})
            values.append({QLatin1String(flag), 0});
        values += {{QStringLiteral("Len_t_s"), 0},
                   {QStringLiteral("Len_t_l"), NewRowTitleLimit},
                   {QStringLiteral("Len_c_s"), 0},
                   {QStringLiteral("len_c_l"), NewRowBodyLimit},
                   {QStringLiteral("codepage"), 65001}};
        return values;
    }
    return {};
}

std::optional<NewTreeItem> AddRuleItem(QSqlDatabase db, const QString &kind, const QString &groupGid)
{
    const QString k = kind.toLower();
    const QString table = groupKindTable(k);
    if (table.isEmpty())
        return std::nullopt;
    const QString name = UniqueItemName(db, table, QStringLiteral("新建项"), QStringLiteral("name"));
    // The values are written, not left to the table's defaults: a settings database made by an older
    // version keeps the defaults it was made with.
    const QList<NewRowValue> values = newRowValues(k);
    QString columns = QStringLiteral("name,configs,g_id");
    QString placeholders = QStringLiteral(":name,:configs,:gid");
    // Columns and placeholders grow in step, and the binding loop below uses the same index: for
    // kind key, "imgwz" pairs with :v0 and "logoh" with :v3.
    for (qsizetype i = 0; i < values.size(); ++i) {
        columns += u',' + QuotedSqlIdentifier(values[i].column);
        placeholders += QStringLiteral(",:v%1").arg(i);
    }
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into ") + QuotedSqlIdentifier(table) + u'(' + columns +
                   QStringLiteral(") values(") + placeholders + u')');
    insert.bindValue(QStringLiteral(":name"), name);
    insert.bindValue(QStringLiteral(":configs"), defaultConfigs(k));
    // Text that is not a number becomes 0 here, so groupGid should be the Gid of an existing group
    // node.
    insert.bindValue(QStringLiteral(":gid"), groupGid.toLongLong());
    for (qsizetype i = 0; i < values.size(); ++i)
        insert.bindValue(QStringLiteral(":v%1").arg(i), values[i].value);
    if (!insert.exec())
        return std::nullopt;
    return NewTreeItem{insert.lastInsertId().toString(), name};
}

// The kind is stored in lower case, the form in which the tree queries look for it in g_type.
std::optional<NewTreeItem> AddRuleGroup(QSqlDatabase db, const QString &kind)
{
    const QString k = kind.toLower();
    if (groupKindTable(k).isEmpty())
        return std::nullopt;
    const QString name = UniqueGroupName(db, k, QStringLiteral("新建分组"));
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into glist(g_name,g_type) values(:name,:kind)"));
    insert.bindValue(QStringLiteral(":name"), name);
    insert.bindValue(QStringLiteral(":kind"), k);
    if (!insert.exec())
        return std::nullopt;
    return NewTreeItem{insert.lastInsertId().toString(), name};
}

// Copies the row inside the database and then renames the copy, both in one transaction, so a
// failure at any step leaves no half-made copy behind. The copy keeps the source's g_id and so
// lands in the same group. It begins its own transaction, so the caller must not have one open on
// this connection.
std::optional<NewTreeItem> CopyRuleItem(QSqlDatabase db, const QString &kind, const QString &sourceId,
                                        const QString &sourceCaption)
{
    const QString table = groupKindTable(kind);
    if (table.isEmpty())
        return std::nullopt;
    // "name" and every column after the first two (id, name): all columns but the key.
    const QSqlRecord record = db.record(table);
    // The name column comes first in both the insert and the select list, so each value lands in
    // the column it was read from. The key is left out so that the database assigns a new one.
    QStringList columns{QStringLiteral("name")};
    for (int i = 2; i < record.count(); ++i)
        columns.append(QuotedSqlIdentifier(record.fieldName(i)));
    const QString columnList = columns.join(u',');

    if (!db.transaction())
        return std::nullopt;
    QSqlQuery copy(db);
    copy.prepare(QStringLiteral("insert into ") + QuotedSqlIdentifier(table) + u'(' + columnList +
                 QStringLiteral(") select ") + columnList + QStringLiteral(" from ") +
                 QuotedSqlIdentifier(table) + QStringLiteral(" where id=:id"));
    copy.bindValue(QStringLiteral(":id"), sourceId.toLongLong());
    // An insert from a select succeeds even when no row has the source id, so the row count is
    // what reveals a missing source.
    if (!copy.exec() || copy.numRowsAffected() != 1) {
        db.rollback();
        return std::nullopt;
    }
    const QString newId = copy.lastInsertId().toString();
    const QString base = sourceCaption.isEmpty() ? QStringLiteral("新建项") : sourceCaption;
    // Runs after the insert, when the copy still bears the source's name. Copying "A" under the
    // caption "A" therefore finds that name taken and gives "A(1)" if that is free.
    const QString name = UniqueItemName(db, table, base, QStringLiteral("name"));
    QSqlQuery rename(db);
    rename.prepare(QStringLiteral("update ") + QuotedSqlIdentifier(table) +
                   QStringLiteral(" set name=:name where id=:id"));
    rename.bindValue(QStringLiteral(":name"), name);
    rename.bindValue(QStringLiteral(":id"), newId.toLongLong());
    if (!rename.exec() || !db.commit()) {
        db.rollback();
        return std::nullopt;
    }
    return NewTreeItem{newId, name};
}

// A group is deleted only when it is empty both in the given tree and in the database. Deleted
// means that the statement ran; a row that was already gone gives the same result.
DeleteNodeResult DeleteRuleNode(QSqlDatabase db, const QString &kind, const GroupTreeNode &node)
{
    const QString table = groupKindTable(kind);
    if (table.isEmpty())
        return DeleteNodeResult::Failed;
    QSqlQuery query(db);
    if (node.isGroup()) {
        QSqlQuery members(db);
        // The tree may be older than the table, so the database is asked as well; deleting a group
        // that still has members would orphan them. If this query fails, the group is kept.
        members.prepare(QStringLiteral("select 1 from ") + QuotedSqlIdentifier(table) +
                        QStringLiteral(" where g_id=:gid limit 1"));
        members.bindValue(QStringLiteral(":gid"), node.data.Gid.toLongLong());
        if (!node.children.isEmpty())
            return DeleteNodeResult::GroupNotEmpty;
        if (!members.exec())
            return DeleteNodeResult::Failed;
        if (members.next())
            return DeleteNodeResult::GroupNotEmpty;
        query.prepare(QStringLiteral("delete from glist where g_id=:gid"));
        query.bindValue(QStringLiteral(":gid"), node.data.Gid.toLongLong());
    } else {
        query.prepare(QStringLiteral("delete from ") + QuotedSqlIdentifier(table) +
                      QStringLiteral(" where id=:id"));
        query.bindValue(QStringLiteral(":id"), node.data.id.toLongLong());
    }
    return query.exec() ? DeleteNodeResult::Deleted : DeleteNodeResult::Failed;
}

// The pointer leads into tree and is valid only while the tree lives unchanged. Groups share the
// id "0", so searching for that finds the first group.
const GroupTreeNode *FindTreeNodeById(const QString &id, const GroupTree &tree)
{
    for (const GroupTreeNode &group : tree.groups) {
        if (group.data.id == id)
            return &group;
        for (const GroupTreeNode &item : group.children)
            if (item.data.id == id)
                return &item;
    }
    return nullptr;
}

// Any earlier result of query is ended first, even when the kind turns out to be unknown. On
// success the query stands on the first row, so a caller reads that row before calling next().
bool OpenRuleList(QSqlQuery &query, const QString &kind)
{
    const QString table = groupKindTable(kind);
    query.finish();
    if (table.isEmpty() || !query.exec(QStringLiteral("select * from ") + QuotedSqlIdentifier(table) +
                                       QStringLiteral(" order by g_id,name")))
        return false;
    // An empty table also returns true; the query then stands on no valid row.
    query.first();
    return true;
}

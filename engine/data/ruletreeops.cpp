/*
 * Checks and stores the edits a user makes in a rule tree. A node whose id is "0" is a group and
 * lives in glist under its Gid; other nodes are rows of the kind's own table. The constructor
 * looks that table up once, and an empty name makes the check, the rename and the move stop before
 * any SQL. rename stores the name as it is given, so checkName has to run first and its trimmed
 * name be passed on.
 */
#include "engine/data/ruletreeops.h"

#include "engine/data/settings.h"
#include "engine/rules/names.h"

#include <QSqlQuery>

namespace {

const QString EmptyName = QStringLiteral("名称不能为空");
const QString ReservedCharacters = QStringLiteral("名称不能含有“< > [ ] = / @ %”等符号");
const QString NameTaken = QStringLiteral("名称不能重复");

// The table names come from groupKindTable, never from the user.
QString quoted(const QString &table)
{
    // A table name cannot be bound as a value, so it is joined into the statement as a quoted
    // identifier.
    return u'"' + table + u'"';
}

} // namespace

QString rememberedItemColumn(const QString &kind)
{
    // The columns of table base are named like the settings.
    const int *setting = rememberedItemSetting(kind);
    // Addresses are compared, not values, because two settings may hold the same id. The null
    // pointer of an unknown kind matches none of them and falls through to the empty text.
    return setting == &BaseSettings.reccj     ? QStringLiteral("reccj")
           : setting == &BaseSettings.recmg   ? QStringLiteral("recmg")
           : setting == &BaseSettings.recpost ? QStringLiteral("recpost")
           : setting == &BaseSettings.recplan ? QStringLiteral("recplan")
                                              : QString();
}

RuleTreeOps::RuleTreeOps(QSqlDatabase db, const QString &kind)
    : m_db(std::move(db)), m_kind(kind.toLower()), m_table(groupKindTable(kind))
{
}

RuleTreeOps::NameVerdict RuleTreeOps::checkName(const TNData &node, const QString &oldCaption,
                                                const QString &typed) const
{
    const QString name = typed.trimmed();
    // This comes before the other checks, so an old caption that breaks the rules below can still
    // be left as it is.
    if (name == oldCaption)
        return {NameVerdict::Unchanged, name, QString()};
    if (name.isEmpty())
        return {NameVerdict::Refused, name, EmptyName};
    if (!IsValidConfigName(name, NameKind::RuleOrGroup))
        return {NameVerdict::Refused, name, ReservedCharacters};
    if (m_table.isEmpty())
        return {NameVerdict::Failed, name, QString()};

    // The node's own row never counts: its caption may differ from what is stored.
    const bool group = node.id == QStringLiteral("0");
    QSqlQuery query(m_db);
    // Group names need to be unique only within their g_type, while an item's name is compared
    // with the whole table, whatever group the other row is in.
    if (group) {
        query.prepare(
            QStringLiteral("select 1 from glist where g_type=:kind and g_name=:name and g_id<>:gid limit 1"));
        query.bindValue(QStringLiteral(":kind"), m_kind);
        query.bindValue(QStringLiteral(":gid"), node.Gid.toLongLong());
    } else {
        query.prepare(QStringLiteral("select 1 from ") + quoted(m_table) +
                      QStringLiteral(" where name=:name and id<>:id limit 1"));
        query.bindValue(QStringLiteral(":id"), node.id.toLongLong());
    }
    query.bindValue(QStringLiteral(":name"), name);
    if (!query.exec())
        return {NameVerdict::Failed, name, QString()};
    if (query.next())
        return {NameVerdict::Refused, name, NameTaken};
    return {NameVerdict::Accepted, name, QString()};
}

bool RuleTreeOps::rename(const TNData &node, const QString &name) const
{
    if (m_table.isEmpty())
        return false;
    QSqlQuery update(m_db);
    if (node.id == QStringLiteral("0")) {
        update.prepare(QStringLiteral("update glist set g_name=:name where g_id=:gid and g_type=:kind"));
        update.bindValue(QStringLiteral(":gid"), node.Gid.toLongLong());
        update.bindValue(QStringLiteral(":kind"), m_kind);
    } else {
        update.prepare(QStringLiteral("update ") + quoted(m_table) +
                       QStringLiteral(" set name=:name where id=:id"));
        update.bindValue(QStringLiteral(":id"), node.id.toLongLong());
    }
    update.bindValue(QStringLiteral(":name"), name);
    // An update that matches no row still executes without an error, so the row count is what
    // tells that the node has gone.
    return update.exec() && update.numRowsAffected() == 1;
}

bool RuleTreeOps::moveItem(const QString &itemId, const QString &groupGid) const
{
    if (m_table.isEmpty())
        return false;
    QSqlQuery update(m_db);
    update.prepare(QStringLiteral("update ") + quoted(m_table) +
                   QStringLiteral(" set g_id=:gid where id=:id"));
    update.bindValue(QStringLiteral(":gid"), groupGid.toLongLong());
    update.bindValue(QStringLiteral(":id"), itemId.toLongLong());
    return update.exec() && update.numRowsAffected() == 1;
}

bool RuleTreeOps::rememberItem(const QString &itemId) const
{
    int *setting = rememberedItemSetting(m_kind);
    if (!setting)
        return false;
    // Memory changes before the statement runs, so the new selection holds for this run even when
    // the store fails.
    if (!itemId.isEmpty())
        *setting = itemId.toInt();
    QSqlQuery update(m_db);
    // There is no where clause: base is used as a table of one row, as in LoadBaseSettings.
    update.prepare(QStringLiteral("update base set ") + rememberedItemColumn(m_kind) +
                   QStringLiteral("=:id"));
    update.bindValue(QStringLiteral(":id"), *setting);
    return update.exec();
}

#include "engine/data/dbversion.h"

#include "engine/data/dbschema.h"
#include "engine/data/secretstore.h"
#include "engine/data/sqlname.h"
#include "engine/data/tdm.h"
#include "engine/platform/programfolder.h"
#include "engine/platform/runstate.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {
QString oldTableName(const QString &table)
{
    return u'_' + table + QStringLiteral("_old");
}

QString dropOldTablesSql()
{
    QString sql;
    for (const QString &table : SettingsTables())
        sql += QStringLiteral("DROP TABLE IF EXISTS \"main\".\"%1\";\n").arg(oldTableName(table));
    return sql;
}

QString moveTablesAsideSql()
{
    QString sql;
    for (const QString &table : SettingsTables())
        sql += QStringLiteral(
                   "DROP TABLE IF EXISTS \"main\".\"%1\";\nALTER TABLE \"main\".\"%2\" RENAME TO \"%1\";\n")
                   .arg(oldTableName(table), table);
    return sql;
}

// Column names come from the database file, which is outside input: a plain name is written as it is, any
// other is quoted so that it can only ever name a column.
QString columnName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(name).hasMatch())
        return name;
    return QuotedSqlIdentifier(name);
}

bool execStatement(QSqlDatabase &db, const QString &sql, QString *error)
{
    QSqlQuery query(db);
    if (query.exec(sql))
        return true;
    *error = query.lastError().text();
    return false;
}

QString qualifiedName(const QString &schema, const QString &table)
{
    return QuotedSqlIdentifier(schema) + u'.' + QuotedSqlIdentifier(table);
}

QString sourceTable(const SettingsRows &rows, const QString &table)
{
    return rows.table.arg(table);
}

struct Column
{
    QString name;
    bool computed = false; // a generated column (or a hidden one of a virtual table)
};

QList<Column> columnsOf(const QSqlDatabase &db, const QString &schema, const QString &table)
{
    QList<Column> columns;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT name, hidden FROM pragma_table_xinfo(:table, :schema)"));
    query.bindValue(QStringLiteral(":table"), table);
    query.bindValue(QStringLiteral(":schema"), schema);
    if (query.exec())
        while (query.next())
            columns.append({query.value(0).toString(), query.value(1).toInt() != 0});
    return columns;
}

// A table whose rows are stored as they are read: no view, no virtual table, no generated column (reading
// one would run the expression the file gives it, for every row).
bool isPlainTable(const QSqlDatabase &db, const QString &schema, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT type FROM pragma_table_list(:table) WHERE schema=:schema"));
    query.bindValue(QStringLiteral(":table"), table);
    query.bindValue(QStringLiteral(":schema"), schema);
    if (!query.exec() || !query.next() || query.value(0).toString() != QLatin1String("table"))
        return false;
    const QList<Column> columns = columnsOf(db, schema, table);
    return !columns.isEmpty() && std::none_of(columns.cbegin(), columns.cend(),
                                              [](const Column &column) { return column.computed; });
}

// The id counter an AUTOINCREMENT table of the schema keeps in sqlite_sequence; -1 when it keeps none.
qint64 idCounter(const QSqlDatabase &db, const QString &schema, const QString &table)
{
    if (!isPlainTable(db, schema, QStringLiteral("sqlite_sequence")))
        return -1;
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT seq FROM %1 WHERE name=:name AND typeof(seq)='integer'")
                      .arg(qualifiedName(schema, QStringLiteral("sqlite_sequence"))));
    query.bindValue(QStringLiteral(":name"), table);
    if (!query.exec() || !query.next())
        return -1;
    return query.value(0).toLongLong();
}

bool isAutoIncrement(QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT sql FROM main.sqlite_master WHERE type='table' AND name=:name"));
    query.bindValue(QStringLiteral(":name"), table);
    return query.exec() && query.next() &&
           query.value(0).toString().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
}

// Ids are counted up one per group, rule or plan made, and the program holds them in 32 bits. Copied rows
// with higher ids, or a counter standing higher, would leave no room to make another item (a counter at the
// largest 64-bit value makes every insert fail).
constexpr qint64 LargestCopiedId = 1'000'000'000;

// The new table's id counter continues after the highest id of its rows, or where the source's counter
// stood when that is higher (so that the id of a row deleted before, which a plan may still name, is not
// handed out again) and within what ids may reach.
bool keepIdCounter(QSqlDatabase &db, const SettingsRows &rows, const QString &table, QString *error)
{
    QSqlQuery highest(db);
    if (!highest.exec(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM %1")
                          .arg(qualifiedName(QStringLiteral("main"), table))) ||
        !highest.next()) {
        *error = highest.lastError().text();
        return false;
    }
    if (highest.value(0).toLongLong() > LargestCopiedId) {
        *error = QStringLiteral("%1: ids beyond %2").arg(table).arg(LargestCopiedId);
        return false;
    }
    const qint64 sourceCounter = idCounter(db, rows.schema, sourceTable(rows, table));
    const qint64 newCounter = idCounter(db, QStringLiteral("main"), table);
    if (sourceCounter <= newCounter || sourceCounter <= highest.value(0).toLongLong() ||
        sourceCounter > LargestCopiedId || (newCounter < 0 && !isAutoIncrement(db, table)))
        return true;
    QSqlQuery query(db);
    query.prepare(newCounter < 0
                      ? QStringLiteral("INSERT INTO main.sqlite_sequence (name, seq) VALUES (:name, :seq)")
                      : QStringLiteral("UPDATE main.sqlite_sequence SET seq=:seq WHERE name=:name"));
    query.bindValue(QStringLiteral(":name"), table);
    query.bindValue(QStringLiteral(":seq"), sourceCounter);
    if (query.exec())
        return true;
    *error = query.lastError().text();
    return false;
}

// Passwords an older version stored in the clear are sealed in the upgrade's transaction, so that none stays
// readable in the file. A value that cannot be sealed (no key can be made) stays as it was: it is still read.
bool sealStoredPasswords(QSqlDatabase &db, const QString &table, const QStringList &columns, QString *error)
{
    QSqlQuery rows(db);
    if (!rows.exec(QStringLiteral("SELECT rowid, %1 FROM \"%2\"").arg(columns.join(u','), table))) {
        *error = rows.lastError().text();
        return false;
    }
    while (rows.next()) {
        for (int i = 0; i < columns.size(); ++i) {
            const QString stored = rows.value(i + 1).toString().trimmed();
            if (stored.isEmpty() || SecretStore::isProtected(stored))
                continue;
            bool ok = false;
            const QString sealed = SecretStore::protect(stored, &ok);
            if (!ok)
                continue;
            QSqlQuery update(db);
            update.prepare(
                QStringLiteral("UPDATE \"%1\" SET %2=:value WHERE rowid=:row").arg(table, columns[i]));
            update.bindValue(QStringLiteral(":value"), sealed);
            update.bindValue(QStringLiteral(":row"), rows.value(0));
            if (!update.exec()) {
                *error = update.lastError().text();
                return false;
            }
        }
    }
    return true;
}

bool sealAndMarkUpgraded(QSqlDatabase &db, QString *error)
{
    if (!sealStoredPasswords(db, QStringLiteral("base"), {QStringLiteral("proxypwd")}, error) ||
        !sealStoredPasswords(
            db, QStringLiteral("rule_post"),
            {QStringLiteral("FTPpsw"), QStringLiteral("ftpproxypwd"), QStringLiteral("userlist")}, error))
        return false;
    QSqlQuery version(db);
    version.prepare(QStringLiteral("UPDATE \"base\" SET softver=:softver"));
    version.bindValue(QStringLiteral(":softver"), QString::fromLatin1(SettingsSchemaVersion));
    if (!version.exec()) {
        *error = version.lastError().text();
        return false;
    }
    return true;
}

// The upgrade in place takes the rows from the tables it moved aside.
const SettingsRows MovedAsideRows{.table = QStringLiteral("_%1_old"), .upgrade = true};

// The statement that copies the rows of the source table into the new one, for the columns both have;
// empty when the source is no plain table or shares no column.
QString copyRowsSql(const QString &table, const QSqlDatabase &db, const SettingsRows &rows)
{
    const QString source = sourceTable(rows, table);
    if (!isPlainTable(db, rows.schema, source))
        return QString();
    const QList<Column> newColumns = columnsOf(db, QStringLiteral("main"), table);
    QStringList columns;
    for (const Column &column : columnsOf(db, rows.schema, source)) {
        const QString name = column.name.toLower();
        if (rows.upgrade && table == QLatin1String("base") && name == QLatin1String("configs"))
            continue;
        const bool defined = std::any_of(newColumns.cbegin(), newColumns.cend(), [&](const Column &own) {
            return own.name.compare(name, Qt::CaseInsensitive) == 0;
        });
        if (defined)
            columns.append(columnName(name));
    }
    if (columns.isEmpty())
        return QString();
    const QString list = columns.join(u',');
    return QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3;")
        .arg(qualifiedName(QStringLiteral("main"), table), list, qualifiedName(rows.schema, source));
}

bool runUpgradeSteps(QSqlDatabase &db, QString *error)
{
    return ExecSqlScript(db, moveTablesAsideSql(), error) && MakeSettingsTables(db, MovedAsideRows, error) &&
           // The old tables go in the same transaction: a program ended right after the commit leaves none.
           ExecSqlScript(db, dropOldTablesSql(), error);
}
} // namespace

bool ReadSchemaScript(QString *script, QString *error)
{
    QFile file(ProgramFolder() + QStringLiteral("ovmain.sql"));
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("ovmain.sql: ") + file.errorString();
        return false;
    }
    *script = QString::fromUtf8(file.readAll());
    return true;
}

QStringList SettingsTables()
{
    return {QStringLiteral("base"),   QStringLiteral("glist"),    QStringLiteral("plan"),
            QStringLiteral("rule_c"), QStringLiteral("rule_key"), QStringLiteral("rule_post")};
}

QString BuildCopyBackSql(const QString &table, const QSqlDatabase &db)
{
    return copyRowsSql(table, db, MovedAsideRows);
}

bool MakeSettingsTables(QSqlDatabase &db, const SettingsRows &rows, QString *error)
{
    QString message;
    QString schema;
    bool ok = ReadSchemaScript(&schema, &message) && ExecSqlScript(db, schema, &message);
    for (const QString &table : SettingsTables()) {
        if (!ok)
            break;
        const QString copy = copyRowsSql(table, db, rows);
        if (copy.isEmpty()) {
            message = QStringLiteral("%1: no plain table with the columns of the schema").arg(table);
            ok = false;
        } else {
            ok = execStatement(db, copy, &message) && keepIdCounter(db, rows, table, &message);
        }
    }
    if (ok && rows.upgrade)
        ok = sealAndMarkUpgraded(db, &message);
    if (!ok && error)
        *error = message;
    return ok;
}

void DropLeftoverUpgradeTables(QSqlDatabase &db)
{
    QSqlQuery query(db);
    if (!query.exec(
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table' AND name LIKE '\\_%\\_old' "
                           "ESCAPE '\\'")) ||
        !query.next() || query.value(0).toInt() == 0)
        return;
    query.finish();
    QString ignored;
    ExecSqlScript(db, dropOldTablesSql(), &ignored);
}

bool UpgradeDatabase(QSqlDatabase &db, QString *error)
{
    QString message;
    if (!db.isOpen() && !db.open()) {
        if (error)
            *error = db.lastError().text();
        return false;
    }
    bool ok = db.transaction();
    if (!ok)
        message = db.lastError().text();
    if (ok)
        ok = runUpgradeSteps(db, &message);
    if (ok && !db.commit()) {
        message = db.lastError().text();
        ok = false;
    }
    if (!ok)
        db.rollback();
    if (error)
        *error = message;
    return ok;
}

bool CheckDbVersion()
{
    if (!DM)
        return false;
    QSqlDatabase db = DM->FConnbase();
    QString version;
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("select * from base")) && query.next()) {
            const QSqlRecord record = query.record();
            version = record.value(QStringLiteral("softver")).toString();
            runState().ProductVersion = record.value(QStringLiteral("productver")).toInt();
        }
    }
    if (CompareVersion(QString::fromLatin1(SettingsSchemaVersion), version) > 0)
        return UpgradeDatabase(db);
    DropLeftoverUpgradeTables(db);
    return true;
}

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

// The id counter an AUTOINCREMENT table keeps in sqlite_sequence; -1 when it keeps none.
qint64 idCounter(QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=:name"));
    query.bindValue(QStringLiteral(":name"), table);
    if (!query.exec() || !query.next()) // no such table either: no AUTOINCREMENT table at all
        return -1;
    return query.value(0).toLongLong();
}

bool isAutoIncrement(QSqlDatabase &db, const QString &table)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=:name"));
    query.bindValue(QStringLiteral(":name"), table);
    return query.exec() && query.next() &&
           query.value(0).toString().contains(QStringLiteral("AUTOINCREMENT"), Qt::CaseInsensitive);
}

// The new table starts its id counter where the old one stood, so the id of a row deleted before the
// upgrade (a rule a plan may still name) is never handed out again.
bool keepIdCounter(QSqlDatabase &db, const QString &table, QString *error)
{
    const qint64 oldCounter = idCounter(db, oldTableName(table));
    const qint64 newCounter = idCounter(db, table);
    if (oldCounter <= newCounter || (newCounter < 0 && !isAutoIncrement(db, table)))
        return true;
    QSqlQuery query(db);
    query.prepare(newCounter < 0
                      ? QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (:name, :seq)")
                      : QStringLiteral("UPDATE sqlite_sequence SET seq=:seq WHERE name=:name"));
    query.bindValue(QStringLiteral(":name"), table);
    query.bindValue(QStringLiteral(":seq"), oldCounter);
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

bool runUpgradeSteps(QSqlDatabase &db, QString *error)
{
    if (!ExecSqlScript(db, moveTablesAsideSql(), error))
        return false;
    QString schema;
    if (!ReadSchemaScript(&schema, error) || !ExecSqlScript(db, schema, error))
        return false;
    for (const QString &table : SettingsTables())
        if (!execStatement(db, BuildCopyBackSql(table, db), error) || !keepIdCounter(db, table, error))
            return false;
    // The old tables go in the same transaction: a program ended right after the commit leaves none behind.
    if (!ExecSqlScript(db, dropOldTablesSql(), error))
        return false;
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
    const QSqlRecord oldColumns = db.record(oldTableName(table));
    const QSqlRecord newColumns = db.record(table);
    QStringList columns;
    for (int i = 0; i < oldColumns.count(); ++i) {
        const QString name = oldColumns.fieldName(i).toLower();
        if (i > 0) {
            if (table == QLatin1String("base") && name == QLatin1String("configs"))
                continue;
            if (newColumns.indexOf(name) < 0) // indexOf ignores case
                continue;
        }
        columns.append(columnName(name));
    }
    const QString list = columns.join(u',');
    return QStringLiteral("INSERT INTO \"main\".\"%1\" (%2) SELECT %2 FROM \"%3\";")
        .arg(table, list, oldTableName(table));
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

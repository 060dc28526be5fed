// The SQLite stand-in of the previous generation's settings, and the choice between the two kinds of file.
#include "engine/data/legacysource.h"

#include "engine/data/dbcopy.h"
#include "engine/data/sqlname.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// Reads the earlier settings from an SQLite file and decides which of the two sources opens a
// given path. The header check picks the source, and an SQLite file that fails to open yields
// null. Both read methods first resolve the requested table name to the file's own spelling, and
// fail when there is no such table.
class SqliteLegacySource : public LegacySource
{
public:
    explicit SqliteLegacySource(const QString &path) : m_db(path) {}
    bool isOpen() const { return m_db.isOpen(); }

    std::optional<QStringList> columns(const QString &table) override
    {
        const QString name = tableName(table);
        if (name.isEmpty())
            return std::nullopt;
        const QSqlRecord record = m_db.database().record(name);
        QStringList names;
        // readRows hands over values without names, so a column's position is what ties the two
        // together.
        for (int i = 0; i < record.count(); ++i)
            names.append(record.fieldName(i));
        return names;
    }

    bool readRows(const QString &table, const RowCallback &row) override
    {
        const QString name = tableName(table);
        if (name.isEmpty())
            return false;
        QSqlQuery query(m_db.database());
        // Lets the driver drop rows already passed instead of caching the whole table.
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select * from ") + QuotedSqlIdentifier(name)))
            return false;
        const int count = query.record().count();
        QVariantList values;
        while (query.next()) {
            values.clear();
            for (int i = 0; i < count; ++i)
                values.append(query.value(i));
            // A callback returning false ends the reading, and the caller sees the same result as
            // for a failed query.
            if (!row(values))
                return false;
        }
        // next() returns false both after the last row and on an error; only the error type tells
        // a complete read from one cut short.
        return query.lastError().type() == QSqlError::NoError;
    }

private:
    // The table's name as the file spells it; empty when there is none.
    QString tableName(const QString &table) const
    {
        // Only tables match, not views, and case is ignored: "RULE_C" finds "rule_c". A failed
        // query also gives an empty name, so it counts as a missing table.
        QSqlQuery query(m_db.database());
        query.prepare(
            QStringLiteral("select name from sqlite_master where type='table' and lower(name)=lower(:name)"));
        query.bindValue(QStringLiteral(":name"), table);
        return query.exec() && query.next() ? query.value(0).toString() : QString();
    }

    PickedDatabase m_db;
};

bool hasSqliteHeader(const QString &path)
{
    QFile file(path);
    // The 15 characters plus the literal's closing zero byte make the 16 compared. A shorter or
    // unreadable file does not match.
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3", 16);
}
} // namespace

std::unique_ptr<LegacySource> OpenSqliteLegacySource(const QString &path)
{
    auto source = std::make_unique<SqliteLegacySource>(path);
    if (!source->isOpen())
        return nullptr;
    return source;
}

std::unique_ptr<LegacySource> OpenLegacySource(const QString &path)
{
    // Whatever lacks the header goes to the Access reader, even a missing or empty file.
    return hasSqliteHeader(path) ? OpenSqliteLegacySource(path) : OpenAccessLegacySource(path);
}

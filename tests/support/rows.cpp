/*
 * Builds an insert statement from a column map and runs it with bound values. The map iterates in
 * key order both times, which keeps each value with its placeholder: a and b become ("a","b")
 * values (:p0,:p1).
 */
#include "support/rows.h"

#include <QSqlQuery>
#include <QStringList>

int insertTestRow(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    QStringList columns;
    QStringList placeholders;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << u'"' + it.key() + u'"';
        placeholders << QStringLiteral(":p") + QString::number(placeholders.size());
    }
    QSqlQuery query(db);
    // An empty map needs the "default values" form, as there are no columns to list.
    const QString sql = columns.isEmpty() ? QStringLiteral("insert into \"%1\" default values").arg(table)
                                          : QStringLiteral("insert into \"%1\" (%2) values (%3)")
                                                .arg(table, columns.join(u','), placeholders.join(u','));
    if (!query.prepare(sql))
        return 0;
    int i = 0;
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        query.bindValue(placeholders.at(i++), it.value());
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

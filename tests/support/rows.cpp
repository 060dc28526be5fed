#include "support/rows.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

int insertTestRow(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    QStringList columns;
    QStringList placeholders;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        columns << u'"' + it.key() + u'"';
        placeholders << QStringLiteral(":p") + QString::number(placeholders.size());
    }
    QSqlQuery query(db);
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

QList<QVariantMap> readTestRows(const QSqlDatabase &db, const QString &sql)
{
    QList<QVariantMap> found;
    QSqlQuery query(db);
    EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
    while (query.next()) {
        QVariantMap row;
        const QSqlRecord record = query.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), record.value(i));
        found.append(row);
    }
    return found;
}

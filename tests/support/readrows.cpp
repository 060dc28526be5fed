// The part of the row helpers that reports through GoogleTest; rows.cpp stays free of it for the benchmarks.
#include "support/rows.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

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

#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>

// Inserts one row with the given column values (NULL where a value is a null QVariant) and returns its
// id, or 0 when the insert failed. Column names are the test's own, values are bound.
int insertTestRow(const QSqlDatabase &db, const QString &table, const QVariantMap &values);

// Every row of a query as column name -> value (in readrows.cpp, which reports through GoogleTest; the
// benchmarks link only rows.cpp), in the order the query gives them; empty (with the failure
// noted in the test) when the query fails.
QList<QVariantMap> readTestRows(const QSqlDatabase &db, const QString &sql);

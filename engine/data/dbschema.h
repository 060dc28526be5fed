#pragma once

#include "version.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

// The schema version of the settings database this program works with.
inline constexpr const char *SettingsSchemaVersion = OvSchemaVersion;

// Runs a script of several SQL statements on an open connection (the driver's own multi-statement call, so
// quoted semicolons are safe). Returns false and the driver's message on the first failing statement.
bool ExecSqlScript(QSqlDatabase &db, const QString &script, QString *error = nullptr);

// Makes a fresh settings database at path from the schema script (ovmain.sql) with its one `base` row at the
// current schema version. An existing file at path is replaced.
bool CreateSettingsDatabase(const QString &path, const QString &schemaScript, QString *error = nullptr);

// Makes a fresh, empty article database at path: table `list` and its indexes. An existing file is replaced.
bool CreateDataDatabase(const QString &path, QString *error = nullptr);

// The statements that make the article database's table `list` and its indexes.
QString DataDatabaseSchema();

// The driver's own handle of an open SQLite connection, for the few calls Qt Sql does not offer; null when
// the connection is not an open SQLite one.
struct sqlite3;
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// A connection name no other connection of this process uses, with the given prefix.
QString uniqueConnectionName(const QString &prefix);

// Opens the database file at path on a connection of its own, hands it to work, then closes and removes the
// connection again. False, with the driver's message in error, when the file cannot be opened; else what
// work returns.
bool withPrivateConnection(const QString &path, const std::function<bool(QSqlDatabase &)> &work,
                           QString *error = nullptr);
